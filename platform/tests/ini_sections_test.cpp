#include "platform/ini_sections.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include "platform/ini_document.h"

namespace platform {
namespace {

// A section read as the document of the whole file gives it: its lines,
// each ended by a zero byte, up to maxBytes of whole lines.
std::optional<std::string> ThroughDocument(const std::string& text, const std::string& section, size_t maxBytes) {
  IniDocument doc;
  doc.Parse(text);
  const auto lines = doc.SectionLines(section);
  if (!lines) return std::nullopt;
  std::string out;
  for (const std::string& t : *lines) {
    if (out.size() + t.size() + 1 > maxBytes) break;
    out += t;
    out.push_back('\0');
  }
  return out;
}

TEST(IniSections, ReadsEachSectionAsTheWholeDocumentDoes) {
  const std::string texts[] = {
      "[Ogolne]\nIlosc slajdow=2\n[Slajd1]\nTlo=\"a.jpg\"\n\n  Napis=0,0,0,\"x\"  \n[Slajd2]\nTlo=1,2,3\n",
      // Line ends of every kind, and no end after the last line.
      "[Ogolne]\r\nA=1\r\n[Slajd1]\rB=2\r\rC=3\n[slajd2]\r\nD=4",
      // A name twice (in another case): the first is read; blanks around
      // names and lines; a header of no name; a line that only looks like one.
      "x=0\n[ Slajd1 ]\nA=1\n\t[SLAJD1]\nB=2\n[]\nE=5\n[Zly\nF=6\n[Ostatni]",
      // Letters outside ASCII compare exactly.
      "[Zażółć]\nA=1\n[ZAżółć]\nB=2\n",
      "",
      // A "[" within a line or after blanks, a header after a bare "\r",
      // brackets within a name, text after the "]", a header at the end.
      "[Slajd1]\nTlo=\"[Slajd2]\"\n \t[Slajd2] x\r[Zly]]\nA=[1]\n[[Ostatni]\nB=2\n  [ Ostatni  ]",
      // Zero bytes within lines and names.
      std::string("[Slajd1]\nA=1\0B=2\n[Sla\0jd2]\nC\0\n", 30),
  };
  const std::string names[] = {"Ogolne", "Slajd1",  "SLAJD2", "slajd1", "",      "Zly",       "Ostatni",
                               "Zażółć", "zAżółć", "ZAżółć", "Brak",   "Zly]", "[Ostatni", std::string("Sla\0jd2", 7)};
  for (const std::string& text : texts) {
    const IniSections sections = IniSections::Of(text);
    for (const std::string& name : names)
      for (size_t most : {size_t(32768), size_t(8), size_t(3), size_t(0)})
        EXPECT_EQ(sections.Section(name, most), ThroughDocument(text, name, most))
            << "section " << name << " of at most " << most << " in:\n" << text;
  }
}

// Many sections, some twice, read through LinesOf in the file's order, in
// reverse and at random, and the file's zero bytes told: each read gives
// what the whole document gives.
TEST(IniSections, LinesInAnyOrderAreTheDocumentsLines) {
  std::string text = "[Ogolne]\nIlosc slajdow=300\n";
  for (int i = 1; i <= 300; ++i) {
    text += (i % 7 ? "[Slajd" : "[SLAJD") + std::to_string(i % 50 == 0 ? i - 1 : i) + "]\r\n";
    text += "Tlo=\"" + std::to_string(i) + "\"\n  Napis=0,0,0,\"" + std::string(size_t(i % 40), 'x') + "\"\n";
  }
  std::vector<std::string> names = {"Ogolne", "Brak"};
  for (int i = 1; i <= 301; ++i) names.push_back("Slajd" + std::to_string(i));
  std::vector<std::string> orders[3] = {names, std::vector<std::string>(names.rbegin(), names.rend()), names};
  std::srand(11);
  for (size_t i = orders[2].size() - 1; i > 0; --i) std::swap(orders[2][i], orders[2][size_t(std::rand()) % (i + 1)]);
  for (const auto& order : orders) {
    IniSections sections = IniSections::Of(text);
    EXPECT_FALSE(sections.HoldsZeroBytes());
    for (const std::string& name : order) {
      const size_t most = name.size() % 3 ? 32768 : 20;
      auto lines = sections.LinesOf(name, most);
      const auto expected = ThroughDocument(text, name, most);
      ASSERT_EQ(lines.has_value(), expected.has_value()) << name;
      if (!lines) continue;
      std::string got;
      std::string_view line;
      while (lines->Next(&line)) got.append(line).push_back('\0');
      EXPECT_EQ(got, *expected) << name;
    }
  }
  EXPECT_TRUE(IniSections::Of(std::string("[A]\nB=\0\n", 9)).HoldsZeroBytes());
}

// A file is read whole however its size shows: a regular file, an empty
// one, a pipe (of no size told) longer than the first blocks read, and a
// folder, which reads as a text of nothing; a missing file is nothing.
TEST(IniSections, FilesReadWholeWhateverTheirSizeTells) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("ini_sections_test_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::string longText = "[Ogolne]\nIlosc slajdow=700\n";
  for (int i = 1; i <= 700; ++i) longText += "[Slajd" + std::to_string(i) + "]\nTlo=\"" + std::to_string(i) + "\"\n";
  ASSERT_GT(longText.size(), size_t(3 * 4096));
  const std::string plain = "[Ogolne]\r\nIlosc slajdow=1\r\n[Slajd1]\nTlo=\"a.jpg\"";
  std::ofstream(folder / "plain.ini", std::ios::binary) << plain;
  std::ofstream(folder / "long.ini", std::ios::binary) << longText;
  std::ofstream(folder / "empty.ini", std::ios::binary) << "";
  const fs::path pipe = folder / "pipe.ini";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::optional<std::string> text;  // what the file holds; nothing when it does not open
  };
  const Case cases[] = {{folder / "plain.ini", plain}, {folder / "long.ini", longText}, {folder / "empty.ini", ""},
                        {pipe, longText},                 {folder, ""},                     {folder / "missing.ini", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::thread writer;
    if (c.path == pipe) writer = std::thread([&] { std::ofstream(pipe, std::ios::binary) << longText; });
    auto sections = IniSections::Load(c.path.string());
    if (writer.joinable()) writer.join();
    ASSERT_EQ(sections.has_value(), c.text.has_value());
    if (!c.text) continue;
    for (const std::string name : {"Ogolne", "Slajd1", "Slajd700"})
      EXPECT_EQ(sections->Section(name, 32768), ThroughDocument(*c.text, name, 32768)) << name;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace platform
