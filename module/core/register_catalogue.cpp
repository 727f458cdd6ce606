// The module's register catalogue and its list descriptors.
#include "module/core/register_catalogue.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/list_fields.h"
#include "hostapi/mazovia.h"
#include "module/core/list_columns.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Describes the module's registers to the host: which file each register type uses, and which
// columns, formats and key bar its list shows. The constant tables are turned into host
// descriptors by BuildDescriptor while the library loads, and lookups then hand out pointers into
// that one catalogue. Hooks put into the host's cells answer for the module's types and pass other
// types to the hook found there before. A context linked into the host's chain makes private
// copies of descriptor tables on request. Hooks and context both have a matching removal, which
// takes them out of the host's structures again.
const RegisterTypeInfo kTypes[] = {
    {1857, ".UNR", 'U', false, 1268, 260},  {1858, ".UNR", 'U', false, 1269, 746},
    {1859, ".GAS", 'I', true, 1270, 509},   {1860, ".UNR", 'U', false, 1271, 1278},
    {1861, ".GAS", 'S', true, 1272, 106},   {1862, ".UNR", 'U', false, 1273, 616},
    {1863, ".UNR", 'U', false, 1274, 455},  {1864, ".GRP", 'j', true, 1275, 277},
    {1865, ".UNR", 'U', false, 1276, 289},  {1866, ".UNR", 'U', false, 1277, 36},
    {1867, ".UNR", 'U', false, 1278, 1006}, {1868, ".UNR", 'U', false, 1269, 746},
    {1869, ".UNR", 'U', false, 1279, 436},  {1870, ".UNR", 'U', false, 1274, 455},
    {1871, ".UNR", 'U', false, 1280, 656},  {1872, ".UNR", 'U', false, 1281, 261},
    {1873, ".UNR", 'U', false, 1282, 137},  {1874, ".UNR", 'U', false, 1283, 249},
    {1875, ".UNR", 'U', false, 1284, 266},  {1876, ".UNR", 'U', false, 1285, 274},
    {1877, ".UNR", 'U', false, 1286, 313},
};

// One column of a list: its caption (or a host text number), display type
// and width in characters.
struct ColumnDef {
  // A caption takes precedence over hostText. With a null caption the host text number is used as
  // it stands, and 0 there leaves the column with text number 0.
  const char* caption;
  int hostText;
  // The low byte and the flag bits together choose the display format in FixedColumnFormat, so
  // changing a type may change how its values are shown.
  uint16_t type;
  uint8_t width;
};

// One column list made of several parts, in order.
template <size_t... N>
constexpr std::array<ColumnDef, (N + ...)> Join(const ColumnDef (&... parts)[N]) {
  // The result's length is the sum of the parts, worked out at compile time. For 1270 that is 1 +
  // 24 + 32 = 57 columns. A column added to a shared part moves the later columns of every list
  // joined from it.
  std::array<ColumnDef, (N + ...)> out{};
  size_t k = 0;
  auto append = [&](const auto& part) {
    for (const ColumnDef& c : part) out[k++] = c;
  };
  (append(parts), ...);
  return out;
}

// A column's place in its array decides its number: BuildDescriptor writes the index plus one.
// Inserting a column in the middle therefore renumbers those after it and shifts the positions
// SetColumnFormat expects.
const ColumnDef kColumns1268[] = {
    {" Lp."_mz, 0, 0x41, 4},
    {"Nr sali"_mz, 0, 0xC1, 7},
    {"Nr\nstolika"_mz, 0, 0xC1, 7},
    {"Ilość\nmiejsc"_mz, 0, 0x1C1, 7},
    {"Stan"_mz, 0, 9, 7},
    {"Opis"_mz, 0, 8, 40},
    {"Wygląd"_mz, 0, 0xC9, 9},
    {"X"_mz, 0, 0xC1, 7},
    {"Y"_mz, 0, 0xC1, 7},
};
// Register types 1858 and 1868 both use descriptor 1269, so a change here shows in both.
const ColumnDef kColumns1269[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Nr\nzamów."_mz, 0, 1, 7},
    {"Nr\nsali"_mz, 0, 1, 7},
    {"Nr\nstolika"_mz, 0, 1, 7},
    {"Operator"_mz, 0, 1, 8},
    {"Kwota\nrachunku"_mz, 0, 0x2104, 10},
    {"Kwota\nrabatu"_mz, 0, 0x2104, 10},
    {"Data\notwarcia"_mz, 0, 0x208, 8},
    {"Godz\notwarcia"_mz, 0, 0x408, 8},
    {"Stan"_mz, 0, 9, 17},
    {"Ilość\nstorn"_mz, 0, 0x101, 7},
    {"Wartość\nstornowań"_mz, 0, 0x2104, 10},
    {"Nr\nkierowcy"_mz, 0, 1, 8},
    {"Ilość\nosób"_mz, 0, 0x101, 8},
    {"Nr\nPondrel"_mz, 0, 1, 9},
    {"Uwagi"_mz, 0, 8, 20},
    {"Zmiana\notwarcia"_mz, 0, 1, 8},
    {"Odjęte\ndodatki"_mz, 0, 0x2104, 10},
    {"Karta\nrabatowa"_mz, 0, 8, 16},
    {"Nr\nstrefy"_mz, 0, 1, 6},
    {"Nr\nstanowiska"_mz, 0, 1, 10},
    {"Sposób\npłatności"_mz, 0, 9, 10},
    {"Telefon"_mz, 0, 8, 16},
    {"Nazwisko"_mz, 0, 8, 25},
    {"Adres"_mz, 0, 8, 25},
    {"Uwagi dostawy\ndo domu"_mz, 0, 8, 30},
    {"Nip"_mz, 0, 8, 13},
    {"Dostawa\nna\ngodzinę"_mz, 0, 0x408, 8},
    {"Sposób\ndostawy"_mz, 0, 9, 25},
    {"Dostawa\nna\ndzień"_mz, 0, 0x208, 8},
    {nullptr, 0, 0x88, 5},
    {"Gotówka"_mz, 0, 0x2004, 10},
    {"Karta"_mz, 0, 0x2004, 10},
    {"Bon"_mz, 0, 0x2004, 10},
    {"Czek"_mz, 0, 0x2004, 10},
};
// The columns of an order line, shared by the order contents and the
// closed bills' lines.
constexpr ColumnDef kOrderLineColumns[] = {
    {"Nazwa produktu"_mz, 0, 8, 40},
    {"Symbol\nproduktu"_mz, 0, 8, 8},
    {"Ilość"_mz, 0, 0x103, 9},
    {"Ilość\nstorno-\nwana"_mz, 0, 0x103, 9},
    {"Jm."_mz, 0, 8, 5},
    {"Cena\nbrutto"_mz, 0, 0x2004, 10},
    {"Rabat\nproc."_mz, 0, 7, 6},
    {"Wartość\nbrutto"_mz, 0, 0x2104, 10},
    {"Wartość\nstornowana"_mz, 0, 0x2104, 10},
    {"Stan"_mz, 0, 9, 16},
    {"Ilość\nzlecona\nkuchni"_mz, 0, 0x103, 9},
    {"Nr\ndania"_mz, 0, 1, 9},
    {"Data"_mz, 0, 0x208, 8},
    {"Godz"_mz, 0, 0x408, 8},
    {"Nr\nsali"_mz, 0, 1, 7},
    {"Nr\nstolika"_mz, 0, 1, 7},
    {"Operator"_mz, 0, 1, 9},
    {"Nr\nzamów."_mz, 0, 1, 7},
    {"Nr\nceny"_mz, 0, 9, 4},
    {"Uwagi\ndla\nkuchni"_mz, 0, 8, 40},
    {"Operator\nktóry\nstornował"_mz, 0, 1, 9},
    {"Data\nstorno"_mz, 0, 0x208, 8},
    {"Godz\nstorno"_mz, 0, 0x408, 8},
    {"Mnożnik"_mz, 0, 7, 7},
};
constexpr auto kColumns1270 = Join(
    {
        {"Lp."_mz, 0, 0x41, 3},
    },
    kOrderLineColumns,
    {
        {"GTU"_mz, 0, 9, 13},
        {"PLU"_mz, 0, 8, 16},
        {nullptr, 0, 8, 50},
        {nullptr, 0, 2, 11},
        {nullptr, 0, 2, 11},
        {nullptr, 0, 2, 11},
        {nullptr, 0, 2, 11},
        {nullptr, 0, 0x2004, 10},
        {nullptr, 0, 0x2004, 10},
        {nullptr, 0, 0x2004, 10},
        {nullptr, 0, 1, 6},
        {nullptr, 0, 1, 6},
        {nullptr, 403, 9, 6},
        {nullptr, 1000, 9, 20},
        {nullptr, 0, 1, 10},
        {"Drukuj\nnadrukarkach"_mz, 0, 9, 12},
        {nullptr, 0, 1, 6},
        {nullptr, 0, 1, 6},
        {nullptr, 0, 1, 6},
        {nullptr, 0, 1, 6},
        {nullptr, 0, 1, 6},
        {nullptr, 362, 8, 14},
        {nullptr, 0, 1, 6},
        {nullptr, 0, 0x2004, 11},
        {nullptr, 0, 1, 6},
        {nullptr, 1455, 9, 32},
        {nullptr, 1001, 9, 25},
        {nullptr, 0, 1, 11},
        {"Ilość\nwydana\nklientowi"_mz, 0, 2, 11},
        {"Godz\nzmian"_mz, 0, 0x408, 8},
        {nullptr, 390, 9, 10},
        {"Wydrukowano\nna\ndrukarkach"_mz, 0, 9, 12},
    });
const ColumnDef kColumns1271[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Operator"_mz, 0, 1, 9},
    {"Typ\noperatora"_mz, 0, 9, 11},
    {"Nazwa operatora"_mz, 0, 8, 40},
    {"Pasek magnetyczny\nkod klucza\nPIN operatora"_mz, 0, 8, 20},
    {"Dozwolone\nceny"_mz, 0, 9, 11},
    {"Nr\nkierowcy"_mz, 0, 1, 9},
    {"Max\ndop.\nrabat"_mz, 0, 7, 6},
    {"PIN\ndla\nPondrel"_mz, 0, 2, 11},
    {"Data\nrozpocz.\npracy"_mz, 0, 0x208, 8},
    {"Godz\nrozpocz.\npracy"_mz, 0, 0x408, 8},
    {"Data\nzakończ.\npracy"_mz, 0, 0x208, 8},
    {"Godz\nzakończ.\npracy"_mz, 0, 0x408, 8},
    {"Data\nostatn.\nlogowania"_mz, 0, 0x208, 8},
    {"Godz\nostatn.\nlogowania"_mz, 0, 0x408, 8},
    {"Nr\nsali"_mz, 0, 1, 6},
    {"Domyślna\ngrupa\ntowarowa"_mz, 0, 9, 20},
};
const ColumnDef kColumns1272[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Nr\nsali"_mz, 0, 1, 7},
    {"Nr\nstolika"_mz, 0, 1, 7},
};
const ColumnDef kColumns1273[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Data"_mz, 0, 0x208, 8},
    {"Godz"_mz, 0, 0x408, 8},
    {"Kwota\nrachunku"_mz, 0, 0x2104, 10},
    {"Kwota\nrabatu"_mz, 0, 0x2104, 10},
    {"Typ\ndokumentu\nksięgowego"_mz, 0, 9, 10},
    {"Nr\ndokumentu\nksięgowego"_mz, 0, 8, 16},
    {"Typ\ndokumentu\ndodatkowego"_mz, 0, 9, 10},
    {"Nr\ndokumentu\ndodatkowego"_mz, 0, 8, 16},
    {"Nr\nzamów."_mz, 0, 1, 7},
    {"Nr\nzmiany"_mz, 0, 1, 7},
    {"Nr\nsali"_mz, 0, 1, 7},
    {"Nr\nstolika"_mz, 0, 1, 7},
    {"Operator"_mz, 0, 1, 9},
    {"Data\notwarcia"_mz, 0, 0x208, 8},
    {"Godz\notwarcia"_mz, 0, 0x408, 8},
    {"Stan"_mz, 0, 9, 17},
    {"Gotówka\nPLN"_mz, 0, 0x2104, 10},
    {"Karta"_mz, 0, 0x2104, 10},
    {"Bon"_mz, 0, 0x2104, 10},
    {"Czek"_mz, 0, 0x2104, 10},
    {"Euro"_mz, 0, 0x2104, 10},
    {"Reszta\nPLN"_mz, 0, 0x2104, 10},
    {"Przelew"_mz, 0, 0x2104, 10},
    {"Ilość\nstorn"_mz, 0, 0x101, 7},
    {"Wartość\nstornowań"_mz, 0, 0x2104, 10},
    {"Ilość\nosób"_mz, 0, 0x101, 8},
    {"Nr\nPondrel"_mz, 0, 1, 9},
    {"Zmiana\nna której\notwarto"_mz, 0, 1, 9},
    {"Wartość\nodjętych\ndodatków"_mz, 0, 0x2104, 10},
    {"Operator\nzamykający\nrachunek"_mz, 0, 1, 10},
    {"Nr\nkierowcy"_mz, 0, 1, 10},
    {"Opis"_mz, 0, 8, 20},
    {"Prowizja\nkierowcy"_mz, 0, 0x2104, 10},
    {"Nr\nstanowiska"_mz, 0, 1, 10},
    {"Telefon"_mz, 0, 8, 16},
    {"Nazwisko"_mz, 0, 8, 25},
    {"Adres"_mz, 0, 8, 25},
    {"Uwagi dostawy\ndo domu"_mz, 0, 8, 30},
    {"Napiwek"_mz, 0, 0x2104, 10},
    {"Sposób\ndostawy"_mz, 0, 9, 25},
};
// Shared by register types 1863 and 1870, which both map to descriptor 1274.
const ColumnDef kColumns1274[] = {
    {"Lp."_mz, 0, 0x41, 3},
    {"Data"_mz, 0, 0x208, 8},
    {"Godz"_mz, 0, 0x408, 8},
    {"Nazwa produktu"_mz, 0, 8, 40},
    {"Symbol\nproduktu"_mz, 0, 8, 8},
    {"Ilość\nzlecona\nkuchni"_mz, 0, 0x103, 9},
    {"Jm."_mz, 0, 8, 5},
    {"Stan"_mz, 0, 9, 11},
    {"Nr\ndania"_mz, 0, 1, 9},
    {"Data\nreali-\nzacji"_mz, 0, 0x208, 8},
    {"Godz\nreali-\nzacji"_mz, 0, 0x408, 8},
    {"Nr\nsali"_mz, 0, 1, 7},
    {"Nr\nstolika"_mz, 0, 1, 7},
    {"Operator"_mz, 0, 1, 9},
    {"Nr\nzamów."_mz, 0, 1, 7},
    {"Uwagi\ndla\nkuchni"_mz, 0, 8, 40},
    {"Czas\nprzygotow.\n(szt/min.)"_mz, 0, 0x101, 10},
    {"Masa\nz\nwagi"_mz, 0, 3, 9},
    {nullptr, 1000, 9, 32},
    {"Opis"_mz, 0, 8, 20},
};
// The only list whose type and format tables are longer than its columns: DescriptorDef gives them
// four entries for three columns, and the last stays zero.
const ColumnDef kColumns1275[] = {
    {"Opis"_mz, 0, 8, 60},
    {"Ilość"_mz, 0, 0x103, 9},
    {"Wartość"_mz, 0, 0x2104, 10},
};
const ColumnDef kColumns1276[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Data"_mz, 0, 0x208, 8},
    {"Godzina"_mz, 0, 0x408, 8},
    {"Typ\nraportu"_mz, 0, 9, 30},
    {"Operator"_mz, 0, 1, 8},
    {"Nr\nzmiany"_mz, 0, 1, 8},
    {"Inic\njały"_mz, 0, 8, 4},
};
const ColumnDef kColumns1277[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Nr mag."_mz, 0, 1, 8},
    {"Identyfikar"_mz, 0, 1, 8},
    {"flagi\ntowaru"_mz, 0, 1, 8},
    {"drukarki"_mz, 0, 1, 8},
    {"typ\ntowaru"_mz, 0, 1, 8},
    {"czy\ndostępny"_mz, 0, 1, 8},
    {"max il.\nskl."_mz, 0, 1, 8},
    {"skl.\nbezpł."_mz, 0, 1, 8},
    {"nast.\ngrupa"_mz, 0, 1, 8},
    {"akcja"_mz, 0, 1, 8},
    {"nr\nkoloru"_mz, 0, 1, 8},
};
// After three leading columns the same four repeat five times, 23 in all. Counting from zero, the
// multiplier of component k is at 2 + 4k: 6 for the first and 22 for the fifth.
const ColumnDef kColumns1278[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Nr mag."_mz, 0, 1, 8},
    {"Identyfikar"_mz, 0, 1, 8},
    {"Nr mag.1"_mz, 0, 1, 8},
    {"Identyfikar1"_mz, 0, 1, 8},
    {"opcje1"_mz, 0, 1, 8},
    {"Mnożnik1"_mz, 0, 7, 10},
    {"Nr mag.2"_mz, 0, 1, 8},
    {"Identyfikar2"_mz, 0, 1, 8},
    {"opcje2"_mz, 0, 1, 8},
    {"Mnożnik2"_mz, 0, 7, 10},
    {"Nr mag.3"_mz, 0, 1, 8},
    {"Identyfikar3"_mz, 0, 1, 8},
    {"opcje3"_mz, 0, 1, 8},
    {"Mnożnik3"_mz, 0, 7, 10},
    {"Nr mag.4"_mz, 0, 1, 8},
    {"Identyfikar4"_mz, 0, 1, 8},
    {"opcje4"_mz, 0, 1, 8},
    {"Mnożnik4"_mz, 0, 7, 10},
    {"Nr mag.5"_mz, 0, 1, 8},
    {"Identyfikar5"_mz, 0, 1, 8},
    {"opcje5"_mz, 0, 1, 8},
    {"Mnożnik5"_mz, 0, 7, 10},
};
const ColumnDef kColumns1279[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Nr"_mz, 0, 1, 6},
    {"Host"_mz, 0, 8, 20},
    {"Port"_mz, 0, 1, 6},
    {"Użytownik"_mz, 0, 8, 20},
    {"Hasło"_mz, 0, 8, 10},
    {"Katalog zdalny"_mz, 0, 8, 40},
    {"Pasywny"_mz, 0, 9, 7},
    {"Nazwa restauracji"_mz, 0, 8, 40},
    {"Plik lokalny"_mz, 0, 8, 20},
    {"Opcje"_mz, 0, 1, 7},
};
// The order line columns start at index 5 here but at index 1 in 1270, so a position in one list
// does not carry over to the other.
constexpr auto kColumns1280 = Join(
    {
        {"Lp."_mz, 0, 0x41, 4},
        {"Data"_mz, 0, 0x208, 8},
        {"Godz"_mz, 0, 0x408, 8},
        {"Nr\ndokumentu\nksięgowego"_mz, 0, 8, 16},
        {"Nr\ndokumentu\ndodatkowego"_mz, 0, 8, 16},
    },
    kOrderLineColumns,
    {
        {nullptr, 1000, 9, 32},
        {nullptr, 1001, 9, 20},
        {"Nazwa kelnera"_mz, 0, 8, 40},
    });
const ColumnDef kColumns1281[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Nr\nstrefy"_mz, 0, 1, 6},
    {"Nazwa\nstrefy"_mz, 0, 8, 40},
    {"Prowizja\ndla\nkierowcy"_mz, 0, 0x2004, 9},
    {"Cena\ndostawy"_mz, 0, 0x2004, 9},
};
const ColumnDef kColumns1282[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Operator"_mz, 0, 1, 9},
    {"Nazwa operatora"_mz, 0, 8, 40},
    {"Nr\nzmiany"_mz, 0, 1, 7},
    {"Data\nrozpocz.\npracy"_mz, 0, 0x208, 8},
    {"Godz\nrozpocz.\npracy"_mz, 0, 0x408, 8},
    {"Data\nostatn.\nlogowania"_mz, 0, 0x208, 8},
    {"Godz\nostatn.\nlogowania"_mz, 0, 0x408, 8},
    {"Czas\nPracy\n(w sek.)"_mz, 0, 0x102, 11},
};
const ColumnDef kColumns1283[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Nr\nstrefy"_mz, 0, 1, 6},
    {"Ulica"_mz, 0, 8, 40},
    {"od\nnumeru"_mz, 0, 1, 6},
    {"do\nnumeru"_mz, 0, 1, 6},
    {"Miasto"_mz, 0, 8, 30},
};
const ColumnDef kColumns1284[] = {
    {" Lp."_mz, 0, 0x41, 4},
    {"Nr sali"_mz, 0, 1, 7},
    {"X"_mz, 0, 1, 7},
    {"Y"_mz, 0, 1, 7},
    {"Skala X"_mz, 0, 7, 8},
    {"Skala Y"_mz, 0, 7, 8},
    {"Kąt"_mz, 0, 7, 8},
    {"Warstwa"_mz, 0, 1, 7},
    {"Plik obrazka"_mz, 0, 8, 40},
    {"Zespół"_mz, 0, 1, 7},
};
// The times here use 0x608, which gives the short time format, where the other lists use 0x408.
const ColumnDef kColumns1285[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Data\nrozpocz."_mz, 0, 0x208, 8},
    {"Godz\nrozpocz."_mz, 0, 0x608, 7},
    {"Data\nzakończ."_mz, 0, 0x208, 8},
    {"Godz\nzakończ."_mz, 0, 0x608, 7},
    {"Nr\nrezer-\nwacji"_mz, 0, 1, 10},
    {"Nr\nzmiany"_mz, 0, 1, 10},
    {"Nr\nsali"_mz, 0, 1, 10},
    {"Nr\nstolika"_mz, 0, 1, 10},
    {"Operator"_mz, 0, 1, 10},
    {"Data\notwarcia"_mz, 0, 0x208, 10},
    {"Godz\notwarcia"_mz, 0, 0x608, 10},
    {"Stan"_mz, 0, 9, 10},
    {"Uwagi"_mz, 0, 8, 25},
};
const ColumnDef kColumns1286[] = {
    {"Lp."_mz, 0, 0x41, 4},
    {"Typ\nrabatu"_mz, 0, 9, 10},
    {"Opis"_mz, 0, 8, 40},
    {"Rabat\nproc."_mz, 0, 7, 6},
    {"Rabat\nkwotowy"_mz, 0, 0x2004, 10},
};

struct DescriptorDef {
  int id;
  const char* title;
  // Equals the last number in the kTypes rows that point to this descriptor, for example 746 for
  // 1269; the two must change together.
  int recordSize;
  int hostSize;     // the size the host uses with the register
  // Goes both into the descriptor and into byte 3 of each of its column entries.
  int columnGroup;
  int kind1E;
  const ColumnDef* columns;
  int columnCount;
  // Zero means as many entries as there are columns. A value given here must not be below
  // columnCount, because BuildDescriptor writes one type and one format for each column.
  int tableLength;  // entries of the type and format tables
  int keyBar;       // the key bar under the list (descriptor field 0x66)
};

// The key bars under the lists. A register whose callback acts on keys of
// its own shows them in a key bar of the module's template block (style
// 0x6000, column 1, row 23), one button a key whose id and hot key are the
// key's word. Of the module's untitled templates these are the key bars:
//   31827 operators (1271)        31828 tables (1268)
//   31829 open bills (1269)       31830 order contents (1270)
//   31831 closed bills (1273)     31841 kitchen items (1274)
//   31860 report archive (1276)   31879 hall elements (1284)
//   31900 reservations (1285)
// The other lists show a key bar of the host's: 298 (tools and print) where
// the list edits its records, 620 (print) where its records are made by the
// module's own screens and reports.
constexpr int kToolsKeys = kHostToolsKeyBar, kPrintKeys = kHostPrintKeyBar;

// Expands to two initialisers, columns and columnCount, so the pointer and the length cannot drift
// apart. std::data and std::size accept both the plain arrays and the std::array that Join
// returns.
#define COLS(id) std::data(kColumns##id), static_cast<int>(std::size(kColumns##id))
// The row index is also the index into each Catalogue array. Lookups by id take the first match,
// so ids must stay unique.
const DescriptorDef kDescriptorDefs[] = {
    {1268, "Restauracja - stoliki"_mz, 260, 24, 4, 3, COLS(1268), 0, 31828},
    {1269, "Rachunki otwarte"_mz, 746, 144, 5, 1, COLS(1269), 0, 31829},
    {1270, "Zawartość zamówienia"_mz, 509, 120, 5, 3, COLS(1270), 0, 31830},
    {1271, "Operatorzy"_mz, 1278, 0, 5, 3, COLS(1271), 0, 31827},
    {1272, "Stoliki operatora"_mz, 106, 0, 4, 3, COLS(1272), 0, kToolsKeys},
    {1273, "Rachunki zamknięte"_mz, 616, 360, 5, 1, COLS(1273), 0, 31831},
    {1274, "Produkty zamówione w kuchni"_mz, 455, 48, 5, 3, COLS(1274), 0, 31841},
    {1275, "Raport"_mz, 277, 48, 3, 1, COLS(1275), 4, kPrintKeys},
    {1276, "Archiwum raportów"_mz, 289, 0, 4, 3, COLS(1276), 0, 31860},
    {1277, "Opcje towarów"_mz, 36, 0, 4, 1, COLS(1277), 0, kPrintKeys},
    {1278, "Zestawy"_mz, 1006, 0, 4, 1, COLS(1278), 0, kPrintKeys},
    {1279, "Serwery FTP"_mz, 436, 0, 4, 4, COLS(1279), 0, kToolsKeys},
    {1280, "Wyciąg z rachunków zamkniętych"_mz, 656, 120, 5, 1, COLS(1280), 0, kPrintKeys},
    {1281, "Strefy dostaw do domu"_mz, 261, 0, 5, 3, COLS(1281), 0, kToolsKeys},
    {1282, "Czas pracy kelnerów"_mz, 137, 24, 5, 1, COLS(1282), 0, kPrintKeys},
    {1283, "Przynależność ulic do stref dostaw"_mz, 249, 0, 6, 3, COLS(1283), 0, kToolsKeys},
    {1284, "Elementy wystroju sali"_mz, 266, 0, 3, 3, COLS(1284), 0, 31879},
    {1285, "Rezerwacje stolików"_mz, 274, 0, 5, 1, COLS(1285), 0, 31900},
    {1286, "Rabaty definowane"_mz, 313, 0, 5, 3, COLS(1286), 0, kToolsKeys},
};
#undef COLS
constexpr int kDescriptorCount = sizeof kDescriptorDefs / sizeof kDescriptorDefs[0];

// The descriptors with their tables, completed while the library loads.
struct Catalogue {
  // The descriptors hold raw pointers into the vectors below. Once built, a vector may have its
  // elements changed but must not be resized or reassigned, or the host would read freed memory.
  RegisterDescriptor descriptors[kDescriptorCount];
  std::vector<uint8_t> columns[kDescriptorCount];
  std::vector<uint16_t> types[kDescriptorCount];
  std::vector<uint16_t> formats[kDescriptorCount];
  std::vector<uint8_t> widths[kDescriptorCount];
};

// Built on first call, because BuildDescriptors runs before the ordinary static initialisers of
// the library and a plain global might not be constructed yet.
Catalogue& TheCatalogue() {
  static Catalogue c;
  return c;
}

// Copies the fixed numbers of row i, sizes the four tables, fills them column by column and only
// then stores their addresses in the descriptor.
void BuildDescriptor(int i) {
  Catalogue& c = TheCatalogue();
  const DescriptorDef& def = kDescriptorDefs[i];
  RegisterDescriptor& d = c.descriptors[i];
  const int n = def.columnCount;
  const int tables = def.tableLength ? def.tableLength : n;
  // 1275 becomes 0x804FB, so registerId is not the plain id for that register. Lookups compare the
  // id in kDescriptorDefs instead.
  d.registerId = def.id == 1275 ? (def.id | 0x80000) : def.id;
  // One bit for each copy still to be made. MakeCopies clears the bits it handles, 0x9F in all, so
  // 0x60 remains after it has served every one of them.
  d.pendingCopies = 0x00FF;
  d.recordSize = static_cast<uint16_t>(def.recordSize);
  d.hostSize = def.hostSize;
  d.columnCount = static_cast<uint16_t>(n);
  d.columnGroup = static_cast<uint16_t>(def.columnGroup);
  d.widthTableLength = static_cast<uint16_t>(n);
  d.columnCount2 = static_cast<uint16_t>(n);
  d.kind1E = static_cast<uint16_t>(def.kind1E);
  d.tableLength = static_cast<uint16_t>(tables);
  d.keyBarTemplate = static_cast<uint16_t>(def.keyBar);
  c.columns[i].assign(static_cast<size_t>(6 * n), 0);
  // These two are zeroed to their full length, which the loop may not reach. For 1275 the types
  // end as 0x0008, 0x0103, 0x2104, 0.
  c.types[i].assign(static_cast<size_t>(tables), 0);
  c.formats[i].assign(static_cast<size_t>(tables), 0);
  c.widths[i].assign(static_cast<size_t>(n), 0);
  for (int k = 0; k < n; ++k) {
    const ColumnDef& col = def.columns[k];
    // A column entry has six bytes: the column number twice, a constant 1, the column group and a
    // two-byte text number. The number has one byte, so a list can hold at most 255 columns; the
    // longest here has 57.
    uint8_t* e = &c.columns[i][static_cast<size_t>(6 * k)];
    e[0] = static_cast<uint8_t>(k + 1);
    e[1] = static_cast<uint8_t>(k + 1);
    e[2] = 1;
    e[3] = static_cast<uint8_t>(def.columnGroup);
    uint16_t text = static_cast<uint16_t>(col.hostText);
    if (col.caption) {
      // This runs while the library loads, where no caller of the module's own could catch an
      // exception, so a failed registration costs only the caption.
      try {
        text = HostRegisterCaption(col.caption);
      } catch (...) {
        text = 0;  // a host without the caption registry: reported at start
      }
    }
    // Copied bytewise, since an address inside a byte table carries no promise of alignment for a
    // 16-bit store.
    std::memcpy(e + 4, &text, 2);
    c.types[i][static_cast<size_t>(k)] = col.type;
    c.formats[i][static_cast<size_t>(k)] = FixedColumnFormat(col.type);
    c.widths[i][static_cast<size_t>(k)] = col.width;
  }
  d.title = def.title;
  // Taken after the last assign, because an earlier address could be invalidated by the
  // allocation.
  d.columns = c.columns[i].data();
  d.types = c.types[i].data();
  d.formats = c.formats[i].data();
  d.widths = c.widths[i].data();
}

// The captions are registered with the host once the host functions are
// bound (the binding runs first, at the library's earliest initialiser).
__attribute__((constructor(102))) void BuildDescriptors() {
  for (int i = 0; i < kDescriptorCount; ++i) BuildDescriptor(i);
}

// What stood in the host's cells before the module's hooks, needed to pass calls on and to restore
// the cells. The flags record whether the previous values have been saved.
struct Hooks {
  HostRegisterTypeHookFn previousTypeHook = nullptr;
  bool typeHookInstalled = false;
  HostRecordLayoutHookFn previousA = nullptr, previousB = nullptr, previousC = nullptr;
  bool layoutHooksInstalled = false;
};

Hooks& TheHooks() {
  static Hooks h;
  return h;
}

// Cells A and C are taken over only to pass calls through. Without a previous hook the answer is
// 0, the same as for a type nobody handled.
int LayoutPassA(int type, int any, int* a, int* b, int* c) {
  HostRecordLayoutHookFn p = TheHooks().previousA;
  return p ? p(type, any, a, b, c) : 0;
}

int LayoutPassC(int type, int any, int* a, int* b, int* c) {
  HostRecordLayoutHookFn p = TheHooks().previousC;
  return p ? p(type, any, a, b, c) : 0;
}

// MakeCopies writes through the pointer straight after this check, so it relies on HostFatalExit
// not returning. Each call passes a code of its own, which tells which allocation failed.
void FatalIfNull(const void* p, int code) {
  if (!p) HostFatalExit(code);
}

}  // namespace

// Tests run from the most specific: first the whole 0x0F00 digit for date and time, then the money
// flag, then the low byte. 0x2104 has digit 1, which matches no case, and is money by 0x2000;
// 0x0103 falls through to thousandths; 0x0041 matches nothing and is plain.
uint16_t FixedColumnFormat(uint16_t type) {
  switch (type & 0x0F00) {
    case 0x0200:
      return kListFormatDate;
    case 0x0400:
      return kListFormatTime;
    case 0x0600:
      return kListFormatShortTime;
    default:
      break;
  }
  if ((type & 0x2000) || (type & 0xFF) == 4) return kListFormatMoney;
  if ((type & 0xFF) == 3) return kListFormatThousandths;
  if ((type & 0xFF) == 7) return kListFormatPercent;
  return kListFormatPlain;
}

// Column counts from zero. The change is made in place, so the descriptor's formats pointer sees
// it at once, but a formatsCopy that MakeCopies has already made keeps the old value. An unknown
// register or a column out of range changes nothing and gives false.
bool SetColumnFormat(int registerId, int column, uint16_t format) {
  for (int i = 0; i < kDescriptorCount; ++i) {
    if (kDescriptorDefs[i].id != registerId) continue;
    std::vector<uint16_t>& formats = TheCatalogue().formats[i];
    if (column < 0 || column >= kDescriptorDefs[i].columnCount || static_cast<size_t>(column) >= formats.size())
      return false;
    formats[static_cast<size_t>(column)] = format;
    return true;
  }
  return false;
}

const RegisterTypeInfo* FindRegisterType(int type) {
  for (const RegisterTypeInfo& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

// The pointer leads into the catalogue itself and stays valid while the library is loaded; callers
// must not free it. An id outside the catalogue gives null.
RegisterDescriptor* ModuleDescriptor(int registerId) {
  for (int i = 0; i < kDescriptorCount; ++i)
    if (kDescriptorDefs[i].id == registerId) return &TheCatalogue().descriptors[i];
  return nullptr;
}

// Has the host set up the register's buffer before handing out the descriptor, and drops the
// buffer address that CurrentRecordOf returns from the same call.
RegisterDescriptor* BoundModuleDescriptor(int registerId) {
  RegisterDescriptor* d = ModuleDescriptor(registerId);
  if (d) HostInitRegisterBuffer(d, 106);
  return d;
}

void* CurrentRecordOf(int registerId) {
  RegisterDescriptor* d = ModuleDescriptor(registerId);
  return d ? HostInitRegisterBuffer(d, 106) : nullptr;
}

// Returns the type itself to claim it. Types not in kTypes go to the earlier hook, or give 0 when
// there was none, so other users of the cell keep working. Both output pointers may be null, and
// then only the claim is made.
int RegisterTypeHook(int type, RegisterDescriptor** descriptor, char* fileName, int number) {
  MESORA_TRACE(-1061);
  const RegisterTypeInfo* t = FindRegisterType(type);
  if (!t) {
    HostRegisterTypeHookFn previous = TheHooks().previousTypeHook;
    return previous ? previous(type, descriptor, fileName, number) : 0;
  }
  // Types with callersNumber build the name from the number passed in, giving a file for each
  // number: 1859 with number 12 uses 12. The others ignore it and use the type, so 1857 is named
  // from 1857 whatever the caller passes.
  if (fileName) HostBuildRegisterFileName(t->callersNumber ? number : type, fileName, "MMM", t->extension, t->kind);
  if (descriptor) *descriptor = ModuleDescriptor(t->descriptorId);
  return type;
}

// Answers for the two bill types and returns 1; each output is optional. Other types are passed to
// the hook that was in cell B.
int RecordSizeHook(int type, int any, int* a, int* b, int* c) {
  MESORA_TRACE(-1062);
  if (type == GASTRO_RACHUNKI) {
    if (a) *a = 436;
    if (b) *b = 26;
    if (c) *c = 64;
    return 1;
  }
  if (type == GASTRO_RACHUNKI_ZAMKNIETE) {
    if (a) *a = 494;
    if (b) *b = 84;
    if (c) *c = 38;
    return 1;
  }
  HostRecordLayoutHookFn previous = TheHooks().previousB;
  return previous ? previous(type, any, a, b, c) : 0;
}

int InstallRecordSizeHooks() {
  MESORA_TRACE(-1063);
  Hooks& h = TheHooks();
  // Installing twice would save the module's own hooks as the previous ones, and each would then
  // call itself without end.
  if (h.layoutHooksInstalled) return 1;
  HostRecordLayoutHookFn* cells[] = {&HostLayoutHookCellA(), &HostLayoutHookCellB(), &HostLayoutHookCellC()};
  // All three cells are checked before any is written, so the hooks go in together or not at all.
  // A result of 0 leaves the host untouched and a later call can try again.
  for (HostRecordLayoutHookFn* cell : cells)
    if (!*cell) return 0;
  // The old hooks are saved before the cells change, since a call arriving through a new hook
  // looks for them at once.
  h.previousA = *cells[0];
  h.previousB = *cells[1];
  h.previousC = *cells[2];
  *cells[0] = HostEdge<&LayoutPassA>;
  *cells[1] = HostEdge<&RecordSizeHook>;
  *cells[2] = HostEdge<&LayoutPassC>;
  h.layoutHooksInstalled = true;
  return 1;
}

void InstallRegisterTypeHook() {
  MESORA_TRACE(-1064);
  Hooks& h = TheHooks();
  // Unlike the layout cells, an empty cell is acceptable here, because RegisterTypeHook copes with
  // having no previous hook.
  if (h.typeHookInstalled) return;
  h.previousTypeHook = HostRegisterTypeHookCell();
  HostRegisterTypeHookCell() = HostEdge<&RegisterTypeHook>;
  h.typeHookInstalled = true;
}

void RemoveCatalogueHooks() {
  MESORA_TRACE(-1065);
  Hooks& h = TheHooks();
  // The cell is restored only while it still holds the module's hook. If another hook was placed
  // on top, writing the old value back would cut that one off. The previous pointers are kept, so
  // a call still arriving through such a hook is passed on.
  if (h.typeHookInstalled && HostRegisterTypeHookCell() == HostEdge<&RegisterTypeHook>) HostRegisterTypeHookCell() = h.previousTypeHook;
  h.typeHookInstalled = false;
  if (h.layoutHooksInstalled) {
    if (HostLayoutHookCellA() == HostEdge<&LayoutPassA>) HostLayoutHookCellA() = h.previousA;
    if (HostLayoutHookCellB() == HostEdge<&RecordSizeHook>) HostLayoutHookCellB() = h.previousB;
    if (HostLayoutHookCellC() == HostEdge<&LayoutPassC>) HostLayoutHookCellC() = h.previousC;
    h.layoutHooksInstalled = false;
  }
}

// Puts itself at the head of the host's chain, ahead of the contexts already there, so it is asked
// first. It keeps the descriptor pointers without owning the descriptors.
OvRpcCtxWtyka::OvRpcCtxWtyka(RegisterDescriptor* const* descriptors, int count) {
  MESORA_TRACE(-1066);
  next = HostContextChainHead();
  HostContextChainHead() = this;
  for (int i = 0; i < count; ++i) Add(descriptors[i]);
}

OvRpcCtxWtyka::~OvRpcCtxWtyka() {
  // Out of the host's chain: whoever pointed at this context now points at
  // the next one.
  try {
    // Walks the links rather than the nodes, so the head and a middle position are handled alike:
    // A, this, B becomes A, B. If this context is not in the chain, nothing changes.
    for (OvRpcCtx** link = &HostContextChainHead(); *link; link = &(*link)->next) {
      if (*link == this) {
        *link = next;
        break;
      }
    }
  } catch (...) {
    // A destructor must not let an exception out, as that would end the process, so it is reported
    // instead.
    ReportStoppedException();
  }
}

int OvRpcCtxWtyka::Add(RegisterDescriptor* descriptor) { return items_.Append(descriptor, 10) ? 1 : 0; }

// Compares addresses, not register ids: a copy of a descriptor is not owned.
bool OvRpcCtxWtyka::Owns(const RegisterDescriptor* descriptor) const {
  return std::find(items_.begin(), items_.end(), descriptor) != items_.end();
}

// Makes the private copies the flags ask for, each only while its pointer
// is still null; clears every handled bit in the request and in the
// descriptor's pending flags.
int OvRpcCtxWtyka::MakeCopies(RegisterDescriptor* d, int& flags) {
  // Flags is the caller's own variable, so clearing bits here also tells the caller what is left
  // to ask of the next context.
  auto done = [&](int bit) {
    flags &= ~bit;
    d->pendingCopies = static_cast<uint16_t>(d->pendingCopies & ~bit);
  };
  if (flags & 0x01) {
    if (!d->columnOrder) {
      // At least one byte is requested, so a null result can only mean failure even for a list
      // without columns. The starting order is 1, 2, 3 and so on, each column in its own place.
      d->columnOrder = static_cast<uint8_t*>(std::malloc(d->columnCount2 ? d->columnCount2 : 1));
      FatalIfNull(d->columnOrder, 4601);
      for (int i = 0; i < d->columnCount2; ++i) d->columnOrder[i] = static_cast<uint8_t>(i + 1);
    }
    if (!d->cell) {
      d->cell = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
      FatalIfNull(d->cell, 4602);
    }
    // Cleared before forwarding, so the contexts further along see only the remaining bits: a
    // request of 0x03 is forwarded as 0x02.
    done(0x01);
    ForwardA(d, flags);
  }
  if (flags & 0x02) {
    if (!d->formatsCopy) {
      // Sized by tableLength, not by the column count: 1275 copies four entries, 8 bytes, for its
      // three columns.
      d->formatsCopy = static_cast<uint16_t*>(std::malloc(2u * (d->tableLength ? d->tableLength : 1)));
      FatalIfNull(d->formatsCopy, 4603);
      std::memcpy(d->formatsCopy, d->formats, 2u * d->tableLength);
    }
    done(0x02);
  }
  if (flags & 0x04) {
    if (!d->widthsCopy) {
      d->widthsCopy = static_cast<uint8_t*>(std::malloc(d->widthTableLength ? d->widthTableLength : 1));
      FatalIfNull(d->widthsCopy, 4604);
      std::memcpy(d->widthsCopy, d->widths, d->widthTableLength);
    }
    done(0x04);
  }
  if (flags & 0x08) {
    if (!d->typesCopy) {
      d->typesCopy = static_cast<uint16_t*>(std::malloc(2u * (d->tableLength ? d->tableLength : 1)));
      FatalIfNull(d->typesCopy, 4605);
      std::memcpy(d->typesCopy, d->types, 2u * d->tableLength);
    }
    done(0x08);
  }
  if (flags & 0x10) {
    if (!d->columnsCopy) {
      // Six bytes an entry, the layout BuildDescriptor writes; the two must agree.
      d->columnsCopy = static_cast<uint8_t*>(std::malloc(6u * (d->columnCount ? d->columnCount : 1)));
      FatalIfNull(d->columnsCopy, 4606);
      std::memcpy(d->columnsCopy, d->columns, 6u * d->columnCount);
    }
    done(0x10);
  }
  if (flags & 0x80) {
    if (!d->titleCopy) {
      // The buffer is zeroed and one byte longer than the most strncpy copies, so a title of 200
      // characters or more is cut but still terminated. A failed allocation is not fatal here:
      // titleCopy stays null.
      d->titleCopy = static_cast<char*>(std::calloc(201, 1));
      if (d->titleCopy && d->title) std::strncpy(d->titleCopy, d->title, 200);
    }
    done(0x80);
  }
  // Success means every requested bit was handled. Asking for 0x41 makes the copies for 0x01,
  // leaves 0x40 and gives 0, so the caller passes 0x40 on.
  return flags ? 0 : 1;
}

// Serves a descriptor of its own first. MakeCopies reduces flags, so the next context receives
// only what is left; for a foreign descriptor it receives the whole request. The last context in
// the chain falls back to the base class, and an exception gives 0.
int OvRpcCtxWtyka::RequestCopiesA(RegisterDescriptor* descriptor, int flags) {
  MESORA_TRACE(-1067);
  return GuardedCallback(0, [&] {
    if (Owns(descriptor) && MakeCopies(descriptor, flags)) return 1;
    return next ? next->RequestCopiesA(descriptor, flags) : OvRpcCtx::RequestCopiesA(descriptor, flags);
  });
}

int OvRpcCtxWtyka::RequestCopiesB(RegisterDescriptor* descriptor, int flags) {
  MESORA_TRACE(-1068);
  return GuardedCallback(0, [&] {
    if (Owns(descriptor) && MakeCopies(descriptor, flags)) return 1;
    return next ? next->RequestCopiesB(descriptor, flags) : OvRpcCtx::RequestCopiesB(descriptor, flags);
  });
}

// Makes no ownership test and only passes the call along the chain. MakeCopies uses it to let the
// later contexts take part once the column order exists.
int OvRpcCtxWtyka::ForwardA(RegisterDescriptor* descriptor, int flags) {
  return GuardedCallback(0, [&] { return next ? next->ForwardA(descriptor, flags) : OvRpcCtx::ForwardA(descriptor, flags); });
}

int OvRpcCtxWtyka::ForwardB(RegisterDescriptor* descriptor, int flags) {
  return GuardedCallback(0, [&] { return next ? next->ForwardB(descriptor, flags) : OvRpcCtx::ForwardB(descriptor, flags); });
}

// Empties the descriptor list and puts this context at the head again, so descriptors must be
// added anew before it owns any. It must not be in the chain at the time: if it were the head,
// next would point to itself and a walk would never end.
void OvRpcCtxWtyka::Relink() {
  items_.Free();
  GuardedCallback([&] {
    next = HostContextChainHead();
    HostContextChainHead() = this;
  });
}

namespace {
// Owns the module's one context; resetting it runs the destructor, which takes the context out of
// the host's chain.
std::unique_ptr<OvRpcCtxWtyka>& ContextOwner() {
  static std::unique_ptr<OvRpcCtxWtyka> context;
  return context;
}
}  // namespace

OvRpcCtxWtyka* RegisterContext() { return ContextOwner().get(); }

void CreateRegisterContext() {
  MESORA_TRACE(-1069);
  // A second call keeps the existing context, so the chain never receives two from here.
  if (RegisterContext()) return;
  static const int kInContext[] = {1268, 1269, 1270, 1271, 1273, 1272, 1274, 1275, 1276,
                                   1277, 1278, 1282, 1280, 1281, 1283};
  RegisterDescriptor* list[15];
  for (int i = 0; i < 15; ++i) list[i] = ModuleDescriptor(kInContext[i]);
  auto context = std::make_unique<OvRpcCtxWtyka>(list, 15);
  // With these three the context owns 18 of the 19 descriptors; 1279 is left out here as well.
  for (int id : {1284, 1285, 1286}) context->Add(ModuleDescriptor(id));
  // Ownership moves only once every descriptor is added. If an Add throws before that, the local
  // pointer destroys the context and so unlinks it.
  ContextOwner() = std::move(context);
}

void DeleteRegisterContext() {
  MESORA_TRACE(-1070);
  // Does nothing when there is no context, so it may be called repeatedly.
  ContextOwner().reset();
}

void RegisterDescriptorsWithHost() {
  MESORA_TRACE(-1071);
  // 1279 is reached through the register-type hook only.
  static const int kRegistered[] = {1269, 1268, 1270, 1271, 1272, 1273, 1274, 1275, 1276,
                                    1277, 1278, 1282, 1280, 1281, 1283, 1284, 1285, 1286};
  // Room for the 18 descriptors and the closing null that marks the end of the list. Adding an id
  // to kRegistered requires a larger array.
  RegisterDescriptor* list[19];
  int n = 0;
  for (int id : kRegistered) list[n++] = ModuleDescriptor(id);
  list[n] = nullptr;
  HostRegisterDescriptors(list);
}

}  // namespace mesora
