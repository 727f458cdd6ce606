// A call from the line to the delivery form: the modem on a pty reports
// the caller, the form takes him with "Poprzedni telefon" and the walk of
// demo/scripts/delivery-call.txt fills the order (its screens painted,
// a few pixels probed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/callerid/tests/modem_fixture.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/delivery/delivery_form.h"
#include "module/delivery/na_wynos.h"
#include "module/delivery/regular_customers.h"
#include "module/delivery/streets.h"
#include "module/inc/call_record.h"
#include "module/inc/order_records.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

// The test fills register files with a regular customer, two zones and two streets, lets the modem
// report a call, then runs a dialog script against EditOrderDelivery. The registers and the call
// have to be in place before the form opens, as the order is made from both. The outcome is
// checked in the values handed back, in the order header, in the customer's record read again from
// its file and in two pictures.
std::string Script(const char* name) {
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns void because the ASSERT_ macros leave a function with a plain return. T must have the
// very layout of the catalogue's descriptor, since the records go out as raw memory.
template <typename T>
void PutRegister(int type, int descriptor, const std::vector<T>& records) {
  char name[260] = {};
  ASSERT_TRUE(BuildRegisterFileName(type, 0, name));
  ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(descriptor), records.data(), static_cast<int32_t>(records.size())),
            1);
}

class CallToForm : public ModemLineTest {
 protected:
  void SetUp() override {
    ModemLineTest::SetUp();
    // The current contractor belongs to the host, not to the test, so it is emptied here; customer
    // 15 can then only come from the call.
    HostContractorNumberRef() = 0;
    if (ContractorRecord* c = CurrentContractor()) std::memset(c, 0, sizeof *c);
  }
};

TEST_F(CallToForm, TheCallersOrderIsFilledFromTheLastCall) {
  // A regular customer, the zones and streets of the restaurant.
  ContractorRecord anna{};
  anna.number = 15;
  PutText(anna.symbol, "221234567");
  PutText(anna.name, "Anna Nowak");
  // Two columns of 25 characters: "Polna 3" is padded with 18 spaces, so "Radom" starts at offset
  // 25.
  std::snprintf(anna.address, sizeof anna.address, "%-25.25s%-25.25s", "Polna 3", "Radom");
  {
    char file[260] = {};
    HostBuildRegisterFileName(kFirstCustomerRegister, file, "MMM", ".UNR", kCustomerFileKind);
    RegisterDescriptor d{};
    d.recordSize = sizeof anna;
    ASSERT_EQ(HostWriteRegisterFile(file, &d, &anna, 1), 1);
  }
  DeliveryZoneRecord centre{}, north{};
  centre.number = 1;
  PutText(centre.name, "Centrum");
  north.number = 2;
  PutText(north.name, "Osiedle Północ"_mz);
  PutRegister(GASTRO_STREFY_DOSTAW, 1281, std::vector<DeliveryZoneRecord>{centre, north});
  StreetZoneRecord kwiatowa{}, akacjowa{};
  PutText(kwiatowa.name, "Kwiatowa");
  kwiatowa.zone = 1;
  PutText(kwiatowa.town, "Radom");
  PutText(akacjowa.name, "Akacjowa");
  // The street's zone refers to a zone record's number: Akacjowa leads to 2, the zone expected
  // from the form below.
  akacjowa.zone = 2;
  PutText(akacjowa.town, "Radom");
  PutRegister(GASTRO_ULICE_STREF, 1283, std::vector<StreetZoneRecord>{kwiatowa, akacjowa});

  // The line rings: the call is in the day's log within the wait.
  ASSERT_EQ(CallerIdOn(), 1);
  // The number comes with +48, while the customer's symbol is the bare 221234567; the order must
  // end up with the nine digits.
  modem_.Send("\r\nRING\r\n\r\n+CLIP: \"+48221234567\",145,,,\"\",0\r\n");
  // The call arrives on its own time, so the form may open only once the log shows it.
  ASSERT_EQ(WaitLogLines(1).size(), 1u);

  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  ASSERT_EQ(HostTestSetDialogScript(Script("delivery-call.txt").c_str()), 0);
  int32_t customer = 0;
  int16_t driver = 0, zone = 0, payment = 0;
  OrderHeaderRecord h{};
  EXPECT_EQ(EditOrderDelivery(&customer, &driver, &zone, &payment, 0, &h, nullptr), 1);
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(customer, 15);
  EXPECT_EQ(zone, 2);
  EXPECT_EQ(payment, 1);
  EXPECT_EQ(FieldText(h.WynosSymbol), "221234567");
  EXPECT_EQ(FieldText(h.WynosNazwa), "Anna Nowak");
  // rfind from position 0 is a "starts with" test; what follows the street name is left open.
  EXPECT_EQ(FieldText(h.WynosAdres).rfind("Akacjowa", 0), 0u);
  EXPECT_EQ(FieldText(h.WynosGodz), "13:30:00");
  // Both bits of 0x300 must be set; the other status bits are not looked at.
  EXPECT_EQ(h.StatusZam & 0x300u, 0x300u);
  // Saved from the form: the customer's address is the street chosen.
  ContractorRecord stored{};
  {
    char file[260] = {};
    HostBuildRegisterFileName(kFirstCustomerRegister, file, "MMM", ".UNR", kCustomerFileKind);
    RegisterDescriptor d{};
    d.recordSize = sizeof stored;
    // The scan delivers each row into this buffer, so the descriptor and the record must live
    // until the scan is closed.
    d.currentRecord = &stored;
    void* scan = HostOpenRegisterScan(file, &d, 0);
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(HostNextRegisterRecord(scan), 1);
    HostCloseRegisterScan(scan);
  }
  EXPECT_EQ(FieldText(stored.address).rfind("Akacjowa", 0), 0u);
  // The unary plus gives the macro a promoted copy instead of a reference into the record.
  EXPECT_EQ(+stored.zone, 2);
  for (const char* name : {"delivery-call-call-form.png", "delivery-call-call-saved.png"}) {
    const platform::Image image = platform::Image::LoadPng((pictures / name).string());
    ASSERT_GT(image.Width(), 0) << name;
    // The probe is at x 22, y 26 + 400 + 10 = 436.
    EXPECT_EQ(image.Pixel(22, 26 + 20 * 20 + 10), RGB(255, 255, 224)) << name;  // the form's background
    EXPECT_EQ(image.Pixel(30, 5), RGB(44, 82, 130)) << name;                      // its title bar
  }
}

}  // namespace
}  // namespace mesora::test
