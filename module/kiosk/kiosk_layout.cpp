// The upright kiosk screen's product grid and group strip.
#include "module/kiosk/kiosk_layout.h"

#include <algorithm>

#include "module/inc/trace.h"

namespace mesora {

// Only computes: no host call places anything here. The caller applies the controls in the order
// of the list and then moves what stands below the lines list by listShift.
KioskLayout ComputeKioskLayout(const KioskLayoutInput& in) {
  MESORA_TRACE(-270030);
  KioskLayout out;
  // A value outside 0-24 counts as 24, which is 5 columns by 5 rows. Layout 7 gives 7 % 5 + 1 = 3
  // columns and 7 / 5 + 1 = 2 rows.
  const int n = in.buttonLayout >= 0 && in.buttonLayout <= 24 ? in.buttonLayout : 24;
  out.columns = n % 5 + 1;
  out.rows = n / 5 + 1;
  const int u = std::max(1, in.groupButtonHeight);
  // The strip takes 25 columns, and only when there are at least two groups to choose between.
  const int d = in.groups >= 2 ? 25 : 0;
  const int height = 8 * u;
  // The product area: the base area moved right and narrowed by D, cut
  // from the top to 8 x U (its bottom stays).
  const int bottom = in.base.y + in.base.height;
  out.productArea = HostPlacement{static_cast<int16_t>(in.base.x + d), static_cast<int16_t>(bottom - height),
                                  static_cast<int16_t>(in.base.width - d), static_cast<int16_t>(height)};
  out.controls.push_back({kKioskProductArea, out.productArea, false});
  const int width = 100 - d;
  // Buttons are numbered down each column first: with 2 rows the second column starts at the third
  // button.
  int button = kKioskFirstProductButton;
  for (int c = 0; c < out.columns; ++c) {
    // Neighbouring cells share a rounded boundary, so no gap opens between them: 75 over 4 columns
    // gives 0, 18, 37, 56, 75, that is widths of 18, 19, 19 and 19.
    const int x0 = KioskCellBoundary(c, width, out.columns), x1 = KioskCellBoundary(c + 1, width, out.columns);
    for (int r = 0; r < out.rows; ++r) {
      const int y0 = KioskCellBoundary(r, height, out.rows), y1 = KioskCellBoundary(r + 1, height, out.rows);
      out.controls.push_back({button++,
                              HostPlacement{static_cast<int16_t>(out.productArea.x + x0),
                                            static_cast<int16_t>(out.productArea.y + y0),
                                            static_cast<int16_t>(x1 - x0), static_cast<int16_t>(y1 - y0)},
                              false});
    }
  }
  out.pageSize = in.pageSize;
  int stripTop = out.productArea.y;
  if (in.groups < 2) {
    for (int id : {kKioskGroupStrip, kKioskFirstGroupButton, kKioskGroupPageUp, kKioskGroupPageDown})
      out.controls.push_back({id, HostPlacement{}, true});
  } else {
    // The strip fills the window's left edge up to the product area.
    const HostPlacement strip{0, out.productArea.y, out.productArea.x, static_cast<int16_t>(height)};
    stripTop = strip.y;
    out.controls.push_back({kKioskGroupStrip, strip, false});
    const int h = height;
    // Rounded up, so it drops below 2 only when there are at least as many groups as rows in the
    // strip.
    int buttonHeight = (h + in.groups - 1) / in.groups;
    int count = in.groups;
    if (buttonHeight < 2) {
      // Room for the paging buttons; the height of 4, 3 or 2 that wastes least.
      const int left = h - u;
      buttonHeight = 4;
      // On a tie the smaller height wins. With U = 3, 21 rows are left: 3 wastes nothing and gives
      // 7 buttons. With U = 1, 7 are left: 3 and 2 both waste one row, so 2 is taken and gives 3
      // buttons.
      for (int candidate : {3, 2})
        if (left % candidate <= left % buttonHeight) buttonHeight = candidate;
      count = std::max(0, left / buttonHeight);
    }
    count = std::min(count, kKioskLastGroupButton - kKioskFirstGroupButton + 1);
    // A page may not hold more groups than there are buttons, or paging would skip some; a smaller
    // page size given by the caller is kept and limits the buttons instead.
    if (out.pageSize <= 0 || out.pageSize > count) out.pageSize = count;
    count = std::min(count, out.pageSize);
    out.groupButtons = count;
    // Every group button gets an entry, hidden when unused, so none keeps its place from the
    // template.
    for (int i = 0; i <= kKioskLastGroupButton - kKioskFirstGroupButton; ++i) {
      if (i < count)
        out.controls.push_back({kKioskFirstGroupButton + i,
                                HostPlacement{0, static_cast<int16_t>(strip.y + i * buttonHeight), 25,
                                              static_cast<int16_t>(buttonHeight)},
                                false});
      else
        out.controls.push_back({kKioskFirstGroupButton + i, HostPlacement{}, true});
    }
    // The paging buttons stand right under the last group button and split the strip's 25 columns
    // into 12 and 13.
    if (count < in.groups) {
      const int16_t y = static_cast<int16_t>(strip.y + count * buttonHeight);
      out.controls.push_back({kKioskGroupPageUp, HostPlacement{0, y, 12, static_cast<int16_t>(u)}, false});
      out.controls.push_back({kKioskGroupPageDown, HostPlacement{12, y, 13, static_cast<int16_t>(u)}, false});
    } else {
      out.controls.push_back({kKioskGroupPageUp, HostPlacement{}, true});
      out.controls.push_back({kKioskGroupPageDown, HostPlacement{}, true});
    }
  }
  // The order-lines list ends 2 above the strip (the product area), on an
  // even row.
  int listBottom = stripTop - 2;
  if (listBottom % 2 != 0) listBottom -= 1;
  HostPlacement list = in.linesList;
  const int oldBottom = list.y + list.height;
  // A list starting below its new bottom gets height 0 rather than a negative one.
  list.height = static_cast<int16_t>(std::max(0, listBottom - list.y));
  out.listShift = listBottom - oldBottom;
  out.controls.push_back({kKioskLinesList, list, false});
  out.visibleRows = std::min(12, list.height / std::max(1, in.lineHeight));
  return out;
}

}  // namespace mesora
