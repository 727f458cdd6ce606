// The template reader over the module's compiled block and over a fixture
// with controls of every type; the block the module hands the host.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/templates.h"
#include "hostapi/mazovia.h"

namespace {

using lodrik::DataKind;
using lodrik::DialogTemplate;
using lodrik::TemplateBlock;
using lodrik::TemplateError;

// The function returns a value, so it can use EXPECT but not ASSERT. A file that cannot be opened
// is noted as a failure and gives an empty vector.
std::vector<uint8_t> ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top byte is widened to unsigned before the shift, as a byte of 0x80 or more shifted by 24
// would not fit an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Expected {
  int id;
  const char* title;
};

// The order is that of the block, since the test compares entry by entry. The ids have gaps (31844
// and 31856, for example), so an entry's place cannot be worked out from its id. A template added
// to or taken out of the block needs the same change here and in the counts of 179 below.
const Expected kTemplates[] = {
    {31821, "Lista operatorów"_mz},
    {31822, "Wskaż rachunek"_mz},
    {31823, "Wprowadź kod operatora"_mz},
    {31824, "Zamówienie"_mz},
    {31825, "Operatorzy"_mz},
    {31826, "Mesora - Restauracja"_mz},
    {31827, ""_mz},
    {31828, ""_mz},
    {31829, ""_mz},
    {31830, ""_mz},
    {31831, ""_mz},
    {31832, "Dane podstawowe"_mz},
    {31833, "Stoliki"_mz},
    {31834, "Wprowadź kod operatora"_mz},
    {31835, "Definiowanie stolików"_mz},
    {31836, "Parametry stolika"_mz},
    {31837, "Opcje lokalne"_mz},
    {31838, "Rachunek"_mz},
    {31839, ""_mz},
    {31840, "Produkty"_mz},
    {31841, ""_mz},
    {31842, "Drukarki konfiguracja"_mz},
    {31843, "Konfiguracja wydruku w kuchni"_mz},
    {31845, "Wybierz kod ESC drukarki"_mz},
    {31846, ""_mz},
    {31847, "Opcje czytnika magnetycznego klawiaturowego"_mz},
    {31848, "Raporty kelnerskie"_mz},
    {31849, ""_mz},
    {31850, "Ustawienia komunikacji z drukarką kuchenną"_mz},
    {31851, "Konfiguracja wydruku"_mz},
    {31852, "Konfiguracja wydruku"_mz},
    {31853, "Lista produktów"_mz},
    {31854, "Uprawnienia operatora"_mz},
    {31855, "Dodatki"_mz},
    {31857, "Wprowadź zakres dat lub numerów"_mz},
    {31858, "Lista składników zestawu"_mz},
    {31859, "Rachunki zamknięte"_mz},
    {31860, ""_mz},
    {31861, "Wprowadź zakres dat lub numerów"_mz},
    {31862, "Raport kelnera"_mz},
    {31863, "Podgląd"_mz},
    {31864, "Raport zmiany"_mz},
    {31865, "Podgląd zamówienia"_mz},
    {31866, "Odczyt kodu wagowego"_mz},
    {31867, "Wybór operatora - logowanie"_mz},
    {31868, "Konfiguracja wydruków na drukarce systemowej"_mz},
    {31869, "Konfiguracja wydruku kredytu hotelowego"_mz},
    {31870, "Konfiguracja terminala kuchennego i powiadamiacza"_mz},
    {31871, "Właściwości terminala kuchennego"_mz},
    {31872, "Mesora - KUCHNIA"_mz},
    {31873, "Komunikat od kelnera"_mz},
    {31874, "Wybór składników zestawu"_mz},
    {31875, "Dostawa do domu"_mz},
    {31876, "Konfiguracja wydruku 'na wynos'"_mz},
    {31877, "Wprowadź zakres filtru"_mz},
    {31878, "Domyślne parametry towaru"_mz},
    {31879, ""_mz},
    {31880, "Proszę czekać..."_mz},
    {31881, "Konfiguracja wydruku raportu"_mz},
    {31882, "Raporty"_mz},
    {31883, "Wprowadź zakres dat lub numerów zmian"_mz},
    {31884, "Zwrot zamówienia"_mz},
    {31885, "Domyślne parametry grupy"_mz},
    {31886, "Opisy ogólne"_mz},
    {31887, "Własny ciąg znaków"_mz},
    {31888, "Konfiguracja mobilnych bonowników"_mz},
    {31889, "Komunikacja z Pondrel, ESC-przerwanie"_mz},
    {31890, ""_mz},
    {31891, "Opcje czytnika zbliżeniowego"_mz},
    {31892, "Parametry towaru dla celów Mesora"_mz},
    {31893, "Rabat Happy Hours"_mz},
    {31894, "Opcje czytnika magnetycznego"_mz},
    {31895, "Wprowadź zakres dat"_mz},
    {31896, "Konfiguracja identyfikatora telefonicznego"_mz},
    {31897, "Telefony"_mz},
    {31898, "Opcje zawansowane bonowników"_mz},
    {31900, ""_mz},
    {31901, "Dopuszczalne ceny"_mz},
    {31902, "Status pozycji zamówienia"_mz},
    {31903, "Status całego zamówienia"_mz},
    {31904, ""_mz},
    {31905, ""_mz},
    {31906, ""_mz},
    {31907, ""_mz},
    {31908, "Wprowadź"_mz},
    {31909, "Wprowadź szukany numer"_mz},
    {31910, "Historia transakcji"_mz},
    {31911, "Podgląd dokumentu"_mz},
    {31912, "Integracja z programem hotelowym"_mz},
    {31914, "Wybierz pokój"_mz},
    {31915, "Funkcje menadżera"_mz},
    {31916, "Fiskalizacja niezafiskalizowanych paragonów"_mz},
    {31917, "Opcje czytnika Dallas"_mz},
    {31918, "Kalkulacja(zamówienie) z okresu"_mz},
    {31919, "Wskaż kalkulację(zamówienie)"_mz},
    {31920, "Sposób autoryzacji kelnerów"_mz},
    {31921, "Konfiguracja przywoływacza"_mz},
    {31922, "Konfiguracja Syscall"_mz},
    {31923, "Wprowadź datę okresu usuwania"_mz},
    {31924, "Deklaracja gotówki"_mz},
    {31925, ""_mz},
    {31926, "Wprowadź zakres dat lub numerów"_mz},
    {31927, "Konfiguracja - Chart"_mz},
    {31928, "Opcje globalne"_mz},
    {31929, "Wprowadź kartę"_mz},
    {31930, "Wprowadź zakres raportów zmiany"_mz},
    {31931, "Wprowadź opis rozchodu"_mz},
    {31934, "Podgląd zamówienia zakończonego"_mz},
    {31935, "Lista imprez"_mz},
    {31936, "Szczegóły imprezy"_mz},
    {31937, "Opcje czytnika Mera Projekt MP00202 USB"_mz},
    {31938, "Ulice"_mz},
    {31939, "Duplikuj z przesunięciem element sali"_mz},
    {31940, "Hasło centralki"_mz},
    {31942, "Archiwum"_mz},
    {31943, "Wybierz pokój"_mz},
    {31944, "Komendy modemowe"_mz},
    {31945, "Telefony kontrahena"_mz},
    {31946, "Rezerwacje stolików"_mz},
    {31947, ""_mz},
    {31948, "Rezerwacja stolika"_mz},
    {31949, ""_mz},
    {31950, "Podaj parametry nowej rezerwacji"_mz},
    {31951, ""_mz},
    {31952, "Kopiowanie uprawnień operatora"_mz},
    {31953, "Konfiguracja"_mz},
    {31954, "Lista dodatków indywidualnych"_mz},
    {31955, "Funkcje kelnera"_mz},
    {31956, "Wprowadź kod produktu"_mz},
    {31957, "Opcje serwisowe"_mz},
    {31958, "Opcje serwisowe"_mz},
    {31959, "Opis stornowania"_mz},
    {31960, "Wybierz osobę"_mz},
    {31961, "Konfiguracja Syscall 5010"_mz},
    {31962, "Podgląd"_mz},
    {31963, ""_mz},
    {31964, "Konfiguracja wydruku bonu po fiskalizacji"_mz},
    {31965, ""_mz},
    {31966, "NPOS funkcje"_mz},
    {31967, "Wprowadź kod oraz PIN"_mz},
    {31968, "Samoobsługa"_mz},
    {31969, "Samoobsługa Ekran Pionowy"_mz},
    {31970, "Konfiguracja"_mz},
    {31971, ""_mz},
    {31972, ""_mz},
    {31973, "Zamówienie"_mz},
    {31974, "Konfiguracja - PMS Previo"_mz},
    {31975, "Wybierz pokój"_mz},
    {31976, "Wybierz osobę"_mz},
    {31977, ""_mz},
    {31978, "Drukarki"_mz},
    {32171, ""_mz},
    {32172, ""_mz},
    {32173, "Właściwości elementu"_mz},
    {32174, "Właściwości stolika"_mz},
    {32175, ""_mz},
    {32176, ""_mz},
    {32177, ""_mz},
    {32180, "Definowanie przycisków"_mz},
    {32181, ""_mz},
    {32182, "Zaprogramuj czcionki w drukarce IBM-4610"_mz},
    {32183, "Wybór składników zestawu"_mz},
    {32184, ""_mz},
    {32185, ""_mz},
    {32187, ""_mz},
    {32188, ""_mz},
    {32190, ""_mz},
    {32191, ""_mz},
    {32192, ""_mz},
    {32197, ""_mz},
    {32198, "WYBIERZ OBRAZEK"_mz},
    {32199, "Definiowanie grup"_mz},
    {32200, "Obsługa sali"_mz},
    {32201, ""_mz},
    {32202, "Stoliki"_mz},
    {32203, ""_mz},
    {32204, ""_mz},
    {32205, ""_mz},
    {32206, ""_mz},
};

// Walks the raw bytes without the reader, then checks that the reader comes to the same count and
// end. The block is a 32-bit length, the templates one after another, and the four trailer bytes
// "DLG0".
TEST(TemplateBlockTest, WalkBySizeWordsEndsAtTrailer) {
  const std::vector<uint8_t> block = ReadBytes(MESORA_TEMPLATES_BIN);
  ASSERT_GE(block.size(), 8u);
  // The length word does not count its own four bytes, hence the 4 added. After that end there
  // must be exactly the trailer's four bytes.
  const std::size_t end = 4 + Le32(block.data());
  ASSERT_EQ(end + 4, block.size());
  std::size_t pos = 4;
  int count = 0;
  while (pos < end) {
    // Stops the test before a size word would be read at or beyond the trailer.
    ASSERT_LE(pos + 4, end);
    // The size word leaves out the first four bytes of its template: a size of 100 moves on by
    // 104. Even a size of 0 moves the walk forward, so it comes to an end.
    pos += 4 + Le16(&block[pos]);
    ++count;
  }
  // A wrong size somewhere in the chain would make the walk step over the trailer's start instead
  // of landing on it.
  EXPECT_EQ(pos, end);
  EXPECT_EQ(0, std::memcmp(&block[end], "DLG0", 4));
  EXPECT_EQ(count, 179);

  const TemplateBlock read = TemplateBlock::Read(block.data(), block.size());
  ASSERT_EQ(read.Templates().size(), 179u);
  const DialogTemplate& last = read.Templates().back();
  // Offsets are counted from the start of the block, length word included, so the last template
  // ends where the trailer begins.
  EXPECT_EQ(last.offset + last.size, end);
}

TEST(TemplateBlockTest, IdsAndTitlesAreTheModulesList) {
  const std::vector<uint8_t> block = ReadBytes(MESORA_TEMPLATES_BIN);
  const TemplateBlock read = TemplateBlock::Read(block.data(), block.size());
  // Has to hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(read.Templates().size(), std::size(kTemplates));
  for (std::size_t i = 0; i < std::size(kTemplates); ++i) {
    const DialogTemplate& t = read.Templates()[i];
    EXPECT_EQ(t.id, kTemplates[i].id) << "entry " << i;
    EXPECT_EQ(t.title, kTemplates[i].title) << "template " << t.id;
    const DialogTemplate* found = read.Find(kTemplates[i].id);
    ASSERT_NE(found, nullptr);
    // Comparing addresses shows that Find gives the entry in the list itself, not a copy, and that
    // no earlier template has the same id.
    EXPECT_EQ(found, &t);
  }
  // 31820 and 32207 lie just outside the first and last ids of the list; an unknown id gives null.
  EXPECT_EQ(read.Find(31820), nullptr);
  EXPECT_EQ(read.Find(32207), nullptr);
}

// The fixture holds one template with controls of types 0 to 7. Its header is compared first, then
// the controls in order, then the formats of the input fields.
TEST(TemplateBlockTest, EveryControlTypeRoundTrips) {
  const std::vector<uint8_t> bytes = ReadBytes(MESORA_TEMPLATES_FIXTURE_BIN);
  const TemplateBlock block = TemplateBlock::Read(bytes.data(), bytes.size());
  ASSERT_EQ(block.Templates().size(), 1u);
  const DialogTemplate& t = block.Templates()[0];
  EXPECT_EQ(t.id, 40001);
  EXPECT_EQ(t.title, "Wszystkie kontrolki");
  EXPECT_EQ(t.style, 0x4008);
  EXPECT_EQ(t.column, 3);
  EXPECT_EQ(t.row, 5);
  EXPECT_EQ(t.width, 72);
  EXPECT_EQ(t.height, 24);

  struct Row {
    uint16_t type, id;
    uint8_t group, flags;
    uint16_t key;
    int16_t x, y, w, h;
    uint32_t extra;
    const char* caption;
  };
  // The first caption is split into two literals because a hex escape takes in as many hex digits
  // as follow: "\x05F12" would be read as a single escape. A letter between tildes in a caption is
  // also the control's key, as 'P' in "~P~rodukty".
  const Row rows[] = {
      {0, 20481, 0x80, 0x01, 0x8600, 2, 20, 12, 2, 7, "\x05" "F12\x01 OK"},
      {0, 16385, 0x20, 0, 'P', 2, 1, 12, 1, 0, "~P~rodukty"},
      {1, 16386, 0x10, 0, 0, 2, 3, 20, 3, 0, " Procentowy\n Kwotowy\n"},
      {2, 16387, 0, 0, 'N', 2, 7, 30, 1, 0, "~N~ie drukuj"},
      {2, 16388, 0, 0, 0, 2, 8, 30, 1, 0, "Drukuj opis"},
      {2, 16389, 0x20, 0, 0, 2, 9, 30, 1, 0, "Druga grupa"},
      {3, 0, 0, 0, 0, 2, 11, 10, 1, 0, "Nazwa:"},
      {4, 16390, 0x20, 0, 0, 40, 1, 30, 10, 0, "bc4Nr\rl-1Nazwa\rc12Typ\r"},
      {4, 16391, 0, 0, 0, 40, 12, 30, 1, 0, "Arial,=18n,100%,#000000"},
      {5, 16392, 0, 0, 0x000D, 12, 11, 20, 1, 0, ""},
      {5, 16393, 0, 0, 0, 12, 12, 6, 1, 0, "Ilość"_mz},
      {5, 16394, 0, 0, 0, 12, 13, 8, 1, 0, "Kąt"_mz},
      {5, 16395, 0, 0, 0, 12, 14, 10, 1, 0, "Kwota"},
      {6, 16396, 0, 0x48, 0, 12, 15, 14, 1, 0, " Procentowy\n Kwotowy\n"},
      {7, 0, 0, 0, 0, 1, 0, 70, 22, 0, "Ustawienia"},
  };
  // The loops below index t.controls directly, so a control too few has to stop the test here.
  ASSERT_EQ(t.controls.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const lodrik::TemplateControl& c = t.controls[i];
    const Row& r = rows[i];
    SCOPED_TRACE("control " + std::to_string(i));
    EXPECT_EQ(c.type, r.type);
    EXPECT_EQ(c.id, r.id);
    EXPECT_EQ(c.group, r.group);
    EXPECT_EQ(c.flags, r.flags);
    EXPECT_EQ(c.hotKey, r.key);
    EXPECT_EQ(c.x, r.x);
    EXPECT_EQ(c.y, r.y);
    EXPECT_EQ(c.width, r.w);
    EXPECT_EQ(c.height, r.h);
    EXPECT_EQ(c.extra, r.extra);
    EXPECT_EQ(c.caption, r.caption);
    // Controls of type 5 have a format and the others have none. The loop further down reads the
    // formats of controls 9 to 12 on the strength of this.
    EXPECT_EQ(c.format.has_value(), r.type == 5);
  }

  struct Format {
    uint16_t kind, second, flags;
    bool limits;
    int32_t low, high;
    std::size_t bytes;
  };
  // These belong to the four input fields, controls 9 to 12. Without limits, low and high are 0
  // and the format is 16 bytes long. With limits it is 20 bytes for 0 to 9999 and 24 for the two
  // wider ranges, which do not fit in 16 bits.
  const Format formats[] = {
      {40, 0, 0, false, 0, 0, 16},
      {6, 0, 0x40, true, 0, 9999, 20},
      {10, 3, 0x40, true, -360000, 360000, 24},
      {18, 0, 0x40, true, -1000000, 1000000, 24},
  };
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    const lodrik::FieldFormat& f = *t.controls[9 + i].format;
    SCOPED_TRACE("field " + std::to_string(i));
    EXPECT_EQ(f.kind, formats[i].kind);
    EXPECT_EQ(f.second, formats[i].second);
    EXPECT_EQ(f.flags, formats[i].flags);
    EXPECT_EQ(f.hasLimits, formats[i].limits);
    EXPECT_EQ(f.low, formats[i].low);
    EXPECT_EQ(f.high, formats[i].high);
    EXPECT_EQ(f.bytes.size(), formats[i].bytes);
  }
}

// The data record is laid out from the order of the controls, with no padding: each field starts
// where the one before it ends. The text at 10 is 41 bytes wide, so the next number starts at 51
// and the one after it at 53, although that is odd. Code that reads such a record cannot assume
// alignment.
TEST(TemplateBlockTest, DataRecordBindsControlsByPosition) {
  const std::vector<uint8_t> bytes = ReadBytes(MESORA_TEMPLATES_FIXTURE_BIN);
  const TemplateBlock block = TemplateBlock::Read(bytes.data(), bytes.size());
  const DialogTemplate& t = block.Templates()[0];
  struct Field {
    DataKind kind;
    std::size_t offset, width;
    // Places in t.controls, not control ids; a cluster of check boxes lists several.
    std::vector<std::size_t> controls;
  };
  // The input fields get their kind and width from their format: format kind 40 gives a text of 41
  // bytes, and 6, 10 and 18 give numbers of 2, 4 and 8. Check boxes 3 and 4 share one word, while
  // box 5, whose group is 0x20, begins another.
  const Field expected[] = {
      {DataKind::kPageMarker, 0, 2, {1}},      // the page tab; the OK button carries nothing
      {DataKind::kChoice, 2, 2, {2}},          // the radio group
      {DataKind::kOptionCluster, 4, 2, {3, 4}},
      {DataKind::kOptionCluster, 6, 2, {5}},   // marked: a cluster of its own
      {DataKind::kChoice, 8, 2, {7}},          // the list area; the label before it carries nothing
      {DataKind::kText, 10, 41, {9}},          // the font area before it carries nothing
      {DataKind::kNumber16, 51, 2, {10}},
      {DataKind::kNumber32, 53, 4, {11}},
      {DataKind::kNumber64, 57, 8, {12}},
      {DataKind::kChoice, 65, 2, {13}},        // the drop-down; the frame carries nothing
  };
  const std::vector<lodrik::DataField> layout = lodrik::DataRecordLayout(t);
  ASSERT_EQ(layout.size(), std::size(expected));
  for (std::size_t i = 0; i < layout.size(); ++i) {
    SCOPED_TRACE("field " + std::to_string(i));
    EXPECT_EQ(layout[i].kind, expected[i].kind);
    EXPECT_EQ(layout[i].offset, expected[i].offset);
    EXPECT_EQ(layout[i].width, expected[i].width);
    EXPECT_EQ(layout[i].controls, expected[i].controls);
  }
  // The last field starts at 65 and takes 2 bytes.
  EXPECT_EQ(lodrik::DataRecordSize(t), 67u);
}

// A cluster takes two bytes however many boxes it has, so sixteen is the most it can hold. The
// layout throws at the seventeenth rather than spilling into a second word.
TEST(TemplateBlockTest, OptionClusterOfMoreThanSixteenBoxesIsRefused) {
  DialogTemplate t;
  t.id = 40002;
  for (int i = 0; i < 17; ++i) {
    lodrik::TemplateControl c;
    c.type = templates::kCheckBox;
    c.id = static_cast<uint16_t>(16385 + i);
    t.controls.push_back(c);
  }
  EXPECT_THROW(lodrik::DataRecordLayout(t), TemplateError);
  // With sixteen boxes the cluster is full but allowed, and the record is that one word.
  t.controls.pop_back();
  EXPECT_EQ(lodrik::DataRecordSize(t), 2u);
  // The mark on the ninth box ends the first cluster after eight. With the unmarked box added
  // next, the second has nine, so there are seventeen boxes again but in two words, 4 bytes. The
  // limit holds for a cluster, not for the dialog.
  t.controls[8].group = templates::kDataGroupBit;
  t.controls.push_back(t.controls[0]);
  EXPECT_EQ(lodrik::DataRecordSize(t), 4u);
}

// The fixture with one defect applied at a time.
TEST(TemplateBlockTest, MalformedBlocksAreRefused) {
  const std::vector<uint8_t> good = ReadBytes(MESORA_TEMPLATES_FIXTURE_BIN);
  // The unchanged fixture has to be readable, or the refusals below would prove nothing about the
  // defects.
  ASSERT_NO_THROW(TemplateBlock::Read(good.data(), good.size()));
  // The length word of the first input field (type 5, length 36, type 5).
  std::size_t fieldLength = 0;
  // Looks for the words 5, 36, 5 in a row, one byte at a time so that no alignment is assumed. The
  // first match ends the search, and the length word is the middle one, two bytes in. Zero means
  // not found, which the next check catches; a real match cannot be there, as the search starts at
  // 32.
  for (std::size_t i = 4 + 28; i + 6 <= good.size() && !fieldLength; ++i)
    if (Le16(&good[i]) == 5 && Le16(&good[i + 2]) == 36 && Le16(&good[i + 4]) == 5) fieldLength = i + 2;
  ASSERT_NE(fieldLength, 0u);

  // The other deltas lie between -20 and 4, so 0x100 cannot be mistaken for a change to a byte.
  constexpr int kCut = 0x100;  // cuts the block at `at`
  struct Defect {
    const char* what;
    std::size_t at;
    int delta;  // added to the byte at `at`
  };
  // Offset 0 is the block's length word, 4 the first template's size, 6 its control count and 8
  // its 0xFFFF mark. A delta changes one byte, with no carry into the next. The input field's
  // length goes from 36 to 16, and the cut takes off the trailer and the last two bytes before it.
  const Defect defects[] = {
      {"length word too long", 0, 4},
      {"length word too short", 0, -4},
      {"trailer broken", good.size() - 1, 1},
      {"template size word too large", 4, 2},
      {"template size word too small", 4, -1},
      {"control count too large", 6, 1},
      {"0xFFFF mark missing", 8, -1},
      {"input field length below its header", fieldLength, -20},
      {"block cut short", good.size() - 6, kCut},
  };
  for (const Defect& d : defects) {
    // A fresh copy for each defect, so that they do not add up and one cannot hide another.
    std::vector<uint8_t> bad = good;
    if (d.delta == kCut)
      bad.resize(d.at);
    else
      bad[d.at] = static_cast<uint8_t>(bad[d.at] + d.delta);
    // The check does not stop the loop, so a defect that is accepted is named and the remaining
    // ones are still tried.
    EXPECT_THROW(TemplateBlock::Read(bad.data(), bad.size()), TemplateError) << d.what;
  }
  EXPECT_THROW(TemplateBlock::Read(nullptr, 0), TemplateError);
}

// The caller's block, hint text and path are spoiled after the call, and what the host stored must
// not change with them.
TEST(TemplateBlockTest, HostKeepsItsOwnCopyOfTheHandedBlock) {
  std::vector<uint8_t> bytes = ReadBytes(MESORA_TEMPLATES_FIXTURE_BIN);
  std::string hintText = "Podpowied\x9f";
  char path[300] = "/opt/orvanta/libmesora.so";
  const TemplateHint hints[] = {{3, hintText.c_str()}, {4, "Druga"}};
  // The trailer carries the magic, the block, the module's path, the number of hints and the
  // hints. The count must match the array, which has no end mark.
  TemplateBlockTrailer trailer{{'D', 'L', 'G', '0'}, bytes.data(), path, 2, hints};
  ASSERT_EQ(lodrik::StoreTemplateBlock(&trailer), 0);
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  // The length stays the same, so the x's go over the very bytes that hints[0] points to.
  hintText.assign(hintText.size(), 'x');
  path[0] = 0;

  // The pointer is kept for the end of the test, where it shows whether a refused block has
  // replaced this one.
  const TemplateBlock* stored = lodrik::StoredTemplateBlock();
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(stored->Find(40001), nullptr);
  EXPECT_EQ(stored->Find(40001)->controls.size(), 15u);
  EXPECT_STREQ(lodrik::StoredTemplateHint(3), "Podpowied\x9f");
  EXPECT_STREQ(lodrik::StoredTemplateHint(4), "Druga");
  // A number without a hint gives null, not an empty text.
  EXPECT_EQ(lodrik::StoredTemplateHint(5), nullptr);
  EXPECT_EQ(lodrik::StoredTemplateModulePath(), "/opt/orvanta/libmesora.so");

  // A broken block is refused and the stored one stays.
  std::vector<uint8_t> broken = ReadBytes(MESORA_TEMPLATES_FIXTURE_BIN);
  // This spoils the last byte of the trailer inside the block, while the magic in the structure is
  // right. The refusal therefore comes from reading the block itself.
  broken.back() = 'X';
  TemplateBlockTrailer bad{{'D', 'L', 'G', '0'}, broken.data(), nullptr, 0, nullptr};
  EXPECT_EQ(lodrik::StoreTemplateBlock(&bad), -1);
  TemplateBlockTrailer wrongMagic{{'D', 'L', 'G', '1'}, bytes.data(), nullptr, 0, nullptr};
  EXPECT_EQ(lodrik::StoreTemplateBlock(&wrongMagic), -1);
  EXPECT_EQ(lodrik::StoreTemplateBlock(nullptr), -1);
  // After three refusals the stored block is still at the same address and its hints are still
  // there. The refused trailers had no hints and no path, so a store that cleared the old ones
  // before checking the new would show up here.
  EXPECT_EQ(lodrik::StoredTemplateBlock(), stored);
  EXPECT_STREQ(lodrik::StoredTemplateHint(4), "Druga");
}

}  // namespace
