// Dragging a decor element over a hall of 100 elements: each drag step
// renders the whole plan again (background grey, every element scaled
// and turned, the dragged one's frame and handles), beside its floor, one
// copy of a finished plan picture of the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "module/floor/hall_elements.h"
#include "module/floor/hall_view.h"
#include "platform/canvas.h"

namespace {

constexpr int kElements = 100, kWidth = 1280, kHeight = 640;

struct Hall {
  mesora::OvWidokStolikow view;
  mesora::HallBitmap plan;
  Hall() {
    const std::string folder = bench::UseFolder("hall-edit");
    const std::filesystem::path pictures = std::filesystem::path(folder) / "WTYCZKI" / "MESORA" / "ELEMENTY";
    std::filesystem::create_directories(pictures);
    for (int p = 0; p < 4; ++p) {
      platform::Image box(60 + 20 * p, 40 + 10 * p);
      {
        platform::Canvas c(box);
        c.FillRect(RECT{0, 0, box.Width(), box.Height()}, RGB(40 * p, 200, 255 - 40 * p));
        c.Flush();
      }
      box.WritePng((pictures / ("box" + std::to_string(p) + ".png")).string());
    }
    mesora::CPlikElementow file;
    if (file.Open(1) != 1) std::abort();
    for (int i = 0; i < kElements; ++i) {
      mesora::HallElementRecord r{};
      r.hall = 1;
      r.id = static_cast<int16_t>(i + 1);
      r.layer = static_cast<int16_t>(i + 1);
      r.x = static_cast<int16_t>(500 + (i % 10) * 950);
      r.y = static_cast<int16_t>(500 + (i / 10) * 950);
      r.scaleX = 800 + 10 * (i % 7);
      r.scaleY = 900;
      r.rotation = (i % 8) * 22500;
      std::snprintf(r.picture, sizeof r.picture, "box%d.png", i % 4);
      if (!file.SaveElement(&r)) std::abort();
    }
    file.Close();
    view.LoadHall(1);
    plan = view.RenderHallBitmap(kWidth, kHeight, -1);
    if (plan.Empty()) std::abort();
  }
};

Hall& TheHall() {
  static Hall* hall = new Hall;
  return *hall;
}

// A frame drag step by step to the right and back, each step rendered.
void BM_DragStepRender(benchmark::State& state) {
  Hall& h = TheHall();
  mesora::OvWidokStolikow& v = h.view;
  v.selected = 55;
  v.selectedHandle = -1;
  v.dragKind = 1;
  v.pressX = 700;
  v.pressY = 350;
  int step = 0;
  for (auto _ : state) {
    v.DragTo(700 + (step % 40) * 3, 350);
    v.RenderInto(h.plan, v.selected);
    ++step;
  }
  v.dragKind = 0;
  v.drag = mesora::ElementGeometry{};
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragStepRender)->Unit(benchmark::kMillisecond);
// A step paints over what the drag's start kept (the plan under the
// dragged element and the plan without it): one copy of the plan, the
// dragged element, and again each later element its pixels may meet, so
// every pixel is the whole plan's. Still above 3x (about 4x): in this
// hall each element overlaps its neighbours, so a step paints, besides
// the copy, the dragged element (about a third of the step) and one or
// two others through cairo's scaled and turned picture fills (pixman's
// general path), and the frame's eight handles (about a fifth).

// The floor: the finished plan copied once into a picture of its size.
void BM_Floor_DragStepRender(benchmark::State& state) {
  Hall& h = TheHall();
  platform::Image target(kWidth, kHeight);
  for (auto _ : state) {
    platform::Canvas c(target);
    c.DrawImage(h.plan.Pixels(), 0, 0);
    c.Flush();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_DragStepRender)->Unit(benchmark::kMillisecond);

}  // namespace
