/*
 * Gives kitchen tests a fixed clock, record builders and direct access to the registers. A test
 * builds a record with Item or Message, stores it with Append, lets the display work on it and
 * compares what Stored reads back. Append and the reader both go through the record buffer of
 * CKuchnia, so its content changes with each call.
 */
#pragma once
// The kitchen display's tests: records made by the test, written into and
// read from the kitchen registers, the display's options as stored words,
// on a fixed clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/register_files.h"
#include "module/core/registers.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/kitchen/kuchnia.h"
#include "module/printing/tests/printer_folder_fixture.h"

namespace mesora {

// The records of a kitchen register in file order.
inline std::vector<KitchenItemRecord> StoredKitchenRecords(int registerType) {
  std::vector<KitchenItemRecord> out;
  CKuchnia k;
  // A register that cannot be opened gives an empty list, just like one without records.
  if (k.Open(registerType) != 0) return out;
  for (int n = 0; k.ReadRecord(n) == 0; ++n) {
    KitchenItemRecord r;
    // Copied out because the next read reuses the same buffer.
    std::memcpy(&r, CKuchnia::Current(), sizeof r);
    out.push_back(r);
  }
  k.Close();
  return out;
}

// Several fields follow from the arguments: position 1 gives item number 2 and product 101, and
// identDok 12345 gives order number 2345. The default entry time is 30 minutes before the
// fixture's clock.
inline KitchenItemRecord Item(int identDok, int course, int position, const char* name, int quantity, uint16_t printers = 1,
                       const char* date = "26.12.19", const char* time = "12:00:00") {
  KitchenItemRecord r;
  // Zeroes the fields not set below, so that no chance values reach the register.
  std::memset(&r, 0, sizeof r);
  PutText(r.name, name);
  PutText(r.entryDate, date);
  PutText(r.entryTime, time);
  r.identDok = identDok;
  r.course = static_cast<int16_t>(course);
  r.linePosition = static_cast<int16_t>(position);
  r.itemNumber = static_cast<int16_t>(position + 1);
  r.product = static_cast<int16_t>(100 + position);
  r.warehouse = 1;
  r.quantity = quantity;
  r.printerMask = printers;
  r.orderNumber = static_cast<int16_t>(identDok % 10000);
  return r;
}

// A message is an item record with product 0, the message mark set and its text in the notes; it
// keeps Item's default printer mask of 1.
inline KitchenItemRecord Message(int identDok, const char* text) {
  KitchenItemRecord m = Item(identDok, 0, 0, "", 0);
  m.product = 0;
  m.messageMark = 1;
  PutText(m.notes, text);
  return m;
}

class KitchenDisplay : public KitchenScreens {
 protected:
  void SetUp() override {
    KitchenScreens::SetUp();
    ASSERT_EQ(HostTestFixClockAt("26.12.19", "12:30:00"), 0);
  }
  void TearDown() override {
    // The clock and the queued file choice belong to the host, so they are reset here lest they
    // carry over into the next test.
    HostTestReleaseClock(0);
    HostTestQueueChosenFile(nullptr);
    KitchenScreens::TearDown();
  }
  static void Append(const KitchenItemRecord& r, int registerType = GASTRO_KUCHNIA) {
    std::memcpy(CKuchnia::Current(), &r, sizeof r);
    char name[260] = {};
    // A failed ASSERT leaves Append but not the test that called it, which runs on without the
    // record.
    ASSERT_NE(BuildRegisterFileName(registerType, 0, name), nullptr);
    RegisterDescriptor* d = BoundModuleDescriptor(1274);
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, registerType, d, CKuchnia::Current(), -1), 0);
  }
  static std::vector<KitchenItemRecord> Stored(int registerType = GASTRO_KUCHNIA) {
    return StoredKitchenRecords(registerType);
  }
  // Writes the seven-word key that the options' Load reads, in its order, so call it before the
  // display is loaded.
  static void Options(const char* words) { IniFileCall(2, "Gastro", "KuchniaOpcje", "%s", words); }
};

}  // namespace mesora
