// Order files through the exchange folder charged to a hotel room by each
// hotel program a handheld may use (the host's own hotel, DM Plaza with a
// peer playing it, Biznes Hotel's credits file), and a regular customer
// known by phone: found again, its sent texts replacing the stored ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "module/core/settings_store.h"
#include "module/delivery/regular_customers.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/tests/booking_fixture.h"

namespace mesora {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plays DM Plaza in its folder: the first request answered with the guest
// and its account, the second with the acceptance (each wait bounded).
class DMPlazaHotel {
 public:
  explicit DMPlazaHotel(fs::path folder) : folder_(std::move(folder)) {
    thread_ = std::thread([this] {
      const std::string stem = Await('p', "");
      if (stem.empty()) return;
      requests_ = ReadText(folder_ / ("p" + stem));
      Put('o' + stem, "Jan Kowalski" + std::string(23, ' ') + "00004711\r\n");
      if (Await('r', stem).empty()) return;
      requests_ += ReadText(folder_ / ("r" + stem));
      Put('z' + stem, "OK\r\n");
    });
  }
  ~DMPlazaHotel() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string Requests() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return requests_;
  }

 private:
  // The stem of the first request file of that letter (stem given: that
  // file), "" when none comes in time.
  std::string Await(char letter, const std::string& stem) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(folder_, ec)) {
        const std::string name = e.path().filename().string();
        if (name[0] == letter && name.size() > 4 && name.substr(name.size() - 4) == ".dat" &&
            (stem.empty() || name.substr(1) == stem))
          return name.substr(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }
  void Put(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / "answer.tmp", std::ios::binary) << text;
    fs::rename(folder_ / "answer.tmp", folder_ / name);
  }

  fs::path folder_;
  std::string requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HandheldHotel : public test::BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    hotel_ = folder_ / "hotel";
    fs::create_directories(hotel_);
    ASSERT_EQ(IniFileCall(2, "Gastro", "DMPlazaSprawdzanieMs", "%s", "5") & 0xFFFF, 0);
    ASSERT_EQ(IniFileCall(2, "Gastro", "DMPlazaCzekanieMs", "%s", "20000") & 0xFFFF, 0);
  }
  void SetHotel(int type) {
    ASSERT_EQ(IniFileCall(2, "Gastro", "Hotel", "%d,%s", type, hotel_.c_str()) & 0xFFFF, 0);
  }
  // One pass of the exchange over an order file uploaded by handheld 3.
  void Pass(const std::string& text, const char* name = "03_a.pal") {
    Upload(name, text);
    ImportHandheldOrders(dir_.c_str(), nullptr, catalogue_.get());
  }
  fs::path hotel_;
};

TEST_F(HandheldHotel, EachHotelProgramTakesTheBillAndTheBillCloses) {
  constexpr int kStay = 7;
  ASSERT_EQ(HostTestPutHotelStay(kStay, 12, 0, "Jan Kowalski"), 0);
  struct Case {
    int type;
    int handheldId;
  };
  int closed = 0;
  for (const Case& c : {Case{0, 1}, Case{3, 2}, Case{5, 3}}) {
    SCOPED_TRACE(c.type);
    SetHotel(c.type);
    std::unique_ptr<DMPlazaHotel> dmPlaza;
    if (c.type == 3) dmPlaza = std::make_unique<DMPlazaHotel>(hotel_);
    Pass(Order("HOTEL", {"2"}, 0, ";HTL12", c.handheldId));
    ASSERT_EQ(ClosedRecords(), ++closed);
    EXPECT_TRUE(StoredHeaders().empty());
    const int ident = ClosedIdent(closed - 1);
    EXPECT_EQ(Answer(ident, c.handheldId), "OK");
    char answer[64];
    HandheldAnswerFileName(answer, sizeof answer, 3, c.handheldId, ident);
    EXPECT_EQ(Files(), std::vector<std::string>{answer}) << "the answer only";
    fs::remove(exchange_ / answer);
    ClosedBillRecord bill{};
    ASSERT_GE(CRachunki().FindClosedBill(ident, &bill), 0);
    EXPECT_EQ(+bill.Wartosc, 20 * test::kZl);
    EXPECT_EQ(main_->Counters().receipts, 0) << "no receipt for a hotel's bill";
    if (c.type == 0) {
      EXPECT_EQ(HostTestStayCharges(kStay, nullptr, 0), 1);
    } else if (c.type == 3) {
      const std::string requests = dmPlaza->Requests();
      EXPECT_EQ(requests.substr(0, 17), "0012000000020.00\n") << requests;
      EXPECT_NE(requests.find("001200004711"), std::string::npos) << requests;
    } else {
      const std::string credits = ReadText(hotel_ / "plik.xml");
      EXPECT_NE(credits.find("<pokoj>12</pokoj>"), std::string::npos) << credits;
      EXPECT_NE(credits.find("<kwota>20.00</kwota>"), std::string::npos) << credits;
    }
  }
  EXPECT_EQ(HostTestStayCharges(kStay, nullptr, 0), 1) << "the other programs never charge the host's stay";
}

TEST_F(HandheldHotel, ARegularCustomerIsKnownByPhoneAndName) {
  HostTestSetCounter(198, 40);
  Pass(Order("", {"1"}, 0, ";SYM600100200;NAZJan Nowak;ADRPolna 1;UWAdomofon 12", 1));
  ASSERT_EQ(StoredHeaders().size(), 1u);
  EXPECT_EQ(HostContractorNumberRef(), 41);
  // The same phone and name with another address and no remarks: the same
  // customer, the address sent replacing the stored one.
  Pass(Order("", {"1"}, 0, ";SYM600100200;NAZJan Nowak;ADRLe\x9C" "na 2", 2), "03_b.pal");
  const auto orders = StoredHeaders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(+orders[1].IdentKon, 41) << "the order is the known customer's";
  EXPECT_EQ(FindRegularCustomer("600100200", "Jan Nowak", nullptr), 41);
  char name[300] = {};
  HostBuildRegisterFileName(198, name, "MMM", ".UNR", 117);
  const std::string stored = ReadText(name);
  EXPECT_NE(stored.find(demo::Mz("Leśna 2")), std::string::npos);
  EXPECT_EQ(stored.find("Polna 1"), std::string::npos);
  EXPECT_NE(stored.find("domofon 12"), std::string::npos) << "remarks not sent are kept";
  EXPECT_EQ(HostNextNumber(198), 42) << "no second customer";
}

}  // namespace
}  // namespace mesora
