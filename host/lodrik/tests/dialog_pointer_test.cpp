// The pointer steps of dialog scripts: press, move and release at pixels
// of a control reach its button object; a release inside clicks it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/templates.h"
#include "host/lodrik/tests/dialogs_fixture_block.h"
#include "hostapi/buttons.h"
#include "hostapi/dialogs.h"
#include "hostapi/lodrik_exports.h"

namespace {

// Runs a dialog from a script and records the pointer calls that its button object receives. The
// steps are parsed and queued before the dialog runs; at its start event the owner attaches a
// RecordingButton, which notes each call and hands it on to the base button. After the run the
// test compares the calls, the commands counted and the failures of the steps that were refused.
struct Pointer {
  int kind, x, y;
  bool operator==(const Pointer&) const = default;
};

class RecordingButton : public OvCustomButton {
 public:
  explicit RecordingButton(std::vector<Pointer>* seen) : OvCustomButton(16600, 5, 0), seen_(seen) {}
  int OnMouse(int kind, int x, int y) override {
    seen_->push_back({kind, x, y});
    return OvCustomButton::OnMouse(kind, x, y);
  }

 private:
  // Belongs to the test, so the calls can still be read after the dialog has ended.
  std::vector<Pointer>* seen_;
};

TEST(DialogPointer, PressMoveAndReleaseReachTheButtonObject) {
  ASSERT_TRUE(lodrik::test::StoreDialogsFixture());
  // Steps are appended to a queue, so any left by an earlier dialog would run first here.
  lodrik::ResetDialogScript();
  std::vector<Pointer> seen;
  struct Owner : WDialogBase {
    std::vector<Pointer>* seen = nullptr;
    int commands = 0;
    int HandleEvent(short control, short event) override {
      if (event == dialogs::kStart) lodrik::HostAttachControlObject(16600, new RecordingButton(seen));
      if (event == dialogs::kCommand && control == 16600) ++commands;
      return dialogs::kHandled;
    }
  } dialog;
  dialog.seen = &seen;
  std::string error;
  auto steps = lodrik::ParseDialogScript(
      "press 16600 3 4\nmove 16600 10 5\nmove 16600 11 6 8\nrelease 16600 12 7\n"
      "press 16600 3 4\nrelease 16600 500 7\nmove 16600 1 2 5\npress 16600 x 2\npress 999 1 1\nend 0x5002\n",
      &error);
  ASSERT_TRUE(steps) << error;
  lodrik::AppendDialogScript(std::move(*steps));
  lodrik::HostRunDialog(&dialog, 40120, nullptr, nullptr, 0);
  // Press is kind 1, release 2 and move 4 unless the step names 8; the release at x 500 still
  // reaches the object.
  EXPECT_EQ(seen, (std::vector<Pointer>{{1, 3, 4}, {4, 10, 5}, {8, 11, 6}, {2, 12, 7}, {1, 3, 4}, {2, 500, 7}}));
  EXPECT_EQ(dialog.commands, 1);  // only the release inside clicked
  const std::vector<std::string> failures = lodrik::DialogScriptFailures();
  // The refused steps add no call above and do not stop the script; their failures stand in script
  // order.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].find("the kind is 4 or 8"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("a point (x y)"), std::string::npos) << failures[1];
  EXPECT_NE(failures[2].find("no control 999"), std::string::npos) << failures[2];
}

}  // namespace
