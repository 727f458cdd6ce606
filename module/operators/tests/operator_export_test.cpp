// Operator export and import: the text both ways, the secrets left out,
// a failed write that keeps the older file, and imports refused whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/operators/operator_export.h"

namespace {

using namespace mesora;

// Runs operators through export to a text file and import back into an empty line, where 0 means
// done and 1 refused. The file chooser is answered in advance by queueing a path, and a refusal is
// recognised by the last message box as well as by the result. Operator 1 is stored before each
// test, so the first number an import can give is 2.
class OperatorExport : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    // The queued choice and the denied rights belong to the host and not to the fixture, so they
    // are reset here and again in TearDown; a test that stops halfway cannot then influence the
    // next.
    HostTestQueueFileChoice("");
    HostTestDenyRights("");
    CKelner k;
    WaiterRecord w{};
    w.number = 1;
    w.type = kOperatorManager;
    std::strcpy(w.name, "Szef");
    std::memcpy(w.rights, kDefaultRights, sizeof w.rights);
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
  void TearDown() override {
    HostTestQueueFileChoice("");
    HostTestDenyRights("");
    DataFolderTest::TearDown();
  }
  static WaiterRecord Sample() {
    WaiterRecord w{};
    w.number = 4;
    w.type = kOperatorWaiter;
    std::strcpy(w.name, "Anna Nowak");
    // The identifier and the PIN below are set so that the round trip can prove they stay out of
    // the file.
    std::strcpy(w.identifier, "CARD-1234");
    w.allowedPrices = 255;
    w.maxDiscount = 12500;
    w.handheldPin = 4321;
    w.rights[0] = 0xFFFF;
    w.rights[4] = 0x2001;
    w.buttonLayout[0] = 7;
    w.buttonLayout[71] = 200;
    return w;
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  // Gives the text of the newest box, or an empty string when none was shown, so a missing message
  // fails the comparison instead of reading index -1.
  static std::string LastBox() {
    const int n = HostTestBoxCount(0);
    return n > 0 ? HostTestBoxText(n - 1, 1) : "";
  }
  WaiterRecord Import(const std::string& text, int expected, const WaiterRecord* importer = nullptr) {
    const std::string path = Path("import.txt");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import opens it.
    std::ofstream(path) << text;
    HostTestQueueFileChoice(path.c_str());
    WaiterRecord line{};
    EXPECT_EQ(ImportOperatorFromFile(&line, importer), expected) << text.substr(0, 60);
    return line;
  }
};

TEST_F(OperatorExport, RoundTripWithoutSecrets) {
  const std::string path = Path("anna.txt");
  HostTestQueueFileChoice(path.c_str());
  const WaiterRecord w = Sample();
  ASSERT_EQ(ExportOperatorToFile(&w), 0);
  const std::string text = Read(path);
  // Rights are numbered from 1 in the file and buttons from 0: Uprawnienie5 is rights[4], 0x2001 =
  // 8193, while Przyciski71 is buttonLayout[71]. The discount is kept in thousandths, so 12500 is
  // written as 12.500.
  for (const char* line : {"[Kelner]\n", "Nazwa=Anna Nowak\n", "Ceny=255\n", "Rabat=12.500\n", "Typ=1\n",
                           "Uprawnienie1=65535\n", "Uprawnienie5=8193\n", "Przyciski71=200\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("CARD-1234"), std::string::npos);
  EXPECT_EQ(text.find("Haslo"), std::string::npos);
  EXPECT_EQ(text.find("PalmPIN"), std::string::npos);
  HostTestQueueFileChoice(path.c_str());
  WaiterRecord line{};
  ASSERT_EQ(ImportOperatorFromFile(&line, nullptr), 0);
  EXPECT_STREQ(line.name, "Anna Nowak");
  EXPECT_EQ(line.maxDiscount, 12500);
  EXPECT_EQ(+line.allowedPrices, 255);
  EXPECT_EQ(+line.rights[0], 0xFFFF);
  EXPECT_EQ(+line.buttonLayout[71], 200);
  EXPECT_EQ(line.handheldPin, 0);
  EXPECT_STREQ(line.identifier, "");
  // The sample had number 4, so the number comes from the free ones and not from the exported
  // operator.
  EXPECT_EQ(+line.number, 2);  // the first free number
}

TEST_F(OperatorExport, RefusalsLeaveEverythingAsItWas) {
  WaiterRecord empty{};
  EXPECT_EQ(ExportOperatorToFile(&empty), 1);
  EXPECT_EQ(LastBox(), "W tej linii brak operatora");
  const WaiterRecord w = Sample();
  EXPECT_EQ(ExportOperatorToFile(&w), 1);  // the chooser cancelled
  // A write that fails keeps the file there was.
  const std::string folder = Path("ro");
  ::mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/anna.txt";
  // Must be written before the folder loses its write permission, as no new file could be created
  // there afterwards.
  std::ofstream(path) << "old\n";
  ::chmod(folder.c_str(), 0555);
  HostTestQueueFileChoice(path.c_str());
  const bool writable = ::access(folder.c_str(), W_OK) == 0;  // root writes anyway
  // Permission bits do not stop root, so the failed write is checked only where the folder really
  // refuses.
  if (!writable) {
    EXPECT_EQ(ExportOperatorToFile(&w), 1);
    EXPECT_NE(LastBox().find("Nie można zapisać pliku"), std::string::npos);
    EXPECT_EQ(Read(path), "old\n");
  }
  ::chmod(folder.c_str(), 0755);
  HostTestQueueFileChoice("");
  // A line that holds an operator takes no import.
  WaiterRecord taken = w;
  EXPECT_EQ(ImportOperatorFromFile(&taken, nullptr), 1);
  EXPECT_EQ(LastBox(), "W tej linii jest już operator");
  // Without the register's right nothing is read.
  HostTestDenyRights("36,0;");
  // An empty line, so the refusal below cannot come from the check for an operator already there.
  WaiterRecord line{};
  HostTestQueueFileChoice(Path("any.txt").c_str());
  EXPECT_EQ(ImportOperatorFromFile(&line, nullptr), 1);
  EXPECT_EQ(+line.number, 0);
  HostTestDenyRights("");
  HostTestQueueFileChoice("");
  // A file that cannot be read is told, the line keeps no number.
  HostTestQueueFileChoice(Path("missing.txt").c_str());
  // The line is reused: the refusal above left its number 0, so it still counts as empty.
  EXPECT_EQ(ImportOperatorFromFile(&line, nullptr), 1);
  EXPECT_NE(LastBox().find("Nie można odczytać pliku"), std::string::npos) << LastBox();
  EXPECT_EQ(+line.number, 0);
}

TEST_F(OperatorExport, BadFilesAreRefusedWhole) {
  // A valid start for the cases below, so each one fails only through the single entry added to
  // it. Some values are just out of range, such as 256 for a button, which no longer fits a byte;
  // others are not plain numbers, such as 12x.
  const std::string good = "[Kelner]\nNazwa=Ewa\n";
  struct Case {
    std::string text;
    const char* box;
  } cases[] = {
      {"Nazwa=Ewa\nTyp=1\n", "nie zawiera operatora"},
      {"[Inna]\nNazwa=Ewa\n", "nie zawiera operatora"},
      {good + "Typ=99\n", "Typ=99"},
      {good + "Ceny=70000\n", "Ceny=70000"},
      {good + "Rabat=1e12\n", "Rabat=1e12"},
      {good + "Rabat=-1\n", "Rabat=-1"},
      {good + "Uprawnienie3=abc\n", "Uprawnienie3=abc"},
      {good + "Przyciski5=256\n", "Przyciski5=256"},
      {good + "PalmPIN=12x\n", "PalmPIN=12x"},
  };
  for (const Case& c : cases) {
    const WaiterRecord line = Import(c.text, 1);
    EXPECT_NE(LastBox().find(c.box), std::string::npos) << c.text << " -> " << LastBox();
    EXPECT_EQ(+line.number, 0);
    // The valid Nazwa=Ewa comes before the bad entry, so an empty name shows that nothing read
    // earlier is left in the line.
    EXPECT_STREQ(line.name, "");
  }
  // A long name is cut to 40; a file without "PalmPIN" leaves the PIN 0.
  const WaiterRecord line = Import("[Kelner]\nNazwa=" + std::string(300, 'N') + "\nTyp=1\n", 0);
  EXPECT_EQ(std::string(line.name), std::string(40, 'N'));
  EXPECT_EQ(line.handheldPin, 0);
}

TEST_F(OperatorExport, NoTypeOrRightTheImporterLacks) {
  WaiterRecord waiter{};
  waiter.number = 1;
  waiter.type = kOperatorWaiter;
  // The importer holds the low eight bits of word 1. The value 256 is 0x0100, the first bit
  // outside them, and is refused; 255 is exactly what he holds and passes.
  waiter.rights[0] = 0x00FF;
  // This file lists no rights, so the type alone causes the refusal: a waiter cannot bring in an
  // operator of type 2.
  Import("[Kelner]\nNazwa=Ewa\nTyp=2\n", 1, &waiter);
  Import("[Kelner]\nNazwa=Ewa\nUprawnienie1=256\n", 1, &waiter);
  EXPECT_NE(LastBox().find("nie możesz przyznać"), std::string::npos);
  const WaiterRecord line = Import("[Kelner]\nNazwa=Ewa\nTyp=1\nUprawnienie1=255\n", 0, &waiter);
  EXPECT_EQ(+line.rights[0], 0x00FF);
}

}  // namespace
