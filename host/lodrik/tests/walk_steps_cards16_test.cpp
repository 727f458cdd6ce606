// The walk steps for the host's list windows and its file chooser: keys
// queued in order (all or none), the chooser's answers in turn.
#include <gtest/gtest.h>

#include <string>

#include "host/lodrik/dialog_host.h"
#include "hostapi/lodrik_exports.h"

namespace {

// Runs each line of the text as one step; the failures recorded.
std::string RunSteps(const std::string& text) {
  std::string error;
  auto steps = lodrik::ParseDialogScript(text, &error);
  EXPECT_TRUE(steps) << error;
  if (!steps) return error;
  for (const lodrik::ScriptStep& s : *steps) EXPECT_TRUE(lodrik::RunWalkScriptStep(s)) << s.verb;
  std::string failures;
  for (const std::string& f : lodrik::DialogScriptFailures()) failures += f + "\n";
  lodrik::ResetDialogScript();
  return failures;
}

TEST(ListAndFileSteps, KeysQueueInOrderAndChoicesAnswerInTurn) {
  lodrik::ResetDialogScript();
  lodrik::HostTestListLog(1);
  EXPECT_EQ(RunSteps("list-key Down F10 Bogus\n"), "line 1: list-key: \"Bogus\" is no key\n");
  EXPECT_EQ(std::string(lodrik::HostTestListLog(1)), "") << "a bad key queues none";
  EXPECT_EQ(RunSteps("list-key Down F11 Ins\nlist-key 0x1234 Esc\n"), "");
  EXPECT_EQ(std::string(lodrik::HostTestListLog(1)),
            "queue 20480\nqueue -31488\nqueue 20992\nqueue 4660\nqueue 27\n");
  lodrik::HostTestQueueFileChoice("");
  EXPECT_EQ(RunSteps("file \"operator.txt\"\nfile -\n"), "");
  char path[64] = {};
  EXPECT_EQ(lodrik::HostChooseFileMask(57, 2, "*.txt", path, sizeof path), 0);
  EXPECT_STREQ(path, "operator.txt");
  EXPECT_EQ(lodrik::HostChooseFileMask(57, 1, "*.txt", path, sizeof path), -1) << "cancelled";
  EXPECT_EQ(lodrik::HostChooseFileMask(57, 1, "*.txt", path, sizeof path), -1) << "no answer left";
}

}  // namespace
