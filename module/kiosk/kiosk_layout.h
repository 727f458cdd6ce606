#pragma once
// The upright kiosk screen's layout: the product grid of the settings'
// button layout (n % 5 + 1 columns, n / 5 + 1 rows) over the product area,
// the group strip beside it with its paging buttons, and the order-lines
// list stretched to meet them. Placements in character cells.
#include <vector>

#include "hostapi/dialogs.h"

namespace mesora {

inline constexpr int kKioskFirstProductButton = 17725;
inline constexpr int kKioskFirstGroupButton = 17750;
inline constexpr int kKioskLastGroupButton = 17764;
inline constexpr int kKioskGroupPageUp = 17777;
inline constexpr int kKioskGroupPageDown = 17778;
inline constexpr int kKioskGroupStrip = 26022;
inline constexpr int kKioskProductArea = 26023;
inline constexpr int kKioskLinesList = 26024;
inline constexpr int kKioskBaseArea = 16974;
inline constexpr int kKioskLineCell = 17665;
inline constexpr int kKioskBelowList[] = {22530, 17715};

struct KioskLayoutInput {
  int groups = 0;             // G: rows of the window's group list
  int buttonLayout = 24;      // 0-24
  int groupButtonHeight = 0;  // U: the first group button's height in the template
  HostPlacement base{};       // the area of control 16974
  HostPlacement linesList{};  // the order-lines list as placed now
  int lineHeight = 1;         // the height of one line cell (17665)
  int pageSize = 0;           // the group list's page size
};

struct KioskPlacedControl {
  int control;
  HostPlacement place;
  bool hidden;
};

struct KioskLayout {
  int columns = 1;
  int rows = 1;
  HostPlacement productArea{};
  std::vector<KioskPlacedControl> controls;  // in the order they are placed
  int groupButtons = 0;  // buttons given to groups
  int pageSize = 0;      // the group list's page size afterwards
  int visibleRows = 0;   // of the order-lines list
  int listShift = 0;     // how far the list's bottom moved (down positive)
};

KioskLayout ComputeKioskLayout(const KioskLayoutInput& in);

// The k-th of `parts` boundaries over `total` units (rounded down).
inline int KioskCellBoundary(int k, int total, int parts) { return parts > 0 ? k * total / parts : 0; }

}  // namespace mesora
