// Highlighted report lines framed by a printer's sequences, in a text and
// in a file rewritten whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "module/inc/marked_lines.h"

namespace mesora {
namespace {

TEST(MarkedLines, FramesTheLinesThatBeginWithAStar) {
  const struct {
    const char* text;
    const char* prefix;
    const char* suffix;
    const char* wrapped;
  } cases[] = {
      {"a\n*Razem   \nb", "<", ">", "a\n<*Razem>\nb"},
      {"*x  \n*y  ", "<", "", "<*x\n<*y  "},  // a last line without "\n" keeps its spaces
      {" *z\n\n*\n", "", ">", " *z\n\n*>\n"},
      {"*Razem   \n", "", "", "*Razem   \n"},  // no sequences: as it was
  };
  for (const auto& c : cases) EXPECT_EQ(WrapMarkedText(c.text, c.prefix, c.suffix), c.wrapped) << c.text;
}

TEST(MarkedLines, RewritesTheFileWholeOrNotAtAll) {
  char pattern[] = "/tmp/mesora-marked-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const std::string path = (folder / "rap1.txt").string();
  std::ofstream(path, std::ios::binary) << "Suma\n*Razem  \n";
  ASSERT_EQ(WrapMarkedLines(path.c_str(), "\x1b" "E\x01", std::string("\x1b" "E\0", 3)), 0);
  std::stringstream got;
  got << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(got.str(), std::string("Suma\n\x1b" "E\x01*Razem\x1b" "E\0\n", 18));
  EXPECT_EQ(WrapMarkedLines((folder / "none.txt").c_str(), "<", ">"), 1);
  EXPECT_EQ(WrapMarkedLines((folder / "none.txt").c_str(), "", ""), 0) << "nothing to do";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "nothing left aside";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mesora
