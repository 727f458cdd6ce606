// Programs started from argument vectors: every argument arrives as given,
// with no shell in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/process.h"

namespace {

TEST(Process, ArgumentsAndEnvironmentArriveUnchanged) {
  const auto dir = std::filesystem::temp_directory_path() / ("proc-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "out.txt").string();
  platform::ProcessOptions o;
  o.wait = true;
  o.environment = {{"PROC_TEST_VALUE", "a b;c"}};
  // With "sh -c", the first argument after the script becomes $0, here the output file, and the
  // rest form "$@". Each argument is printed in brackets, so a split or joined one would show.
  const int rc = platform::StartProcess(
      "/bin/sh",
      {"sh", "-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0\"; printf '%s' \"$PROC_TEST_VALUE\" >> \"$0\"; exit 3",
       out, "two words", "$(touch nope)", "\"quoted\""},
      o);
  EXPECT_EQ(rc, 3);
  std::ifstream f(out);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str(), "[two words]\n[$(touch nope)]\n[\"quoted\"]\na b;c");
  // Had a shell expanded the argument, touch would have created this file in the working folder.
  EXPECT_FALSE(std::filesystem::exists("nope"));
  std::filesystem::remove_all(dir);
}

TEST(Process, MissingProgramAndDetachedStart) {
  // The result is a negative errno on failure, the exit code when waiting, and otherwise the
  // process id.
  EXPECT_EQ(platform::StartProcess("/nonexistent/program", {"program"}), -ENOENT);
  const int pid = platform::StartProcess("/bin/true", {"true"});
  EXPECT_GT(pid, 0);
}

}  // namespace
