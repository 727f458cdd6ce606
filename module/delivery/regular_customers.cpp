// Regular customers found by phone, name or address, and the phones of one
// customer (dialog 31945).
#include "module/delivery/regular_customers.h"

#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Finds delivery customers by scanning a customer register and then asking the phone index,
// appends new ones, and runs the dialog that edits one customer's phones. In the dialog's list,
// row 0 stands for the basic phone, which lives in the contractor record, while the later rows
// mirror entries of the phone index. That split decides which edits write to the index and which
// are copied into the record when the dialog ends. LoadPhones fills the list and hands an unknown
// phone to AssignPhone, which either asks a short question or opens the dialog.
constexpr short kEditedPhone = 16648;
constexpr short kPhoneList = 16643;
constexpr short kAddButton = 16644;
constexpr short kRemoveButton = 16645;
constexpr short kChangeButton = 16646;
constexpr short kEndButton = 16647;
constexpr int kPhonesTemplate = 31945;
constexpr int kQuestion = 0x2009;
constexpr int kYes = 0x5009;

bool CustomerFileName(int registerId, char* name) {
  return HostBuildRegisterFileName(registerId, name, "MMM", ".UNR", kCustomerFileKind) != nullptr;
}

// A null criterion accepts any field. Otherwise the lengths must agree as well as the bytes, so
// "Jan" does not match "Janina". The field's length is bounded by its size because a full field
// may have no terminator.
bool Matches(const char* field, size_t size, const char* wanted) {
  if (!wanted) return true;
  const size_t n = strnlen(field, size);
  return std::strlen(wanted) == n && std::memcmp(field, wanted, n) == 0;
}

}  // namespace

ContractorRecord* CurrentContractor() {
  MESORA_TRACE(-811201);
  RegisterDescriptor* d = HostGetRegisterDescriptor(kContractorTable);
  if (!d) return nullptr;
  // The buffer is set up on first use, and the pointer is read again afterwards, so the result can
  // still be null if the host did not provide one.
  if (!d->currentRecord) HostInitRegisterBuffer(d, 255);
  return static_cast<ContractorRecord*>(d->currentRecord);
}

// Two steps: a scan of the register's file comparing the given criteria, then the phone index,
// which goes by the phone alone. A missing file or a scan that will not open simply leads on to
// the second step.
int32_t FindCustomerInRegister(int registerId, const char* phone, const char* name, const char* address) {
  MESORA_TRACE(-811202);
  // Null and empty differ here: null means the phone is not a criterion, while an empty text would
  // match records whose symbol is blank.
  if (phone && !*phone) return 0;
  char file[260] = {};
  if (CustomerFileName(registerId, file) && HostFileExists(file) == 0) {
    ContractorRecord r{};
    RegisterDescriptor d{};
    d.recordSize = sizeof r;
    // The scan delivers its records through this buffer, so r holds a new record after each
    // successful step of the loop.
    d.currentRecord = &r;
    if (void* scan = HostOpenRegisterScan(file, &d, 0)) {
      int32_t found = 0;
      while (found == 0 && HostNextRegisterRecord(scan) == 1) {
        // A record without a number is no customer (a register of other
        // records reads as such).
        if (r.number == 0) continue;
        if (Matches(r.symbol, sizeof r.symbol, phone) && Matches(r.name, sizeof r.name, name) &&
            Matches(r.address, sizeof r.address, address))
          found = r.number;
      }
      // The scan is closed before the result is looked at, so both the hit and the miss release
      // it.
      HostCloseRegisterScan(scan);
      if (found != 0) return found;
    }
  }
  if (!phone) return 0;
  const int32_t owner = HostFindKeyValue(kPhoneIndexTable, kPhoneKey, phone);
  if (owner <= 0) return 0;
  // The number is set before the load, and the owner counts as found only when the load returns 1.
  // Unlike a hit in the scan, this step changes the host's state.
  HostContractorNumberRef() = owner;
  return HostLoadContractor(-1) == 1 ? owner : 0;
}

int32_t FindRegularCustomer(const char* phone, const char* name, const char* address) {
  MESORA_TRACE(-811203);
  // Because the first call ends with the phone index, an indexed phone is resolved before the
  // second register is scanned at all.
  if (const int32_t n = FindCustomerInRegister(kFirstCustomerRegister, phone, name, address)) return n;
  return FindCustomerInRegister(kNewCustomerRegister, phone, name, address);
}

int32_t AppendNewCustomer(ContractorRecord* record) {
  MESORA_TRACE(-811204);
  if (!record) return 0;
  char file[260] = {};
  if (!CustomerFileName(kNewCustomerRegister, file)) return 0;
  const int number = HostNextNumber(kNewCustomerRegister);
  if (number <= 0) return 0;
  // The number must be in the record before it is written; a failed append sets it back to 0, so
  // the caller does not hold a number that was never stored.
  record->number = number;
  RegisterDescriptor d{};
  ContractorRecord buffer{};
  d.recordSize = sizeof buffer;
  d.currentRecord = &buffer;
  if (Nowy_rekord(nullptr, nullptr, nullptr, nullptr, file, 0, &d, record, 0) != 0) {
    record->number = 0;
    return 0;
  }
  HostContractorNumberRef() = number;
  // The whole record is copied over the host's current one, so what was there before is lost.
  if (ContractorRecord* current = CurrentContractor()) std::memcpy(current, record, sizeof *record);
  return number;
}

// ---- the phones of one customer ----

void CTelefonyKontrahenta::ClearPhones() {
  MESORA_TRACE(-811210);
  phones_.Free();
}

void CTelefonyKontrahenta::AddPhone(const char* text) {
  MESORA_TRACE(-811211);
  PhoneText p{};
  PutText(p.text, text);
  phones_.Append(p, 5, "CTelefonyKontrahenta::AddPhone", "telefony");
}

int CTelefonyKontrahenta::IndexOf(const char* text) const {
  for (size_t i = 0; i < phones_.size(); ++i)
    if (std::strcmp(phones_[i].text, text) == 0) return static_cast<int>(i);
  return -1;
}

// The list is built with the customer's symbol as row 0, followed by his index entries. When the
// phone already is the symbol, the method returns early and the list stays empty.
int CTelefonyKontrahenta::LoadPhones(ContractorRecord* customer, const char* phone) {
  MESORA_TRACE(-811212);
  ClearPhones();
  customer_ = customer;
  if (!customer || !phone || !*phone) return 0;
  PutText(data_.phone, phone);
  if (std::strcmp(FieldText(customer->symbol).c_str(), data_.phone) == 0) return 0;
  AddPhone(FieldText(customer->symbol).c_str());
  bool listed = false;
  char value[17] = {};
  // Entries are asked for by position from 0 until the host returns something other than 1.
  for (int i = 0; HostReadKeyValue(kPhoneIndexTable, kPhoneKey, customer->number, i, value, sizeof value) == 1; ++i) {
    AddPhone(value);
    if (std::strcmp(value, data_.phone) == 0) listed = true;
  }
  if (!listed) AssignPhone(customer, phone);
  return 1;
}

int CTelefonyKontrahenta::StorePhone() {
  MESORA_TRACE(-811213);
  if (!customer_) return 0;
  if (HostWriteKeyValue(kPhoneIndexTable, customer_->number, kPhoneKey, nullptr, data_.phone) != 0)
    ShowMessageBoxF("Uwaga"_mz, "Nie zapisano telefonu %s"_mz, 0x2001, data_.phone);
  return 0;
}

void CTelefonyKontrahenta::AssignPhone(ContractorRecord* customer, const char* phone) {
  MESORA_TRACE(-811214);
  customer_ = customer;
  if (!customer) return;
  PutText(data_.phone, phone);
  // With at most one phone listed and a symbol already set, a question replaces the dialog: the
  // first button overwrites the symbol, the third adds the phone to the index, and cancelling
  // changes neither. A customer without a symbol goes on to the dialog.
  if (phones_.size() < 2 && customer->symbol[0] != 0) {
    constexpr int kStyle = 0x2001;
    const int answer =
        ShowButtonsMessage("Uwaga"_mz, TextPrintf("Klient ma już ustalony symbol/telefon podstawowy (%s)!"_mz,
                                                  FieldText(customer->symbol).c_str())
                                           .c_str(),
                           kStyle, "~Z~amień"_mz, "Anuluj", "~D~odaj"_mz, nullptr);
    if (answer == dialogs::OwnButtonAnswer(kStyle, 0) || answer == dialogs::kOk)
      PutText(customer->symbol, data_.phone);
    else if (answer == dialogs::OwnButtonAnswer(kStyle, 2))
      StorePhone();
    return;
  }
  // Row 0 has to be the basic phone even if nothing was loaded, because the dialog's handlers and
  // the comparison after it rely on that.
  if (phones_.empty()) AddPhone(FieldText(customer->symbol).c_str());
  data_.row = 0;
  reload_ = true;
  RunDialogWithSlots(this, kPhonesTemplate, &data_, 2);
  // A change of row 0 is not written by the dialog itself; it reaches the customer's record here.
  if (!phones_.empty() && std::strcmp(phones_[0].text, FieldText(customer->symbol).c_str()) != 0)
    PutText(customer->symbol, phones_[0].text);
}

bool CTelefonyKontrahenta::Duplicate() {
  if (IndexOf(data_.phone) < 0) return false;
  ShowMessageBox("Uwaga"_mz, "Telefon został już dodany!"_mz, 0x2001);
  return true;
}

int CTelefonyKontrahenta::HandleEvent(short id, short event) {
  return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
}

int CTelefonyKontrahenta::Event(short id, short event) {
  MESORA_TRACE(-811215);
  if (event == dialogs::kStart) {
    HostUpdateDialogData(&data_, dialogs::kDataToControls);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kDefault;
  }
  if (event != dialogs::kCommand) return dialogs::kDefault;
  if (id != kAddButton && id != kRemoveButton && id != kChangeButton && id != kEndButton) return dialogs::kDefault;
  // The controls are read back before the row is taken, so the handlers below work on the user's
  // present choice and text.
  HostUpdateDialogData(&data_, dialogs::kControlsToData);
  const int row = data_.row;
  switch (id) {
    case kAddButton:
      if (!data_.phone[0] || Duplicate()) return dialogs::kHandled;
      // The index is written before the list, so a phone that could not be stored does not appear
      // as a row.
      if (HostWriteKeyValue(kPhoneIndexTable, customer_ ? customer_->number : 0, kPhoneKey, nullptr, data_.phone) != 0) {
        ShowMessageBoxF("Uwaga"_mz, "Nie zapisano telefonu %s"_mz, 0x2001, data_.phone);
        return dialogs::kHandled;
      }
      AddPhone(data_.phone);
      data_.row = static_cast<int16_t>(phones_.size() - 1);
      break;
    case kRemoveButton:
      if (row < 0 || row >= Count()) return dialogs::kHandled;
      if (row == 0) {
        ShowMessageBox("Uwaga"_mz, "Z tej pozycji telefon/kod podstawowy można tylko zmienić!"_mz, 0x2001);
        return dialogs::kHandled;
      }
      if (HostWriteKeyValue(kPhoneIndexTable, customer_ ? customer_->number : 0, kPhoneKey, Phone(row), "") < 0) {
        ShowMessageBoxF("Uwaga"_mz, "Nie usunięto telefonu %s"_mz, 0x2001, Phone(row));
        return dialogs::kHandled;
      }
      phones_.Erase(static_cast<size_t>(row));
      // Removing the last row would leave the selection past the end: with three rows and row 2
      // removed, the count is 2 and the selection moves to 1.
      if (data_.row >= Count()) data_.row = static_cast<int16_t>(Count() - 1);
      break;
    case kChangeButton:
      // The duplicate check covers the chosen row too, so changing a phone to the same text is
      // refused.
      if (row < 0 || row >= Count() || !data_.phone[0] || Duplicate()) return dialogs::kHandled;
      // Row 0 skips the index because the basic phone is kept in the contractor record.
      if (row != 0 &&
          HostWriteKeyValue(kPhoneIndexTable, customer_ ? customer_->number : 0, kPhoneKey, Phone(row), data_.phone) < 0) {
        ShowMessageBoxF("Uwaga"_mz, "Nie zapisano telefonu %s"_mz, 0x2001, data_.phone);
        return dialogs::kHandled;
      }
      PutText(phones_[static_cast<size_t>(row)].text, data_.phone);
      break;
    default:  // "Koniec"
      // Leaving with an edited phone that is not in the list needs a yes; any other answer keeps
      // the event handled here.
      if (IndexOf(data_.phone) < 0 &&
          ShowMessageBox("Uwaga"_mz,
                         "Telefon nie został dodany dla tego kontrahenta!\nCzy chcesz zakończyć bez przypisywania telefonu?"_mz,
                         kQuestion) != kYes)
        return dialogs::kHandled;
      return dialogs::kDefault;
  }
  reload_ = true;
  HostUpdateDialogData(&data_, dialogs::kDataToControls);
  return kPhoneList;
}

intptr_t CTelefonyKontrahenta::HandleSlot(int slot, short a, short b) {
  // The slot after the event slot supplies the list's rows; other slots go to the base class.
  if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&] { return Row(a); });
}

// Row -1 asks for the count, other values for a row's text. Row 1 gives "2", a carriage return,
// the phone and another carriage return. The text sits in a member buffer that the next row
// overwrites.
intptr_t CTelefonyKontrahenta::Row(short row) {
  MESORA_TRACE(-811216);
  // The count asked again is the list's reload.
  if (row == -1) {
    reload_ = false;
    return Count();
  }
  if (row < 0 || row >= Count()) return 0;
  std::snprintf(row_, sizeof row_, "%d\r%s\r", row + 1, Phone(row));
  return reinterpret_cast<intptr_t>(row_);
}

}  // namespace mesora
