/*
 * Checks the ODBC layer in two stages: plain string tests for quoting and masking connection
 * strings, then tests against a running MariaDB server. The server tests share a fixture that
 * obtains the server, creates a database for the test and drops it afterwards; they are skipped
 * when no server can be had. Each opens its own Connection from a string built out of the
 * fixture's port, user and password. Failures are expected as exceptions carrying the driver's
 * error records.
 */
#include "platform/odbc.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/mariadb_server.h"

namespace {

using platform::odbc::Connection;
using platform::odbc::ConnectionString;
using platform::odbc::Failure;
using platform::odbc::Value;

// A value is wrapped in braces and each closing brace inside it is doubled, so the first single
// '}' ends the value. "x}y" becomes "{x}}y}", and "}}" becomes an opening brace, four braces for
// the two, and the closing one. An opening brace needs no doubling.
TEST(OdbcConnectionString, ValuesAreBracedAndClosingBracesDoubled) {
  struct Case {
    const char* value;
    const char* quoted;
  } cases[] = {
      {"", "{}"},
      {"plain", "{plain}"},
      {"a;b=c", "{a;b=c}"},
      {"x}y", "{x}}y}"},
      {"}}", "{}}}}}"},
      {"{open", "{{open}"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::odbc::QuoteAttribute(c.value), c.quoted) << c.value;
  // The semicolon inside the braces stays part of the server's value, so the string still holds
  // two attributes. Each attribute ends in a semicolon, the last one too.
  EXPECT_EQ(ConnectionString({{"SERVER", "h;DATABASE=mysql"}, {"PORT", "3306"}}),
            "SERVER={h;DATABASE=mysql};PORT={3306};");
}

TEST(OdbcConnectionString, MaskingHidesEveryPasswordWhole) {
  // The braced password contains both a semicolon and a doubled brace. Masking has to read on to
  // the single closing brace; stopping at the first semicolon would leave "b}}c}" readable.
  EXPECT_EQ(platform::odbc::MaskedConnectionString("DRIVER={D};PWD={a;b}}c};USER=u;PASSWORD=x;"),
            "DRIVER={D};PWD=***;USER=u;PASSWORD=***;");
  // The key is matched in lower case as well and keeps its spelling, and an empty password is
  // masked like any other.
  EXPECT_EQ(platform::odbc::MaskedConnectionString("SERVER=s;password={};"), "SERVER=s;password=***;");
}

class OdbcServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = testsupport::TestMariaDb(&why);
    // Skipping returns from SetUp at once, so no database is created. TearDown still runs after a
    // skip, which is why it tests the pointer first.
    if (!server_) GTEST_SKIP() << why;
    database_ = testsupport::FreshDatabase(*server_);
  }
  void TearDown() override {
    if (server_) testsupport::DropDatabase(*server_, database_);
  }
  // Database and password are parameters so that a test can pass a wrong one; port and user come
  // from the server, which must not be null here.
  std::string Connect(const std::string& database, const std::string& password) const {
    return ConnectionString({{"DRIVER", "MySQL ODBC 5.1 Driver"},
                             {"SERVER", "127.0.0.1"},
                             {"PORT", std::to_string(server_->port)},
                             {"DATABASE", database},
                             {"USER", server_->user},
                             {"PASSWORD", password},
                             {"CHARSET", "utf8mb4"}});
  }
  const testsupport::MariaDbServer* server_ = nullptr;
  std::string database_;
};

TEST_F(OdbcServer, BoundTextsArriveUnchanged) {
  Connection c;
  c.Open(Connect(database_, server_->password), 5);
  ASSERT_TRUE(c.IsOpen());
  c.Execute("CREATE TABLE t (a VARCHAR(200), n BIGINT, z VARCHAR(10))");
  // Characters that would matter inside an SQL literal or as a parameter marker, an empty text and
  // multi-byte letters.
  const std::string texts[] = {"Żurek z jajkiem 'ruskie'", "back\\slash", "100% ?", "", "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"};
  for (const std::string& t : texts)
    EXPECT_EQ(c.Execute("INSERT INTO t (a, n, z) VALUES (?, ?, ?)", {Value::Text(t), Value::Int(-7), Value::Null()}), 1);
  const auto rows = c.Query("SELECT a, n, z FROM t WHERE n = ? ORDER BY a", {Value::Int(-7)});
  // The texts are all different, so an equal row count together with finding each of them below
  // proves that nothing was lost, added or altered. The search avoids relying on the collation's
  // sort order.
  ASSERT_EQ(rows.size(), std::size(texts));
  std::vector<std::string> got;
  for (const auto& r : rows) {
    got.push_back(r[0].value_or("<null>"));
    EXPECT_EQ(r[1], "-7");
    EXPECT_FALSE(r[2].has_value());
  }
  for (const std::string& t : texts) EXPECT_NE(std::find(got.begin(), got.end(), t), got.end()) << t;
  EXPECT_EQ(c.Execute("DELETE FROM t WHERE a = ?", {Value::Text("nothing like this")}), 0);
}

TEST_F(OdbcServer, APasswordWithSeparatorsConnectsAndAnInjectedAttributeReachesNoOtherDatabase) {
  // The password holds ';', '}' and '\''.
  Connection c;
  c.Open(Connect(database_, server_->password), 5);
  auto rows = c.Query("SELECT DATABASE()");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], database_);
  c.Close();
  // A server name carrying a further attribute never selects that database:
  // the connection fails or lands in the database asked for.
  const std::string injected = ConnectionString({{"DRIVER", "MySQL ODBC 5.1 Driver"},
                                                 {"SERVER", "127.0.0.1;DATABASE=mysql"},
                                                 {"PORT", std::to_string(server_->port)},
                                                 {"DATABASE", database_},
                                                 {"USER", server_->user},
                                                 {"PASSWORD", server_->password}});
  Connection d;
  // Two outcomes pass: Open throws and leaves the connection closed, or it succeeds and the query
  // names the requested database.
  try {
    d.Open(injected, 3);
    rows = d.Query("SELECT DATABASE()");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], database_);
  } catch (const Failure&) {
    EXPECT_FALSE(d.IsOpen());
  }
  // The same for the database's own field.
  const std::string wrongDb = ConnectionString({{"DRIVER", "MySQL ODBC 5.1 Driver"},
                                                {"SERVER", "127.0.0.1"},
                                                {"PORT", std::to_string(server_->port)},
                                                {"DATABASE", database_ + ";DATABASE=mysql"},
                                                {"USER", server_->user},
                                                {"PASSWORD", server_->password}});
  Connection e;
  // The whole text counts as one database name, and no such database exists, so opening must fail.
  EXPECT_THROW(e.Open(wrongDb, 3), Failure);
}

TEST_F(OdbcServer, FailuresCarryTheDriversErrors) {
  Connection c;
  try {
    c.Open(Connect(database_, "wrong"), 5);
    FAIL() << "a wrong password connected";
  } catch (const Failure& f) {
    // This stops the test before the indexing below would read an empty list.
    ASSERT_FALSE(f.Errors().empty());
    EXPECT_EQ(f.Errors()[0].source, "SQLDriverConnect");
    EXPECT_EQ(f.Errors()[0].nativeError, 1045);  // access denied
    EXPECT_EQ(f.Errors()[0].sqlState.size(), 5u);
  }
  EXPECT_FALSE(c.IsOpen());
  EXPECT_THROW(c.Execute("SELECT 1"), Failure);

  // The same object is opened again after its failed attempt, so a failed Open must leave it
  // reusable.
  c.Open(Connect(database_, server_->password), 5);
  try {
    c.Execute("INSERT INTO missing_table (a) VALUES (?)", {Value::Int(1)});
    FAIL() << "an insert into a missing table passed";
  } catch (const Failure& f) {
    ASSERT_FALSE(f.Errors().empty());
    EXPECT_EQ(f.Errors()[0].nativeError, 1146);  // no such table
    EXPECT_EQ(f.Errors()[0].sqlState, "42S02");
    EXPECT_NE(f.Errors()[0].description.find("missing_table"), std::string::npos);
  }
  // The connection is still usable after a failed statement.
  EXPECT_EQ(c.Query("SELECT 1").at(0).at(0), "1");
}

TEST_F(OdbcServer, ASilentServerFailsWithinTheLoginTimeout) {
  testsupport::SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  const std::string cs = ConnectionString({{"DRIVER", "MySQL ODBC 5.1 Driver"},
                                           {"SERVER", "127.0.0.1"},
                                           {"PORT", std::to_string(silent.port())},
                                           {"DATABASE", database_},
                                           {"USER", server_->user},
                                           {"PASSWORD", server_->password},
                                           {"CONN_TIMEOUT", "1"},
                                           {"READ_TIMEOUT", "1"},
                                           {"WRITE_TIMEOUT", "1"}});
  Connection c;
  // The steady clock is not affected by changes to the system time. The limit of eight seconds
  // leaves ample room above the one-second timeouts while still catching a hang.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(c.Open(cs, 1), Failure);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(8));
}

}  // namespace
