/*
 * Exercises the drawing-object monitor by two routes: the plain functions bound by number through
 * gpaOvGdiMon, and the tracked calls that carry a file and line. Both tests share the monitor's
 * process-wide table, so each takes a count at the start, compares against it, and frees what it
 * made to return to it. Refused frees and failed makes are mixed in to show that they leave the
 * count alone.
 */
#include "hostapi/ovgdimon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The caller names the function type, and nothing here checks that it belongs to the number: the
// two must be paired by hand, as in kDeleteDC with DeleteFn.
template <typename Fn>
Fn Bind(int id) {
  void* f = gpaOvGdiMon(id);
  EXPECT_NE(f, nullptr) << id;
  return reinterpret_cast<Fn>(f);
}

TEST(GdiMonitor, CountsEveryLiveObjectUntilItIsFreedOnce) {
  using namespace ovgdimon;
  const int before = OvGdiMonLiveObjects();
  auto getDC = Bind<GetDCFn>(kGetDC);
  auto releaseDC = Bind<ReleaseDCFn>(kReleaseDC);
  auto memoryDC = Bind<CreateCompatibleDCFn>(kCreateCompatibleDC);
  auto deleteDC = Bind<DeleteFn>(kDeleteDC);
  auto bitmap = Bind<CreateCompatibleBitmapFn>(kCreateCompatibleBitmap);
  auto brush = Bind<CreateSolidBrushFn>(kCreateSolidBrush);
  auto pen = Bind<CreatePenFn>(kCreatePen);
  auto font = Bind<CreateFontIndirectFn>(kCreateFontIndirectA);
  auto deleteObject = Bind<DeleteFn>(kDeleteObject);

  OvGdiHandle screen = getDC(nullptr);
  OvGdiHandle dc = memoryDC(screen);
  OvGdiHandle bm = bitmap(screen, 640, 480);
  EXPECT_EQ(releaseDC(nullptr, screen), 1);
  OvLogFont lf{};
  lf.height = -20;
  std::snprintf(lf.faceName, sizeof lf.faceName, "%s", "DejaVu Sans");
  OvGdiHandle objects[] = {brush(RGB(1, 2, 3)), pen(0, 2, RGB(4, 5, 6)), font(&lf)};
  // Six objects were made and the screen context was released, which leaves five: the memory
  // context, the bitmap, the brush, the pen and the font. The memory context and bitmap outlive
  // the screen context they were made from.
  EXPECT_EQ(OvGdiMonLiveObjects(), before + 5);
  // The wrong function or a second free changes nothing.
  EXPECT_EQ(deleteObject(dc), 0);
  EXPECT_EQ(deleteDC(bm), 0);
  EXPECT_EQ(releaseDC(nullptr, screen), 0);
  EXPECT_EQ(deleteObject(nullptr), 0);
  EXPECT_EQ(OvGdiMonLiveObjects(), before + 5);
  for (OvGdiHandle h : objects) EXPECT_EQ(deleteObject(h), 1);
  EXPECT_EQ(deleteObject(objects[0]), 0);
  EXPECT_EQ(deleteObject(bm), 1);
  EXPECT_EQ(deleteDC(dc), 1);
  EXPECT_EQ(OvGdiMonLiveObjects(), before);
  // A bitmap needs a live context and a size.
  EXPECT_EQ(bitmap(screen, 10, 10), nullptr);
  // The width of 0 is what is refused here.
  EXPECT_EQ(Bind<CreateBitmapFn>(kCreateBitmap)(0, 10, 1, 32, nullptr), nullptr);
  EXPECT_EQ(gpaOvGdiMon(4711), nullptr);
  EXPECT_EQ(OvGdiMonLiveObjects(), before);
}

TEST(GdiMonitor, TrackedObjectsNameTheSourceThatHoldsThem) {
  const char* kFile = "..\\plan.cpp";
  const int before = OvGdiMonLiveObjectsFrom(nullptr);
  OvGdiHandle screen = OvGdiMonGetDC(nullptr, kFile, 10);
  OvGdiHandle dc = OvGdiMonCreateCompatibleDC(screen, kFile, 11);
  OvGdiHandle bm = OvGdiMonCreateCompatibleBitmap(screen, 64, 48, kFile, 12);
  OvGdiHandle brush = OvGdiMonCreateSolidBrush(RGB(1, 2, 3), kFile, 13);
  OvLogFont lf{};
  OvGdiHandle font = OvGdiMonCreateFontIndirect(&lf, kFile, 14);
  EXPECT_EQ(OvGdiMonReleaseDC(nullptr, screen, kFile, 15), 1);
  EXPECT_EQ(OvGdiMonLiveObjectsFrom(kFile), 4);
  EXPECT_EQ(OvGdiMonLiveObjectsFrom(nullptr), before + 4);
  EXPECT_EQ(OvGdiMonLiveObjectsFrom("other.cpp"), 0);
  char report[512];
  const int n = OvGdiMonLiveReport(report, sizeof report);
  // The report returns its full length, so a result below the buffer size proves nothing was cut.
  // ASSERT stops the test otherwise, as the searches below would then miss lines.
  ASSERT_LT(n, int(sizeof report));
  const std::string text = report;
  // Each line is searched for on its own because the report covers the whole process and may also
  // list objects that others hold.
  for (const char* line : {"..\\plan.cpp:11 memory-dc\n", "..\\plan.cpp:12 bitmap 64x48\n", "..\\plan.cpp:13 brush\n",
                           "..\\plan.cpp:14 font\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  // A free of the wrong kind or a second one answers 0 and keeps the count.
  EXPECT_EQ(OvGdiMonDeleteObject(dc, kFile, 20), 0);
  EXPECT_EQ(OvGdiMonDeleteDC(dc, kFile, 21), 1);
  EXPECT_EQ(OvGdiMonDeleteDC(dc, kFile, 22), 0);
  for (OvGdiHandle h : {bm, brush, font}) EXPECT_EQ(OvGdiMonDeleteObject(h, kFile, 23), 1);
  EXPECT_EQ(OvGdiMonLiveObjectsFrom(kFile), 0);
  EXPECT_EQ(OvGdiMonLiveObjectsFrom(nullptr), before);
  // Failed makes are not counted.
  EXPECT_EQ(OvGdiMonCreateCompatibleBitmap(screen, 8, 8, kFile, 30), nullptr);
  EXPECT_EQ(OvGdiMonCreateFontIndirect(nullptr, kFile, 31), nullptr);
  EXPECT_EQ(OvGdiMonLiveObjectsFrom(kFile), 0);
}

}  // namespace
