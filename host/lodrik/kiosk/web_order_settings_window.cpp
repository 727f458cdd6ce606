// The internet-order service's settings form in a window: the order file's
// address, the tables kept for internet orders, what lines without a
// product get, the substitute product and the alert for waiting orders,
// over the service's settings record (WebOrderSettingsRecord) as the
// restaurant module reads it.
#include "host/lodrik/kiosk/web_order_settings_window.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

// Where the settings record keeps what the form edits.
constexpr std::size_t kKeepFlags = 6, kUnit = 113, kUnitSize = 5, kVat = 119, kPrinters = 121, kFirstTable = 123,
                      kLastTable = 125, kRangeHall = 127, kUnmappedFlags = 129, kAlertFlags = 133, kAlertSound = 135,
                      kAlertSoundSize = 300, kSubstitute = 438, kSubstituteStore = 442;

// The form's fields in template order (each control carrying data takes
// the next field of the form's record).
enum Field {
  kAddressField,
  kFirstField,
  kLastField,
  kHallField,
  kPrintersField,
  kUnitField,
  kVatField,
  // A cluster of two check boxes is one 16-bit field, its first box bit 0 and its second bit 1;
  // the keep and alert fields are built the same way.
  kUnmappedField,
  kKeepField,
  kSubstituteField,
  kStoreField,
  kAlertField,
  kSoundField,
  kFieldCount
};

// A check box; the first of its cluster starts a field of its own.
TemplateControl Box(int id, int x, int y, int width, const std::string& caption, bool first) {
  // Made from a button's control with the type changed. A box without the group bit joins the
  // field of the box before it, so the boxes of a cluster must follow each other in the template.
  TemplateControl c = HostButton(id, x, y, width, 1, caption);
  c.type = templates::kCheckBox;
  if (first) c.group = templates::kDataGroupBit;
  return c;
}

// Copied byte by byte because the record is packed: many values lie at odd offsets (kVat at 119,
// kFirstTable at 123), where a direct typed read would be misaligned. The caller sees to it that
// the value lies inside the record.
template <typename T>
T Get(const std::vector<uint8_t>& r, std::size_t at) {
  T v{};
  std::memcpy(&v, r.data() + at, sizeof v);
  return v;
}

template <typename T>
void Put(std::vector<uint8_t>& r, std::size_t at, T v) {
  std::memcpy(r.data() + at, &v, sizeof v);
}

// A text of at most size bytes at a place of a record, ended there.
void PutText(std::vector<uint8_t>& r, std::size_t at, std::size_t size, const uint8_t* text) {
  // Clears size + 1 bytes, so the place needs one byte more than its text: the unit's 5 bytes at
  // 113 take 113 to 118, just before kVat at 119. Clearing first also leaves no tail of a longer
  // old text.
  std::memset(r.data() + at, 0, size + 1);
  std::memcpy(r.data() + at, text, strnlen(reinterpret_cast<const char*>(text), size));
}

}  // namespace

// Works on a local copy of the record: the form is filled from it, the answers are written back
// into it, and only StoreWebOrderService makes them count. Bytes the form does not show go back as
// they were read.
int EditWebOrderSettingsInWindow() {
  std::vector<uint8_t> settings(kWebOrderSettingsSize, 0);
  std::vector<char> address(kWebOrderAddressSize, 0);
  // Mode -1 reads; mode 1 would overwrite the service's own copy. The same holds for the address
  // call.
  HostWebOrderSettingsRecord(-1, settings.data(), kWebOrderSettingsSize);
  HostWebOrderServiceAddress(-1, address.data(), kWebOrderAddressSize);

  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, "Ustawienia zamówień internetowych");
  t.width = 66;
  // Ids only run on from here. The form's values are found by the order of the controls, so moving
  // a data control means moving its entry in Field too.
  int id = 0x4660;
  auto label = [&](int x, int y, int width, const char* text) { t.controls.push_back(HostLabel(id++, x, y, width, text)); };
  label(2, 1, 21, "Adres pliku zamówień:");
  // One less than the stored size, which leaves room for the ending zero.
  t.controls.push_back(HostTextField(id++, 24, 1, 40, kWebOrderAddressSize - 1));
  label(2, 3, 21, "Stoliki od numeru:");
  t.controls.push_back(HostNumberField(id++, 24, 3, 7, 0, 32767));
  label(33, 3, 4, "do:");
  t.controls.push_back(HostNumberField(id++, 38, 3, 7, 0, 32767));
  label(47, 3, 6, "sala:");
  t.controls.push_back(HostNumberField(id++, 54, 3, 7, 0, 32767));
  label(2, 4, 21, "Drukarki (maska):");
  t.controls.push_back(HostNumberField(id++, 24, 4, 7, 0, 32767));
  label(2, 6, 40, "Pozycje bez przypisanego towaru:");
  label(2, 7, 21, "jednostka:");
  t.controls.push_back(HostTextField(id++, 24, 7, 7, kUnitSize));
  label(33, 7, 10, "kod VAT:");
  t.controls.push_back(HostNumberField(id++, 44, 7, 7, 0, 32767));
  // True opens a new field and false on the next box joins it, so this pair shares kUnmappedField.
  t.controls.push_back(Box(id++, 2, 8, 30, "Pomijaj takie pozycje", true));
  t.controls.push_back(Box(id++, 33, 8, 31, "Ostrzegaj o takich pozycjach", false));
  t.controls.push_back(Box(id++, 2, 10, 30, "Nazwa towaru z Mesora", true));
  t.controls.push_back(Box(id++, 33, 10, 31, "Drukarki towaru z Mesora", false));
  label(2, 11, 21, "Towar zastępczy nr:");
  t.controls.push_back(HostNumberField(id++, 24, 11, 7, 0, 32767));
  label(33, 11, 10, "magazyn:");
  t.controls.push_back(HostNumberField(id++, 44, 11, 7, 0, 99));
  t.controls.push_back(Box(id++, 2, 13, 30, "Mruganie ekranu", true));
  t.controls.push_back(Box(id++, 33, 13, 31, "Sygnał dźwiękowy", false));
  label(2, 14, 21, "Plik dźwięku:");
  t.controls.push_back(HostTextField(id++, 24, 14, 40, kAlertSoundSize));
  t.controls.push_back(HostButton(dialogs::kOk, 2, 16, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, 16, 12, 1, "Anuluj", 0x1B));
  t.height = 18;

  const std::vector<DataField> fields = DataRecordLayout(t);
  // Guards the match between Field and the template: with a data control too many or too few, the
  // offsets below would point at the wrong values, so no form is shown.
  if (fields.size() != kFieldCount) return dialogs::kCancel;
  std::vector<uint8_t> form(DataRecordSize(t), 0);
  auto at = [&](Field f) { return fields[f].offset; };
  PutText(form, at(kAddressField), kWebOrderAddressSize - 1, reinterpret_cast<const uint8_t*>(address.data()));
  Put(form, at(kFirstField), Get<int16_t>(settings, kFirstTable));
  Put(form, at(kLastField), Get<int16_t>(settings, kLastTable));
  Put(form, at(kHallField), Get<int16_t>(settings, kRangeHall));
  Put(form, at(kPrintersField), Get<uint16_t>(settings, kPrinters));
  PutText(form, at(kUnitField), kUnitSize, settings.data() + kUnit);
  Put(form, at(kVatField), Get<uint16_t>(settings, kVat));
  // The boxes show only the two low bits of the byte; the others are kept apart and survive the
  // store.
  Put(form, at(kUnmappedField), static_cast<uint16_t>(settings[kUnmappedFlags] & 0x3));
  // The keeping bits are bits 1 and 2 of their byte, the boxes 0 and 1.
  Put(form, at(kKeepField), static_cast<uint16_t>((settings[kKeepFlags] >> 1) & 0x3));
  // The record holds this number in four bytes, the form's number field in two; it is widened
  // again on the way back.
  Put(form, at(kSubstituteField), static_cast<int16_t>(Get<int32_t>(settings, kSubstitute)));
  Put(form, at(kStoreField), Get<int16_t>(settings, kSubstituteStore));
  Put(form, at(kAlertField), static_cast<uint16_t>(settings[kAlertFlags] & 0x3));
  PutText(form, at(kSoundField), kAlertSoundSize, settings.data() + kAlertSound);

  if (RunDialogTemplate(t, form.data(), nullptr) != dialogs::kOk) return dialogs::kCancel;

  Put(settings, kFirstTable, Get<int16_t>(form, at(kFirstField)));
  Put(settings, kLastTable, Get<int16_t>(form, at(kLastField)));
  Put(settings, kRangeHall, Get<int16_t>(form, at(kHallField)));
  Put(settings, kPrinters, Get<uint16_t>(form, at(kPrintersField)));
  PutText(settings, kUnit, kUnitSize, form.data() + at(kUnitField));
  Put(settings, kVat, Get<uint16_t>(form, at(kVatField)));
  // Replaces the two low bits only: a byte of 0x8D with just the second box ticked becomes 0x8C |
  // 0x2 = 0x8E.
  settings[kUnmappedFlags] = static_cast<uint8_t>((settings[kUnmappedFlags] & ~0x3) | (Get<uint16_t>(form, at(kUnmappedField)) & 0x3));
  // Moves the boxes back up by one bit. With a byte of 0x07 and only the second box ticked, 0x07 &
  // ~0x6 leaves 0x01, and 0x2 << 1 adds 0x4, giving 0x05.
  settings[kKeepFlags] =
      static_cast<uint8_t>((settings[kKeepFlags] & ~0x6) | ((Get<uint16_t>(form, at(kKeepField)) & 0x3) << 1));
  Put(settings, kSubstitute, static_cast<int32_t>(Get<int16_t>(form, at(kSubstituteField))));
  Put(settings, kSubstituteStore, Get<int16_t>(form, at(kStoreField)));
  settings[kAlertFlags] = static_cast<uint8_t>((settings[kAlertFlags] & ~0x3) | (Get<uint16_t>(form, at(kAlertField)) & 0x3));
  PutText(settings, kAlertSound, kAlertSoundSize, form.data() + at(kSoundField));
  // A table range is a range: its first table comes before its last.
  const auto first = Get<int16_t>(settings, kFirstTable), last = Get<int16_t>(settings, kLastTable);
  // Compared only when both ends are above 0, so a 0 at either end passes. 10 to 10 is accepted,
  // 20 to 10 refused; so far only the local copy has changed, so the stored settings stay as they
  // were.
  if (first > 0 && last > 0 && first > last) {
    ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, "Pierwszy stolik ma większy numer niż ostatni."),
            0x3C008, 0);
    return dialogs::kCancel;
  }
  const char* typed = reinterpret_cast<const char*>(form.data() + at(kAddressField));
  // At most 255 bytes, as StoreWebOrderService refuses an address of 256 or more.
  const std::string newAddress(typed, strnlen(typed, kWebOrderAddressSize - 1));
  // Record and address are stored together or not at all. An unchanged address keeps the list of
  // orders already handed over; a different one empties it.
  if (!StoreWebOrderService(settings.data(), kWebOrderSettingsSize, newAddress)) {
    ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, "Nie udało się zapisać ustawień."), 0x3C008, 0);
    return dialogs::kCancel;
  }
  const char* sound = reinterpret_cast<const char*>(settings.data() + kAlertSound);
  // Comes after the service's store so that a failed store leaves the alert alone too. The bits
  // need no shifting: the flashing box is bit 0 and the sound box bit 1, as the alert's flags
  // expect.
  StoreWebOrderAlert(settings[kAlertFlags] & 0x3, std::string(sound, strnlen(sound, kAlertSoundSize)));
  return dialogs::kOk;
}

}  // namespace lodrik
