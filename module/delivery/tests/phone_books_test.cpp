// The text phone books with their index files, and the directory database
// through ODBC (SQLite's driver).
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/callerid/settings.h"
#include "module/core/settings_store.h"
#include "module/callerid/phone_book_db.h"
#include "module/callerid/phone_books.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "platform/odbc.h"

namespace mesora::test {
namespace {

// The project's odbcinst.ini (the build's odbc folder) registers "SQLite3";
// unixODBC reads it once per process.
const bool kOdbcSysIni = [] {
  setenv("ODBCSYSINI", (std::string(MESORA_BIN_DIR) + "/../odbc").c_str(), 0);
  return true;
}();

std::string Record(size_t length, size_t numberAt, const char* number, size_t nameAt, const char* name,
                   size_t streetAt, const char* street, size_t townAt, const char* town) {
  std::string r(length, ' ');
  auto put = [&](size_t at, const char* t) { r.replace(at, std::strlen(t), t); };
  put(nameAt, name);
  put(streetAt, street);
  put(numberAt, number);
  put(townAt, town);
  return r;
}
std::string T30(const char* number, const char* name, const char* street = "Polna 1", const char* town = "Radom") {
  return Record(155, 102, number, 7, name, 60, street, 123, town);
}
std::string T01(const char* number, const char* name, const char* street = "Długa 2", const char* town = "Kielce") {
  return Record(571, 525, number, 14, name, 401, street, 250, town);
}

class PhoneBooks : public DeliveryTest {
 protected:
  void Write(const char* file, const std::string& bytes) {
    std::ofstream(folder_ / file, std::ios::binary | std::ios::trunc) << bytes;
  }
  int Look(const char* number) {
    name_[0] = town_[0] = street_[0] = message_[0] = 0;
    return LookUpInTextPhoneBooks(number, name_, town_, street_, (folder_.string() + "/dowolny.txt").c_str(), message_);
  }
  char name_[kBookNameSize] = {}, town_[kBookPlaceSize] = {}, street_[kBookPlaceSize] = {};
  char message_[kBookMessageSize] = {};
};

TEST_F(PhoneBooks, OnlyPlainNumbersOfSevenDigitsOrMoreAreSearchedUnderOneKey) {
  struct Case {
    const char* number;
    int unsearchable;
  } cases[] = {{"221234567", 0}, {"0221234567", 0}, {"1234567", 0}, {"123456", 1},   {"22 1234567", 1},
               {"+48221234567", 1}, {"", 1},         {nullptr, 1},   {"22123456a", 1}};
  for (const Case& c : cases) EXPECT_EQ(IsUnsearchablePhoneNumber(c.number), c.unsearchable) << (c.number ? c.number : "null");
  char a[32], b[32];
  PhoneBookKey("221234567", a, sizeof a);
  PhoneBookKey("0221234567", b, sizeof b);
  EXPECT_STREQ(a, "(22) 1234567");
  EXPECT_STREQ(b, a);
  char n1[] = "0221234567", n2[] = "01234";
  DropTrunkZero(n1);
  DropTrunkZero(n2);
  EXPECT_STREQ(n1, "221234567");
  EXPECT_STREQ(n2, "01234");
  EXPECT_EQ(Look("+48221234567"), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "t30s.inx"));  // not searched at all
}

TEST_F(PhoneBooks, TheFirstBookWinsAndWithoutItsIndexTheSecondIsNotConsulted) {
  Write("t30s.txt", T30("(22) 3333333", "Zaremba Ola") + T30("(22) 1234567", "Nowak Jan", "Polna 1", "Radom"));
  Write("t01s.txt", T01("(22) 1234567", "Inny Ktos") + T01("(41) 7777777", "Kowalska Ewa", "D\xB3uga 2", "Kielce"));
  EXPECT_EQ(Look("0221234567"), 1);
  EXPECT_STREQ(name_, "Nowak Jan");
  EXPECT_STREQ(street_, "Polna 1");
  EXPECT_STREQ(town_, "Radom");
  EXPECT_EQ(Look("417777777"), 1);
  EXPECT_STREQ(name_, "Kowalska Ewa");
  EXPECT_STREQ(street_, "D\x92uga 2");  // recoded from Windows 1250 ('ł' 0xB3) to Mazovia (0x92)
  EXPECT_EQ(Look("229999999"), 0);
  EXPECT_STREQ(message_, "(22) 9999999");
  // Without the first book its index cannot be made: the search stops
  // there, with the index's name, and the second book is not consulted.
  std::filesystem::remove(folder_ / "t30s.txt");
  std::filesystem::remove(folder_ / "t30s.inx");
  EXPECT_EQ(Look("417777777"), 2);
  EXPECT_STREQ(name_, "");
  EXPECT_NE(std::string(message_).find("t30s.inx"), std::string::npos) << message_;
  // The first book's index there, the second's missing: found in the
  // first, not found there is told as the second's index.
  Write("t30s.txt", T30("(22) 1234567", "Nowak Jan"));
  std::filesystem::remove(folder_ / "t01s.txt");
  std::filesystem::remove(folder_ / "t01s.inx");
  EXPECT_EQ(Look("221234567"), 1);
  EXPECT_EQ(Look("417777777"), 2);
  EXPECT_NE(std::string(message_).find("t01s.inx"), std::string::npos) << message_;
}

TEST_F(PhoneBooks, AnIndexIsKeptWholeRebuiltWhenDeletedOrCutAndAnEmptyBookFindsNothing) {
  Write("t01s.txt", "");
  Write("t30s.txt", T30("(22) 1111111", "Pierwszy"));
  EXPECT_EQ(Look("221111111"), 1);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "t30s.inx"), 17u);
  // A changed book under a whole index: the index stays as it was.
  Write("t30s.txt", T30("(22) 2222222", "Drugi"));
  EXPECT_EQ(Look("222222222"), 0);
  EXPECT_EQ(Look("221111111"), 1);
  EXPECT_STREQ(name_, "Drugi");  // the old entry points at the new record
  // Deleted: made again.
  std::filesystem::remove(folder_ / "t30s.inx");
  EXPECT_EQ(Look("222222222"), 1);
  // Cut in the middle of an entry: made again.
  std::filesystem::resize_file(folder_ / "t30s.inx", 9);
  EXPECT_EQ(Look("222222222"), 1);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "t30s.inx"), 17u);
  // Listing more records than the book has: made again.
  Write("t30s.inx", std::string(34, 'x'));
  EXPECT_EQ(Look("222222222"), 1);
  // An entry past the book's end: found, with empty texts.
  PhoneBookIndexEntry e{};
  std::memcpy(e.key, "(22) 5555555", 12);
  e.record = 7;
  Write("t30s.inx", std::string(reinterpret_cast<const char*>(&e), sizeof e));
  EXPECT_EQ(Look("225555555"), 1);
  EXPECT_STREQ(name_, "");
  // An empty book: an empty index, nothing found.
  Write("t30s.txt", "");
  std::filesystem::remove(folder_ / "t30s.inx");
  EXPECT_EQ(Look("222222222"), 0);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "t30s.inx"), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "t30s.inx.new"));
}

TEST_F(PhoneBooks, SearchFindsEveryEntryOfALargerIndex) {
  Write("t01s.txt", "");
  std::string book;
  for (int i = 0; i < 300; ++i) book += T30(TextPrintf("(22) %07d", 1000000 + i * 7).c_str(), TextPrintf("N%d", i).c_str());
  Write("t30s.txt", book);
  for (int i = 0; i < 300; i += 13) {
    ASSERT_EQ(Look(TextPrintf("22%07d", 1000000 + i * 7).c_str()), 1) << i;
    EXPECT_EQ(std::string(name_), TextPrintf("N%d", i));
  }
  EXPECT_EQ(Look("220999999"), 0);
  EXPECT_EQ(Look("229999999"), 0);
}

// The index lists every record by its number field as strncasecmp orders
// them, equal ones in the book's order: numbers differing only in letter
// case, far in or in bytes above 127, numbers that end early (a zero in
// the field) and ones that differ only after their end.
TEST_F(PhoneBooks, TheIndexListsTheRecordsByNumberAndEqualOnesInTheBooksOrder) {
  const std::vector<std::string> numbers = {
      "(22) 1000002", "(22) 1000001", "(22) abcdefg", "(22) ABCDEFG", "(22) 1000001", std::string("(22) 10\0xyz", 12),
      std::string("(22) 10\0abc", 12), "(22) 100000\xA5", "(22) 100000\x85", "(22) 1000000", "(11) 9999999",
      "(22) 100000Z", "(22) 100000a", "(22) 1000001"};
  std::string book;
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::string r = T30("", TextPrintf("N%d", int(i)).c_str());
    r.replace(102, 12, numbers[i]);
    book += r;
  }
  Write("t30s.txt", book);
  BuildPhoneBookIndex("", (folder_.string() + "/").c_str(), "t30s", 155, 102);
  std::vector<int> expected;
  for (size_t i = 0; i < numbers.size(); ++i) expected.push_back(int(i));
  std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
    return ::strncasecmp(numbers[size_t(a)].c_str(), numbers[size_t(b)].c_str(), 12) < 0;
  });
  std::ifstream in(folder_ / "t30s.inx", std::ios::binary);
  std::vector<int> listed;
  PhoneBookIndexEntry e{};
  while (in.read(reinterpret_cast<char*>(&e), sizeof e)) {
    const int record = e.record;  // a packed field: copied, not bound
    ASSERT_TRUE(record >= 0 && size_t(record) < numbers.size()) << record;
    EXPECT_EQ(std::memcmp(e.key, numbers[size_t(record)].data(), 12), 0) << record;
    EXPECT_EQ(e.key[12], 0);
    listed.push_back(record);
  }
  EXPECT_EQ(listed, expected);
}

class PhoneBookDatabase : public DeliveryTest {
 protected:
  void SetUp() override {
    DeliveryTest::SetUp();
    database_ = (folder_ / "ksiazka.db").string();
  }
  void Make(const std::vector<std::string>& statements) {
    platform::odbc::Connection db;
    db.Open("DRIVER={SQLite3};DATABASE=" + database_ + ";", 5);
    for (const std::string& s : statements) db.Execute(s);
    db.Close();
  }
  int Look(const char* number) {
    name_[0] = town_[0] = street_[0] = 0;
    return LookUpInPhoneBookDatabase(number, name_, town_, street_, database_.c_str(), message_);
  }
  std::string database_;
  char name_[kBookNameSize] = {}, town_[kBookPlaceSize] = {}, street_[kBookPlaceSize] = {};
  char message_[kBookMessageSize] = {};
};

TEST_F(PhoneBookDatabase, PersonsAndCompaniesByTelOrTfxAndNumeryIsSkipped) {
  try {
    Make({"CREATE TABLE \"NUMERY\" (\"Numer telefonu\" TEXT)",
          "INSERT INTO \"NUMERY\" VALUES ('TEL (22) 1234567')",
          "CREATE TABLE \"Osoby \"\"Radom\"\"\" (\"Numer telefonu\" TEXT, \"Nazwisko i imię\" TEXT, \"Ulica\" TEXT, "
          "\"Miasto\" TEXT)",
          "INSERT INTO \"Osoby \"\"Radom\"\"\" VALUES ('TEL (22) 1234567', 'Wiśniewska Anna', "
          "'Bardzo Długa Ulica Numer 1234', NULL)",
          "CREATE TABLE \"Firmy Radom\" (\"Numer telefonu\" TEXT, \"Nazwa firmy\" TEXT, \"Ulica\" TEXT, \"Miasto\" "
          "TEXT)",
          "INSERT INTO \"Firmy Radom\" VALUES ('TFX (48) 3600000', 'Piekarnia Bułka', 'Rynek 1', 'Radom')"});
  } catch (const platform::odbc::Failure& f) {
    GTEST_SKIP() << "no SQLite driver: " << f.what();
  }
  EXPECT_EQ(Look("0221234567"), 1);
  EXPECT_STREQ(name_, "Wiśniewska Anna"_mz);
  EXPECT_STREQ(street_, "Bardzo D\x92uga Ulica Numer");  // 25 characters at most
  EXPECT_STREQ(town_, "");                           // NULL
  EXPECT_EQ(Look("483600000"), 1);
  EXPECT_STREQ(name_, "Piekarnia Bu\x92ka");
  EXPECT_STREQ(town_, "Radom");
  EXPECT_EQ(Look("229999999"), 0);
  EXPECT_EQ(Look("22 1234567"), 0);
  EXPECT_EQ(LookUpInPhoneBookDatabase("221234567", name_, town_, street_, (folder_ / "brak.db").c_str(), message_), 3);
  // A file name that would change the connection's attributes is not opened.
  std::filesystem::copy_file(database_, folder_ / "a;NoCreat=0.db");
  EXPECT_EQ(LookUpInPhoneBookDatabase("221234567", name_, town_, street_, (folder_ / "a;NoCreat=0.db").c_str(),
                                      message_),
            0);
}

TEST_F(PhoneBookDatabase, OnlyNumeryFindsNothingAndAMissingDriverIsLogged) {
  try {
    Make({"CREATE TABLE \"NUMERY\" (\"Numer telefonu\" TEXT, \"Nazwisko i imię\" TEXT, \"Ulica\" TEXT, \"Miasto\" "
          "TEXT)",
          "INSERT INTO \"NUMERY\" VALUES ('TEL (22) 1234567', 'X', 'Y', 'Z')"});
  } catch (const platform::odbc::Failure& f) {
    GTEST_SKIP() << "no SQLite driver: " << f.what();
  }
  EXPECT_EQ(Look("221234567"), 0);
  // The driver is a setting: one the system does not have opens nothing.
  IniFileCall(2, "Gastro", "SterownikBazyTP", "%s", "Brak sterownika");
  EXPECT_EQ(Look("221234567"), 0);
  IniFileCall(4, "Gastro", "SterownikBazyTP", "");
  const std::string log = LogText();
  EXPECT_NE(log.find("Nie otwarto bazy TP"), std::string::npos) << log;
  EXPECT_NE(log.find("Error:\n  Code = "), std::string::npos) << log;
  EXPECT_NE(log.find("  Source = SQL"), std::string::npos) << log;
}

TEST_F(PhoneBookDatabase, TheTextBooksComeFirstThenTheDatabase) {
  try {
    Make({"CREATE TABLE \"Osoby\" (\"Numer telefonu\" TEXT, \"Nazwisko i imię\" TEXT, \"Ulica\" TEXT, \"Miasto\" TEXT)",
          "INSERT INTO \"Osoby\" VALUES ('TEL (22) 1234567', 'Z bazy', 'Ulica', 'Miasto')",
          "INSERT INTO \"Osoby\" VALUES ('TEL (22) 7654321', 'Tylko w bazie', 'Ulica', 'Miasto')"});
  } catch (const platform::odbc::Failure& f) {
    GTEST_SKIP() << "no SQLite driver: " << f.what();
  }
  std::ofstream(folder_ / "t30s.txt", std::ios::binary) << T30("(22) 1234567", "Z ksiazki");
  std::ofstream(folder_ / "t01s.txt", std::ios::binary) << "";
  // The books the station configured, stored as the caller-ID dialog
  // stores them ("CallerID"/"Param").
  CallerIdSettings settings;
  LoadCallerIdOptions(&settings);
  PutText(settings.textBookPath, (folder_.string() + "/x.txt").c_str());
  PutText(settings.databasePath, database_.c_str());
  ASSERT_EQ(SaveCallerIdOptions(&settings) & 0xFFFF, 0);
  char name[kBookNameSize] = {}, town[kBookPlaceSize] = {}, street[kBookPlaceSize] = {};
  EXPECT_EQ(LookUpPhoneNumber("221234567", name, town, street), 1);
  EXPECT_STREQ(name, "Z ksiazki");
  EXPECT_EQ(LookUpPhoneNumber("227654321", name, town, street), 1);
  EXPECT_STREQ(name, "Tylko w bazie");
}

}  // namespace
}  // namespace mesora::test
