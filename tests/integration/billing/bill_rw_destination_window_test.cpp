// An RW closed from the payment dialog in the real window (orvanta
// --window under Xvfb): F9 "RW" opens the host's list of the RW
// destinations, the second one is chosen by Down and Enter as a person
// would (xdotool; Esc closes it with no RW), and the stored RW takes its name as its description
// and its text as its destination. The script only leads to the payment
// dialog of table 5's order, paid in cash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "hostapi/document_records.h"
#include "walk_peers.h"
#include "window_host.h"
#include "window_picture.h"

namespace {

constexpr uint32_t kNavy = 0x2C5282;   // a list's current row
constexpr uint32_t kWhite = 0xFFFFFF;  // a list's other rows

// Whether the dialog shows each point's colour (a minute at most).
bool Shows(const testsupport::WaitingDialog& d, const std::vector<std::pair<std::pair<int, int>, uint32_t>>& points) {
  return itest::WaitForPicture(d.window, [&](const platform::Image& p) {
    for (const auto& [at, colour] : points) {
      const int x = static_cast<int>(at.first * d.scale + 0.5), y = static_cast<int>(at.second * d.scale + 0.5);
      if (x >= p.Width() || y >= p.Height() || (p.PixelArgb(x, y) & 0xFFFFFFu) != colour) return false;
    }
    return true;
  });
}

TEST(BillRwDestinationWindow, TheDestinationChosenFromTheListDescribesTheStoredRw) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-rw-destination-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string before = lodrik::Settings().dataFolder;
  lodrik::Settings().dataFolder = demo.Data();
  const struct {
    const char* name;
    const char* text;
    int16_t kind;
  } destinations[] = {{"Kuchnia", "Zuzycie wlasne", 5}, {"Bar", "Napoje dla personelu", 6}};
  for (const auto& d : destinations) {
    hostdoc::RwDestination r{};
    std::strcpy(r.name, d.name);
    std::strcpy(r.text, d.text);
    r.kind = d.kind;
    EXPECT_EQ(lodrik::HostTestPutRwDestination(&r, sizeof r), 0);
  }
  lodrik::Settings().dataFolder = before;
  // Anna at table 5, "Rachunek", 50.00 paid in cash.
  itest::WindowHost host(demo, "",
                         "pad 1111\npad 5\nmenu \"Stolik - zamówienie\"\nkey 0x419C\ntype \"50\"\nclick 0x4117\n");
  const auto bill = host.Await("Rachunek");
  ASSERT_TRUE(bill) << host.WaitsIn();
  // Esc closes the list with no RW: the bill waits again.
  bill->Keys("F9");
  const auto closed = host.Await("Wybierz cel rozchodu");
  ASSERT_TRUE(closed) << host.WaitsIn();
  closed->Keys("Escape");
  ASSERT_TRUE(host.Await("Rachunek")) << host.WaitsIn();
  lodrik::Settings().dataFolder = demo.Data();
  EXPECT_EQ(lodrik::HostTestDocumentCount(hostdoc::kInternalIssue), 0);
  lodrik::Settings().dataFolder = before;
  // Again: the list starts at the first destination.
  bill->Keys("F9");
  const auto list = host.Await("Wybierz cel rozchodu");
  ASSERT_TRUE(list) << host.WaitsIn();
  EXPECT_TRUE(Shows(*list, {{{300, 75}, kNavy}, {{300, 95}, kWhite}}));
  list->Keys("Down");
  EXPECT_TRUE(Shows(*list, {{{300, 75}, kWhite}, {{300, 95}, kNavy}}));
  list->Keys("Return");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;

  lodrik::Settings().dataFolder = demo.Data();
  hostdoc::RwHeader h{};
  std::vector<hostdoc::RwLine> lines(16);
  ASSERT_EQ(lodrik::HostTestDocumentCount(hostdoc::kInternalIssue), 1);
  EXPECT_GE(lodrik::HostTestReadDocument(hostdoc::kInternalIssue, 0, &h, sizeof h, lines.data(), static_cast<int>(lines.size())), 0);
  lodrik::Settings().dataFolder = before;
  EXPECT_STREQ(h.description, "Bar");
  EXPECT_STREQ(h.destination, "Napoje dla personelu");
}

}  // namespace
