/*
 * Lets the user set up the module's printers: a list of printers leads to dialogs for one
 * printer's settings, print templates, document layouts, export, import and deletion. Records are
 * loaded by printer number, edited as copies and written back, and the printer caches are cleared
 * after such changes so that later prints read the stored values. Inside the settings dialog the
 * model field holds a row of the name-sorted list, so it has to be converted before a record is
 * saved or a model is tested. Test prints go through one path: sample data is rendered to a spool
 * file, the file is closed, previewed, sent and removed.
 */
#include "module/printing/printer_dialog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/texts/byte_texts.h"
#include "module/screen/custom_background.h"
#include "module/screen/screen_state_guard.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/screen/chooser_rows.h"
#include "module/printing/kitchen_tickets.h"
#include "module/printing/print_routing.h"
#include "module/printing/print_jobs.h"
#include "module/printing/print_sender.h"
#include "module/printing/print_template.h"
#include "module/printing/printer_export.h"
#include "module/screen/text_entry.h"
#include "module/printing/printer_models.h"
#include "module/printer_settings/printer_record.h"
#include "module/inc/run_dialog.h"

namespace mesora {

namespace {

constexpr int kListTemplate = 31842, kSettingsTemplate = 31850, kSystemTemplate = 31868;
constexpr short kList = 16640, kToggle = 16641, kDefaults = 16642, kSettings = 16643, kDelete = 16650;
constexpr short kDelKey = 0x5300, kExport = 16644, kImport = 16645;
constexpr short kKitchenKey = 16646, kBillKey = 16647, kMessageKey = 16648, kReportKey = 16649, kTakeawayKey = 16651,
                kHotelKey = 16652, kDocumentKey = 16653, kFiscalKey = 16654;
constexpr short kInvoiceLayoutKey = 16655, kReceiptLayoutKey = 16656, kWzLayoutKey = 16657;
constexpr short kSelectAll = 16720;
// The colour of the on-screen keyboard and the list behind it.
constexpr uint32_t kListColour = 0xE0FFFF;
constexpr int kYes = 0x5009;

// Printer numbers count from 0 in the code and from 1 on the screen, so an unnamed printer 0 shows
// as "Drukarka #1". The name is cut at 40 bytes, which fits the buffer with its zero.
std::string PrinterName(const LocalPrinterRecord& r, int printer) {
  char name[48];
  if (r.name[0]) std::snprintf(name, sizeof name, "%.40s", r.name);
  else std::snprintf(name, sizeof name, "Drukarka #%d", printer + 1);
  return name;
}

// The connection column of the printer list.
std::string ConnectionText(const LocalPrinterRecord& r) {
  // The buffer starts zeroed, so a connection kind that the switch does not know gives an empty
  // column.
  char out[160] = {};
  switch (r.connectionKind) {
    case 0:
      // Kind 0 covers two connections: port 0 means TCP/IP, another value is the COM number. The
      // TCP port is held in a signed 16-bit word, so it is cast before printing: port 40000 is
      // stored as -25536 and would otherwise show as that.
      if (r.serialPort == 0)
        std::snprintf(out, sizeof out, " TCP/IP%.40s : %d", r.tcpAddress, static_cast<int>(static_cast<uint16_t>(r.tcpPort)));
      else if (r.remoteDevice) std::snprintf(out, sizeof out, " COM%d(%.40s)", +r.serialPort, r.remoteAddress);
      else std::snprintf(out, sizeof out, " COM%d", +r.serialPort);
      break;
    case 1: std::snprintf(out, sizeof out, "Druk graf: %.80s", r.windowsPrinter); break;
    case 2: std::snprintf(out, sizeof out, "Druk text: %.80s", r.windowsPrinter); break;
    case 3: std::snprintf(out, sizeof out, "Panel kuchenny"); break;
    case 4: std::snprintf(out, sizeof out, "LAN: %.40s", r.remoteAddress); break;
    default: break;
  }
  return out;
}

// The window of the printer list. The host keeps the selected row in the caller's word behind row_
// and asks Slot for the row texts; Event turns the row into a printer number and passes it to the
// function behind the pressed key.
class PrinterListWindow : public WDialogBase {
 public:
  explicit PrinterListWindow(uint16_t* row) : row_(row) {}

  int HandleEvent(short id, short event) override {
    return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
  }
  // Commands that may change what the list shows answer kShowData; those that leave the rows
  // alone, or were refused by the user, answer kHandled. Keys unknown here go back to the host as
  // kDefault.
  int Event(short id, short event) {
    MESORA_TRACE(-41090);
    if (event == dialogs::kStart) {
      if (HostScreenKeyboardVisible()) {
        HostSetScreenKeyboardColor(kListColour);
        OvCustomBackground::Create(kList, kListColour);
      }
      return dialogs::kDefault;
    }
    if (event != dialogs::kCommand) return dialogs::kDefault;
    // The selected row reaches row_ only through this copy. Without it the command would act on
    // the row that was copied last, not on the one marked now.
    HostUpdateDialogData(row_, dialogs::kControlsToData);
    // A row outside the list falls back to printer 0, so the functions below get a valid index:
    // 65535, for example, becomes 0.
    const int printer = *row_ < kPrinterCount ? *row_ : 0;
    switch (id) {
      case kToggle: TogglePrinterActive(printer); return dialogs::kShowData;
      case kSettings: EditPrinterSettings(printer); return dialogs::kShowData;
      case kDelete: case kDelKey: DeletePrinter(printer); return dialogs::kShowData;
      // The numbers after the printer are the dialog template, the first template slot and how
      // many slots follow from it. The count has to match the pages of the dialog, because
      // EditTemplateGroup builds the dialog's data from it. Messages and documents share dialog
      // 31852 and differ in their first slot.
      case kKitchenKey: return Edit(printer, 31843, kNaglowekKuch, 13);
      case kBillKey: return Edit(printer, 31851, kNaglowekRach, 5);
      case kMessageKey: return Edit(printer, 31852, kNaglowekMessage, 2);
      case kReportKey: return Edit(printer, 31881, kNaglowekRaport, 4);
      case kTakeawayKey: return Edit(printer, 31876, kNaglowekNaWynos, 5);
      case kHotelKey: return Edit(printer, 31869, kNaglowekHotel, 3);
      case kDocumentKey: return Edit(printer, 31852, kNaglowekDok, 2);
      case kFiscalKey: return Edit(printer, 31964, kNaglowekParFisk, 5);
      // The host's layouts of the non-fiscal documents, each with a test.
      case kInvoiceLayoutKey: return TestDocumentLayout(printer, 811);
      case kReceiptLayoutKey: return TestDocumentLayout(printer, 24);
      case kWzLayoutKey: return TestDocumentLayout(printer, 805);
      // Both keys run the same steps and differ in the texts and in the call at the end. Result 0
      // is success, -2 a file without printer settings, anything else a file that could not be
      // written or read.
      case kExport: case kImport: {
        LocalPrinterRecord r;
        GetLocalPrinterSettings(&r, printer, nullptr);
        const bool exporting = id == kExport;
        if (ShowMessageBoxF("uwaga",
                            exporting ? "Czy wyeksportować ustawienia konfiguracyjne drukarki %s?"_mz
                                      : "Czy zaimportować ustawienia konfiguracyjne dla drukarki %s z pliku?"_mz,
                            0x2009, PrinterName(r, printer).c_str()) != kYes)
          return dialogs::kHandled;
        // The file's path: the proposal is the printer's name in the data folder.
        char path[401] = {};
        std::snprintf(path, sizeof path, "%s", ProposedExportPath(HostWorkingFolder(), r.name).c_str());
        // The entry edits the proposed path in place, so path holds the user's text afterwards.
        // Its limit of 400 is one less than the buffer, which leaves room for the zero.
        OvNapisWprowadz entry(id, path, 400, 1);
        if (entry.Run() != dialogs::kOk) return dialogs::kHandled;
        const int result = exporting ? ExportPrinter(printer, path) : ImportPrinter(printer, path);
        if (result == -2)
          ShowMessageBox("uwaga", "Plik nie zawiera ustawień drukarki - nic nie zmieniono."_mz, 0x2001);
        else if (result != 0)
          ShowMessageBoxF("uwaga", exporting ? "Nie udało się zapisać pliku %s"_mz : "Nie udało się odczytać pliku %s"_mz,
                          0x2001, path);
        // An import replaces stored records, so cached copies would still show the old printer. An
        // export changes nothing and needs neither the clearing nor a new list.
        if (!exporting && result == 0) {
          ClearLocalPrinterCache();
          ClearKitchenPrinterCache();
          return dialogs::kShowData;
        }
        return dialogs::kHandled;
      }
      case kDefaults: {
        LocalPrinterRecord r;
        GetLocalPrinterSettings(&r, printer, nullptr);
        if (ShowMessageBoxF("uwaga",
                            "Czy ustawić domyślnie drukarkę %s? Zostaną wymienione ustawienia dotyczące wyglądu "
                            "wydruków, pozostałe ustawienia - szybkość portu, strona kodowa mogą także ulec zmianie!"_mz,
                            0x2009, PrinterName(r, printer).c_str()) == kYes) {
          // The defaults are set through the holder, so it is given the printer's current record
          // first and does not start from an empty one.
          CDrukarki holder;
          holder.Local() = r;
          holder.SetPrinterDefaults(r.model, printer);
        }
        return dialogs::kHandled;
      }
      default:
        return dialogs::kDefault;
    }
  }

  static int Edit(int printer, int templateId, int first, int slots) {
    EditTemplateGroup(printer, templateId, first, slots);
    return dialogs::kShowData;
  }

  intptr_t HandleSlot(int slot, short a, short b) override {
    return GuardedCallback<intptr_t>(0, [&] { return Slot(slot, a, b); });
  }
  // The host's callback for the list, answered for slot 2: a is -1 when the number of rows is
  // asked, otherwise the row wanted. The result is either a count or the address of text_, which
  // the next row overwrites, so the host has to use it before asking again.
  intptr_t Slot(int slot, short a, short b) {
    if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
    if (a == -1) return kPrinterCount;
    if (a < 0 || a >= kPrinterCount) return 0;
    LocalPrinterRecord r;
    GetLocalPrinterSettings(&r, a, nullptr);
    const PrinterModel* m = PrinterModelAt(r.model);
    const char* yes = "Tak";
    std::string row = std::to_string(a + 1) + "\r" + PrinterName(r, a) + "\r" + (m ? m->shortName : "") + "\r" +
                      (r.roles & kPrinterActive ? yes : "Nie");
    // A printer without a model ends after the "active" column; its roles and connection would say
    // nothing.
    if (r.model != 0) {
      row += std::string("\r") + (r.roles & 0x2 ? yes : "") + "\r" + (r.roles & 0x4 ? yes : "") + "\r" +
             (r.roles & 0x10 ? yes : "") + "\r" + ConnectionText(r);
    }
    // The text is copied into a member because the local string is gone when the host reads the
    // pointer. A row longer than 319 bytes is cut.
    std::snprintf(text_, sizeof text_, "%s", row.c_str());
    return reinterpret_cast<intptr_t>(text_);
  }

 private:
  // Belongs to the caller and has to outlive the window; OpenPrinterConfiguration keeps both in
  // one frame.
  uint16_t* row_;
  char text_[320] = {};
};

// The models in the order of their full names (case ignored): the rows of
// the settings' model list.
const std::vector<int>& SortedModels() {
  // Built at the first call and shared from then on, so a row number keeps its meaning while the
  // program runs. The stable sort keeps models whose names compare equal in the order of their
  // numbers.
  static const std::vector<int> sorted = [] {
    std::vector<int> m(kPrinterModelCount);
    for (int i = 0; i < kPrinterModelCount; ++i) m[static_cast<size_t>(i)] = i;
    std::stable_sort(m.begin(), m.end(), [](int a, int b) { return CompareModelNames(a, b) < 0; });
    return m;
  }();
  return sorted;
}

// A printer's settings over its record: the six pages' controls take the
// record's fields in their order (the page words included).
class SettingsWindow : public WDialogBase {
 public:
  // The record must arrive with its model already turned into a list row, as EditPrinterSettings
  // does. It is edited in place and stays the caller's.
  SettingsWindow(LocalPrinterRecord* record, int printer) : record_(record), printer_(printer) {}
  // The record as stored: the model list's row turned back into its model.
  LocalPrinterRecord Stored() const {
    LocalPrinterRecord r = *record_;
    // Works on a copy, because the open dialog still needs the row in its own record. Whatever
    // saves the record or looks at its model takes this copy: in a sorted list, row 3 is seldom
    // model 3.
    r.model = static_cast<int16_t>(ModelOfListRow(record_->model));
    return r;
  }
  int HandleEvent(short id, short event) override {
    return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
  }
  int Event(short id, short event) {
    MESORA_TRACE(-41091);
    if (event == dialogs::kStart) {
      EnableByKind();
      EnableByModel();
      BindRangeLists();
      return dialogs::kDefault;
    }
    if (event != dialogs::kCommand && event != dialogs::kSelect) return dialogs::kDefault;
    // The branches below read and change record_, so the controls are copied into it first.
    // Branches that then change a field shown on the page have to copy the record back to the
    // controls themselves.
    HostUpdateDialogData(record_, dialogs::kControlsToData);
    if (id == kModelField) {
      EnableByModel();
      return dialogs::kHandled;
    }
    if (id == kKeepLocally) return SwitchKeeping();
    if (id == kWarehouseList || id == kGroupList) {
      BindRangeLists();
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return dialogs::kHandled;
    }
    if (id == kPortKey) return PortSettings();
    if (id == kChooseDriver) return ChooseDriver();
    if (id == kDriverOptions) {
      if (record_->connectionKind != 1) return dialogs::kHandled;
      // The host edits a copy of the driver's options, and the record takes it over only on result
      // 0. A cancelled or failed dialog therefore leaves the stored options as they were.
      uint8_t block[sizeof record_->windowsOptions];
      std::memcpy(block, record_->windowsOptions, sizeof block);
      if (HostWindowsPrinterOptions(block) == 0) std::memcpy(record_->windowsOptions, block, sizeof block);
      return dialogs::kHandled;
    }
    if (id == kLogKey) {
      // Log folders are numbered as on the screen: printer 0 has its logs in LOGS/MESORA_DR1.
      const std::string folder = DataFilePath("LOGS") + "/MESORA_DR" + std::to_string(printer_ + 1);
      const std::string path = ChooseFileIn(folder, "Pokaż zapisy LOG-u"_mz, "*.LOG");
      if (!path.empty()) {
        logPath_ = path;
        HostShowReportFile(path.c_str(), "Dziennik wydruków"_mz, "");
      }
      return dialogs::kHandled;
    }
    if (id == kSelectAll) {
      // The active bit decides for the whole word: when it is set, every role is cleared; when it
      // is not, the lower fifteen bits are set. The next line is needed to bring the new word to
      // the check boxes.
      record_->roles = static_cast<uint16_t>(record_->roles & kPrinterActive ? 0 : 0x7FFF);
      HostUpdateDialogData(record_, dialogs::kDataToControls);
      return dialogs::kHandled;
    }
    if (id == kExtraKey) {
      // The functions work on the printer as edited so far.
      const LocalPrinterRecord stored = Stored();
      // This saves before the dialog is confirmed, so leaving the dialog with Cancel later does
      // not take it back. The converted copy is stored, not record_, whose model is a list row.
      SaveLocalPrinterSettings(&stored, printer_, nullptr);
      ExtraPrinterFunctions(printer_, stored.model, 0);
      return dialogs::kHandled;
    }
    if (id == kStandardChoice && record_->polishStandard == 6) {
      // The printer's own sequence for each Polish letter.
      HostRunDataDialog(31887, record_->lowerSequences, nullptr);
      return dialogs::kHandled;
    }
    if (id == kKindChoice || id == kPortList) {
      EnableByKind();
      return dialogs::kHandled;
    }
    // Confirming is refused while the chosen connection lacks its target: kinds 1 and 2 need a
    // driver name, kind 4 an address. The answer is then the id of the field to fill instead of
    // kDefault.
    if (id == dialogs::kOk) {
      const int kind = record_->connectionKind;
      if ((kind == 1 || kind == 2) && !record_->windowsPrinter[0]) {
        ShowMessageBox("uwaga",
                       "Wybrano komunikację przez sterownik systemowy Windows, a nie ustalono sterownika. Nie będzie "
                       "można drukować na drukarce kuchennej. Wybierz sterownik."_mz,
                       0x2001);
        return kDriverField;
      }
      if (kind == 4 && !record_->remoteAddress[0]) {
        ShowMessageBox("uwaga",
                       "Wybrano komunikację bezpośrednio do drukarki LAN, a nie ustalono adresu drukarki. Nie będzie "
                       "można drukować na drukarce kuchennej. Wpisz adres IP drukarki."_mz,
                       0x2001);
        return kAddressField;
      }
    }
    return dialogs::kDefault;
  }

 private:
  // The connection's controls: those of the chosen kind only.
  void EnableByKind() {
    static const short kAll[] = {kDriverField, kChooseDriver, kDriverOptions, kPortList, kRemoteCheck, kAddressField,
                                 kPortKey};
    // Everything is switched off first and the chosen kind's controls are switched on after, so
    // nothing stays enabled from the kind chosen before. Kind 3, the kitchen panel, has no
    // connection controls and leaves them all off.
    for (short c : kAll) HostSetControlFlag(c, dialogs::kDisabled, 1);
    const int kind = record_->connectionKind;
    std::vector<short> on;
    // Port 0 is TCP/IP, whose address is set through the port key, so the remote check and its
    // address field are left off. They belong to a COM port.
    if (kind == 0 && record_->serialPort == 0) on = {kPortList, kPortKey};
    else if (kind == 0) on = {kPortList, kRemoteCheck, kAddressField, kPortKey};
    else if (kind == 1) on = {kDriverField, kChooseDriver, kDriverOptions};
    else if (kind == 2) on = {kDriverField, kChooseDriver};
    else if (kind == 4) on = {kAddressField};
    for (short c : on) HostSetControlFlag(c, dialogs::kDisabled, 0);
  }
  // The status tests and the extra functions only for a model that has them.
  void EnableByModel() {
    // The tests need the real model, hence the converted copy. ExtraPrinterFunctions is called
    // with its probe flag, which makes it answer without opening a dialog.
    const LocalPrinterRecord stored = Stored();
    const int tests = PrinterStatusCheck(&stored, 1, 1);
    HostSetControlFlag(kTestBefore, dialogs::kDisabled, tests ? 0 : 1);
    HostSetControlFlag(kTestAfter, dialogs::kDisabled, tests ? 0 : 1);
    HostSetControlFlag(kExtraKey, dialogs::kDisabled, ExtraPrinterFunctions(printer_, stored.model, 1) ? 0 : 1);
  }
  // The keeping switched: the settings edited so far go back where they
  // were kept, and the copy kept on the other side takes their place.
  int SwitchKeeping() {
    // The controls were copied just before, so this is the choice the user has just made, not the
    // old one. Mark now set: the edited record goes to the shared records and the local copy is
    // read. Mark now cleared: the other way round. If the other side has no readable copy, the
    // edited settings stay.
    const bool local = (record_->options & kPrinterKeptLocally) != 0;
    LocalPrinterRecord edited = Stored();
    LocalPrinterRecord other = edited;
    if (local) {
      edited.options &= static_cast<uint16_t>(~kPrinterKeptLocally);
      WriteSharedPrinterRecords(&edited, printer_);
      if (ReadLocalPrinterIni(&other, printer_, nullptr) != 0) other = edited;
      other.options |= kPrinterKeptLocally;
    } else {
      edited.options |= kPrinterKeptLocally;
      WriteLocalPrinterIni(&edited, printer_, nullptr);
      if (ReadSharedPrinterRecords(&other, printer_) != 0) other = edited;
      other.options &= static_cast<uint16_t>(~kPrinterKeptLocally);
    }
    // The record just read carries page words and a model number from storage. The dialog needs
    // page word 0 for the page shown, -1 for the hidden ones, and the model as a list row, or it
    // would show the wrong model.
    other.page0 = 0;
    other.page1 = other.page2 = other.page3 = other.page4 = other.page5 = -1;
    other.model = static_cast<int16_t>(ModelListRow(other.model));
    *record_ = other;
    // One of the two stores was written directly above, so a cached record may no longer match it.
    ClearLocalPrinterCache();
    HostUpdateDialogData(record_, dialogs::kDataToControls);
    EnableByKind();
    EnableByModel();
    return dialogs::kShowData;
  }
  // The forced range's warehouses and groups, edited in the host's lists
  // over the record's flags.
  void BindRangeLists() {
    // The host gets addresses inside the record, so the record has to stay where it is while the
    // dialog runs; SwitchKeeping respects this by assigning over it. The list sizes, 100
    // warehouses and 451 groups, must not exceed the record's flag arrays.
    char* record = reinterpret_cast<char*>(record_);
    HostBindFlagList(kWarehouseList, reinterpret_cast<uint16_t*>(record + offsetof(LocalPrinterRecord, warehouseFlags)),
                     100);
    HostBindFlagList(kGroupList, reinterpret_cast<uint16_t*>(record + offsetof(LocalPrinterRecord, groupFlags)), 451);
  }
  // F10: the serial port's six words, or a TCP/IP printer's address.
  int PortSettings() {
    if (record_->connectionKind != 0) return dialogs::kHandled;
    if (record_->serialPort > 0) {
      // The six words are copied as one block that starts at the speed field, so those fields have
      // to stay next to each other and in this order in the record. They are written back only
      // when the port dialog answers 0.
      int16_t words[6];
      std::memcpy(words, reinterpret_cast<char*>(record_) + offsetof(LocalPrinterRecord, speed), sizeof words);
      if (HostSerialPortDialog(words) == 0)
        std::memcpy(reinterpret_cast<char*>(record_) + offsetof(LocalPrinterRecord, speed), words, sizeof words);
    } else {
      // The address is edited in a copy that is closed with a zero by force, in case the stored
      // field is filled to its last byte. Address and port are taken over together, or not at all
      // when the dialog is cancelled.
      char address[sizeof record_->tcpAddress];
      std::memcpy(address, record_->tcpAddress, sizeof address);
      address[sizeof address - 1] = 0;
      int16_t port = record_->tcpPort;
      if (HostAddressDialog(address, sizeof address, &port) == 0) {
        std::memcpy(record_->tcpAddress, address, sizeof address);
        record_->tcpPort = port;
      }
    }
    HostUpdateDialogData(record_, dialogs::kDataToControls);
    return dialogs::kHandled;
  }
  // F11: a system printer of the host's list.
  int ChooseDriver() {
    if (record_->connectionKind != 1 && record_->connectionKind != 2) return dialogs::kHandled;
    std::vector<std::string> queues;
    char name[sizeof record_->windowsPrinter] = {};
    // The first call is made for the number of printers; the loop then asks for each name by its
    // index. An index that answers below 0 is left out, so rows and the host's indexes may differ,
    // and the choice is looked up in queues.
    const int count = HostChooseWindowsPrinter(name, sizeof name, 0);
    for (int i = 0; i < count; ++i)
      if (HostChooseWindowsPrinter(name, sizeof name, i) >= 0) queues.push_back(name);
    if (queues.empty()) {
      ShowMessageBox("uwaga", "Brak drukarek systemowych do wyboru."_mz, 0x2001);
      return dialogs::kHandled;
    }
    ChooserRows rows;
    rows.rows = queues;
    const int chosen = rows.Choose("Wybierz drukarkę systemową"_mz, "l-1Drukarka");
    if (chosen < 0) return dialogs::kHandled;
    std::snprintf(record_->windowsPrinter, sizeof record_->windowsPrinter, "%.80s",
                  queues[static_cast<size_t>(chosen)].c_str());
    HostUpdateDialogData(record_, dialogs::kDataToControls);
    return dialogs::kHandled;
  }
  static constexpr short kExtraKey = 16797, kStandardChoice = 16732, kKindChoice = 16734, kDriverField = 16741,
                         kChooseDriver = 16742, kDriverOptions = 16743, kPortList = 16745, kRemoteCheck = 16746,
                         kAddressField = 16748, kPortKey = 16749, kWarehouseList = 16765, kGroupList = 16766,
                         kLogKey = 16773, kModelField = 16702, kTestBefore = 16789, kTestAfter = 16790,
                         kKeepLocally = 16793;
  LocalPrinterRecord* record_;
  int printer_;
  std::string logPath_;  // the log shown last
};


}  // namespace

namespace {

constexpr short kFieldKey = 16900, kCharacterKey = 16901, kCodeKey = 16902, kFileKey = 16903, kTestKey = 16904;

// A test order: four lines of the bill's kind with Polish letters in the
// last one's name.
struct TestOrder {
  // Four bill lines in the record's units: quantities in thousandths, money in ten-thousandths.
  // The second line has quantity 2000 (2 pieces), price 24600 (2.46) and value 49200 (4.92).
  // Prices without discount equal the plain ones, so the sample shows no reduction.
  OrderItemRecord lines[4] = {};
  PrintOrder order;
  TestOrder() {
    for (int i = 0; i < 4; ++i) {
      OrderItemRecord& l = lines[i];
      std::snprintf(l.Nazwa, sizeof l.Nazwa, "%s",
                    i < 3 ? "Produkt testowy" : "Polskie:ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"_mz);
      std::snprintf(l.Jm, sizeof l.Jm, "Szt.");
      std::snprintf(l.Symbol, sizeof l.Symbol, "Kod produktu");
      std::snprintf(l.Uwagi, sizeof l.Uwagi, "Uwagi do produktu");
      l.Ilosc = 1000 * (i + 1);
      l.CenaBrutto = 12300.0 * (i + 1);
      l.CenaBezRabatu = l.CenaBrutto;
      l.WartoscBrutto = l.CenaBrutto * (i + 1);
      l.WartoscBezRabatu = l.WartoscBrutto;
    }
    // The order points into this same object. A copied TestOrder would still point at the lines of
    // the first one, so it is built and used in place.
    order.lists[0] = lines;
    order.counts[0] = 4;
    order.orderNumber = 1;
    order.table = 1;
    order.hall = 1;
    order.deliveryWord = 0x8000;
    order.description = "opis testowy zamówienia"_mz;
  }
};

// A kitchen test order for one printer: four products with notes, a line
// of Polish letters, a reduced line, add-ons and a delivery customer.
struct KitchenTestOrder {
  // The constructor fills exactly eight lines: four products, two add-ons, the Polish letters and
  // the cancelled line. Another test line needs a larger array.
  OrderItemRecord lines[8] = {};
  OrderHeaderRecord bill{};
  PrintOrder order;
  explicit KitchenTestOrder(int printer) {
    // Each line a product of its own (the summary merges lines by product).
    auto line = [&](int at, const char* name, const char* symbol, int quantity, int inKitchen, uint16_t status,
                    double price) {
      OrderItemRecord& l = lines[at];
      std::snprintf(l.Nazwa, sizeof l.Nazwa, "%s", name);
      std::snprintf(l.Jm, sizeof l.Jm, "Szt.");
      std::snprintf(l.Symbol, sizeof l.Symbol, "%s", symbol);
      l.NrTowaru = static_cast<int16_t>(at + 1);
      l.NrMag = 1;
      l.Identyfikator = static_cast<decltype(l.Identyfikator)>(at + 1);
      l.Ilosc = quantity;
      l.IloscKuchnia = inKitchen;
      l.Status = status;
      // One bit for each printer, so the lines belong to the tested printer alone: printer 2 gives
      // 0x0004.
      l.Drukarki = static_cast<uint16_t>(1u << printer);
      l.CenaBrutto = price * 10000.0;
      l.CenaBezRabatu = l.CenaBrutto;
      // The price is already in ten-thousandths and the quantity in thousandths, so one division
      // by 1000 is left: 24600 * 2000 / 1000 = 49200, which is 4.92.
      l.WartoscBrutto = l.CenaBrutto * quantity / 1000.0;
      l.WartoscBezRabatu = l.WartoscBrutto;
    };
    int at = 0;
    for (int i = 1; i <= 4; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "Produkt testowy numer %d", i);
      line(at, name, "Kod produktu", 1000 * i, 0, 0, 1.23 * i);
      // The note is longer than the field: it shows cut.
      const char* note = "Uwagi do produktu, które kelner może dopisać do danego produktu"_mz;
      // At most one byte less than the field is copied. The lines were zeroed at the start, so the
      // last byte remains the closing zero.
      std::memcpy(lines[at].Uwagi, note, std::min(std::strlen(note), sizeof lines[at].Uwagi - 1));
      ++at;
      // The add-on takes the place right after its product, so the first lines run product,
      // add-on, product, add-on, and then the two plain products.
      if (i <= 2) {
        std::snprintf(name, sizeof name, "Dodatek testowy numer %d", i);
        line(at++, name, "Kod dodatku", 1000, 0, kItemAddOn, 1.23);
      }
    }
    line(at++, "Polskie litery:ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"_mz, "Kod produktu", 1000, 0, 0, 1.23);
    // Quantity 0 with 1000 already in the kitchen: the kitchen was told of one piece that the
    // order no longer has.
    line(at++, "Pozycja anulowana", "Kod produktu", 0, 1000, 0, 1.23);
    std::snprintf(bill.WynosAdres, sizeof bill.WynosAdres, "%s", "ul. Testowa 1"_mz);
    std::snprintf(bill.WynosNazwa, sizeof bill.WynosNazwa, "%s", "Klient testowy"_mz);
    std::snprintf(bill.WynosSymbol, sizeof bill.WynosSymbol, "%s", "123456789");
    std::snprintf(bill.WynosInfo, sizeof bill.WynosInfo, "%s", "Proszę mocno pukać"_mz);
    order.lists[0] = lines;
    order.counts[0] = at;
    order.orderNumber = 1;
    order.table = 1;
    order.hall = 1;
    order.bill = &bill;
    order.description = "Opis zamówienia"_mz;
  }
};

// A written test print through its preview to the printer: 0 sent, -1
// the preview was cancelled, 1 sending failed (told to the user).
int SendTestPrint(CDrukarki& holder, int printer, const std::string& spool, int previewFlag) {
  // The preview comes first because it can still stop the print; nothing is sent after -1. The
  // caller removes the spool file whatever the result is.
  if (PreviewAndLogSpoolFile(printer, spool.c_str(), &holder.Local(), previewFlag) == -1) return -1;
  if (WyslijDoDrukarek(holder, printer, spool.c_str(), 0) == 0) return 0;
  ShowMessageBoxF("uwaga", "Błąd wysłania informacji do drukarki %d."_mz, 0x2001, printer + 1);
  return 1;
}

// A work file of the test prints with the lines given.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const std::string& l : lines) ok = ok && std::fwrite(l.data(), 1, l.size(), f) == l.size();
  // The file is closed even after a failed write, and the close counts too, because buffered bytes
  // may reach the disk only then. After a failure a partial file can remain, which the caller
  // removes.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// Prints one template group with sample data, using the layout held in holder, which may hold
// edits not yet saved. Returns 0 when sent, 1 when sending failed, and -1 when the file could not
// be opened, written or rendered or the preview was cancelled.
int TestPrintTemplateGroup(CDrukarki& holder, int printer, int firstSlot) {
  MESORA_TRACE(-41143);
  const std::string spool = SpoolFilePath("drkuch%d.txt");
  if (firstSlot == kNaglowekKuch) {
    // The kitchen ticket writes its spool file itself.
    KitchenTestOrder kitchen(printer);
    // This renderer takes the spool file's name, not an open file, so the branch has to stand
    // before the file is opened below.
    const int rendered = RenderKitchenTicket(holder, kitchen.order, printer, spool.c_str(), 0, 0);
    const int result = rendered < 0 ? -1 : SendTestPrint(holder, printer, spool, 1);
    std::remove(spool.c_str());
    return result;
  }
  FILE* f = std::fopen(spool.c_str(), "wb");
  if (!f) return -1;
  TestOrder test;
  // Starts as a failure: an unknown slot, or a work file that could not be written, leaves -1 here
  // and nothing is previewed or sent.
  int rendered = -1, previewFlag = 4;
  std::string work;
  switch (firstSlot) {
    case kNaglowekRach: case kNaglowekParFisk:
      rendered = RenderBill(holder, test.order, f, firstSlot, 0);
      break;
    case kNaglowekNaWynos:
      rendered = RenderBill(holder, test.order, f, firstSlot, 0);
      previewFlag = 8;
      break;
    case kNaglowekHotel:
      rendered = RenderHotelTicket(holder, test.order, f, 0);
      break;
    case kNaglowekMessage: {
      PrintOrder none;
      rendered = RenderMessage(holder, none, f, "To jest testowy tekst komunikatu wysłanego do drukarki"_mz);
      previewFlag = 1;
      break;
    }
    case kNaglowekRaport: {
      // A report is rendered from a text file, so a sample is written first: a heading and fifteen
      // lines of 26 columns of text and 11 of amount. The work file is removed after rendering.
      work = SpoolFilePath("rap%d.txt");
      std::vector<std::string> lines = {"** TEST RAPORTU **\n"};
      for (int i = 0; i < 15; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%-26s%11.2f\n", ("Linia raportu " + std::to_string(i)).c_str(),
                      static_cast<double>(i));
        lines.push_back(line);
      }
      if (WriteLines(work, lines)) rendered = RenderReport(holder, f, work.c_str(), 0, 0x8000);
      previewFlag = 2;
      break;
    }
    case kNaglowekDok: {
      work = SpoolFilePath("dok%d.txt");
      std::vector<std::string> lines;
      for (int i = 0; i < 10; ++i) lines.push_back("Linia dokumentu " + std::to_string(i) + "\n");
      // The last two lines hold the Polish letters in both cases, so the printed page shows
      // whether the printer's letter standard is set correctly.
      lines.push_back("Polskie znaki małe:ąćęłńóśźż\n"_mz);
      lines.push_back("Polskie znaki duże:ĄĆĘŁŃÓŚŹŻ\n"_mz);
      if (WriteLines(work, lines))
        rendered = RenderDocument(holder, f, work.c_str(), 0, holder.Local().polishStandard, 0x8000);
      break;
    }
    default:
      break;
  }
  // Closed before the preview and the sending, which open the file by name and would otherwise
  // miss bytes still in the buffer. A failed close counts as a failed print.
  const bool closed = std::fclose(f) == 0;
  if (!work.empty()) std::remove(work.c_str());
  const int result = rendered < 0 || !closed ? -1 : SendTestPrint(holder, printer, spool, previewFlag);
  std::remove(spool.c_str());
  return result;
}

// Opens the host's layout dialog for one kind of document at the printer's line width and offers a
// test print. The host writes a sample file, which is converted to the printer's letters and sent
// like the other tests. The result is a dialog answer, not a print result.
int TestDocumentLayout(int printer, int documentKind) {
  MESORA_TRACE(-41144);
  CDrukarki holder;
  GetLocalPrinterSettings(&holder.Local(), printer, nullptr);
  holder.LoadKitchenPrinter(&holder.Layout(), printer, nullptr);
  const int group = DocumentKindGroup(documentKind);
  const int width = PrinterLineWidth(holder.Local().model);
  if (HostDocumentLayoutDialog(group, width) != 0) return dialogs::kShowData;
  if (ShowMessageBox("uwaga", "Czy przetestować wydruk?"_mz, 0x2009) != kYes) return dialogs::kShowData;
  // The host's sample as it is, then in the printer's letters for sending.
  const std::string sample = SpoolFilePath("tmpdruk%d.txt");
  const std::string spool = SpoolFilePath("drkuch%d.txt");
  std::string text;
  // The sample is read into memory and its file removed whether or not this succeeded, so a failed
  // test leaves no work file behind.
  const bool read = HostWriteSampleDocument(documentKind, group, width, sample.c_str()) == 0 &&
                    ReadFileText(sample.c_str(), &text);
  std::remove(sample.c_str());
  if (!read) return dialogs::kHandled;
  // With false, a printer that has its own letter sequences gets them as escape text in the spool
  // file, not as finished bytes.
  text = ConvertForPrinter(text, &holder.Local(), false);
  if (!WriteLines(spool, {text})) {
    std::remove(spool.c_str());
    return dialogs::kHandled;
  }
  const int sent = SendTestPrint(holder, printer, spool, 4);
  std::remove(spool.c_str());
  return sent == -1 ? dialogs::kHandled : dialogs::kShowData;
}

// Edits a run of neighbouring template slots in one dialog. The texts are copied into one buffer,
// the dialog and its keys work on that, and the layout takes them back on OK or for a test print.
// Returns 1 when the layout was saved, 0 when the dialog was cancelled or the save failed.
int EditTemplateGroup(int printer, int templateId, int firstSlot, int slots) {
  MESORA_TRACE(-41098);
  CDrukarki holder;
  GetLocalPrinterSettings(&holder.Local(), printer, nullptr);
  KitchenPrinterRecord& layout = holder.Layout();
  holder.LoadKitchenPrinter(&layout, printer, nullptr);
  // The dialog's record: each page's word and text; the text between lines
  // shares the page of the course separator.
  std::vector<char> data;
  // A page takes a two-byte page word and then its text, so the second ordinary slot's word stands
  // at 2 + kTemplateTextSize. kPodzialPozycji has no word of its own. takeTexts and ShownText walk
  // the buffer by the same rule; a change here has to be made in both.
  for (int s = firstSlot; s < firstSlot + slots; ++s) {
    if (s != kPodzialPozycji) data.insert(data.end(), 2, '\0');
    data.insert(data.end(), layout.templates[s].text, layout.templates[s].text + kTemplateTextSize);
  }
  // The dialog's texts back into the layout.
  auto takeTexts = [&] {
    size_t at = 0;
    for (int s = firstSlot; s < firstSlot + slots; ++s) {
      if (s != kPodzialPozycji) at += 2;
      std::memcpy(layout.templates[s].text, data.data() + at, kTemplateTextSize);
      // The texts come back from the dialog as raw bytes, so the last one is set to zero and the
      // template can be read as a string.
      layout.templates[s].text[kTemplateTextSize - 1] = 0;
      at += kTemplateTextSize;
    }
  };
  // The keys put a field, a character, a control code or an include into
  // the template of the page shown.
  struct Editor : WDialogBase {
    // These pointers lead into EditTemplateGroup's frame, which outlives the dialog. The vector
    // must not grow while the dialog runs: the host holds the address of its bytes, and growing
    // could move them.
    std::vector<char>* data;
    int first, slots, printer;
    CDrukarki* holder;
    std::function<void()> takeTexts;
    int HandleEvent(short id, short event) override {
      return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
    }
    // The text of the page shown (page word 0), null when none.
    char* ShownText() {
      size_t at = 0;
      for (int s = first; s < first + slots; ++s) {
        // A slot without its own page word keeps -1 and so cannot be the one found. When its
        // shared page is shown, the insertion goes into the course separator's text.
        int16_t page = -1;
        if (s != kPodzialPozycji) {
          std::memcpy(&page, data->data() + at, 2);
          at += 2;
        }
        char* text = data->data() + at;
        at += kTemplateTextSize;
        if (page == 0) return text;
      }
      return nullptr;
    }
    int Insert(const std::string& insertion) {
      char* text = ShownText();
      if (!text || insertion.empty()) return dialogs::kHandled;
      // The insertion goes to the end of the text. Together they may fill kTemplateTextSize - 1
      // bytes exactly, since the last byte is kept for the zero.
      const size_t have = strnlen(text, kTemplateTextSize - 1);
      if (have + insertion.size() > kTemplateTextSize - 1) {
        // Never cut: the template stays as it was.
        ShowMessageBoxF("uwaga", "Szablon przekroczyłby %d znaków - nie wstawiono."_mz, 0x2001,
                        kTemplateTextSize - 1);
        return dialogs::kHandled;
      }
      std::memcpy(text + have, insertion.data(), insertion.size());
      text[have + insertion.size()] = 0;
      HostUpdateDialogData(data->data(), dialogs::kDataToControls);
      return dialogs::kShowData;
    }
    int Event(short id, short event) {
      if (event != dialogs::kCommand) return dialogs::kDefault;
      // Other commands leave before the controls are copied; the second switch therefore sees just
      // the five keys and can treat the test key as its default.
      switch (id) {
        case kFieldKey: case kCharacterKey: case kCodeKey: case kFileKey: case kTestKey: break;
        default: return dialogs::kDefault;
      }
      HostUpdateDialogData(data->data(), dialogs::kControlsToData);
      switch (id) {
        case kFieldKey: {
          const int field = ChoosePrintField();
          if (field < 0) return dialogs::kHandled;
          int count = 0;
          // The chooser's row is an index into the same table, so its name can be read directly.
          // Choosing Nazwa inserts "$[Nazwa,0,0]$", with both numbers left for the user to change.
          return Insert(std::string("$[") + PrintFieldNames(&count)[field].name + ",0,0]$");
        }
        case kCharacterKey: {
          const int code = ChooseCharacterCode(65);
          if (code < 0) return dialogs::kHandled;
          char escape[16];
          // The code is inserted as readable escape text and becomes a byte when the template is
          // expanded: 27 gives the four characters \x1B. The list opens at 65, the letter A.
          std::snprintf(escape, sizeof escape, "\\x%02X", code);
          return Insert(escape);
        }
        case kCodeKey: {
          const int row = ChooseControlCode();
          if (row < 0) return dialogs::kHandled;
          int count = 0;
          return Insert(PrinterControlCodes(&count)[row].code);
        }
        case kFileKey: {
          const std::string path = ChooseFileIn(HostWorkingFolder(), "Wybierz plik z kodami dla drukarki"_mz);
          if (path.empty()) return dialogs::kHandled;
          return Insert("$[Plik:" + path + "]$");
        }
        default:
          // The test prints the templates as they are edited.
          takeTexts();
          // The layout is a reference into holder, so the texts taken over just now are what gets
          // printed. Nothing has been saved yet: a later Cancel leaves the stored templates
          // unchanged.
          TestPrintTemplateGroup(*holder, printer, first);
          return dialogs::kHandled;
      }
    }
  } editor;
  editor.data = &data;
  editor.first = firstSlot;
  editor.slots = slots;
  editor.printer = printer;
  editor.holder = &holder;
  editor.takeTexts = takeTexts;
  const int answer = RunDialogWithSlots(&editor, templateId, data.data());
  if (answer != dialogs::kOk) return 0;
  takeTexts();
  return holder.SaveKitchenPrinter(&layout, printer, nullptr) == 0 ? 1 : 0;
}

namespace {

// The printer's command, a file that cannot be written told.
int SendCommand(int printer, const std::string& bytes) {
  // The message covers the file that could not be opened; other results go back to the caller
  // without one.
  const int r = SendPrinterCommand(printer, bytes);
  if (r == -1) ShowMessageBox("uwaga", "Błąd otwarcia pliku"_mz, 0x2001);
  return r;
}

// A byte's value asked on the number pad: -1 cancelled, -2 out of range.
int AskByte(const char* prompt, int preset) {
  // The pad takes more, so a value the printer cannot take is told, not cut.
  const int v = HostNumberPad(prompt, 9999, 0, preset);
  // The two failures stay apart because the callers answer them differently: -1 ends the function
  // quietly, -2 has already been told to the user. Entering 300 gives the message and -2.
  if (v < 0) return -1;
  if (v > 255) {
    ShowMessageBoxF("uwaga", "Wartość %d jest za duża - drukarka przyjmuje od 0 do 255."_mz, 0x2001, v);
    return -2;
  }
  return v;
}

// Builds a command from numbers because printer commands contain zero bytes, which would end a
// plain string literal. Values are narrowed to one byte, so numbers typed by the user pass through
// AskByte first.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

}  // namespace

// The functions exist for model 42. With probe set the call just answers 1 or 0 and shows nothing,
// which the settings dialog uses to enable its key; without it another model gets a message.
// Otherwise the result is 0 when nothing was chosen, 1 for a refused value, or what sending
// returned.
int ExtraPrinterFunctions(int printer, int model, int probe) {
  MESORA_TRACE(-41099);
  if (model != 42) {
    if (!probe) ShowMessageBox("uwaga", "Ten typ drukarki nie dodatkowych funkcji", 0x2001);
    return 0;
  }
  if (probe) return 1;
  const int key = HostRunDataDialog(31966, nullptr, nullptr);
  // Appended to the test texts: five line feeds and then ESC m. The hex escape ends before the m,
  // because m is not a hex digit.
  const std::string feed = "\n\n\n\n\n\x1bm";
  switch (key) {
    case 16641:
      return SendCommand(printer, Bytes({0x1F, 0x1B, 0x1F, 0xA0, 0, 0, 0, 0, 60}) +
                                      "Test sygnalizacji (wyłączonej)."_mz + feed);
    case 16642: {
      const int after = AskByte("Alarm - po ilu sekundach", 180);
      if (after == -1) return 0;
      // A refused delay is passed on as the length, so the second question is not asked. Both
      // answers then meet the checks below: cancelled gives 0, refused gives 1, and valid values
      // such as 180 and 60 go into the command as single bytes.
      const int length = after < 0 ? after : AskByte("Alarm - jak długi (sek.)"_mz, 60);
      if (length == -1) return 0;
      if (after < 0 || length < 0) return 1;
      char text[64];
      std::snprintf(text, sizeof text, "Test sygnalizacji po %d sekundach.", after);
      return SendCommand(printer, Bytes({0x1F, 0x1B, 0x1F, 0xA0, 1, 0, after, 0, length}) + text + feed);
    }
    case 16643: {
      ShowMessageBox("uwaga", "Ta funkcja nie działa z wszystkimi drukarkami"_mz, 0x2001);
      // The value sent: 1 sound, 2 flashing, 3 both (the buttons in turn).
      constexpr int kStyle = 0x2001;
      const int answer = ShowButtonsMessage("uwaga", "Wybierz sposób sygnalizacji"_mz, kStyle, "Tylko ~d~źwięk"_mz,
                                            "Tylko ~b~łyskanie"_mz, "Dźwięk ~i~ błyskanie"_mz, nullptr);
      // The buttons are matched by position: the first gives 1, the second 2, the third 3. The
      // answer codes are worked out from the same style the message was shown with, so the two
      // must stay the same. 0 means none of the three was pressed.
      int way = 0;
      for (int button = 0; button < 3; ++button)
        if (answer == dialogs::OwnButtonAnswer(kStyle, button)) way = button + 1;
      if (way == 0) return 0;
      return SendCommand(printer, Bytes({0x1F, 0x1B, 0x1F, 0xE0, 0x13, 0x14, 0x00, 0x04, 0x02, way}));
    }
    case 16644: {
      const int page = AskByte("Nr strony kodowej", 18);
      if (page == -1) return 0;
      if (page < 0) return 1;
      // ESC t followed by the page number; the preset 18 is sent as the bytes 1B 74 12.
      return SendCommand(printer, Bytes({0x1B, 't', page}));
    }
    default:
      return 0;
  }
}

namespace {

int ChooseRow(const char* title, const char* columns, ChooserRows& rows, int start) {
  return rows.Choose(title, columns, start);
}

}  // namespace

// The rows follow the table of field names without sorting, so the result can be used as an index
// into PrintFieldNames. Below 0 means that nothing was chosen.
int ChoosePrintField() {
  MESORA_TRACE(-41144);
  ChooserRows rows;
  int count = 0;
  const PrintFieldName* fields = PrintFieldNames(&count);
  for (int i = 0; i < count; ++i) rows.rows.push_back(std::string(fields[i].name) + "\r" + fields[i].description);
  return ChooseRow("Wybierz pole", "l16Pole\rl-1Opis", rows, 0);
}

// One row of the table: the character, its hex and its decimal code, so 65 gives A, 41 and 65.
// Codes below 32 and from 173 to 175 show a blank; code 13 in particular is the column separator
// and would shift the row.
std::string CharacterTableRow(int code) {
  char row[32];
  const bool shown = (code >= 32 && code <= 172) || (code >= 176 && code <= 255);
  std::snprintf(row, sizeof row, "%c\r%02X\r%d\r", shown ? code : ' ', code, code);
  return row;
}

// The table has one row for each code from 0 to 255 in order, so the chosen row is the code itself
// and start is both the code and the row marked first.
int ChooseCharacterCode(int start) {
  MESORA_TRACE(-41145);
  ChooserRows rows;
  for (int code = 0; code < 256; ++code) rows.rows.push_back(CharacterTableRow(code));
  return ChooseRow("Tablica znaków"_mz, "c6Znak\rc6Hex\rc6Dec", rows, start);
}

// Offers the files of a folder that match the pattern and returns the full path, or an empty
// string when cancelled or when there is nothing to offer. A folder that cannot be opened is
// treated like an empty one and gives the same message.
std::string ChooseFileIn(const std::string& folder, const char* title, const char* pattern) {
  MESORA_TRACE(-41146);
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      struct stat st {};
      // Names starting with a dot are left out, which also drops the folder's own entries "." and
      // "..". The match respects case: "*.LOG" does not take "a.log".
      if (name[0] == '.' || ::fnmatch(pattern, name.c_str(), 0) != 0) continue;
      // Folders and other entries that are not regular files are skipped, as is a file that has
      // disappeared since the folder was read.
      if (::stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      names.push_back(name);
    }
    ::closedir(d);
  }
  // The folder gives its names in no fixed order. Rows are copied from the sorted list, so the
  // chosen row is also the index into names.
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    ShowMessageBoxF("uwaga", "Brak plików w folderze %s"_mz, 0x2001, folder.c_str());
    return "";
  }
  ChooserRows rows;
  rows.rows = names;
  const int chosen = ChooseRow(title, ("l-1" + folder).c_str(), rows, 0);
  return chosen < 0 ? std::string() : folder + "/" + names[static_cast<size_t>(chosen)];
}

// Shows the printer control codes and returns the chosen row as an index into PrinterControlCodes,
// or -1. The inner window answers the host's row questions in the same way as the printer list.
int ChooseControlCode() {
  MESORA_TRACE(-41089);
  struct Codes : WDialogBase {
    // Keeps the text of the row asked for last; the host gets a pointer into it, which holds until
    // the next row is built.
    std::string row;
    intptr_t HandleSlot(int slot, short a, short b) override {
      return GuardedCallback<intptr_t>(0, [&] { return Slot(slot, a, b); });
    }
    intptr_t Slot(int slot, short a, short b) {
      if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
      int count = 0;
      const PrinterControlCode* codes = PrinterControlCodes(&count);
      if (a == -1) return count;
      if (a < 0 || a >= count) return 0;
      // The code's bytes as the print journal shows them.
      std::vector<char> bytes(codes[a].code, codes[a].code + std::strlen(codes[a].code) + 1);
      // The escapes are resolved in place, so this works on a copy that includes the zero; the
      // table's text must stay as it is for insertion into templates. The length is carried along
      // because the resolved bytes may contain zeros.
      const int n = HostResolveEscapes(bytes.data());
      char shown[96];
      EscapeBytesForLog(bytes.data(), shown, n, sizeof shown);
      row = std::string(codes[a].name) + "\r" + codes[a].family + "\r" + shown;
      return reinterpret_cast<intptr_t>(row.c_str());
    }
  } window;
  uint16_t chosen = 0;
  const int answer = RunDialogWithSlots(&window, 31845, &chosen, 2);
  int count = 0;
  PrinterControlCodes(&count);
  // The row is checked against the count once more, so an empty or shorter table gives -1 instead
  // of an index past its end.
  return answer == dialogs::kOk && chosen < count ? chosen : -1;
}

// The opposite of ModelOfListRow: if model 7 is third by name, this gives row 2, and row 2 gives 7
// again. A model not in the list gives row 0, which is the first by name and not necessarily model
// 0.
int ModelListRow(int model) {
  const std::vector<int>& sorted = SortedModels();
  const auto at = std::find(sorted.begin(), sorted.end(), model);
  return at == sorted.end() ? 0 : static_cast<int>(at - sorted.begin());
}

int ModelOfListRow(int row) {
  const std::vector<int>& sorted = SortedModels();
  return row >= 0 && row < static_cast<int>(sorted.size()) ? sorted[static_cast<size_t>(row)] : 0;
}

// The exclusive or leaves the keeping mark set only when it differs between the old and new
// options. In that case the settings came from the other store, so a different model there is not
// taken as a newly chosen one and no defaults are offered. Model 0 has no defaults to offer.
bool OffersModelDefaults(int oldModel, int newModel, int oldOptions, int newOptions) {
  return newModel != oldModel && newModel != 0 && ((oldOptions ^ newOptions) & kPrinterKeptLocally) == 0;
}

int DeletePrinter(int printer) {
  MESORA_TRACE(-41092);
  if (ShowMessageBoxF("uwaga", "Czy chcesz całkowicie usunąć drukarkę nr %d?"_mz, 0x2009, printer + 1) != kYes)
    return 0;
  CDrukarki holder;
  // A cleared record goes to the shared records; its keeping mark becomes 0.
  KitchenPrinterRecord empty{};
  LocalPrinterRecord none{};
  // The settings are cleared first, and if that fails the function stops, so the kitchen layout is
  // not emptied for a printer that still exists.
  if (SaveLocalPrinterSettings(&none, printer, nullptr) != 0) return 0;
  holder.Local() = none;
  holder.SaveKitchenPrinter(&empty, printer, nullptr);
  ClearLocalPrinterCache();
  ClearKitchenPrinterCache();
  return 1;
}

int TogglePrinterActive(int printer) {
  MESORA_TRACE(-41093);
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, printer, nullptr);
  // Flips the active bit and leaves the other roles as they were, so switching a printer off and
  // on again restores it fully.
  r.roles = static_cast<uint16_t>(r.roles ^ kPrinterActive);
  return SaveLocalPrinterSettings(&r, printer, nullptr) == 0 ? 1 : 0;
}

// Runs the settings dialog over a copy and saves it on OK. The result tells whether model defaults
// were applied, not whether the settings were saved: a plain successful save returns 0, as a
// cancelled dialog does.
int EditPrinterSettings(int printer) {
  MESORA_TRACE(-41094);
  CDrukarki holder;
  GetLocalPrinterSettings(&holder.Local(), printer, nullptr);
  LocalPrinterRecord edited = holder.Local();
  // Kept from before the dialog, since the offer of defaults below compares them with the edited
  // record.
  const int oldModel = edited.model, oldOptions = edited.options;
  // The model list shows the models by name: the record holds its row meanwhile.
  edited.model = static_cast<int16_t>(ModelListRow(oldModel));
  SettingsWindow window(&edited, printer);
  if (RunDialogWithSlots(&window, kSettingsTemplate, &edited, 1) != dialogs::kOk) return 0;
  // Has to come before the save and the comparison of models: until here the field holds a list
  // row, which would be stored as a wrong model number.
  edited.model = static_cast<int16_t>(ModelOfListRow(edited.model));
  if (SaveLocalPrinterSettings(&edited, printer, nullptr) != 0) return 0;
  // A kitchen panel alone shows nothing while the kitchen terminal is off.
  if (edited.connectionKind == 3 && !(COpcjeOgolne().Record().kitchenSettings & 0x1))
    ShowMessageBox("uwaga",
                   "Terminal kuchenny jest wyłączony, a włączono opcję '\x02" "Bez wysyłania do drukarki - tylko panel "
                   "dotykowy w kuchni\x01'. Zamówienia nie będą pokazywane na terminalu. Włącz terminal kuchenny w "
                   "menu: \x02Mesora->Konfiguracja->Konfiguracja terminala kuchennego\x01"_mz,
                   0x2001);
  int defaults = 0;
  if (OffersModelDefaults(oldModel, edited.model, oldOptions, edited.options) &&
      ShowMessageBoxF("uwaga",
                      "Zmieniono typ(model) drukarki kuchennej. Czy ustawić domyślnie drukarkę nr %d? Zostaną "
                      "wymienione ustawienia dotyczące wyglądu wydruków."_mz,
                      0x2009, printer + 1) == kYes) {
    // The holder still has the record from before the dialog. The defaults have to start from the
    // settings just saved, so it takes them over first.
    holder.Local() = edited;
    defaults = holder.SetPrinterDefaults(edited.model, printer) == 0 ? 1 : 0;
  }
  ClearLocalPrinterCache();
  ClearKitchenPrinterCache();
  return defaults;
}

// Opens the printer list and clears both caches when it closes, which covers commands that do not
// clear them here, such as switching a printer on or off. The result is 0 in every case.
int OpenPrinterConfiguration() {
  MESORA_TRACE(-41095);
  ScreenStateGuard guard;
  uint16_t row = 0;
  PrinterListWindow window(&row);
  RunDialogWithSlots(&window, kListTemplate, &row, 2);
  ClearLocalPrinterCache();
  ClearKitchenPrinterCache();
  return 0;
}

int OpenSystemPrinterOptions() {
  MESORA_TRACE(-41096);
  ScreenStateGuard guard;
  // The dialog works directly on the three words, so their order is the order of its record. They
  // are written back on OK only.
  int16_t values[3];
  ReadSystemPrinterOptions(&values[0], &values[1], &values[2]);
  if (HostRunDataDialog(kSystemTemplate, values, nullptr) == dialogs::kOk)
    WriteSystemPrinterOptions(values[0], values[1], values[2]);
  return 0;
}

// Prints a test message on printer 0 without a question first. The result is 1 only when sending
// failed; a message that could not be rendered and a cancelled preview both return 0.
int TestWydrukuWiadomosci() {
  MESORA_TRACE(-41097);
  ModuleLogF("TestWydrukuWiadomosci - start");
  CDrukarki holder;
  GetLocalPrinterSettings(&holder.Local(), 0, nullptr);
  holder.LoadKitchenPrinter(&holder.Layout(), 0, nullptr);
  const std::string spool = SpoolFilePath("drkuch%d.txt");
  int result = 0;
  FILE* f = std::fopen(spool.c_str(), "wb");
  PrintOrder order;
  const int rendered =
      RenderMessage(holder, order, f, "To jest testowy tekst komunikatu wysłanego do drukarki"_mz);
  if (f) std::fclose(f);
  // The file is closed above before this reads it by name. The checks run in order, so a failed
  // rendering skips the preview and a cancelled preview skips the sending.
  if (rendered >= 0 && PreviewAndLogSpoolFile(0, spool.c_str(), &holder.Local(), 1) != -1 &&
      WyslijDoDrukarek(holder, 0, spool.c_str(), 0) != 0) {
    ShowMessageBoxF("uwaga", "Błąd wysłania informacji do drukarki %d."_mz, 0x2001, 1);
    result = 1;
  }
  ModuleLogF("TestWydrukuWiadomosci - stop");
  return result;
}

}  // namespace mesora
