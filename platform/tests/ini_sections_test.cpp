#include "platform/ini_sections.h"

#include <gtest/gtest.h>

#include <optional>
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
  };
  const std::string names[] = {"Ogolne", "Slajd1", "SLAJD2", "slajd1", "", "Zly", "Ostatni", "Zażółć",
                               "zAżółć", "ZAżółć", "Brak"};
  for (const std::string& text : texts) {
    const IniSections sections = IniSections::Of(text);
    for (const std::string& name : names)
      for (size_t most : {size_t(32768), size_t(8), size_t(3), size_t(0)})
        EXPECT_EQ(sections.Section(name, most), ThroughDocument(text, name, most))
            << "section " << name << " of at most " << most << " in:\n" << text;
  }
}

}  // namespace
}  // namespace platform
