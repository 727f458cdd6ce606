// The pages of a dialog: a page tab (a push button with the data group
// bit, its value the page marker: 0 the page shown) owns the controls after
// it in template order up to the next tab; the dialog's OK button and the
// controls after it, the controls before the first tab and the tabs
// themselves belong to every page. The pages share one area under the
// tabs: only the shown page's controls are painted and take the pointer;
// a script's steps reach every control.
#include <climits>
#include <vector>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/dialogs.h"

namespace lodrik {
namespace {

bool IsPageTab(const TemplateControl& c) {
  return c.type == templates::kPushButton && (c.group & templates::kDataGroupBit) != 0;
}

}  // namespace

std::vector<int> ControlPages(const RunningDialog& d) {
  std::vector<int> pages(d.controls.size(), -1);
  int page = -1;
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    const TemplateControl& t = *d.controls[i].source;
    if (IsPageTab(t)) {
      page = static_cast<int>(i);
      continue;
    }
    if (t.id == dialogs::kOk) page = INT_MIN;  // from OK on, every page's
    pages[i] = page >= 0 ? page : -1;
  }
  return pages;
}

int ShownPageTab(const RunningDialog& d) {
  int first = -1;
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    if (!IsPageTab(*d.controls[i].source)) continue;
    if (first < 0) first = static_cast<int>(i);
    if (d.controls[i].field >= 0 && d.Value(d.controls[i]) == 0) return static_cast<int>(i);
  }
  return first;
}

bool ControlOnShownPage(const RunningDialog& d, const std::vector<int>& pages, std::size_t index) {
  if (index >= pages.size() || pages[index] < 0) return true;
  return pages[index] == ShownPageTab(d);
}

}  // namespace lodrik
