// The open-bills register part of the order objects.
#include <gtest/gtest.h>

#include <cstring>

#include "module/billing/rachunki.h"
#include "module/orders/tests/order_fixture.h"

namespace {

using namespace mesora;
using mesora::test::OrderFolderTest;

class BillRegisters : public OrderFolderTest {
 protected:
  static OrderHeaderRecord Bill(int ident, double amount) {
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    h.Wartosc = amount;
    return h;
  }
};

TEST_F(BillRegisters, PositionsOutsideTheRegisterAndAClosedRegisterAreRefused) {
  CRachunki bills;
  EXPECT_EQ(bills.OdczytajRekordRachunku(0), -1);
  EXPECT_EQ(bills.ZapiszRekordRachunku(0), -1);
  AppendHeader(Bill(1, 10000));
  AppendHeader(Bill(2, 20000));
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  EXPECT_EQ(bills.openCount, 2);
  EXPECT_EQ(bills.OdczytajRekordRachunku(2), 1);
  EXPECT_EQ(bills.OdczytajRekordRachunku(-1), 1);
  EXPECT_EQ(bills.ZapiszRekordRachunku(2), 1);
  ASSERT_EQ(bills.FindBillByIdent(2), 1);
  CRachunki::Current()->NrStolika = 12;
  EXPECT_EQ(bills.ZapiszRekordRachunku(1), 0);
  EXPECT_EQ(bills.FindBillByIdent(0), -1);
  EXPECT_EQ(bills.FindBillByIdent(3), -1);
  EXPECT_EQ(bills.ZamknijPlikRachunkow(), 0);
  EXPECT_EQ(bills.ZamknijPlikRachunkow(), 0);
  EXPECT_EQ(StoredHeaders()[1].NrStolika, 12);
}

TEST_F(BillRegisters, DeletingABillTakesItOutOfTheRunningSums) {
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  for (auto h : {Bill(1, 10000), Bill(2, 20000), Bill(3, 40000)}) {
    HostUpdateRegisterSums(CRachunki::Descriptor(), &h, 1);
    AppendHeader(h);
  }
  HostWriteRegisterSums(CRachunki::Descriptor(), bills.openData);
  bills.ZamknijPlikRachunkow();
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  EXPECT_EQ(bills.UsunRekordRachunku(0), 0) << "identifier 0 touches nothing";
  EXPECT_EQ(bills.UsunRekordRachunku(2), 0);
  EXPECT_EQ(bills.UsunRekordRachunku(2), 1);
  EXPECT_EQ(bills.openCount, 2);
  HostReadRegisterSums(CRachunki::Descriptor(), bills.openData);
  EXPECT_DOUBLE_EQ(HostRegisterSum(CRachunki::Descriptor(), 1), 50000);
  bills.ZamknijPlikRachunkow();
  ASSERT_EQ(StoredHeaders().size(), 2u);
}

TEST_F(BillRegisters, LockAnswersForMissingBillsAndCopiesTheLockedOne) {
  CRachunki bills;
  OrderHeaderRecord copy;
  EXPECT_EQ(bills.LockBillRecord(5, nullptr, nullptr, &copy), -1) << "empty register";
  AppendHeader(Bill(5, 70000));
  EXPECT_EQ(bills.LockBillRecord(6, nullptr, nullptr, &copy), -2);
  EXPECT_EQ(bills.LockBillRecord(5, nullptr, nullptr, &copy), 0);
  EXPECT_DOUBLE_EQ(+copy.Wartosc, 70000);
  EXPECT_EQ(bills.UnlockBillRecords(), 1);
}

}  // namespace
