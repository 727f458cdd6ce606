// The delivery screens painted from demo/scripts/delivery-screens.txt,
// with a few pixels probed.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hostapi/mazovia.h"
#include "module/delivery/customer_documents.h"
#include "module/delivery/delivery_form.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/inc/order_records.h"
#include "module/inc/run_dialog.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

// Reads the stream buffer whole, so blanks and line ends stay in the script; a file that cannot be
// opened gives an empty text.
std::string ScriptText(const char* name) {
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using Screens = DeliveryTest;

// One script drives three dialogs in turn: the delivery form, the phone list and the wait window.
// It is set before the first, and its failures are read after the last.
TEST_F(Screens, TheDeliveryScreensArePainted) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  PutZones({Zone(1, "Centrum", 2 * 10000.0), Zone(2, "Osiedle Północ"_mz)});
  PutStreets({Street("Kwiatowa", 1, 1, 40), Street("Polna", 2), Street("Akacjowa", 2, 2, 18)});
  ContractorRecord c = Customer(15, "221234567", "Anna Nowak", "Kwiatowa 12", "Radom");
  c.zone = 1;
  c.turnover = 1250.4 * 10000;
  PutCustomers(kFirstCustomerRegister, {c});
  CustomerDocumentRecord d{};
  d.kind = 1;
  PutText(d.date, "2026.12.01");
  PutText(d.numberText, "PAR 12/2026");
  d.value = 86.5 * 10000;
  char kon[260] = {};
  // The name is built from 15, the customer's own number, which ties the document to the customer
  // stored above.
  HostBuildRegisterFileName(15, kon, "MMM", ".KON", 0);
  RegisterDescriptor desc{};
  desc.recordSize = sizeof d;
  ASSERT_EQ(HostWriteRegisterFile(kon, &desc, &d, 1), 1);
  ASSERT_EQ(HostWriteKeyValue(kPhoneIndexTable, 15, kPhoneKey, nullptr, "602000000"), 0);

  ASSERT_EQ(HostTestSetDialogScript(ScriptText("delivery-screens.txt").c_str()), 0);
  // Starts at 0 and is passed by address, so the 15 expected at the end can only come from the
  // form.
  int32_t customer = 0;
  int16_t driver = 0, zone = 0, payment = 0;
  OrderHeaderRecord h{};
  EXPECT_EQ(EditOrderDelivery(&customer, &driver, &zone, &payment, 0, &h, nullptr), 1);
  CTelefonyKontrahenta phones;
  EXPECT_EQ(phones.LoadPhones(&c, "603111222"), 1);
  WDialogBase wait;
  RunDialogWithSlots(&wait, 31880, nullptr);
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");

  const COLORREF kTitleBar = RGB(44, 82, 130);
  // A row's y is 26, plus 20 for each row, plus 10: row 4 gives 26 + 80 + 10 = 116. The title bars
  // are probed at y 5. One colour serves for both the title bars and the current rows.
  const struct {
    const char* name;
    int x, y;
    COLORREF colour;
  } probes[] = {
      {"delivery-31875.png", 22, 26 + 20 * 20 + 10, RGB(255, 255, 224)},  // the form's own background
      {"delivery-31875.png", 30, 5, kTitleBar},
      {"delivery-31938.png", 30, 26 + 4 * 20 + 10, kTitleBar},             // the current street
      {"delivery-31938-szukaj.png", 30, 26 + 4 * 20 + 10, kTitleBar},
      {"delivery-31910.png", 50, 26 + 2 * 20 + 10, kTitleBar},             // the one document
      {"delivery-31945.png", 45, 26 + 4 * 20 + 10, kTitleBar},             // the basic phone's row
      {"delivery-31880.png", 30, 5, kTitleBar},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    const platform::Image image = platform::Image::LoadPng((pictures / p.name).string());
    // Ends the test before a pixel is asked of an image without width; the trace names the
    // picture.
    ASSERT_GT(image.Width(), 0);
    EXPECT_EQ(image.Pixel(p.x, p.y), p.colour);
  }
  EXPECT_EQ(customer, 15);
}

}  // namespace
}  // namespace mesora::test
