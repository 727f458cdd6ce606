// The report dialogs painted to PNG files, and a look at their pixels:
// the period dialog by dates and by numbers, the shift report's options
// and the cash declaration before and after F3 showed the counts.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/operators/kelner.h"
#include "module/inc/text_field.h"
#include "module/reports/manager_tools.h"
#include "module/reports/report_range.h"
#include "module/reports/reports_menu.h"
#include "module/reports/shift_start.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

// Runs dialogs from text scripts whose png commands save pictures in the test's own folder, then
// loads those files through cairo and compares their pixels. The script has to be set before the
// call that runs its dialog, and the pictures are loaded after that call returns. A Picture owns
// nothing: it points into a cairo surface that the fixture keeps until TearDown. A file that fails
// to load gives width 0 and null data, which reads as black, so the tests check sizes before they
// compare pixels.
struct Picture {
  int width = 0, height = 0;
  uint32_t Pixel(int x, int y) const {
    // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels. The
    // mask drops the top byte (alpha or unused), so only the colour is compared.
    return data ? reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF : 0;
  }
  const unsigned char* data = nullptr;
  int stride = 0;
};

class ReportScreens : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    // The base SetUp creates folder_, so this folder can be made and given to the host only after
    // it.
    std::filesystem::create_directories(folder_ / "pictures");
    HostTestSetPictureFolder((folder_ / "pictures").c_str());
  }
  void TearDown() override {
    // Frees the pixels that the loaded Pictures point to; none of them may be read after this.
    for (cairo_surface_t* s : surfaces_) cairo_surface_destroy(s);
    ReportsFolder::TearDown();
  }
  Picture Load(const char* name) {
    cairo_surface_t* s = cairo_image_surface_create_from_png((folder_ / "pictures" / name).c_str());
    // Cairo returns an error surface, not null, when the file can't be read. It is kept before the
    // status check so that TearDown releases it too.
    surfaces_.push_back(s);
    Picture p;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return p;
    // Cairo asks for a flush before a surface's memory is read directly.
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    p.data = cairo_image_surface_get_data(s);
    p.stride = cairo_image_surface_get_stride(s);
    return p;
  }
  std::vector<cairo_surface_t*> surfaces_;
};

TEST_F(ReportScreens, PeriodDialogsShiftOptionsAndDeclaration) {
  ReportRangeRecord r{};
  r.options = 0x3;
  // Both pictures come from one run of the dialog, before and after the choice, so they can be
  // compared pixel by pixel.
  ASSERT_EQ(HostTestSetDialogScript("png 31857-daty.png\nchoose 17167 1\npng 31857-numery.png\nkey Esc\n"), 0);
  RunPeriodicShiftRangeDialog(&r);
  ASSERT_EQ(HostTestSetDialogScript("png 31861.png\nkey Esc\n"), 0);
  RunPeriodicWaiterRangeDialog(&r);
  uint16_t boxes = 0x1 | 0x8;
  ASSERT_EQ(HostTestSetDialogScript("png 31864.png\nkey Esc\n"), 0);
  HostRunDataDialog(31864, &boxes, nullptr);
  CashDeclarationRecord d{};
  // The count is typed after F3, and the second picture is taken after both.
  ASSERT_EQ(HostTestSetDialogScript("png 31924.png\nkey F3\nset 0x4120 \"3\"\npng 31924-nominaly.png\nkey Esc\n"), 0);
  RunCashDeclarationDialog(&d);
  EXPECT_STREQ(HostTestDialogFailures(1), "");

  const Picture dates = Load("31857-daty.png"), numbers = Load("31857-numery.png");
  ASSERT_GT(dates.width, 0);
  // The loop below uses the bounds of dates for both pictures, and Pixel checks no range, so the
  // sizes must match first.
  ASSERT_EQ(dates.width, numbers.width);
  ASSERT_EQ(dates.height, numbers.height);
  // The pictures differ where the fields were switched on and off.
  int differing = 0;
  // Samples every second pixel both ways, about a quarter of the picture.
  for (int y = 0; y < dates.height; y += 2)
    for (int x = 0; x < dates.width; x += 2) differing += dates.Pixel(x, y) != numbers.Pixel(x, y);
  EXPECT_GT(differing, 20);
  // F3 makes the declaration 16 rows high (from 8).
  const Picture small = Load("31924.png"), tall = Load("31924-nominaly.png");
  ASSERT_GT(small.height, 0);
  EXPECT_EQ(small.width, tall.width);
  // Integer arithmetic: a small height of 201 gives a bound of 301, so the tall picture needs at
  // least 302.
  EXPECT_GT(tall.height, small.height * 3 / 2);
  for (const char* png : {"31861.png", "31864.png"}) EXPECT_GT(Load(png).width, 0) << png;
}

TEST_F(ReportScreens, ReportsWindowShowsTheOperatorsReports) {
  // Nobody logged in, a waiter with his X and Z only, a manager with all.
  CKelner operators;
  // 0x0801 sets bits 0 and 11, the waiter's Z and X; 0xFFFF sets every bit of the rights word.
  for (auto [number, rights] : {std::pair{1, 0x0801}, std::pair{9, 0xFFFF}}) {
    WaiterRecord w{};
    w.number = static_cast<int16_t>(number);
    w.type = number == 9 ? kOperatorManager : kOperatorWaiter;
    w.rights[kReportRightsWord] = static_cast<uint16_t>(rights);
    PutText(w.name, number == 9 ? "Kierownik" : "Ewa");
    ASSERT_EQ(operators.SaveOperator(&w), 0);
  }
  CKelner loaded;
  int16_t index[10] = {};
  // List positions start at 1, so index[0] stays 0 and stands for nobody logged in. The remainder
  // keeps the subscript inside the ten entries, and 1 and 9 map to themselves.
  for (int i = 1; i <= loaded.LoadedCount(); ++i) index[loaded.GetOperatorNumber(i) % 10] = static_cast<int16_t>(i);
  for (auto [who, png] : {std::pair{0, "31848-out"}, std::pair{1, "31848-kelner"}, std::pair{9, "31848-kierownik"}}) {
    // The picture is taken before the click that ends the script, so it shows the window as it
    // opened for that operator.
    const std::string script = std::string("png ") + png + ".png\nclick 17409\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    RunReportsMenu(index[who]);
  }
  ASSERT_EQ(HostTestSetDialogScript("png 31882.png\nkey Esc\n"), 0);
  RunReportsMenuFromArchive();
  EXPECT_STREQ(HostTestDialogFailures(1), "");

  const Picture out = Load("31848-out.png"), waiter = Load("31848-kelner.png"), manager = Load("31848-kierownik.png");
  ASSERT_GT(out.width, 0);
  ASSERT_EQ(out.width, waiter.width);
  ASSERT_EQ(out.width, manager.width);
  // Cells of the 60 x 20 template under the title bar.
  const int cellW = out.width / 60, cellH = out.height / 21, top = out.height - 20 * cellH;
  // Counts the differing pixels of a rectangle given in cells. With cells 20 high and a top of 30,
  // row 5 and height 3 cover y from 130 to 189.
  auto differs = [&](const Picture& a, const Picture& b, int col, int row, int w, int h) {
    int n = 0;
    for (int y = top + row * cellH; y < top + (row + h) * cellH; ++y)
      for (int x = col * cellW; x < (col + w) * cellW; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
  };
  // The waiter's X (16642) and Z (16653) enabled, the shift Z (16645) not;
  // the manager's shift Z and voids (16643) enabled.
  EXPECT_GT(differs(out, waiter, 1, 5, 19, 3), 0);
  EXPECT_GT(differs(out, waiter, 21, 5, 18, 3), 0);
  EXPECT_EQ(differs(out, waiter, 21, 8, 18, 3), 0);
  EXPECT_EQ(differs(out, waiter, 40, 5, 19, 3), 0);
  EXPECT_GT(differs(out, manager, 21, 8, 18, 3), 0);
  EXPECT_GT(differs(out, manager, 40, 5, 19, 3), 0);
  // The terminal's report (16654) needs no right.
  EXPECT_EQ(differs(out, manager, 1, 17, 19, 3), 0);
  EXPECT_GT(Load("31882.png").width, 0);
}


TEST_F(ReportScreens, ManagerToolsAndBatchFiscalisationSettings) {
  ASSERT_EQ(HostTestSetDialogScript("png 31915.png\nkey Esc\n"), 0);
  ShowManagerDialog(9);
  // The click falls between the two pictures, so they show the same window before and after
  // ticking.
  ASSERT_EQ(HostTestSetDialogScript("png 31916.png\nclick 16827\npng 31916-zbiorczo.png\nkey Esc\n"), 0);
  BatchFiscalise();
  EXPECT_STREQ(HostTestDialogFailures(1), "");

  const Picture tools = Load("31915.png");
  ASSERT_GT(tools.width, 0);
  // The same grid as for the reports window, but with 22 rows and one for the title bar.
  const int cellW = tools.width / 60, cellH = tools.height / 23, top = tools.height - 22 * cellH;
  // Counts distinct colours in a rectangle of cells. A plain face with plain text could give two,
  // so a drawn button has to show more.
  auto colours = [&](const Picture& p, int col, int row, int w, int h) {
    std::set<uint32_t> seen;
    for (int y = top + row * cellH; y < top + (row + h) * cellH; ++y)
      for (int x = col * cellW; x < (col + w) * cellW; ++x) seen.insert(p.Pixel(x, y));
    return seen.size();
  };
  // Every job's button is drawn with its text, the row under them is empty.
  for (int row = 2; row < 16; row += 2)
    for (int col : {1, 31}) EXPECT_GT(colours(tools, col, row, 28, 2), 2u) << col << "," << row;
  EXPECT_LE(colours(tools, 1, 17, 58, 3), 2u);
  // Ticking "Fiskalizuj zbiorczo" changes its box and nothing of the dates.
  const Picture before = Load("31916.png"), after = Load("31916-zbiorczo.png");
  ASSERT_GT(before.width, 0);
  ASSERT_EQ(before.width, after.width);
  // Here the template has 12 rows, plus one for the title bar.
  const int w = before.width / 60, h = before.height / 13, t = before.height - 12 * h;
  auto differs = [&](int col, int row, int cols, int rows) {
    int n = 0;
    for (int y = t + row * h; y < t + (row + rows) * h; ++y)
      for (int x = col * w; x < (col + cols) * w; ++x) n += before.Pixel(x, y) != after.Pixel(x, y);
    return n;
  };
  EXPECT_GT(differs(2, 6, 4, 1), 0);
  EXPECT_EQ(differs(2, 1, 50, 1), 0);
  EXPECT_EQ(differs(2, 4, 4, 2), 0);
}

}  // namespace
}  // namespace mesora
