// A new caller on the delivery form, found in the phone books the station
// set in its caller-ID configuration: the host program runs the script
// demo/scripts/delivery-phone-books.txt on the demo restaurant while a modem
// peer on a pseudo-terminal reports the call. The text book names the
// last caller, the directory database (SQLite through ODBC) the one before
// (taken from the day's call list); the street list shows its search
// highlighted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_run.h"
#include "platform/canvas.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One record of the t30s book (155 bytes, texts in Windows 1250).
std::string T30Record(const char* number, const char* name, const char* street, const char* town) {
  std::string r(155, ' ');
  auto put = [&](size_t at, const char* t) { r.replace(at, std::strlen(t), t); };
  put(7, name);
  put(60, street);
  put(102, number);
  put(123, town);
  return r;
}

// Pixels of a rectangle that differ from the colour at its top left.
int InkPixels(const platform::Image& image, int left, int top, int right, int bottom) {
  const COLORREF back = image.Pixel(left, top);
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += image.Pixel(x, y) != back;
  return n;
}

// Columns from the first to the last that hold a differing pixel.
int InkWidth(const platform::Image& image, int left, int top, int right, int bottom) {
  const COLORREF back = image.Pixel(left, top);
  int first = -1, last = -1;
  for (int x = left; x < right; ++x)
    for (int y = top; y < bottom; ++y)
      if (image.Pixel(x, y) != back) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

TEST(DeliveryPhoneBooks, ANewCallerIsFoundInTheBooksTheStationConfigured) {
  const auto top = fs::temp_directory_path() / ("mesora-phone-books-" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top);
  const fs::path data = top / "data";
  // The pictures stay in the build's picture folder, to be looked at.
  const std::string pictures = std::string(MESORA_BIN_DIR) + "/pictures";
  fs::create_directories(pictures);
  for (const char* png : {"delivery-phone-books-settings.png", "delivery-phone-book-caller.png",
                          "delivery-phone-database-caller.png", "delivery-street-list-highlight.png",
                          "delivery-street-list-plain.png"})
    fs::remove(fs::path(pictures) / png);
  itest::CommandRun made = itest::RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                             "/demo/make-demo-data.sh' '" + data.string() + "' 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // The station's modem on COM2; the books are set by the script.
  {
    std::ofstream ini(data / "Lodrik.INI", std::ios::app | std::ios::binary);
    ini << "[CallerID]\r\nPort=2,0,0,0,0\r\nParam=1,t01s.txt,baza.mdb\r\n";
  }
  // The directory edition: the caller in t30s, an empty t01s, and the
  // database with one person.
  const fs::path books = data / "ksiazki";
  fs::create_directories(books);
  std::ofstream(books / "t30s.txt", std::ios::binary)
      << T30Record("(22) 3333333", "Zaremba Ola", "Polna 1", "Radom")
      << T30Record("(22) 7654321", "Wi\x9Cniewski Adam", "Le\x9Cna 8", "Warszawa");
  std::ofstream(books / "t01s.txt", std::ios::binary) << "";
  const itest::CommandRun db = itest::RunCommand(
      "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
      "c.execute('CREATE TABLE Osoby (\\\"Numer telefonu\\\" TEXT, \\\"Nazwisko i imię\\\" TEXT, Ulica TEXT, Miasto TEXT)'); "
      "c.execute(\\\"INSERT INTO Osoby VALUES ('TEL (22) 3334455', 'Zielińska Ewa', 'Ogrodowa 5', 'Kielce')\\\"); "
      "c.commit()\" '" + (books / "baza.db").string() + "' 2>&1");
  ASSERT_EQ(db.exitCode, 0) << db.output;

  const std::string clock = std::to_string(static_cast<long long>(std::time(nullptr)));
  const itest::CommandRun r = itest::RunCommand(
      "cd '" + data.string() + "' && env ORVANTA_DATA='" + data.string() + "' ORVANTA_CLOCK=" + clock +
      " ODBCSYSINI='" MESORA_BIN_DIR "/../odbc' ORVANTA_COMPUTER=KASA1 LSAN_OPTIONS=suppressions=" MESORA_SOURCE_DIR
      "/cmake/lsan.supp python3 '" MESORA_SOURCE_DIR "/demo/modem-line.py' --number +48223334455 --number +48227654321 -- timeout 60 '"
      MESORA_BIN_DIR "/orvanta' --headless --script '" MESORA_SOURCE_DIR
      "/demo/scripts/delivery-phone-books.txt' --pictures '" + pictures + "' 2>&1");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("Nie znaleziono w bazach dodatkowych"), std::string::npos) << r.output;
  // The books as the dialog stored them.
  const std::string ini = ReadText(data / "Lodrik.INI");
  EXPECT_NE(ini.find("Param=1,ksiazki\\t01s.txt,ksiazki\\baza.db"), std::string::npos) << ini;
  EXPECT_TRUE(fs::exists(books / "t30s.inx"));
  // Both calls came from the modem into the day's log.
  std::string calls;
  for (const auto& day : fs::directory_iterator(data / "LOGS" / "TELEFONY")) calls += ReadText(day.path());
  EXPECT_NE(calls.find("\t223334455\t"), std::string::npos) << calls;
  EXPECT_NE(calls.find("\t227654321\t"), std::string::npos) << calls;

  for (const char* png : {"delivery-phone-books-settings.png", "delivery-phone-book-caller.png",
                          "delivery-phone-database-caller.png", "delivery-street-list-highlight.png",
                          "delivery-street-list-plain.png"})
    EXPECT_GT(fs::file_size(fs::path(pictures) / png), 1000u) << png;
  const platform::Image form = platform::Image::LoadPng(pictures + "/delivery-phone-book-caller.png");
  ASSERT_GT(form.Width(), 0);
  EXPECT_EQ(form.Pixel(30, 5), RGB(44, 82, 130));  // the form's title bar
  // The street list: "Polna" found by "po" is its only row, "Po" drawn
  // bold (more ink than the same name unsearched, the third row of the
  // plain list), the rest of the name after it.
  const platform::Image marked = platform::Image::LoadPng(pictures + "/delivery-street-list-highlight.png");
  const platform::Image plain = platform::Image::LoadPng(pictures + "/delivery-street-list-plain.png");
  ASSERT_GT(marked.Width(), 0);
  ASSERT_GT(plain.Width(), 0);
  const int markedInk = InkPixels(marked, 45, 107, 300, 125), plainInk = InkPixels(plain, 45, 147, 300, 165);
  EXPECT_GT(plainInk, 50);
  EXPECT_GT(markedInk, plainInk + plainInk / 10) << markedInk << " " << plainInk;
  EXPECT_GE(InkWidth(marked, 45, 107, 300, 125), InkWidth(plain, 45, 147, 300, 165));
  fs::remove_all(top);
}

}  // namespace
