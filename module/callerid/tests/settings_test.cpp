// The station's caller-ID settings as stored, their defaults and their
// damaged values.
#include <gtest/gtest.h>

#include <string>

#include "module/callerid/tests/callerid_fixture.h"

namespace mesora::test {
namespace {

class Settings : public CallerIdTest {};

// Copies each command slot into a string, empty ones included, so that position counts in the
// comparison. Bytes after a slot's terminator are not compared.
std::vector<std::string> Commands(const CallerIdSettings& s) {
  std::vector<std::string> out;
  for (const auto& c : s.commands) out.emplace_back(c);
  return out;
}

const std::vector<std::string> kModemList = {"AT#CID=2", "AT+VCID=2", "AT+FCLASS=8;+VCID=2", "AT#CLS=8#CID=2",
                                             "AT#CC2",   "AT*ID2",    "AT%CCID=2",           "AT+CLIP=1"};

TEST_F(Settings, NoSectionGivesTheDefaults) {
  // The key is removed so that the 1338 expected below is the default and not a stored port.
  IniFileCall(4, "CallerID", "UdpPort", nullptr);
  CallerIdSettings s;
  LoadCallerIdOptions(&s);
  // The unary plus makes a promoted copy, so gtest binds no reference to the field itself and
  // prints even a one-byte field as a number.
  EXPECT_EQ(+s.deviceType, 0);
  EXPECT_EQ(+s.serialPort, 0);
  EXPECT_EQ(+s.phoneBooksPage, -1);
  EXPECT_EQ(+s.recentPage, -1);
  EXPECT_STREQ(s.textBookPath, "C:\\Dolnoslaska2003_2004\\data\\t01s.txt");
  EXPECT_EQ(Utf8(s.databasePath), "C:\\Książka telefoniczna TP edycja 2004 (wszystkie województwa) ACCESS.mdb");
  EXPECT_EQ(Commands(s), kModemList);
  const CallerIdOptions o = LoadCallerIdExtraOptions();
  EXPECT_EQ(o.udpPort, 1338);
  EXPECT_EQ(o.countryCode, "48");
  EXPECT_EQ(o.capiLibrary, "libcapi20.so.3");
}

TEST_F(Settings, CommandDefaultsFollowTheType) {
  struct Case {
    const char* param;
    const char* commands;  // null: no key
    std::vector<std::string> expected;
  };
  // A stored list shorter than eight replaces only the slots it reaches: ATA,,AT+X=1 sets slot 0,
  // empties slot 1, sets slot 2 and leaves the defaults in slots 3 to 7.
  std::vector<std::string> three = kModemList;
  three[0] = "ATA";
  three[1] = "";
  three[2] = "AT+X=1";
  // Type 6 has a single default command, in slot 0. In the last case seven leading commas empty
  // slots 0 to 6, so a stored blank overrides that default too.
  const Case cases[] = {
      {"6,a.txt,b.mdb", nullptr, {"AT+CLIP=1", "", "", "", "", "", "", ""}},
      {"1,a.txt,b.mdb", nullptr, kModemList},
      {"1,a.txt,b.mdb", "ATA,,AT+X=1", three},
      {"6,a.txt,b.mdb", ",,,,,,,AT+CLIP=1", {"", "", "", "", "", "", "", "AT+CLIP=1"}},
  };
  for (const Case& c : cases) {
    Ini("Param", c.param);
    if (c.commands) Ini("ATComands", c.commands);
    else IniFileCall(4, "CallerID", "ATComands", nullptr);
    CallerIdSettings s;
    LoadCallerIdOptions(&s);
    EXPECT_EQ(Commands(s), c.expected) << c.param << " " << (c.commands ? c.commands : "-");
    EXPECT_STREQ(s.textBookPath, "a.txt");
  }
}

TEST_F(Settings, WhatIsSavedIsLoadedBackCommasIncluded) {
  CallerIdSettings s;
  LoadCallerIdOptions(&s);
  s.deviceType = kCallerIdSlican;
  s.serialPort = 3;
  s.speedIndex = 5;
  s.dataBits = 2;
  s.parity = 3;
  s.stopBits = 2;
  s.flowControl = 2;
  // The records are compared byte by byte below, so the tail of the longer default path must be
  // cleared; strcpy alone would leave it behind the new terminator.
  std::memset(s.textBookPath, 0, sizeof s.textBookPath);
  std::memset(s.databasePath, 0, sizeof s.databasePath);
  std::strcpy(s.textBookPath, "/srv/ksiazka, nowa/t01s.txt");
  std::strcpy(s.databasePath, "baza.mdb");
  std::strcpy(s.exchangeAddress, "centrala.lan");
  s.exchangePort = 5524;
  s.reservedTcp = 7;
  s.slicanPassword = 42;
  std::memset(s.commands[0], 0, sizeof s.commands[0]);
  std::strcpy(s.commands[0], "AT+A=1,2");
  // Only the low 16 bits of the result are checked for success.
  ASSERT_EQ(SaveCallerIdOptions(&s) & 0xFFFF, 0);
  CallerIdSettings back;
  LoadCallerIdOptions(&back);
  s.flowControl = 0;  // not stored
  for (size_t i = 0; i < sizeof s; ++i)
    ASSERT_EQ(reinterpret_cast<const char*>(&s)[i], reinterpret_cast<const char*>(&back)[i]) << "byte " << i;
  EXPECT_STREQ(back.textBookPath, "/srv/ksiazka, nowa/t01s.txt");
  EXPECT_STREQ(back.commands[0], "AT+A=1,2");
  // A double quote cannot be stored: nothing is written.
  std::strcpy(s.commands[1], "AT\"X");
  // The changed password is a probe: reading 42 back, not 43, shows that the refused save left the
  // earlier values in place.
  s.slicanPassword = 43;
  EXPECT_NE(SaveCallerIdOptions(&s), 0);
  LoadCallerIdOptions(&back);
  EXPECT_EQ(+back.slicanPassword, 42);
}

TEST_F(Settings, ValuesOutOfRangeAreNotTaken) {
  // A bad field falls back alone: 70000 does not fit a 16-bit port and gives 0, while the address
  // in the same key is kept. The UDP port falls back to its default 1338 instead of 0.
  Ini("TCP", "70000,centrala,0");
  Ini("SlicanPass", "12345");
  Ini("Port", "300,1,0,0,0");
  Ini("UdpPort", "70000");
  CallerIdSettings s;
  LoadCallerIdOptions(&s);
  EXPECT_EQ(+s.exchangePort, 0);
  EXPECT_STREQ(s.exchangeAddress, "centrala");
  EXPECT_EQ(+s.slicanPassword, 0);
  EXPECT_EQ(+s.serialPort, 0);
  EXPECT_EQ(LoadCallerIdExtraOptions().udpPort, 1338);
}

TEST_F(Settings, TheRecordMatchesTheDialogs) {
  EXPECT_EQ(HostTestTemplateDataSize(31896), kCallerIdDialogDataSize);
  EXPECT_EQ(HostTestTemplateDataSize(31897), 2);
  EXPECT_EQ(HostTestTemplateDataSize(31940), 2);
  // This dialog's data is the tail of the record, from the commands to the end, so a field added
  // or resized there must be matched in the template.
  EXPECT_EQ(HostTestTemplateDataSize(31944), static_cast<int>(sizeof(CallerIdSettings) - offsetof(CallerIdSettings, commands)));
}

}  // namespace
}  // namespace mesora::test
