#include "hostapi/ovgdimon.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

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
  EXPECT_EQ(Bind<CreateBitmapFn>(kCreateBitmap)(0, 10, 1, 32, nullptr), nullptr);
  EXPECT_EQ(gpaOvGdiMon(4711), nullptr);
  EXPECT_EQ(OvGdiMonLiveObjects(), before);
}

}  // namespace
