// The report dialogs painted to PNG files, and a look at their pixels:
// the period dialog by dates and by numbers, the shift report's options
// and the cash declaration before and after F3 showed the counts.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/reports/report_range.h"
#include "module/reports/shift_start.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

struct Picture {
  int width = 0, height = 0;
  uint32_t Pixel(int x, int y) const {
    return data ? reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF : 0;
  }
  const unsigned char* data = nullptr;
  int stride = 0;
};

class ReportScreens : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    std::filesystem::create_directories(folder_ / "pictures");
    HostTestSetPictureFolder((folder_ / "pictures").c_str());
  }
  void TearDown() override {
    for (cairo_surface_t* s : surfaces_) cairo_surface_destroy(s);
    ReportsFolder::TearDown();
  }
  Picture Load(const char* name) {
    cairo_surface_t* s = cairo_image_surface_create_from_png((folder_ / "pictures" / name).c_str());
    surfaces_.push_back(s);
    Picture p;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return p;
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
  ASSERT_EQ(HostTestSetDialogScript("png 31857-daty.png\nchoose 17167 1\npng 31857-numery.png\nkey Esc\n"), 0);
  RunPeriodicShiftRangeDialog(&r);
  ASSERT_EQ(HostTestSetDialogScript("png 31861.png\nkey Esc\n"), 0);
  RunPeriodicWaiterRangeDialog(&r);
  uint16_t boxes = 0x1 | 0x8;
  ASSERT_EQ(HostTestSetDialogScript("png 31864.png\nkey Esc\n"), 0);
  HostRunDataDialog(31864, &boxes, nullptr);
  CashDeclarationRecord d{};
  ASSERT_EQ(HostTestSetDialogScript("png 31924.png\nkey F3\nset 0x4120 \"3\"\npng 31924-nominaly.png\nkey Esc\n"), 0);
  RunCashDeclarationDialog(&d);
  EXPECT_STREQ(HostTestDialogFailures(1), "");

  const Picture dates = Load("31857-daty.png"), numbers = Load("31857-numery.png");
  ASSERT_GT(dates.width, 0);
  ASSERT_EQ(dates.width, numbers.width);
  ASSERT_EQ(dates.height, numbers.height);
  // The pictures differ where the fields were switched on and off.
  int differing = 0;
  for (int y = 0; y < dates.height; y += 2)
    for (int x = 0; x < dates.width; x += 2) differing += dates.Pixel(x, y) != numbers.Pixel(x, y);
  EXPECT_GT(differing, 20);
  // F3 makes the declaration 16 rows high (from 8).
  const Picture small = Load("31924.png"), tall = Load("31924-nominaly.png");
  ASSERT_GT(small.height, 0);
  EXPECT_EQ(small.width, tall.width);
  EXPECT_GT(tall.height, small.height * 3 / 2);
  for (const char* png : {"31861.png", "31864.png"}) EXPECT_GT(Load(png).width, 0) << png;
}

}  // namespace
}  // namespace mesora
