// Editing decor elements and tables on the hall plan: hit tests, handles,
// dragging, the selection marks, adding and deleting elements, the arrow
// steps and the two properties dialogs.
#include "module/floor/hall_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/floor/hall_view.h"
#include "module/floor/rotate_point.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Turns pointer events, arrow commands and two dialogs into changes of a hall's decor elements and
// tables. A press runs HitTest, which sets the drag mode and press point; the caller must then
// store the returned index and handle in selected and selectedHandle, because DragUpdate works
// from them. Moves only fill the shared drag record and redraw at intervals; the release applies
// that record to the element and writes it to the file. Arrow steps and the element dialog change
// the loaded record first and then store it. After a reload elements are found again by id, since
// their indexes may differ.
constexpr int kMaxElements = 256;
// One arrow step in plan units; the next two are per mille (10 is 1 %) and thousandths of a degree
// (22500 is 22.5 degrees).
constexpr int kArrowStep = 50;
constexpr int kScaleStep = 10;
constexpr int kTurnStep = 22500;
constexpr int kRedrawPeriodMs = 50;

// Controls of the properties dialogs.
constexpr short kElementPicture = 17665;
// The scale fields hold per mille times 100 and the rotation field thousandths of a degree, so the
// presets below are written in those units.
constexpr short kElementRotation = 17668;
constexpr short kUniformBox = 17671;
constexpr short kScaleX = 17673;
constexpr short kScaleY = 17674;
constexpr short kSizeLabel = 18184;
constexpr short kVerticalLabel = 18185;
constexpr short kHorizontalLabel = 18186;
constexpr short kKeyboardPlace = 26036;
constexpr short kTableNumberField = 17665;
// Four scale buttons, 16658 to 16661, end right where the eight turn buttons begin. A fifth scale
// preset would take the first turn button's id.
constexpr int kFirstScalePreset = 16658;
constexpr int kFirstTurnPreset = 16662;
// 25000 in the field is 250 per mille, that is 25 %.
constexpr int kScalePresets[4] = {25000, 50000, 75000, 100000};
constexpr int kTurnPresets[8] = {135000, 90000, 45000, 180000, 0, -135000, -90000, -45000};

int32_t CentreX(const ElementDrawInfo& r) { return (r.left + r.right) / 2; }
int32_t CentreY(const ElementDrawInfo& r) { return (r.top + r.bottom) / 2; }

// Handles are numbered row by row: the remainder by 3 picks the column, the quotient the row.
// Handle 5 gives column 2, row 1: the middle of the right edge. Handle 4 is the centre. The point
// is in the element's unturned frame.
POINT HandlePoint(const ElementDrawInfo& r, int handle) {
  const int32_t xs[3] = {r.left, CentreX(r), r.right};
  const int32_t ys[3] = {r.top, CentreY(r), r.bottom};
  return POINT{xs[handle % 3], ys[handle / 3]};
}

// Half-open: the right and bottom edges are outside, so two rectangles sharing an edge do not both
// claim its pixels.
bool Inside(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// A screen point taken into the element's own frame.
void IntoFrame(const ElementDrawInfo& r, int32_t* x, int32_t* y) {
  // An element without an anchor is not turned, so its points pass unchanged. ElementHandlePoints
  // uses the opposite angle for the way back to the screen; the two signs must change together.
  if (r.anchor != kNoAnchor) RotatePoint(x, y, CentreX(r), CentreY(r), r.rotation);
}

// A stored scale of zero or less counts as 1000 per mille, the natural size, so the scale
// arithmetic starts from a positive number.
int32_t ScaleOf(int32_t stored) { return stored <= 0 ? 1000 : stored; }

void Uwaga(const char* text, int style) { ShowMessageBox("Uwaga"_mz, text, style); }

// The host's on-screen keyboard for a properties dialog: its layout and
// place under the dialog's keyboard area, shown on a touch screen.
// Answers whether it showed the keyboard (to be hidden at the end).
bool PlaceKeyboard(int layout) {
  HostSetScreenKeyboardLayout(layout, 5);
  RECT area{0, 0, 0, 0};
  if (HostGetControlArea(kKeyboardPlace, &area, nullptr) >= 0) HostPlaceScreenKeyboard(area.left, area.bottom);
  // A keyboard that was already visible answers false, so the dialog will not hide at its end what
  // it did not show.
  if (!HostTouchScreenFlag() || HostScreenKeyboardVisible()) return false;
  HostShowScreenKeyboard(1);
  return true;
}

}  // namespace

// --- hit tests and dragging

int GrEdytor::HandleKind(int handle) {
  // The answer works as two bits: 1 scales the width, 2 the height, so corners give 3. The centre
  // and anything outside 0 to 8 give 0, which DragUpdate refuses.
  switch (handle) {
    case 0:
    case 2:
    case 6:
    case 8:
      return 3;
    case 1:
    case 7:
      return 2;
    case 3:
    case 5:
      return 1;
    default:
      return 0;
  }
}

// Answers 0 to 8 for a handle, -1 for the band along the border, -2 for the interior and -3 for
// outside. The point must already be in the element's own frame.
int GrEdytor::HandleAt(int32_t x, int32_t y, const ElementDrawInfo& r, int preferred) const {
  auto inSquare = [&](int h) {
    const POINT p = HandlePoint(r, h);
    const int32_t left = p.x - handleWidth / 2, top = p.y - handleHeight / 2;
    return Inside(x, y, left, top, left + handleWidth, top + handleHeight);
  };
  // On a small element the handle squares overlap. Trying the preferred one first keeps the handle
  // already selected instead of jumping to a lower number.
  if (preferred >= 0 && preferred <= 8 && inSquare(preferred)) return preferred;
  for (int h = 0; h <= 8; ++h)
    if (inSquare(h)) return h;
  // The band straddles the border, with the odd pixel on the right or lower side. With bandWidth 5
  // the left band runs from r.left - 2 up to r.left + 3, and the right one from r.right - 2 up to
  // r.right + 3.
  const int32_t left = r.left - bandWidth / 2, top = r.top - bandHeight / 2;
  const int32_t right = r.right + (bandWidth - bandWidth / 2), bottom = r.bottom + (bandHeight - bandHeight / 2);
  if (!Inside(x, y, left, top, right, bottom)) return -3;
  if (Inside(x, y, left + bandWidth, top + bandHeight, right - bandWidth, bottom - bandHeight)) return -2;
  return -1;
}

// Answers 1 when the hit differs from the current selection or handle, else 0. It changes dragKind
// and the press point itself but leaves selected and selectedHandle to the caller.
int GrEdytor::HitTest(int32_t x, int32_t y, int* handle, int* index) {
  MESORA_TRACE(-611001);
  const int before = selected, beforeHandle = selectedHandle;
  auto nothing = [&] {
    dragKind = 0;
    *handle = -3;
    *index = -1;
    // Hitting nothing is a change only if an element was selected before.
    return before >= 0 ? 1 : 0;
  };
  const int count = Count();
  if (count <= 0) return nothing();
  int h = -3;
  ElementDrawInfo r{};
  // The selected element is asked first, so its handles and band can be grabbed even where another
  // element lies over them or where they reach outside its rectangle.
  if (selected >= 0 && selected < count && GetItem(selected, &r, 0)) {
    int32_t px = x, py = y;
    IntoFrame(r, &px, &py);
    h = HandleAt(px, py, r, selectedHandle);
    // The centre handle does not start a drag here; a press on it goes on to the search from the
    // top.
    if ((h >= 0 && h != 4) || h == -1) {
      pressX = x;
      pressY = y;
      dragKind = h == -1 ? 1 : 2;
      *index = selected;
      *handle = h;
      return h != beforeHandle ? 1 : 0;
    }
  }
  // From the top down; inside the selected element the search starts just
  // below it, so repeated presses walk down the stack and start over.
  const bool below = h == -2 && selected >= 0 && selected < count;
  // Higher indexes are on top, so the first hit going down is the one seen. Here the point must
  // lie inside the turned rectangle itself; the outer halves of the band and handles do not count.
  auto search = [&](int from, int to) {
    for (int i = from; i >= to; --i) {
      ElementDrawInfo e{};
      if (!GetItem(i, &e, 0)) continue;
      int32_t px = x, py = y;
      IntoFrame(e, &px, &py);
      if (!Inside(px, py, e.left, e.top, e.right, e.bottom)) continue;
      *index = i;
      *handle = HandleAt(px, py, e, -3);
      // Any hit off the band gets mode 2, even the interior (-2) or the centre handle. DragUpdate
      // refuses to scale from those, so such a press selects without dragging.
      dragKind = *handle == -1 ? 1 : 2;
      pressX = x;
      pressY = y;
      return true;
    }
    return false;
  };
  // With elements 0, 1 and 2 stacked, presses in their common interior, clear of bands and
  // handles, select 2, 1, 0 and then 2 again: below 0 the first search is empty and the second
  // starts from the top.
  if ((below && search(selected - 1, 0)) || search(count - 1, 0))
    return *index != before || *handle != beforeHandle ? 1 : 0;
  return nothing();
}

// Measures how far the pointer lies from the centre along the line through the handle. With centre
// (0,0), handle (30,40) and pointer (60,80) the dot product is 5000, divided by the length 50:
// distance 100. False means the handle or the pointer is exactly on the centre, where there is no
// direction to measure.
bool GrEdytor::ProjectOnHandleLine(int32_t cx, int32_t cy, int32_t hx, int32_t hy, int32_t px, int32_t py,
                                   int64_t* distance) {
  const int64_t ax = int64_t(hx) - cx, ay = int64_t(hy) - cy;
  const int64_t bx = int64_t(px) - cx, by = int64_t(py) - cy;
  if ((ax == 0 && ay == 0) || (bx == 0 && by == 0)) return false;
  const int64_t dot = ax * bx + ay * by;
  *distance = static_cast<int64_t>(std::fabs(double(dot)) / std::sqrt(double(ax * ax + ay * ay)));
  return true;
}

// Multiplies the scales by d1 / d0 within the limits. Kinds 1 and 2 clamp their one direction;
// kind 3 keeps the proportion of the two. On 0 both scales are left as they came in.
int GrEdytor::ApplyScaleLimits(int32_t* scaleX, int32_t* scaleY, int32_t minimum, int32_t maximum, int64_t d0,
                               int64_t d1, int kind) {
  if (d0 <= 0 || !scaleX || !scaleY) return 0;
  const int64_t sx = *scaleX, sy = *scaleY;
  auto clamp = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, minimum, maximum)); };
  if (kind == 1) {
    *scaleX = clamp(sx * d1 / d0);
    return 1;
  }
  if (kind == 2) {
    *scaleY = clamp(sy * d1 / d0);
    return 1;
  }
  if (kind != 3 || sx <= 0 || sy <= 0) return 0;
  int64_t nx = sx * d1 / d0, ny = sy * d1 / d0;
  const bool over = nx > maximum || ny > maximum, under = nx < minimum || ny < minimum;
  if (over && under) return 0;
  // The factor stops at the limit the first of the two reaches.
  if (over) {
    // The larger scale reaches the maximum first. With scales 2000 and 1000, factor 3 and maximum
    // 5000, the products are 6000 and 3000; the result is 5000 and 1000 * 5000 / 2000 = 2500,
    // still two to one.
    if (sx >= sy) {
      nx = maximum;
      ny = sy * maximum / sx;
    } else {
      ny = maximum;
      nx = sx * maximum / sy;
    }
  } else if (under) {
    // The smaller scale reaches the minimum first. With 400 and 200, a factor of one quarter and
    // minimum 100, the products are 100 and 50; the result is 200 and 100.
    if (sx <= sy) {
      nx = minimum;
      ny = sy * minimum / sx;
    } else {
      ny = minimum;
      nx = sx * minimum / sy;
    }
  }
  // Stopping one scale at its limit can push the other past the opposite one. Scales 6000 and 100
  // with limits 100 to 5000 become 5000 and 83, and the change is refused instead of bending the
  // proportion.
  if (nx < minimum || nx > maximum || ny < minimum || ny > maximum) return 0;
  *scaleX = static_cast<int32_t>(nx);
  *scaleY = static_cast<int32_t>(ny);
  return 1;
}

// Works out the pending change from the press state and the current pointer, not from the previous
// move, so rounding does not add up over a long drag. Only the drag record is written; the element
// itself changes on release.
uint32_t GrEdytor::DragUpdate(int32_t x, int32_t y) {
  MESORA_TRACE(-611002);
  if (dragKind == 1) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return 0;
    // Pointer and press point are converted to plan units separately, then subtracted. With a plan
    // 10000 wide on 1000 pixels, a press at 100 and a pointer at 130 give 1300 - 1000 = 300.
    const int64_t ox = int64_t(planWidth) * x / pixelWidth - int64_t(planWidth) * pressX / pixelWidth;
    const int64_t oy = int64_t(planHeight) * y / pixelHeight - int64_t(planHeight) * pressY / pixelHeight;
    if (ox == 0 && oy == 0) {
      // Back at the press point the offset is dropped, so the pending change holds no move.
      drag.flags &= ~kGeoOffset;
    } else {
      drag.flags |= kGeoOffset;
      drag.offsetX = static_cast<int32_t>(ox);
      drag.offsetY = static_cast<int32_t>(oy);
    }
    return 1;
  }
  if (dragKind != 2) return 0;
  drag.flags &= ~kGeoScale;
  // A refusal clears all pending geometry, not just the scale, so nothing from an earlier move is
  // left to be applied on release.
  auto refuse = [&] {
    drag.flags &= ~kGeoAll;
    return 0u;
  };
  ElementDrawInfo r{};
  // The rectangle is read without the pending drag. Measured on the already scaled one, each move
  // would scale on top of the last.
  if (selectedHandle < 0 || selectedHandle > 8 || !GetItem(selected, &r, kItemIgnoreDrag)) return refuse();
  const POINT h = HandlePoint(r, selectedHandle);
  const int32_t cx = CentreX(r), cy = CentreY(r);
  int32_t px = x, py = y;
  IntoFrame(r, &px, &py);
  int64_t d1 = 0;
  if (!ProjectOnHandleLine(cx, cy, h.x, h.y, px, py, &d1)) return refuse();
  const double hx = double(h.x) - cx, hy = double(h.y) - cy;
  // The handle's own distance from the centre is the base: with 50 here and a projection of 100
  // the stored scale doubles.
  const int64_t d0 = static_cast<int64_t>(std::sqrt(hx * hx + hy * hy));
  ElementGeometry g{};
  g.flags = kGeoAll;
  const int kind = HandleKind(selectedHandle);
  if (!(GetItemGeometry(selected, &g) & kGeoScale) || kind == 0) return refuse();
  int32_t sx = ScaleOf(g.scaleX), sy = ScaleOf(g.scaleY);
  ElementGeometry limits{};
  limits.flags = kLimitMinScale | kLimitMaxScale;
  const bool limited = (GetLimits(selected, &limits) & (kLimitMinScale | kLimitMaxScale)) != 0;
  if (!ApplyScaleLimits(&sx, &sy, limited ? limits.rotation : 1, limited ? limits.maxScaleX : INT32_MAX, d0, d1, kind))
    return refuse();
  drag.flags |= kGeoScale;
  drag.scaleX = sx;
  drag.scaleY = sy;
  return kGeoScale;
}

// Answers 1 only when the selected element's draw data differs after the update, so a drag held at
// a scale limit asks for no new picture. The update runs even when there is nothing to compare.
int GrEdytor::DragTo(int32_t x, int32_t y) {
  MESORA_TRACE(-611003);
  ElementDrawInfo a{}, b{};
  const bool had = selected >= 0 && GetItem(selected, &a, 0);
  DragUpdate(x, y);
  if (!had) return 0;
  GetItem(selected, &b, 0);
  return std::memcmp(&a, &b, sizeof a) != 0 ? 1 : 0;
}

// --- the selection marks

void ElementHandlePoints(const ElementDrawInfo& r, POINT out[9]) {
  for (int h = 0; h <= 8; ++h) {
    POINT p = HandlePoint(r, h);
    int32_t x = p.x, y = p.y;
    // The negative angle takes the point from the element's frame to the screen, the reverse of
    // IntoFrame.
    if (r.anchor != kNoAnchor) RotatePoint(&x, &y, CentreX(r), CentreY(r), -r.rotation);
    out[h] = POINT{x, y};
  }
}

void DrawElementFrame(platform::Canvas& dc, const ElementDrawInfo& r, int32_t rotation, int width) {
  const int32_t angle = rotation % kFullTurn;
  int32_t w = r.right - r.left + 4, h = r.bottom - r.top + 4;
  const int32_t cx = CentreX(r), cy = CentreY(r);
  const int band = std::max(width, 1);
  // Quarter turns need no pixel search: the frame stays upright, and an odd number of quarters
  // only swaps width and height. The remainder is 0 for negative angles too, so -90000 also comes
  // here.
  if (angle % 90000 == 0) {
    if (angle % 180000 != 0) std::swap(w, h);
    const RECT outer{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    // Nested dotted frames keep one checkerboard across the band.
    for (int k = 0; k < band && 2 * k < w && 2 * k < h; ++k)
      dc.DrawFocusRect(RECT{outer.left + k, outer.top + k, outer.right - k, outer.bottom - k});
    return;
  }
  // Turned: every second pixel of the band, found by taking each pixel
  // of the frame's bounding square into the element's own frame.
  const double a = angle * 1.7453292519943296e-05, c = std::cos(a), s = std::sin(a);
  const double hw = w / 2.0, hh = h / 2.0;
  // Half the diagonal is the farthest a corner can turn from the centre. A 30 by 40 frame has half
  // sides 15 and 20 and half diagonal 25, so 26 pixels are searched each way.
  const int reach = static_cast<int>(std::ceil(std::sqrt(hw * hw + hh * hh))) + 1;
  std::vector<POINT> dots;
  for (int y = cy - reach; y <= cy + reach; ++y) {
    for (int x = cx - reach; x <= cx + reach; ++x) {
      if (((x + y) & 1) != 0) continue;
      // Adding 0.5 tests the middle of each pixel.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double fx = std::fabs(dx * c - dy * s), fy = std::fabs(dx * s + dy * c);
      // Drops pixels outside the frame and those deeper than the band from both pairs of sides;
      // what is left is the ring.
      if (fx >= hw || fy >= hh || (fx < hw - band && fy < hh - band)) continue;
      dots.push_back(POINT{x, y});
    }
  }
  dc.InvertPixels(dots);
}

void DrawHandles(platform::Canvas& dc, const POINT points[9]) {
  dc.Save();
  dc.SetPen(kHandleColour);
  dc.SetBrush(kHandleColour);
  for (int h = 0; h <= 8; ++h) {
    if (h == kAnchorCentre) continue;
    // The circles are always 12 pixels across, while HandleAt tests squares of handleWidth by
    // handleHeight. Changing one size does not change the other.
    dc.Ellipse(RECT{points[h].x - 6, points[h].y - 6, points[h].x + 6, points[h].y + 6});
  }
  dc.Restore();
}

void OvWidokStolikow::PaintSelectionMarks(platform::Canvas& dc, int index) {
  MESORA_TRACE(-611004);
  ElementDrawInfo r{};
  if (!GetItem(index, &r, 0)) return;
  POINT points[9];
  ElementHandlePoints(r, points);
  // The frame inverts pixels, so it must come before the handles; drawn after them it would spoil
  // their colour.
  DrawElementFrame(dc, r, r.rotation, 5);
  DrawHandles(dc, points);
}

// --- the pointer on the plan

int OvTloSaliButton::OnMouse(int kind, int x, int y) {
  return GuardedCallback(0, [&] {
    if (!owner) return OvCustomButton::OnMouse(kind, x, y);
    // The last pointer place is kept on every event, since AddElement puts a new element there.
    anchorX = x;
    anchorY = y;
    // The host sends moves only with a button held (kinds 4 and 8).
    if (kind == 1)
      owner->OnPress(x, y);
    else if (kind == 2)
      owner->OnRelease(x, y);
    else if ((kind == 4 || kind == 8) && owner->selected >= 0)
      owner->OnDrag(x, y);
    return 0;
  });
}

// Keeps the values of the element last picked or edited; AddElement gives them to the next new
// one.
void OvWidokStolikow::RememberElementDefaults(int32_t scaleX, int32_t scaleY, int32_t rotation) {
  newScaleX = scaleX;
  newScaleY = scaleY;
  newRotation = rotation;
}

void OvWidokStolikow::OnPress(int x, int y) {
  MESORA_TRACE(-611005);
  // Tables take the press before any element. Choosing one drops the element selection and ends
  // the drag mode, so moving the pointer on a table drags nothing.
  if (OvStolikButton* table = HitTestTable(POINT{x, y})) {
    if (selected >= 0 || selectedTable != table) {
      selected = -1;
      selectedHandle = -3;
      dragKind = 0;
      SelectTable(table);
      Redraw();
    }
    return;
  }
  int handle = -3, index = -1;
  // HitTest must run first even if a table is selected, because it prepares the drag. A selected
  // table is let go even when the press hits no element.
  if (HitTest(x, y, &handle, &index) == 1 || selectedTable) {
    if (selectedTable) SelectTable(nullptr);
    selected = index;
    selectedHandle = handle;
    if (const HallElementRecord* e = Element(selected)) RememberElementDefaults(e->scaleX, e->scaleY, e->rotation);
    Redraw();
  }
}

void OvWidokStolikow::OnDrag(int x, int y) {
  MESORA_TRACE(-611006);
  // A change inside the redraw period stays pending; a later move draws it, or OnRelease does if
  // the pointer stops.
  if (DragTo(x, y)) renderPending = 1;
  if (renderPending && static_cast<uint32_t>(HostTickCount()) - lastRender >= kRedrawPeriodMs) Redraw();
}

void OvWidokStolikow::OnRelease(int x, int y) {
  MESORA_TRACE(-611007);
  // The last position is taken in before dragKind is cleared, as DragUpdate ignores the pointer
  // without a mode.
  DragTo(x, y);
  dragKind = 0;
  const HallElementRecord* e = Element(selected);
  if (!e) return;
  // Nothing was applied, so the file is not touched; a picture still pending is drawn all the
  // same.
  if (SetItemGeometry(selected, &drag) == 0) {
    if (renderPending) Redraw();
    return;
  }
  StoreElement(selected);
  Redraw();
  RememberElementDefaults(e->scaleX, e->scaleY, e->rotation);
}

// Writes one loaded element to the file. Close runs whether or not the opening or saving worked.
// On failure the user is told and the loaded record keeps the new values, so a caller wanting the
// stored state must reload, as Properties does.
bool OvWidokStolikow::StoreElement(int index) {
  MESORA_TRACE(-611008);
  const HallElementRecord* e = Element(index);
  if (!e) return false;
  const bool ok = CPlikElementow::Open(1) >= 0 && SaveElement(e);
  CPlikElementow::Close();
  // The next showing reads the file again, whatever its stamp says.
  fileTime = -1;
  if (!ok) Uwaga("Nie udało się zapisać elementu wystroju!"_mz, 0x3C008);
  return ok;
}

// Stores a new element at the last pointer place, then reloads the hall and selects it. Answers 0
// with a message when the hall is full, no id is free or the file cannot be written.
int OvWidokStolikow::AddElement(const char* picture) {
  MESORA_TRACE(-611009);
  const int id = FreeElementId();
  if (elementCount >= kMaxElements || id == 0) {
    Uwaga("Nie można dostawiać elementów wystroju\nna tej sali!"_mz, 0x3C008);
    return 0;
  }
  HallElementRecord rec{};
  std::strncpy(rec.picture, picture ? picture : "", 120);
  rec.hall = static_cast<int16_t>(currentHall);
  const int32_t ax = planButton ? planButton->anchorX : 0, ay = planButton ? planButton->anchorY : 0;
  // Pixels to plan units: anchor 200 on a plan 10000 wide shown on 800 pixels gives 2500. The
  // place is then clamped, so the -1 left by DeleteElement becomes 0.
  const int64_t px = pixelWidth > 0 ? int64_t(planWidth) * ax / pixelWidth : 0;
  const int64_t py = pixelHeight > 0 ? int64_t(planHeight) * ay / pixelHeight : 0;
  rec.x = static_cast<int16_t>(std::clamp<int64_t>(px, 0, kPlanUnits - 1));
  rec.y = static_cast<int16_t>(std::clamp<int64_t>(py, 0, kPlanUnits - 1));
  rec.scaleX = newScaleX;
  rec.scaleY = newScaleY;
  rec.rotation = newRotation;
  // One above the number of elements, to lie on top of the stack.
  rec.layer = static_cast<int16_t>(elementCount + 1);
  rec.id = static_cast<int16_t>(id);
  const bool ok = CPlikElementow::Open(1) >= 0 && SaveElement(&rec);
  CPlikElementow::Close();
  fileTime = -1;
  if (!ok) {
    Uwaga("Nie udało się zapisać elementu wystroju!"_mz, 0x3C008);
    return 0;
  }
  // The old index means nothing once the list is reloaded, so the new element is looked up by its
  // id.
  selected = -1;
  LoadAndRenderHall(currentHall);
  for (int i = 0; i < elementCount; ++i)
    if (elements[i].id == rec.id) selected = i;
  selectedHandle = -3;
  Redraw();
  return 1;
}

void OvWidokStolikow::DeleteElement(int index) {
  MESORA_TRACE(-611010);
  const HallElementRecord* e = Element(index);
  if (!e) return;
  // A copy goes to the file call, so that cannot alter the loaded list. The hall is reloaded
  // whether or not the deletion worked, and shows what the file holds.
  HallElementRecord rec = *e;
  bool ok = false;
  if (CPlikElementow::Open(1) >= 0) ok = CPlikElementow::DeleteElement(&rec) != 0;
  if (planButton) planButton->anchorX = planButton->anchorY = -1;
  CPlikElementow::Close();
  fileTime = -1;
  if (!ok) Uwaga("Nie udało się usunąć elementu wystroju!"_mz, 0x3C008);
  selected = -1;
  selectedHandle = -3;
  LoadAndRenderHall(currentHall);
}

// Applies arrow steps to the selected table or element. Answers 1 when handled, even if a limit
// left the value as it was, 0 when the selection does not allow the action, and -1 when a layer
// swap fails. Layers and rotation are checked first because tables have neither here.
int OvWidokStolikow::ArrowAdjust(int dx, int dy, int dsx, int dsy, int layerStep, int rotationSteps) {
  MESORA_TRACE(-611011);
  HallElementRecord* e = Element(selected);
  if ((layerStep || rotationSteps) && !e) {
    Uwaga(selectedTable ? "Akcja niedozwolona dla stolika.\nZaznacz inny element!"_mz
                        : "Najpierw zaznacz element wystroju!"_mz,
          0xC001);
    return 0;
  }
  if (selectedTable) {
    // A table grows and shrinks at its top edge.
    MoveResizeTable(dx, dsy != 0 ? -dsy : dy, dsx, dsy);
    return 1;
  }
  if (!e) {
    Uwaga("Najpierw zaznacz element wystroju!"_mz, 0xC001);
    return 0;
  }
  bool changed = false;
  // Sums are made in 64 bits and clamped before narrowing to the field's type. A value already at
  // its limit does not count as changed, so it causes no write.
  auto step = [&](auto& field, int64_t value, int64_t low, int64_t high) {
    const auto next = static_cast<std::remove_reference_t<decltype(field)>>(std::clamp(value, low, high));
    if (next != field) {
      field = next;
      changed = true;
    }
  };
  const int64_t lastX = int64_t(planX) + planWidth - 1, lastY = int64_t(planY) + planHeight - 1;
  if (dx) step(e->x, int64_t(e->x) + kArrowStep * dx, planX, lastX);
  if (dy) step(e->y, int64_t(e->y) + kArrowStep * dy, planY, lastY);
  // Steps start from the effective scale: a stored 0 with one step up becomes 1010, not 10.
  if (dsx) step(e->scaleX, int64_t(ScaleOf(e->scaleX)) + kScaleStep * dsx, kElementMinScale, kElementMaxScale);
  if (dsy) step(e->scaleY, int64_t(ScaleOf(e->scaleY)) + kScaleStep * dsy, kElementMinScale, kElementMaxScale);
  if (rotationSteps) {
    // The remainder keeps the sign, so the angle stays between the full turns in both directions:
    // 337500 plus 22500 gives 0, as does -337500 minus 22500.
    const int32_t turned = static_cast<int32_t>((int64_t(e->rotation) + int64_t(kTurnStep) * rotationSteps) % kFullTurn);
    if (turned != e->rotation) {
      e->rotation = turned;
      changed = true;
    }
  }
  RememberElementDefaults(e->scaleX, e->scaleY, e->rotation);
  if (layerStep) {
    const int before = selected;
    const int moved = MoveLayer(selected, layerStep);
    if (moved < 0) {
      Uwaga("Błąd zapisu w trakcie zamiany warstw elementów!"_mz, 0x3C008);
      return -1;
    }
    // The selection follows the element to its new index. The same index back means it did not
    // move, and no redraw is needed.
    if (moved != before) {
      selected = moved;
      Redraw();
    }
    return 1;
  }
  if (changed) {
    StoreElement(selected);
    Redraw();
  }
  return 1;
}

// Runs the dialog for the selected table or element and stores the result. Answers 1 when stored,
// 0 when nothing was changed or the values were refused or not written, -1 when nothing is
// selected.
int OvWidokStolikow::Properties() {
  MESORA_TRACE(-611012);
  if (OvStolikButton* table = selectedTable) {
    TablePropertiesBuffer buffer{};
    buffer.table = static_cast<int16_t>(table->tableNumber);
    std::memcpy(buffer.description, table->description, 120);
    ControlPlace place{};
    table->GetGeometry(&place);
    buffer.column = place.x;
    buffer.row = place.y;
    buffer.width = place.w;
    buffer.height = place.h;
    const TablePropertiesBuffer before = buffer;
    OvStolikWlasnosci dialog;
    dialog.Run(&buffer);
    // The closing command is not looked at; a buffer equal to its copy means there is nothing to
    // store.
    if (std::memcmp(&buffer, &before, sizeof buffer) == 0) return 0;
    const ControlPlace next{buffer.column, buffer.row, buffer.width, buffer.height};
    if (!OvStolikButton::IsValidGeometry(&next)) return 0;
    table->SetGeometry(&next);
    buffer.description[120] = 0;
    table->SetDescription(buffer.description);
    SaveTable(table, table->GetControlId(), 0);
    SelectTable(table);
    return 1;
  }
  HallElementRecord* e = Element(selected);
  if (!e) {
    Uwaga("Najpierw zaznacz element lub stolik!"_mz, 0xC001);
    return -1;
  }
  ElementPropertiesBuffer buffer{};
  std::memcpy(buffer.picture, e->picture, 120);
  buffer.x = e->x;
  buffer.y = e->y;
  buffer.rotation = e->rotation;
  buffer.layer = e->layer;
  buffer.scaleX = e->scaleX;
  buffer.scaleY = e->scaleY;
  buffer.uniform = e->scaleX == e->scaleY ? 1 : 0;
  // The copy is taken before the scales are multiplied by 100 for the dialog, so the later
  // comparison is in per mille. A scale of 1255 is edited as 125500; a typed 125567 is cut back to
  // 1255 and counts as unchanged.
  const ElementPropertiesBuffer before = buffer;
  buffer.scaleX *= 100;
  buffer.scaleY *= 100;
  OvElementWlasnosci dialog(this, selected);
  dialog.Run(&buffer);
  buffer.scaleX /= 100;
  buffer.scaleY /= 100;
  // With one scale for both, the hidden vertical field is ignored. Otherwise the mark is worked
  // out again from the scales, so merely clearing the box while they are equal is not taken as a
  // change.
  if (buffer.uniform & 1)
    buffer.scaleY = buffer.scaleX;
  else
    buffer.uniform = buffer.scaleX == buffer.scaleY ? 1 : 0;
  if (std::memcmp(&buffer, &before, sizeof buffer) == 0) return 0;
  char message[256];
  if (dialog.Validate(buffer, message)) return 0;
  // The id and the layer comparison must be taken now: the layer is overwritten below, and a
  // reload replaces the list that e points into.
  const int id = e->id;
  const bool restacked = buffer.layer != e->layer;
  e->x = buffer.x;
  e->y = buffer.y;
  e->scaleX = buffer.scaleX;
  e->scaleY = buffer.scaleY;
  e->rotation = buffer.rotation;
  e->layer = buffer.layer;
  RememberElementDefaults(e->scaleX, e->scaleY, e->rotation);
  const bool stored = StoreElement(selected);
  if (restacked || !stored) {
    // The stack as stored: in its layers' order, or as it was.
    LoadAndRenderHall(currentHall);
    selected = -1;
    for (int i = 0; i < elementCount; ++i)
      if (elements[i].id == id) selected = i;
  }
  Redraw();
  return stored ? 1 : 0;
}

// --- the element properties dialog

OvElementWlasnosci::OvElementWlasnosci(const CPlikElementow* elements, int index) : elements_(elements), index_(index) {}

// Keeps the buffer for the OK step in Event; it must outlive the dialog's run.
int OvElementWlasnosci::Run(ElementPropertiesBuffer* buffer) {
  MESORA_TRACE(-611013);
  buffer_ = buffer;
  return RunDialogWithSlots(this, 32173, buffer);
}

int OvElementWlasnosci::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

// Expects scales in per mille, so callers divide the dialog's values by 100 first. The first
// broken rule decides the message, and the message buffer must hold 256 bytes.
const char* OvElementWlasnosci::Validate(const ElementPropertiesBuffer& v, char* message) const {
  MESORA_TRACE(-611014);
  message[0] = 0;
  if (v.x < 0 || v.x >= kPlanUnits || v.y < 0 || v.y >= kPlanUnits) {
    std::snprintf(message, 256, "%s", "Współrzędne elementu muszą być\nw zakresie od 0 do 9999!"_mz);
    return message;
  }
  if (v.scaleX < kElementMinScale || v.scaleX > kElementMaxScale || v.scaleY < kElementMinScale ||
      v.scaleY > kElementMaxScale) {
    std::snprintf(message, 256, "%s", "Skala elementu musi być\nw zakresie od 10% do 500%!"_mz);
    return message;
  }
  // Full turns themselves are refused: 359999 passes, 360000 does not.
  if (v.rotation <= -kFullTurn || v.rotation >= kFullTurn) {
    std::snprintf(message, 256, "%s", "Kąt obrotu musi być\nw zakresie od -360 do 360 stopni!"_mz);
    return message;
  }
  if (v.layer < 1) {
    std::snprintf(message, 256, "%s", "Warstwa musi być liczbą od 1 wzwyż!"_mz);
    return message;
  }
  if (elements_) {
    for (int i = 0; i < elements_->elementCount; ++i) {
      // The edited element is skipped, or its own unchanged layer would count as taken.
      if (i == index_ || elements_->elements[i].layer != v.layer) continue;
      std::snprintf(message, 256, "Warstwę %d ma już inny element wystroju!"_mz, v.layer);
      return message;
    }
  }
  return nullptr;
}

// With the box ticked the horizontal field serves both directions, so the vertical field and both
// direction labels give way to the single size label. Called at the start and on each click of the
// box.
void OvElementWlasnosci::ShowScaleFields() {
  const bool uniform = (HostGetControlSelection(kUniformBox) & 1) != 0;
  HostSetControlFlag(kVerticalLabel, dialogs::kHidden, uniform ? 1 : 0);
  HostSetControlFlag(kHorizontalLabel, dialogs::kHidden, uniform ? 1 : 0);
  HostSetControlFlag(kScaleY, dialogs::kHidden, uniform ? 1 : 0);
  HostSetControlFlag(kSizeLabel, dialogs::kHidden, uniform ? 0 : 1);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

int OvElementWlasnosci::Event(short controlId, short eventCode) {
  MESORA_TRACE(-611015);
  if (eventCode == dialogs::kStart) {
    keyboardShown_ = PlaceKeyboard(9);
    HostSetControlFlag(kElementPicture, dialogs::kDisabled, 1);
    ShowScaleFields();
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kClosing && keyboardShown_) {
    HostShowScreenKeyboard(0);
    keyboardShown_ = false;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (controlId == kUniformBox) {
    ShowScaleFields();
    return dialogs::kHandled;
  }
  if (controlId >= kFirstScalePreset && controlId < kFirstScalePreset + 4) {
    const int value = kScalePresets[controlId - kFirstScalePreset];
    HostSetControlValue(kScaleX, value);
    HostSetControlValue(kScaleY, value);
    HostRedrawControl(kScaleX);
    HostRedrawControl(kScaleY);
    return kScaleX;
  }
  if (controlId >= kFirstTurnPreset && controlId < kFirstTurnPreset + 8) {
    HostSetControlValue(kElementRotation, kTurnPresets[controlId - kFirstTurnPreset]);
    HostRedrawControl(kElementRotation);
    return kElementRotation;
  }
  if (controlId == dialogs::kOk && buffer_) {
    // The fields are read into a local record and checked there, so refused values do not reach
    // the caller's buffer and the dialog stays open.
    ElementPropertiesBuffer typed{};
    HostUpdateDialogData(&typed, dialogs::kControlsToData);
    typed.scaleX /= 100;
    typed.scaleY /= 100;
    if (typed.uniform & 1) typed.scaleY = typed.scaleX;
    char message[256];
    if (const char* why = Validate(typed, message)) {
      Uwaga(why, 0x3C008);
      return dialogs::kHandled;
    }
    // Read afresh, with the scales still times 100, because Properties does the division after
    // Run.
    HostUpdateDialogData(buffer_, dialogs::kControlsToData);
  }
  return dialogs::kDefault;
}

// --- the table properties dialog

int OvStolikWlasnosci::Run(TablePropertiesBuffer* buffer) {
  MESORA_TRACE(-611016);
  buffer_ = buffer;
  return RunDialogWithSlots(this, 32174, buffer);
}

int OvStolikWlasnosci::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int OvStolikWlasnosci::Event(short controlId, short eventCode) {
  MESORA_TRACE(-611017);
  if (eventCode == dialogs::kStart) {
    keyboardShown_ = PlaceKeyboard(2);
    HostSetControlFlag(kTableNumberField, dialogs::kDisabled, 1);
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kClosing && keyboardShown_) {
    HostShowScreenKeyboard(0);
    keyboardShown_ = false;
  }
  if (eventCode == dialogs::kCommand && controlId == dialogs::kOk) {
    // Only the place and size are checked here, on a local copy; this handler does not write the
    // caller's buffer. Properties checks the geometry again before using it.
    TablePropertiesBuffer typed{};
    HostUpdateDialogData(&typed, dialogs::kControlsToData);
    const ControlPlace place{typed.column, typed.row, typed.width, typed.height};
    if (!OvStolikButton::IsValidGeometry(&place)) {
      Uwaga("Wymiary lub położenie stolika są niedopuszczalne!"_mz, 0x3C008);
      return dialogs::kHandled;
    }
  }
  return dialogs::kDefault;
}

}  // namespace mesora
