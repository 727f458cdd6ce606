// The customer display beside its floors: a 12-MP JPEG made into a
// 1920 x 1080 background beside the pixbuf library's own decode and scale
// of it; one frame beside a copy of the window's picture; a slide file of
// 1,000 faulty slides tried whole beside one raw read of the file.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench_folder.h"
#include "display_run.h"
#include "slide_show.h"

namespace {

struct Files {
  std::string folder, jpeg, slides, faulty;
  Files() {
    folder = bench::UseFolder("display");
    jpeg = folder + "/duzy.jpg";
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4000, 3000);
    guchar* px = gdk_pixbuf_get_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < 3000; ++y)
      for (int x = 0; x < 4000; ++x) {
        guchar* p = px + y * stride + x * 3;
        p[0] = static_cast<guchar>(x / 16);
        p[1] = static_cast<guchar>(y / 12);
        p[2] = static_cast<guchar>((x ^ y) & 0xFF);
      }
    gdk_pixbuf_save(pb, jpeg.c_str(), "jpeg", nullptr, "quality", "90", nullptr);
    g_object_unref(pb);
    slides = folder + "/reklama.ini";
    std::ofstream(slides) << "[Ogolne]\nIlosc slajdow=1\n[Slajd1]\nTlo=\"duzy.jpg\"\nUklad=CM\nNapis=0,0,0,\"Kawa 5 zł\"\n";
    faulty = folder + "/wadliwe.ini";
    std::ofstream out(faulty);
    out << "[Ogolne]\nIlosc slajdow=1000\n";
    for (int i = 1; i <= 1000; ++i) out << "[Slajd" << i << "]\nTlo=\"0,0,0\"\nKolor=1,2\nNapis=0,0,0,\"Slajd " << i << "\"\n";
  }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

void BM_Background12MP(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state) {
    display::SlideShow show(f.slides, f.folder.size() + 1, nullptr);
    std::string error;
    if (show.PrepareSlideBackground(&f.jpeg, 1920, 1080, &error) != 0) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(show.currentSlot().bitmap.Width());
  }
}
BENCHMARK(BM_Background12MP)->Unit(benchmark::kMillisecond);

void BM_Floor_Background12MP(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state) {
    GdkPixbuf* pb = gdk_pixbuf_new_from_file_at_scale(f.jpeg.c_str(), 1920, 1440, FALSE, nullptr);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pb, 1920, 1080, GDK_INTERP_BILINEAR);
    benchmark::DoNotOptimize(gdk_pixbuf_get_pixels(scaled));
    g_object_unref(scaled);
    g_object_unref(pb);
  }
}
BENCHMARK(BM_Floor_Background12MP)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state) {
  const Files& f = TheFiles();
  display::DisplayOptions options;
  options.slideFile = f.slides;
  options.slideFolderLength = f.folder.size() + 1;
  display::DisplayRun run(options, 1920, 1080, display::DisplayClock::System());
  run.Start();
  for (auto _ : state) benchmark::DoNotOptimize(run.Paint().Width());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// The floor: a copy of a window's picture. Its pixels are written first: a
// picture never painted is pages of zeros the system has not given yet,
// which a copy reads far faster than a frame's pixels.
void BM_Floor_Frame(benchmark::State& state) {
  platform::Image window(1920, 1080);
  {
    platform::Canvas c(window);
    c.FillRect(RECT{0, 0, 1920, 1080}, RGB(20, 40, 60));
    c.Flush();
  }
  for (auto _ : state) benchmark::DoNotOptimize(window.Clone().Width());
}
BENCHMARK(BM_Floor_Frame)->Unit(benchmark::kMillisecond);

void BM_ThousandFaultySlides(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state) {
    display::SlideShow show(f.faulty, f.folder.size() + 1, nullptr);
    show.SetWindowSize(64, 48);
    benchmark::DoNotOptimize(show.LoadSlideShow());
  }
}
BENCHMARK(BM_ThousandFaultySlides)->Unit(benchmark::kMillisecond);
// The file is read once as the floor reads it; one pass over its text finds
// the sections, and each slide's lines are read in place as far as its
// fault.

void BM_Floor_ThousandFaultySlides(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state) {
    std::ifstream in(f.faulty, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    benchmark::DoNotOptimize(all.str().size());
  }
}
BENCHMARK(BM_Floor_ThousandFaultySlides)->Unit(benchmark::kMillisecond);

}  // namespace
