// The order window's bar commands on the kitchen, the scale and the other
// stations: a message to the kitchen ("Info do kuchni"), the order taken
// off the kitchen terminal ("Usuń z kuchni"), the lines not yet sent kept
// out of the kitchen ("Bez kuchni"), the scale's tare and zero, and the
// order handed to another station ("Wyślij do innego Mesora"). None of
// them ends the window.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/buttons/order_commands.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/shared_files.h"
#include "module/inc/trace.h"
#include "module/kitchen/kuchnia.h"
#include "module/kitchen/kitchen_message.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kWithoutKitchen = 0x41B1;
constexpr int kOrderFileKind = 44;
constexpr int kScaleZero = 1;
constexpr int kScaleTare = 2;
constexpr int kDefaultScale = -1;

void Refuse(const char* text) { ShowMessageBox("Uwaga", text, 0x3C008); }

// The folder order files for other stations are written in (made when
// missing); "" when it cannot be used.
std::string OrderExchangeFolder() {
  MESORA_TRACE(-320450);
  char16_t path[300];
  if (HostBuildDataPath(path, 300, 0, "WYMIANA") <= 0) return {};
  const std::string folder = NativePath(path);
  ::mkdir(folder.c_str(), 0755);
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folder : std::string();
}

}  // namespace

int CZamowienie2::KitchenStationCommand(int command) {
  MESORA_TRACE(-320451);
  switch (command) {
    case kCmdKitchenMessage: {
      KitchenMessageOrder message;
      message.hall = stoliki.currentHall;
      message.table = tableNumber;
      message.operatorNumber = windowOperator.number;
      message.orderNumber = orderNumber;
      message.deliveryWord = (status & kOrderTakeaway) ? takeawayValue : 0;
      bool cancelled = false;
      if (PrintKitchenMessage(message, &cancelled) != 0 && !cancelled)
        Refuse("Wiadomość nie została wydrukowana w kuchni."_mz);
      UpdateTitle();
      ShowWaiterBar();
      return dialogs::kShowData;
    }
    case kCmdRemoveFromKitchen:
      // An order never stored has nothing in the kitchen (and no
      // identifier may stand for every order there).
      if (Ident_dok > 0) RemoveOrderFromKitchen(Ident_dok, 1);
      return dialogs::kHandled;
    case kWithoutKitchen: {
      // What the kitchen has not had yet is never to be prepared there.
      if (currentList < 0 || currentList > 2 || !lists[currentList]) return dialogs::kHandled;
      for (int i = 0; i < counts[currentList]; ++i) {
        OrderItemRecord& line = lists[currentList][i];
        if (line.Ilosc == line.IloscKuchnia) continue;
        line.Drukarki = 0;
        line.Status = static_cast<uint16_t>((line.Status & ~(kItemKitchen | kItemPrinted | kItemPrintAgain)) |
                                            kItemNoPreparation);
      }
      status &= ~kOrderKitchen;
      RebuildCurrentList();
      itemsListChanged[0] = 1;
      return dialogs::kShowData;
    }
    case kCmdTare:
    case kCmdZero: {
      const bool tare = command == kCmdTare;
      const int done = HostScaleCommand(tare ? kScaleTare : kScaleZero, kDefaultScale, 1);
      if (done == -1)
        Refuse(tare ? "Waga nie odpowiada - tara nie została ustawiona."_mz
                    : "Waga nie odpowiada - waga nie została wyzerowana."_mz);
      else if (done != 0)
        Refuse(tare ? "Waga nie przyjęła polecenia - tara nie została ustawiona."_mz
                    : "Waga nie przyjęła polecenia - waga nie została wyzerowana."_mz);
      return dialogs::kHandled;
    }
    case kCmdSendToStation: {
      const std::string folder = OrderExchangeFolder();
      char name[64];
      std::snprintf(name, sizeof name, "%04d_%03d_%ld.txt", orderNumber, CRachunki::Current()->NrZmiany,
                    static_cast<long>(HostStationNumber()));
      const std::string path = folder + "/" + name;
      // Written aside and put in place whole: the station never gets half a file.
      const std::string aside = path + ".tmp";
      if (folder.empty() || ExportOrderForUserProgram(aside, -1, -1, *this) != 0 ||
          std::rename(aside.c_str(), path.c_str()) != 0) {
        std::remove(aside.c_str());
        Refuse("Błąd wyeksportowania informacji o zamówieniu."_mz);
        return dialogs::kHandled;
      }
      const int sent = HostSendOrderFile(path.c_str(), kOrderFileKind, 1);
      if (sent != 0) {
        // Nothing of an order that did not go stays behind.
        std::remove(path.c_str());
        ModuleLogStepF("HostSendOrderFile", 'X', "%s (%d)", name, sent);
        Refuse(sent == -2 ? "Stanowisko nie potwierdziło odebrania zamówienia.\nZamówienie nie zostało wysłane."_mz
                          : "Brak połączenia z innym stanowiskiem Mesora.\nZamówienie nie zostało wysłane."_mz);
      }
      return dialogs::kHandled;
    }
    default:
      return kNotMine;
  }
}

}  // namespace mesora
