// Draws the host's small status icons as 32 x 32 PNG files into a folder:
//   lodrik_make_icons host/lodrik/icons
#include <cstdio>
#include <string>

#include "platform/canvas.h"

namespace {

using platform::Canvas;

constexpr COLORREF kOutline = RGB(40, 40, 40);

void Save(Canvas& c, const std::string& folder, int id) {
  std::string path = folder + "/" + std::to_string(id) + ".png";
  std::string error;
  if (!c.WritePng(path, &error)) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
}

// 28032: the order is finished and waits: a clock.
void Clock(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(255, 255, 255));
  c.Ellipse(RECT{2, 2, 30, 30});
  c.SetPen(RGB(200, 30, 30), 2);
  c.Line(16, 16, 16, 7);
  c.Line(16, 16, 23, 19);
}

// 28082: the kitchen reported the dish ready: a covered plate.
void Cloche(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(255, 170, 40));
  c.Save();
  c.ClipRect(RECT{0, 0, 32, 22});
  c.Ellipse(RECT{4, 9, 28, 35});
  c.Restore();
  c.FillRect(RECT{2, 21, 30, 25}, kOutline);
  c.Ellipse(RECT{13, 4, 19, 10});
}

// 28130: charged to a hotel room: a key.
void Key(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(240, 200, 40));
  c.Ellipse(RECT{2, 9, 16, 23});
  c.FillRect(RECT{14, 14, 30, 18}, RGB(240, 200, 40));
  c.FrameRect(RECT{14, 14, 30, 18}, kOutline);
  c.FillRect(RECT{24, 18, 27, 24}, kOutline);
  c.FillRect(RECT{19, 18, 22, 22}, kOutline);
  c.SetBrush(RGB(255, 255, 255));
  c.Ellipse(RECT{6, 13, 12, 19});
}

// 28097: a takeaway order: a bag.
void Bag(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(kNoColour);
  c.Ellipse(RECT{10, 2, 22, 16});
  c.SetBrush(RGB(60, 150, 230));
  c.Rectangle(RECT{5, 10, 27, 30});
}

// 28140: a takeaway order on the way: a car.
void Car(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(220, 40, 40));
  c.Rectangle(RECT{2, 14, 30, 24});
  c.Rectangle(RECT{8, 7, 24, 15});
  c.SetBrush(RGB(40, 40, 40));
  c.Ellipse(RECT{5, 20, 13, 28});
  c.Ellipse(RECT{19, 20, 27, 28});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  struct Entry {
    int id;
    void (*draw)(Canvas&);
  };
  const Entry icons[] = {{28032, Clock}, {28082, Cloche}, {28130, Key}, {28097, Bag}, {28140, Car}};
  for (const Entry& e : icons) {
    Canvas c(32, 32, kNoColour);
    e.draw(c);
    Save(c, folder, e.id);
  }
  return 0;
}
