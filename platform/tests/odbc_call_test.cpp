// Procedure calls with output parameters, several results and
// transactions through the connection, on a real MariaDB server.
#include <gtest/gtest.h>

#include "platform/odbc.h"
#include "tests/support/mariadb_server.h"

namespace {

using platform::odbc::Connection;
using platform::odbc::ConnectionString;
using platform::odbc::Failure;
using platform::odbc::Value;

// Each test gets a database of its own holding one table and one procedure, and a connection
// opened on it. SetUp creates the schema through the admin helper before the connection under test
// opens, because the connection string names that database. Tests then work only through that
// connection, and TearDown closes it before the database is dropped.
class OdbcCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = testsupport::TestMariaDb(&why);
    if (!server_) GTEST_SKIP() << why;
    database_ = testsupport::FreshDatabase(*server_);
    // InnoDB is needed for the rollback test, since an engine without transactions would keep the
    // row. DELIMITER lets the semicolons inside the procedure body pass without ending the CREATE
    // statement early.
    ASSERT_EQ(testsupport::AdminSql(*server_, "CREATE TABLE " + database_ +
                                                  ".t (id INT AUTO_INCREMENT PRIMARY KEY, v DOUBLE) ENGINE=InnoDB;\n"
                                                  "DELIMITER //\nCREATE PROCEDURE " +
                                                  database_ +
                                                  ".twice(IN a INT, INOUT b DOUBLE, OUT c DOUBLE) BEGIN "
                                                  "SELECT a AS first, 'x' AS second; SET b = b * 2; SET c = a + 0.5; "
                                                  "END //\nDELIMITER ;\n"),
              0);
    connection_.Open(ConnectionString({{"DRIVER", "MySQL ODBC 5.1 Driver"},
                                       {"SERVER", "127.0.0.1"},
                                       {"PORT", std::to_string(server_->port)},
                                       {"DATABASE", database_},
                                       {"USER", server_->user},
                                       {"PASSWORD", server_->password}}),
                     5);
  }
  // Runs after a skipped SetUp too, when server_ is still null and there is no database to drop.
  void TearDown() override {
    connection_.Close();
    if (server_) testsupport::DropDatabase(*server_, database_);
  }
  // Counts on the same connection that inserts, so it would see that connection's own uncommitted
  // rows too.
  long Count() {
    const auto rows = connection_.Query("SELECT COUNT(*) FROM t");
    return std::stol(*rows.at(0).at(0));
  }
  const testsupport::MariaDbServer* server_ = nullptr;
  std::string database_;
  Connection connection_;
};

TEST_F(OdbcCalls, OutputParametersComeBackAfterTheRows) {
  // With a = 4 and b = 21 the procedure returns the row (4, x), then b = 21 * 2 = 42 and c = 4 +
  // 0.5 = 4.5. The last parameter goes in as null because an OUT parameter takes no value from the
  // caller.
  std::vector<Value> params = {Value::Int(4), Value::Output(Value::Double(21)), Value::Output(Value::Null())};
  const auto rows = connection_.Call("{call twice(?, ?, ?)}", params);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at(0).value_or(""), "4");
  EXPECT_EQ(rows[0].at(1).value_or(""), "x");
  EXPECT_TRUE(params[1].isOutput());
  EXPECT_DOUBLE_EQ(params[1].asDouble(), 42);
  EXPECT_DOUBLE_EQ(params[2].asDouble(), 4.5);
  EXPECT_EQ(params[0].asInt(), 4) << "an input stays as it was";
}

TEST_F(OdbcCalls, RollbackAndCommitThroughTheConnection) {
  connection_.SetAutoCommit(false);
  connection_.Execute("INSERT INTO t (v) VALUES (?)", {Value::Double(1.5)});
  connection_.Rollback();
  // Zero here shows that the rollback removed the row, not merely that it was hidden from another
  // session.
  EXPECT_EQ(Count(), 0);
  connection_.Execute("INSERT INTO t (v) VALUES (?)", {Value::Double(2.5)});
  connection_.Commit();
  connection_.SetAutoCommit(true);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(connection_.Query("SELECT v FROM t")[0][0].value_or(""), "2.5");
  Connection closed;
  EXPECT_THROW(closed.Commit(), Failure);
}

}  // namespace
