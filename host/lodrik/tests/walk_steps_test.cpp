// The script steps of walks over several stations: signals between the
// stations' scripts, the group chooser's answers, events planned by the host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/event_records.h"
#include "hostapi/lodrik_exports.h"
#include "store_fixture.h"

namespace {

// Runs short walk scripts in a temporary data folder and checks what they leave behind: signal
// files, queued chooser answers and keys, stored events, and failure messages. Run() parses a
// text, carries out its steps, collects the failures and resets the script state, so each call
// reports only its own lines. That reset leaves queued answers and signal files in place, which is
// why a test can queue something with Run() and then call the host function that consumes it.
class WalkSteps : public HostDataFolder {
 protected:
  void SetUp() override {
    HostDataFolder::SetUp();
    lodrik::ResetDialogScript();
  }
  void TearDown() override {
    lodrik::ResetDialogScript();
    HostDataFolder::TearDown();
  }
  // Runs each line of the text as one step; the failures recorded.
  std::string Run(const std::string& text) {
    std::string error;
    auto steps = lodrik::ParseDialogScript(text, &error);
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function returning a string.
    EXPECT_TRUE(steps) << error;
    if (!steps) return error;
    // True does not mean the step succeeded: a step with bad arguments also returns true and
    // leaves its message among the failures.
    for (const lodrik::ScriptStep& s : *steps) EXPECT_TRUE(lodrik::RunWalkScriptStep(s)) << s.verb;
    std::string failures;
    for (const std::string& f : lodrik::DialogScriptFailures()) failures += f + "\n";
    lodrik::ResetDialogScript();
    return failures;
  }
};

TEST_F(WalkSteps, AWaitEndsWhenAnotherStationSignalsAndFailsAfterItsTime) {
  // A limit of 0 fails at once. This must run before the signal, because the signal's file stays
  // and would satisfy the wait.
  EXPECT_EQ(Run("wait held 0\n"), "line 1: wait: no signal \"held\" within 0 ms\n");
  // Another station's script signals while this one waits.
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lodrik::ScriptStep s;
    s.line = 1;
    s.verb = "signal";
    s.args = {"held"};
    lodrik::RunWalkScriptStep(s);
  });
  const auto started = std::chrono::steady_clock::now();
  // The second wait names no time and passes because the first one did not use up the signal.
  EXPECT_EQ(Run("wait held 20000\nwait held\n"), "");
  other.join();
  // Well under the 20000 ms limit, so it was the signal that ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "SKRYPTY" / "held"));
  // Names stay plain file names inside the folder.
  EXPECT_EQ(Run("signal ../x\nwait a/b 10\nwait x 700000\n"),
            "line 1: signal: a plain name is needed\n"
            "line 2: wait: a plain name and at most 600000 ms are needed\n"
            "line 3: wait: a plain name and at most 600000 ms are needed\n");
  // Signals are files in SKRYPTY, so "../x" would have landed here, one level up.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "x"));
}

TEST_F(WalkSteps, GroupAnswersTheNextGroupChoosers) {
  // The bad third line queues nothing, so just 3 and -1 are waiting for the choosers below.
  EXPECT_EQ(Run("group 3\ngroup -1\ngroup x\n"), "line 3: group: a group number (or -1) is needed\n");
  EXPECT_EQ(lodrik::HostChooseProductGroup(0, -1), 3);
  EXPECT_EQ(lodrik::HostChooseProductGroup(0, -1), -1);
  EXPECT_EQ(lodrik::HostChooseProductGroup(0, -1), -1);  // none queued: cancelled
}

TEST_F(WalkSteps, AnEventIsPlannedForTodayWithItsPlanAndABadPlanStoresNothing) {
  // Plan entries are split by semicolons, each being warehouse:product:quantity:price with an
  // optional name.
  EXPECT_EQ(Run("event Wesele 7 \"0:4:5:25.50:Kotlet;1:2:10:6\"\n"), "");
  void* records = nullptr;
  int32_t count = 0;
  ASSERT_EQ(lodrik::HostLoadEvents(&records, &count, kEventsToday, 0), 0);
  ASSERT_EQ(count, 1);
  HostEventRecord e{};
  std::memcpy(&e, records, sizeof e);
  lodrik::HostFreeEventRecords(records);
  EXPECT_STREQ(e.name, "Wesele");
  // The unary plus passes a copy of the value, so the macro binds no reference to the record's
  // field.
  EXPECT_EQ(+e.table, 7);
  EXPECT_EQ(+e.status, kEventReady);
  // Prices are kept in ten-thousandths, so 5 at 25.50 and 10 at 6 give 1275000 + 600000 = 1875000.
  EXPECT_DOUBLE_EQ(+e.amount, 5 * 255000.0 + 10 * 60000.0);
  ASSERT_EQ(lodrik::HostLoadEventProducts(e.id, &records, &count), 0);
  // Stops the test unless both records are there, since the copy below reads two of them.
  ASSERT_EQ(count, 2);
  HostEventProductRecord p[2]{};
  std::memcpy(p, records, sizeof p);
  lodrik::HostFreeEventRecords(records);
  EXPECT_EQ(+p[0].warehouse, 0);
  EXPECT_EQ(+p[0].productId, 4);
  // Quantities are stored in thousandths, so 5 becomes 5000.
  EXPECT_EQ(+p[0].quantity, 5000);
  EXPECT_DOUBLE_EQ(+p[0].price, 255000);
  EXPECT_STREQ(p[0].name, "Kotlet");
  EXPECT_EQ(+p[1].productId, 2);
  EXPECT_STREQ(p[1].name, "");
  // A plan entry that is not one: the event is not stored.
  for (const char* plan : {"0:4:5", "0:0:5:1", "0:4:-1:1", "0:4:5:1x", "a:b:c:d"}) {
    EXPECT_NE(Run(std::string("event Stypa 1 \"") + plan + "\"\n"), "") << plan;
    // Loads all events, not just today's, so one stored under another date would be counted too.
    ASSERT_EQ(lodrik::HostLoadEvents(&records, &count, kEventsAll, 0), 0);
    lodrik::HostFreeEventRecords(records);
    EXPECT_EQ(count, 1) << plan;
  }
}

// The list windows' keys queue in order (all or none); the file chooser's
// answers come in turn.
TEST_F(WalkSteps, ListKeysQueueInOrderAndFileChoicesAnswerInTurn) {
  lodrik::HostTestListLog(1);
  EXPECT_EQ(Run("list-key Down F10 Bogus\n"), "line 1: list-key: \"Bogus\" is no key\n");
  EXPECT_EQ(std::string(lodrik::HostTestListLog(1)), "") << "a bad key queues none";
  EXPECT_EQ(Run("list-key Down F11 Ins\nlist-key 0x1234 Esc\n"), "");
  // Codes are signed 16-bit values: F11 is 0x8500, or 34048, which reads as 34048 - 65536 =
  // -31488. A number such as 0x1234 is queued as given, 4660.
  EXPECT_EQ(std::string(lodrik::HostTestListLog(1)),
            "queue 20480\nqueue -31488\nqueue 20992\nqueue 4660\nqueue 27\n");
  lodrik::HostTestQueueFileChoice("");
  EXPECT_EQ(Run("file \"operator.txt\"\nfile -\n"), "");
  char path[64] = {};
  EXPECT_EQ(lodrik::HostChooseFileMask(57, 2, "*.txt", path, sizeof path), 0);
  EXPECT_STREQ(path, "operator.txt");
  // The "-" answer and an empty queue both return -1, so the caller cannot tell them apart.
  EXPECT_EQ(lodrik::HostChooseFileMask(57, 1, "*.txt", path, sizeof path), -1) << "cancelled";
  EXPECT_EQ(lodrik::HostChooseFileMask(57, 1, "*.txt", path, sizeof path), -1) << "no answer left";
}

}  // namespace
