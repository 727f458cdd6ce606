#include "module/operators/screen_services.h"

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {
// The picture the host shows beside the two warnings about others' orders
// and tables.
constexpr int kWarningPicture = 28015;
}  // namespace

void ShowOrderOfOtherOperator() {
  MESORA_TRACE(-111910);
  ShowMessageBoxF("Uwaga", "To zamówienie zostało utworzone\nprzez innego operatora!"_mz, 0x43C008, kWarningPicture);
}

void ShowNoTableRights() {
  MESORA_TRACE(-111911);
  ShowMessageBoxF("Uwaga", "Nie masz uprawnień\ndo obsługi tego stolika!"_mz, 0x43C008, kWarningPicture);
}

void ShowNoBillAtTable(int table) {
  MESORA_TRACE(-111912);
  ShowMessageBoxF("Uwaga", "Na stoliku %d nie otwarto\njeszcze żadnego rachunku!"_mz, 0x3C008, table);
}

int GetPluginFolder(char16_t* out, int size) {
  MESORA_TRACE(-111913);
  return HostBuildDataPath(out, size, 0, "WTYCZKI\\MESORA");
}

int GetPicturesFolder(char16_t* out, int size) {
  MESORA_TRACE(-111914);
  return HostBuildDataPath(out, size, 0, "WTYCZKI\\MESORA\\OBRAZKI");
}

int CompareTexts(const char* a, const char* b) { return HostCompareTexts(a ? a : "", b ? b : ""); }

}  // namespace mesora
