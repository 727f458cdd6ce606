// Draws the host's small status icons as 32 x 32 PNG files into a folder:
//   lodrik_make_icons host/lodrik/icons
#include <array>
#include <cstdio>
#include <span>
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

// A tick over a box of the given face (28003 OK, a ticked component and
// 28079 an order button's order marked; 28039 a chosen add-on).
void TickOn(Canvas& c, COLORREF face, COLORREF tick) {
  c.SetPen(kOutline, 2);
  c.SetBrush(face);
  c.Rectangle(RECT{3, 3, 29, 29});
  c.SetPen(tick, 4);
  c.Line(8, 16, 14, 23);
  c.Line(14, 23, 25, 8);
}
void Tick(Canvas& c) { TickOn(c, RGB(255, 255, 255), RGB(30, 150, 40)); }
void ChosenAddOn(Canvas& c) { TickOn(c, RGB(220, 245, 220), RGB(30, 150, 40)); }

// 28016: an add-on taken off the dish: a red minus in a box.
void Deducted(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(255, 225, 225));
  c.Rectangle(RECT{3, 3, 29, 29});
  c.FillRect(RECT{8, 14, 24, 19}, RGB(200, 30, 30));
}

// 28041: not chosen, 28080 an order button's order not marked: an empty box.
void EmptyBox(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(255, 255, 255));
  c.Rectangle(RECT{3, 3, 29, 29});
}

// The blue arrows of the paging and hall keys, drawn from their outline.
void Arrow(Canvas& c, std::span<const POINT> outline) {
  c.SetPen(kOutline, 1);
  c.SetBrush(RGB(60, 150, 230));
  c.Polygon(outline);
}

// 28021: back to the previous page: an arrow to the left.
void Back(Canvas& c) { Arrow(c, std::array<POINT, 7>{{{3, 16}, {15, 5}, {15, 11}, {29, 11}, {29, 21}, {15, 21}, {15, 27}}}); }

// 28020: on to the next page: the same arrow to the right.
void Forward(Canvas& c) { Arrow(c, std::array<POINT, 7>{{{29, 16}, {17, 5}, {17, 11}, {3, 11}, {3, 21}, {17, 21}, {17, 27}}}); }

// 28022: up, a page back or the next hall: the arrow pointing up.
void Up(Canvas& c) { Arrow(c, std::array<POINT, 7>{{{16, 3}, {27, 15}, {21, 15}, {21, 29}, {11, 29}, {11, 15}, {5, 15}}}); }

// 28023: down, a page on or the previous hall: the arrow pointing down.
void Down(Canvas& c) { Arrow(c, std::array<POINT, 7>{{{16, 29}, {27, 17}, {21, 17}, {21, 3}, {11, 3}, {11, 17}, {5, 17}}}); }

// 28046: a tap on a line's name edits its note: a sheet with lines.
void Note(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(255, 255, 255));
  c.Rectangle(RECT{6, 3, 26, 29});
  for (int y = 9; y <= 23; y += 5) c.FillRect(RECT{10, y, 22, y + 2}, RGB(90, 90, 90));
}

// 28061: a tap on a line's name offers its add-ons: a green plus.
void AddOns(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(220, 245, 220));
  c.Ellipse(RECT{2, 2, 30, 30});
  c.FillRect(RECT{14, 7, 18, 25}, RGB(30, 150, 40));
  c.FillRect(RECT{7, 14, 25, 18}, RGB(30, 150, 40));
}

// A keyboard's keys on its body (16465 the keyboard view on: dark keys on
// green; 28007 off: the same keyboard in grey).
void KeyboardOf(Canvas& c, COLORREF body) {
  c.SetPen(kOutline, 2);
  c.SetBrush(body);
  c.RoundRect(RECT{1, 8, 31, 26}, 4, 4);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 6; ++col) c.FillRect(RECT{4 + col * 4 + row * 2, 11 + row * 5, 7 + col * 4 + row * 2, 14 + row * 5}, kOutline);
  c.FillRect(RECT{9, 21, 23, 23}, kOutline);
}
void KeyboardOn(Canvas& c) { KeyboardOf(c, RGB(120, 200, 120)); }
void KeyboardOff(Canvas& c) { KeyboardOf(c, RGB(200, 200, 200)); }

// 16786: finish and pay: a payment card.
void Card(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(40, 110, 200));
  c.RoundRect(RECT{2, 7, 30, 25}, 4, 4);
  c.FillRect(RECT{3, 11, 29, 15}, RGB(30, 30, 30));
  c.FillRect(RECT{6, 18, 12, 22}, RGB(240, 200, 40));
}

// 28239: finish the order: a green tick.
void Finish(Canvas& c) {
  c.SetPen(RGB(30, 150, 40), 5);
  c.Line(5, 16, 13, 25);
  c.Line(13, 25, 28, 6);
}

// 23010: the card terminal of the pay-now question.
void Terminal(Canvas& c) {
  c.SetPen(kOutline, 2);
  c.SetBrush(RGB(70, 70, 80));
  c.RoundRect(RECT{7, 2, 25, 30}, 4, 4);
  c.FillRect(RECT{10, 5, 22, 12}, RGB(150, 220, 150));
  c.SetBrush(RGB(230, 230, 230));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) c.Rectangle(RECT{10 + col * 4, 15 + row * 4, 13 + col * 4, 18 + row * 4});
  c.SetBrush(RGB(40, 110, 200));
  c.Rectangle(RECT{12, 26, 20, 31});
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
  const Entry icons[] = {{28032, Clock}, {28082, Cloche}, {28130, Key}, {28097, Bag}, {28140, Car},
                         {28003, Tick},  {28039, ChosenAddOn}, {28016, Deducted}, {28041, EmptyBox}, {28021, Back},
                         {28020, Forward}, {28022, Up}, {28023, Down}, {28046, Note}, {28061, AddOns}, {16465, KeyboardOn}, {28007, KeyboardOff},
                         {16786, Card},  {28239, Finish}, {23010, Terminal}, {28080, EmptyBox}, {28079, Tick}};
  for (const Entry& e : icons) {
    Canvas c(32, 32, kNoColour);
    e.draw(c);
    Save(c, folder, e.id);
  }
  return 0;
}
