// The general descriptions of invoices: the host's editor when they are
// stored, the module's 31886 when an invoice asks for them.
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr int kDescriptionsTemplate = 31886;
constexpr int kWithDescription = 16642;  // "Z O~p~isem ogólnym"
constexpr int kHostDescriptionsEditor = 0;
constexpr int kKeepOpenAnyway = 0x5006;

// The dialog's closing check: two filled descriptions may not be equal.
class DescriptionsDialog : public WDialogBase {
 public:
  explicit DescriptionsDialog(GeneralDescriptionsRecord& work) : work_(work) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
  }

 private:
  int Event(int code, int eventCode) {
    MESORA_TRACE(-61340);
    // Cancel leaves without a check: nothing is taken over then.
    if (eventCode != dialogs::kClosing || code == dialogs::kCancel) return dialogs::kDefault;
    HostUpdateDialogData(&work_, dialogs::kControlsToData);
    if (!HasEqualPair(work_)) return dialogs::kDefault;
    const int answer = ShowMessageBox("uwaga", "Nazwy nie mogą być identyczne."_mz, 0x41);
    return answer == kKeepOpenAnyway ? dialogs::kDefault : dialogs::kHandled;
  }
  static bool HasEqualPair(const GeneralDescriptionsRecord& r) {
    static constexpr int kPairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& p : kPairs) {
      const char* a = r.entries[p[0]].text;
      const char* b = r.entries[p[1]].text;
      if (a[0] && b[0] && HostCompareTexts(a, b) == 0) return true;
    }
    return false;
  }
  GeneralDescriptionsRecord& work_;
};

}  // namespace

int COpcjeOgolne::EditGeneralDescriptions(int save) {
  MESORA_TRACE(-24099);
  GeneralDescriptionsRecord work;
  std::memcpy(&work, &data_.descriptions, sizeof work);
  int answer;
  if (save) {
    answer = HostEditDescriptions(kHostDescriptionsEditor, &work);
  } else {
    DescriptionsDialog dialog(work);
    answer = RunDialogWithSlots(&dialog, kDescriptionsTemplate, &work);
  }
  if (answer != dialogs::kCancel) {
    std::memcpy(&data_.descriptions, &work, sizeof work);
    if (save) WriteDescriptions();
  }
  return answer == kWithDescription ? 0 : -1;
}

}  // namespace mesora
