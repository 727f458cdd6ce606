// The host's services behind the kitchen display: time texts, character
// replacement, the layout store per template and view, and the control
// mover of a resized dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/dialogs.h"
#include "hostapi/lodrik_exports.h"

namespace {

// The result is the second time minus the first, within one day and with no step over midnight:
// 00:03 is 180 and 23:58 is 86280, which gives -86100. An hour out of range, an unreadable text or
// a null gives 0, the same as two equal times.
TEST(KitchenDisplayHost, SecondsBetweenTimeTextsAndReplacedCharacters) {
  struct Case {
    const char* a;
    const char* b;
    int seconds;
  } cases[] = {{"12:00:00", "12:01:30", 90}, {"23:58", "00:03", -86100}, {"10:00:00", "09:00:00", -3600},
               {"25:00:00", "10:00:00", 0}, {"x", "10:00:00", 0}, {nullptr, "10:00", 0}};
  for (const Case& c : cases) EXPECT_EQ(lodrik::HostSecondsBetween(c.a, c.b), c.seconds) << (c.a ? c.a : "null");
  char text[] = "a,b,c";
  EXPECT_STREQ(lodrik::HostReplaceChar(text, ',', ' '), "a b c");
}

// The dialog procedure is a plain function with no place for test data, so it leaves its findings
// here and the test checks them once the dialog has ended.
struct Places {
  HostPlacement stored, reset, loaded, moved, grown;
  int missing = 0;
};
Places g_places;

// Runs all its steps on the start event, when the controls exist. It saves one place under view 1,
// overwrites it, and loads it back, so the loaded place can only come from the store.
int LayoutProcedure(short, short event) {
  if (event != dialogs::kStart) return dialogs::kDefault;
  const HostPlacement at{5, 5, 10, 1};
  lodrik::HostSetControlPlacement(16392, &at);
  lodrik::HostSaveLayout(40100, 1);
  const HostPlacement other{1, 1, 1, 1};
  lodrik::HostSetControlPlacement(16392, &other);
  lodrik::HostGetControlPlacement(16392, &g_places.reset);
  // View 2 was never saved for this template, so this load must fail even though view 1 exists.
  g_places.missing = lodrik::HostLoadLayout(40100, 2);
  lodrik::HostLoadLayout(40100, 1);
  lodrik::HostGetControlPlacement(16392, &g_places.loaded);
  // Each pair is a control and its code for following the size; the count passed below is of
  // pairs, not of numbers.
  const int32_t pairs[] = {16392, 21, 16393, 10};
  lodrik::HostAttachMover(pairs, 2);
  HostPlacement dialog{};
  // Control 0 stands for the dialog itself.
  lodrik::HostGetControlPlacement(0, &dialog);
  HostPlacement before{};
  lodrik::HostGetControlPlacement(16393, &before);
  // The dialog grows by 10 and 8, so control 16392 goes from 5,5 to 15,13. The size is given as a
  // new total, not as a difference.
  lodrik::HostResizeDialog(dialog.width + 10, dialog.height + 8);
  lodrik::HostGetControlPlacement(16392, &g_places.moved);
  HostPlacement after{};
  lodrik::HostGetControlPlacement(16393, &after);
  // Only the change is kept, since the starting place of 16393 comes from the template. The casts
  // are needed because short arithmetic yields int, which braces do not narrow.
  g_places.grown = HostPlacement{static_cast<int16_t>(after.x - before.x), static_cast<int16_t>(after.y - before.y),
                                 static_cast<int16_t>(after.width - before.width),
                                 static_cast<int16_t>(after.height - before.height)};
  return dialogs::kDefault;
}

TEST(KitchenDisplayHost, LayoutStoreKeepsPlacesPerTemplateAndViewAndTheMoverFollowsTheSize) {
  std::ifstream in(MESORA_DIALOGS_FIXTURE_BIN, std::ios::binary);
  std::vector<uint8_t> block{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(block.empty());
  // The trailer only points at the bytes in block, so block has to stay alive while the template
  // is in use.
  TemplateBlockTrailer trailer{{'D', 'L', 'G', '0'}, block.data(), nullptr, 0, nullptr};
  ASSERT_EQ(lodrik::StoreTemplateBlock(&trailer), 0);
  // The process number keeps test runs going on at the same time out of each other's layout files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-kitchen-host-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The settings are shared by the whole process, so the data folder is put back before the
  // temporary one is deleted.
  const std::string saved = lodrik::Settings().dataFolder;
  lodrik::Settings().dataFolder = folder.string();
  // The script has to be in place before the dialog runs: it ends the dialog with 0x5002 without a
  // user. The null below takes it away again for later tests.
  lodrik::HostTestSetDialogScript("end 0x5002\n");
  std::vector<uint8_t> record(256, 0);
  lodrik::HostRunDataDialog(40100, record.data(), &LayoutProcedure);
  lodrik::HostTestSetDialogScript(nullptr);
  lodrik::Settings().dataFolder = saved;
  std::filesystem::remove_all(folder);
  EXPECT_EQ(g_places.reset.x, 1);
  EXPECT_EQ(g_places.missing, -1);
  EXPECT_EQ(g_places.loaded.x, 5);
  EXPECT_EQ(g_places.loaded.width, 10);
  // Code 21 moves with the right and bottom edges, 10 grows with them.
  EXPECT_EQ(g_places.moved.x, 15);
  EXPECT_EQ(g_places.moved.y, 13);
  EXPECT_EQ(g_places.grown.x, 0);
  EXPECT_EQ(g_places.grown.width, 10);
  EXPECT_EQ(g_places.grown.height, 8);
}

}  // namespace
