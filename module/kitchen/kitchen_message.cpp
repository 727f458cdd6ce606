/*
 * Asks the waiter for a text and a printer mask, narrows the mask to printers with the message
 * role, records the message for the kitchen display when that is on, then renders, previews and
 * sends it printer by printer. One holder and one spool file serve all printers, so each pass
 * reloads the settings and templates and rewrites the file.
 */
#include "module/kitchen/kitchen_message.h"

#include <cstdio>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/kitchen/kuchnia.h"
#include "module/printing/phrase_dictionary.h"
#include "module/printing/print_jobs.h"
#include "module/printing/print_routing.h"
#include "module/printing/print_sender.h"
#include "module/printer_settings/printers.h"

namespace mesora {

int PrintKitchenMessage(const KitchenMessageOrder& o, bool* cancelled) {
  MESORA_TRACE(-63270);
  std::string text;
  const int mask = AskKitchenMessage(&text);
  // Set before the first return: 1 comes back both for a cancelled message and for one that no
  // chosen printer can take.
  if (cancelled) *cancelled = mask <= 0;
  if (mask <= 0) return 1;
  CDrukarki holder;
  LocalPrinterRecord records[kPrinterCount];
  const int able = PrintersWithRole(holder, records, kRoleMessage) & mask;
  if (!able) return 1;
  // One record on the kitchen display for all the printers it goes to.
  if (ReadKitchenTerminalSettings().on) {
    if (text.size() > 40)
      ShowMessageBox("Uwaga",
                     "Terminal kuchenny pokaże tylko pierwsze 40 znaków wiadomości,\ndrukarki wydrukują ją całą."_mz,
                     0x2001);
    if (SendKitchenMessageToTerminal(o.hall, o.table, o.operatorNumber, o.orderNumber, able, text.c_str()) == 2)
      ShowMessageBox("Uwaga", "Nie zapisano wiadomości dla terminala kuchennego."_mz, 0x2001);
  }
  PrintOrder order;
  order.hall = o.hall;
  order.table = o.table;
  order.operatorNumber = o.operatorNumber;
  order.orderNumber = o.orderNumber;
  order.deliveryWord = o.deliveryWord;
  const std::string spool = SpoolFilePath("drkuch%d.txt");
  int printed = 0;
  for (int p = 0; p < kPrinterCount; ++p) {
    if (!(able & (1 << p))) continue;
    GetLocalPrinterSettings(&holder.Local(), p, nullptr);
    holder.LoadKitchenPrinter(&holder.Layout(), p, nullptr);
    FILE* f = std::fopen(spool.c_str(), "wb");
    if (!f) continue;
    const int rendered = RenderMessage(holder, order, f, text.c_str());
    // Buffered text may fail to reach the disk only at the close, so its result counts before
    // anything is sent.
    if (std::fclose(f) != 0 || rendered != 0) continue;
    const LocalPrinterRecord r = holder.Local();
    // A cancelled preview or a failed send ends the loop, yet tickets already sent still make the
    // result 0.
    if (PreviewAndLogSpoolFile(p, spool.c_str(), &r, 1) == -1) break;
    if (WyslijDoDrukarek(holder, p, spool.c_str(), 0) != 0) break;
    ++printed;
  }
  std::remove(spool.c_str());
  return printed ? 0 : 1;
}

}  // namespace mesora
