// A day's reports (demo/scripts/reports-day.txt) replayed by the host
// program with the real module on a copy of the demo restaurant: the
// shift's start with its opening cash, a waiter Z, the shift Z and the Z
// printed again from the report archive, each on the station's two report
// printers, a TCP listener on 127.0.0.1 and a pseudo-terminal on COM5.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_copy.h"
#include "tests/support/pty_reader.h"
#include "tests/support/tcp_sink.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;

// Where `text` stands in `in` from `from` on (npos when it does not).
size_t At(const std::string& in, const std::string& text, size_t from = 0) { return in.find(text, from); }

TEST(ReportsDay, ShiftStartWaiterZShiftZAndAReprintReachBothPrinters) {
  DemoCopy demo("mesora-reports-");
  testsupport::TcpSink network;
  testsupport::PtyReader serial;
  ASSERT_GT(network.Port(), 0);
  ASSERT_FALSE(serial.Path().empty());
  ASSERT_TRUE(demo.Make("manager tables declare openz annabill printer " + std::to_string(network.Port()) +
                        " reportcom 5"));

  const itest::CommandRun r = demo.RunWith("ORVANTA_COM5='" + serial.Path() + "'", "reports-day.txt");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* box : {"Nie otwarto jeszcze nowej zmiany.\nCzy otworzyć nową zmianę?",
                          "Przed rozpoczęciem pracy\nwymagana jest deklaracja gotówki.",
                          // The opening cash is the manager's record of the shift.
                          "Nie wszyscy wydrukowali raporty kelnerskie.\nNp: Kierownik, \n"
                          "Czy mimo to wydrukować raport zmiany?"})
    EXPECT_NE(r.output.find(box), std::string::npos) << box << "\n" << r.output;

  // In the order they were made: the shift's start, Anna's Z, the shift Z
  // and the same Z again (the printers have no Polish letters).
  const std::string printed = network.Received();
  const size_t start = At(printed, "***POCZATEK ZMIANY ***");
  const size_t waiter = At(printed, "** RAPORT KELNERA Z **");
  const size_t shift = At(printed, "***RAPORT ZMIANY Z***");
  ASSERT_EQ(start, 0u) << printed;
  ASSERT_NE(waiter, std::string::npos) << printed;
  ASSERT_NE(shift, std::string::npos) << printed;
  const size_t again = At(printed, "***RAPORT ZMIANY Z***", shift + 1);
  ASSERT_NE(again, std::string::npos) << printed;
  EXPECT_LT(start, waiter);
  EXPECT_LT(waiter, shift);
  const std::string opening = printed.substr(start, waiter - start);
  const std::string anna = printed.substr(waiter, shift - waiter);
  const std::string z = printed.substr(shift, again - shift);
  EXPECT_NE(At(opening, "Gotowka                        200.00\n"), std::string::npos) << opening;
  EXPECT_NE(At(opening, "200 zl -     1"), std::string::npos) << opening;
  EXPECT_NE(At(anna, "Operator:1 Anna"), std::string::npos) << anna;
  EXPECT_NE(At(anna, "Ogolem                          80.00\n"), std::string::npos) << anna;
  EXPECT_NE(At(anna, "Gotowka stan                    50.00\n"), std::string::npos) << anna;
  EXPECT_NE(At(z, "Ogolem                          80.00\n"), std::string::npos) << z;
  EXPECT_NE(At(z, "Gotowka stan poczatkowy        200.00\n"), std::string::npos) << z;
  EXPECT_NE(At(z, "Gotowka stan                   250.00\n"), std::string::npos) << z;
  // Under the host's names of the payment forms.
  EXPECT_NE(At(z, "Gotowka                   1     50.00\n"), std::string::npos) << z;
  EXPECT_NE(At(z, "Karta                     1     30.00\n"), std::string::npos) << z;
  // The archive's print is the Z as it was printed.
  EXPECT_EQ(printed.substr(again), z);

  // The serial printer got the same bytes.
  EXPECT_EQ(serial.Received(printed.size()), printed);

  for (const char* png : {"reports-day-1-otwarcie.png", "reports-day-2-drukarki.png", "reports-day-3-kelner.png",
                          "reports-day-4-kierownik.png", "reports-day-5-deklaracja.png",
                          "reports-day-6-opcje.png", "reports-day-7-archiwum.png"}) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(demo.Pictures() / png, ec), 1000u) << png;
  }
}

}  // namespace
