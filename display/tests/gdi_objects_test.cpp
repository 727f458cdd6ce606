/*
 * Runs a display through a hundred slides and counts the drawing objects that stay alive. The test
 * moves the clock by hand to the next timer, steps and paints, and posts an item and a receipt on
 * the way. The count taken before the run is the base that must be reached again once the display
 * is gone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "display_run.h"
#include "hostapi/ovgdimon.h"

using namespace display;

namespace {

std::filesystem::path Folder() {
  const auto dir = std::filesystem::temp_directory_path() / ("reklama-gdi-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Slides of every painter: colour backgrounds, a wrapped and a narrowed
// text, the item overlay with its clock glyph and the receipt list.
TEST(DisplayDrawingObjects, NoneLivesAfterAHundredSlidesAndAStop) {
  const auto dir = Folder();
  const std::string file = (dir / "reklama.ini").string();
  std::ofstream(file) << "[Ogolne]\nIlosc slajdow=3\nCzas=1\n"
                         "[Slajd1]\nTlo=\"0,0,255\"\nNapis=0,0,0,500,3000,\"dwa slowa i jeszcze trzy\"\n"
                         "[Slajd2]\nTlo=\"255,0,0\"\nCzcionka=\"DejaVu Sans\", 50%, BOLD\nNapis=0,0,15,0,0,\"wąsko\"\n"
                         "[Slajd3]\nTlo=\"0,255,0\"\n";
  const int before = OvGdiMonLiveObjects();
  {
    DisplayOptions options;
    options.slideFile = file;
    // The length keeps the trailing slash: "/tmp/x/reklama.ini" has 18 characters, less 11 leaves
    // the 7 of "/tmp/x/".
    options.slideFolderLength = file.size() - std::string("reklama.ini").size();
    uint64_t now = 0;
    DisplayClock clock;
    clock.nowMs = [&now] { return now; };
    clock.localTime = [] {
      std::tm t{};
      t.tm_year = 126;
      t.tm_mday = 19;
      t.tm_hour = 12;
      return t;
    };
    DisplayRun run(options, 320, 240, clock);
    run.Start();
    run.Step();
    for (int slide = 0; slide < 100; ++slide) {
      if (slide == 10) run.PostDatagram("BEG:\x01NAZ:Cola\tILO:2\tCEN:2.25\tWAR:4.50\tSKAD:0\tSUM:4.50\tEND:\x1A");
      if (slide == 20)
        run.PostDatagram("PAR:\x01LIN:Cola\t2\t2.25\t4.50\nSUM:Suma 4.50\tWPLATA:Wpłata 5.00\tRESZTA:Reszta 0.50\tEND:\x1A");
      // Jumping straight to the next timer gives the coming Step something due without any real
      // waiting.
      const int64_t next = run.NextTimerIn();
      if (next > 0) now += static_cast<uint64_t>(next);
      run.Step();
      EXPECT_FALSE(run.Paint().Empty());
      // Only the background slots' bitmaps stay between frames.
      EXPECT_LE(OvGdiMonLiveObjects(), before + 2) << "slide " << slide;
    }
    // Without this the test would also pass with a counter that stays still.
    EXPECT_GT(OvGdiMonLiveObjects(), before);
    run.PostCommand(kCommandStop);
    run.Step();
    run.Paint();
  }
  // Checked after the inner block, because the DisplayRun has to be destroyed first.
  EXPECT_EQ(OvGdiMonLiveObjects(), before);
  std::filesystem::remove_all(dir);
}

}  // namespace
