// The order window's command table: every command that may stand on the
// function-button bar or be given to a function key, with its caption,
// pictures and tooltip; and the mapping of function keys to commands.
#include "module/buttons/order_commands.h"

#include <cstdio>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/trace.h"
#include "module/buttons/button_bars.h"

namespace mesora {
namespace {

// Three empty records (their pictures join the module's picture table),
// the commands, and a record of zeros that ends the table.
OrderCommand table[kOrderCommandLeadingEmpty + kOrderCommandEntries + 1] = {
    {-1, 0x6E05, 0, nullptr, 0, nullptr},
    {-1, 0x6E4F, 0, nullptr, 0, nullptr},
    {-1, 0x6DC5, 0, nullptr, 0, nullptr},
    {0x45C1, 0x402C, -1, "\001c\001Przyciski"_mz, 0, nullptr},  // 0
    {0x4401, 0x4107, 0x6D9B, "\001c\001Wyjście"_mz, 0, "Opuszczenie\nbieżącego\nzamówienia"_mz},  // 1
    {0x419B, 0x6DBA, 0x6DBB, "\001c\001Zamówienie do kuchni"_mz, 0, "Wysyła\nzamówienie\ndo kuchni"_mz},  // 2
    {0x419C, 0x430D, 0x6DE3, "\001c\001Rachunek"_mz, 0, "Zakończenie\nzamówienia\ni wydruk paragonu\nfiskalnego lub faktury"_mz},  // 3
    {0x419E, -1, -1, "\001c\001Rachunek wstępny"_mz, 0, nullptr},  // 4
    {0x419D, -1, -1, "\001c\001Usuń zamówienie"_mz, 0, nullptr},  // 5
    {0x419F, -1, -1, "\001c\001Info do kuchni"_mz, 0, nullptr},  // 6
    {0x41A0, -1, -1, "\001c\001Waga przez kod"_mz, 0, nullptr},  // 7
    {0x41A1, -1, -1, "\001c\001Odczytaj wagę"_mz, 0, nullptr},  // 8
    {0x45C2, -1, -1, "\001c\001Szukaj po nazwie"_mz, 0, nullptr},  // 9
    {0x45C3, -1, -1, "\001c\001Szukaj po kodzie"_mz, 0, nullptr},  // 10
    {0x415B, -1, -1, "\001c\001Otwórz szufladę"_mz, 0, nullptr},  // 11
    {0x415C, -1, -1, "\001c\001Wpłata"_mz, 0, nullptr},  // 12
    {0x415D, -1, -1, "\001c\001Wypłata"_mz, 0, nullptr},  // 13
    {0x415F, -1, -1, "\001c\001Pozycja do kuchni"_mz, 0, nullptr},  // 14
    {0x4160, -1, -1, "\001c\001Minutnik pozycja"_mz, 0, nullptr},  // 15
    {0x4161, -1, -1, "\001c\001Minutnik danie"_mz, 0, nullptr},  // 16
    {0x4162, -1, -1, "\001c\001Pozycja na wynos"_mz, 0, nullptr},  // 17
    {0x4163, -1, -1, "\001c\001Program użytkownika"_mz, 0, nullptr},  // 18
    {0x4151, -1, -1, "\001c\001Seryjnie waga przez kod"_mz, 0, nullptr},  // 19
    {0x4152, 0x6DD4, 0x6DD6, "\001c\001Nowe zamówienie"_mz, 0, "Następne zamówienie\nbez zakończenia\npoprzedniego"_mz},  // 20
    {0x4153, -1, -1, "\001c\001Karta rabatowa"_mz, 0, nullptr},  // 21
    {0x4154, -1, -1, "\001c\001Zamknij bez fiskalizacji"_mz, 0, nullptr},  // 22
    {0x4155, -1, -1, "\001c\001Wpłata dr.fisk."_mz, 0, nullptr},  // 23
    {0x4156, -1, -1, "\001c\001Wypłata dr.fisk."_mz, 0, nullptr},  // 24
    {0x4157, -1, -1, "\001c\001Kopia zamówienia"_mz, 0, nullptr},  // 25
    {0x4147, -1, -1, "\001c\001Ceny 1"_mz, 0, nullptr},  // 26
    {0x4148, -1, -1, "\001c\001Ceny 2"_mz, 0, nullptr},  // 27
    {0x4149, -1, -1, "\001c\001Ceny 3"_mz, 0, nullptr},  // 28
    {0x4188, -1, -1, "\001c\001Ceny 4"_mz, 0, nullptr},  // 29
    {0x4189, -1, -1, "\001c\001Ceny 5"_mz, 0, nullptr},  // 30
    {0x414B, -1, -1, "\001c\001 1/2"_mz, 0, nullptr},  // 31
    {0x414C, -1, -1, "\001c\001 Zwrot pozycji"_mz, 0, nullptr},  // 32
    {0x414D, -1, -1, "\001c\001 Zamknij gotówką"_mz, 0, nullptr},  // 33
    {0x414E, -1, -1, "\001c\001 Zamknij kartą"_mz, 0, nullptr},  // 34
    {0x414F, -1, -1, "\001c\001 Zamknij bonem"_mz, 0, nullptr},  // 35
    {0x4150, -1, -1, "\001c\001 Zamknij przelew"_mz, 0, nullptr},  // 36
    {0x413D, -1, -1, "\001c\001 Makro 1"_mz, 0, nullptr},  // 37
    {0x413E, -1, -1, "\001c\001 Makro 2"_mz, 0, nullptr},  // 38
    {0x413F, -1, -1, "\001c\001 Makro 3"_mz, 0, nullptr},  // 39
    {0x4140, -1, -1, "\001c\001 Makro 4"_mz, 0, nullptr},  // 40
    {0x4141, -1, -1, "\001c\001 Makro 5"_mz, 0, nullptr},  // 41
    {0x4142, -1, -1, "\001c\001 Makro 6"_mz, 0, nullptr},  // 42
    {0x4158, -1, -1, "\001c\001 Drukuj na wynos"_mz, 0, nullptr},  // 43
    {0x4166, -1, -1, "\001c\001 Rabat całość"_mz, 0, nullptr},  // 44
    {0x4167, -1, -1, "\001c\001 Narzut całość"_mz, 0, nullptr},  // 45
    {0x4168, -1, -1, "\001c\001 Imprezy"_mz, 0, nullptr},  // 46
    {0x4169, -1, -1, "\001c\001 Łącz podobne"_mz, 0, nullptr},  // 47
    {0x416A, -1, -1, "\001c\001 Rabat kwotowy"_mz, 0, nullptr},  // 48
    {0x4179, -1, -1, "\001c\001 Rabat pozycja"_mz, 0, nullptr},  // 49
    {0x417A, -1, -1, "\001c\001 1/4"_mz, 0, nullptr},  // 50
    {0x417B, -1, -1, "\001c\001 Utarg"_mz, 0, nullptr},  // 51
    {0x417C, -1, -1, "\001c\001 Zwrot całości"_mz, 0, nullptr},  // 52
    {0x417D, -1, -1, "\001c\001 Zakończ przez RW"_mz, 0, nullptr},  // 53
    {0x417E, -1, -1, "\001c\001 Zamknij bonem\nbez fiskalizacji"_mz, 0, nullptr},  // 54
    {0x417F, -1, -1, "\001c\001 Informacja\no produkcie"_mz, 0, nullptr},  // 55
    {0x4180, -1, -1, "\001c\001 Wybór stolika"_mz, 0, nullptr},  // 56
    {0x4181, -1, -1, "\001c\001 Rozładowanie karty rabatowej"_mz, 0, nullptr},  // 57
    {0x4182, -1, -1, "\001c\001 Sprawdzenie karty rabatowej"_mz, 0, nullptr},  // 58
    {0x4183, -1, -1, "\001c\001 Wycofanie karty rabatowej"_mz, 0, nullptr},  // 59
    {0x418E, -1, -1, "\001c\001 Doładowanie karty rabatowej"_mz, 0, nullptr},  // 60
    {0x4185, -1, -1, "\001c\001 Wydaj\nklientowi"_mz, 0, nullptr},  // 61
    {0x4186, -1, -1, "\001c\001 Wydaj\nwszystko"_mz, 0, nullptr},  // 62
    {0x4187, 0x6E2A, 0x6D89, "\001c\001 Wyślij\nna TV"_mz, 0, "Wysłanie numeru\nzamówienia na\ntelewizor\n(Port UDP 3001)"_mz},  // 63
    {0x414A, -1, -1, "\001c\001Na ogień"_mz, 0, nullptr},  // 64
    {0x41A2, -1, -1, "\001c\001Adres\nwpisany"_mz, 0, nullptr},  // 65
    {0x418A, -1, -1, "\001c\001Zwiń/rozwiń\nzestaw"_mz, 0, nullptr},  // 66
    {0x418B, 0x6E2D, 0x6D89, "\001c\001Rachunek\nniefiskalny"_mz, 0, "Wyłącza fiskalizację\ndla bieżącego\nzamówienia"_mz},  // 67
    {0x418C, -1, -1, "\001c\001Tara"_mz, 0, nullptr},  // 68
    {0x418D, -1, -1, "\001c\001Zeruj"_mz, 0, nullptr},  // 69
    {0x4184, -1, -1, "\001c\001 Kolejność\npozycji"_mz, 0, nullptr},  // 70
    {0x418F, -1, -1, "\001c\001 Płatność\nz automatu"_mz, 0, nullptr},  // 71
    {0x4190, -1, -1, "\001c\001 Nalicz\nczas"_mz, 0, nullptr},  // 72
    {0x4191, -1, -1, "\001c\001 Zamknij\nhotel"_mz, 0, nullptr},  // 73
    {0x4192, -1, -1, "\001c\001 Zakończ\nimprezę"_mz, 0, nullptr},  // 74
    {0x4193, -1, -1, "\001c\001Kuchnia"_mz, 0, nullptr},  // 75
    {0x4194, -1, -1, "\001c\001Gotowe"_mz, 0, nullptr},  // 76
    {0x4195, -1, -1, "\001c\001Wydaj\npager"_mz, 0, nullptr},  // 77
    {0x4196, -1, -1, "\001c\001Przywołaj\npager"_mz, 0, nullptr},  // 78
    {0x4197, -1, -1, "\001c\001Drukuj\nbon"_mz, 0, nullptr},  // 79
    {0x4198, -1, -1, "\001c\001Usuń\nz kuchni"_mz, 0, nullptr},  // 80
    {0x4199, -1, -1, "\001c\001Napiwek"_mz, 0, nullptr},  // 81
    {0x41A6, 0x6E44, 0x6D89, "\001c\001 Wyślij do\ninnego Mesora"_mz, 0, "Wysłanie zamówienia\ndo innego\nMesora."_mz},  // 82
    {0x41A4, -1, -1, "\001c\001Uwagi do ost. pozycji"_mz, 0, nullptr},  // 83
    {0x41A7, -1, -1, "\001c\001 Płatność gotówką"_mz, 0, nullptr},  // 84
    {0x41A8, -1, -1, "\001c\001 Płatność kartą"_mz, 0, nullptr},  // 85
    {0x41A9, -1, -1, "\001c\001 Płatność bonem"_mz, 0, nullptr},  // 86
    {0x41AA, -1, -1, "\001c\001Wszystko na wynos"_mz, 0, nullptr},  // 87
    {0x41AB, -1, -1, "\001c\001 Rabaty\ndefiniowane"_mz, 0, nullptr},  // 88
    {0x41AC, -1, -1, "\001c\001Waga 1\nwskaż poz."_mz, 0, nullptr},  // 89
    {0x41AD, -1, -1, "\001c\001Waga 2\nwskaż poz."_mz, 0, nullptr},  // 90
    {0x41AE, -1, -1, "\001c\001Waga 1"_mz, 0, nullptr},  // 91
    {0x41AF, -1, -1, "\001c\001Waga 2"_mz, 0, nullptr},  // 92
    {0x41B0, 0x6D6A, 0x6D89, nullptr, 0, "Wpisanie NIP\ndrukowanego\nna paragonie"_mz},  // 93
    {0x41B1, -1, -1, "\001c\001Bez\nkuchni"_mz, 0, nullptr},  // 94
    {0x41B2, -1, -1, "\001c\001Które\ndrukarki"_mz, 0, nullptr},  // 95
    {0, 0, 0, nullptr, 0, nullptr},
};

}  // namespace

// Hands out the module's one table itself, not a copy, so a write through this pointer is seen by
// GetOrderCommand and FindOrderCommand as well. The table has 3 + 96 + 1 = 100 records. Code that
// walks it from here meets three records with id -1 first and must stop at the record with id 0.
OrderCommand* OrderCommandTable() { return table; }

// Takes an index that counts the empty records too, unlike the entry numbers written beside the
// table: entry e is n = e + 3. So n = 4 answers entry 1 (0x4401), n = 98 answers entry 95
// (0x41B2), and n = 99, the closing record, answers null. For n = 0 to 2 the answer is not null
// but a record with id -1 and no caption, so a caller has to look at the id before treating it as
// a command.
OrderCommand* GetOrderCommand(int n) {
  MESORA_TRACE(-6201);
  // The closing record of zeros is no command.
  if (n < 0 || n >= kOrderCommandLeadingEmpty + kOrderCommandEntries) return nullptr;
  // Points into the static table, so the record stays valid for the whole run and must not be
  // freed.
  return &table[n];
}

// Entry 0 is taken off the 96 entries, which leaves 95. These are n = 4 to n = 98 of
// GetOrderCommand, so a loop over this count has to add 4 to a zero-based index.
int OrderCommandCount() { return kOrderCommandEntries - 1; }

// Walks the commands in table order and answers the first record whose id matches, so ids have to
// stay unique: a second record with the same id would never be reached here.
OrderCommand* FindOrderCommand(int controlId) {
  MESORA_TRACE(-6202);
  // -1 is the id of the empty records and 0 that of the closing record, so neither can name a
  // command and the table is not walked for them.
  if (controlId == -1 || controlId == 0) return nullptr;
  // Covers indexes 3 to 98, the commands alone. The id 0x4401, for example, is met at index 4, on
  // the second step.
  for (int i = kOrderCommandLeadingEmpty; i < kOrderCommandLeadingEmpty + kOrderCommandEntries; ++i)
    if (table[i].id == controlId) return &table[i];
  // An id of the OrderCommandId list may well end here, because that list also names controls that
  // have no record, such as kCmdLogin (0x4407) and kCmdClock (0x45C0). Callers need the null check
  // even for those constants.
  return nullptr;
}

// Changes the look in two places: the table record, through the five-argument overload of the same
// name, and the control on the screen, if there is one. The overload takes its arguments in
// another order, with the pictures before the caption, and both pictures are plain ints, so a swap
// would still compile.
int SetOrderCommandLook(int controlId, const char* caption, int picture, int picture2) {
  MESORA_TRACE(-6203);
  // The record is looked up just to learn whether the table has the command; it is not written
  // through this pointer. The overload does the change and gets the caption as it came, null
  // included, while the control below gets an empty text for null.
  OrderCommand* c = FindOrderCommand(controlId);
  // The table keeps a copy of the caption (button_bars.cpp).
  if (c) SetOrderCommandLook(-1, controlId, picture, picture2, caption);
  // A window showing the command as a control of its own shows the new look.
  if (HostSetControlText(controlId, caption ? caption : "") >= 0) HostRedrawControl(controlId);
  // The answer speaks of the table alone. A control whose id has no record still takes the new
  // text above, and the answer is -1 all the same; a command in the table answers 0 even when the
  // running window has no such control.
  return c ? 0 : -1;
}

// Turns a key code into an index from 0 to 11: F1 to F10 give 0 to 9, F11 gives 10 and "@" gives
// 11. The order is that of the stored command settings, so changing a number here would hand a key
// another key's command.
int FunctionKeySlot(int key) {
  // These codes carry the key in the high byte and zero in the low byte. F3 is 0x3D00: 0x3D00 -
  // 0x3B00 = 0x0200, shifted by 8 gives 2. Without the low-byte test a code such as 0x3B41 would
  // pass the range check and be taken for F1.
  if (key >= kKeyF1 && key <= kKeyF10 && (key & 0xFF) == 0) return (key - kKeyF1) >> 8;
  // F11 does not follow F10 in the codes; the formula above would give 74 for it, so it has its
  // own case.
  if (key == kKeyF11) return 10;
  // This code is a plain character with a zero high byte, far below the F1 range, and takes the
  // last index.
  if (key == kKeyAt) return 11;
  // Not usable as an index: a caller has to test for -1 before reading a setting with it.
  return -1;
}

}  // namespace mesora
