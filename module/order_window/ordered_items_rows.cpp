// The rows of the order window's ordered-items list (and of the split
// dialog's two lists): one text per order line with its cells' colours,
// the course subtotals and the summary line; and the window's share of
// the list's events.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/orders/sets.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

// Composes the text and colour codes that the list control asks for, row by row. HandleEvent25
// serves the order's own lists and HandleEvent26 the saved ones; both go through
// OrderedItemRowText, where row -1 asks for the row count, -2 for the summary line, and another
// row gives an order line or a course subtotal. The answer points into itemRowText_, one string
// per list, so it holds only until the next text made for the same list. OfferToItemsList creates
// the list objects on the start event, and the presence of the second one switches the row layout
// to that of the split dialog.
constexpr uint16_t kItemPriceMissing = 0x0010;
constexpr uint16_t kItemWeightMissing = 0x0020;
constexpr uint16_t kItemAddOnMissing = 0x0400;
constexpr uint16_t kItemWeightUnconfirmed = 0x1000;
constexpr uint16_t kItem2TimeCharged = 0x0008;
// Amounts and prices are doubles, so zero is tested with this tolerance and not with ==.
constexpr double kZero = 0.00001;

// The volume unit the lines are counted in (Polish, whatever the
// summary's wording), and the currency's.
constexpr const char* kVolumeUnitText = "litr";
constexpr const char* kCurrencyUnitText = "zł";

// A word of the list in the user's language (module code page). Only
// words are translated, never a format: a wording file can not change
// what the formatting does.
std::string Translated(const char* text) {
  // A word the host returns no translation for is shown as it stands in the code.
  const char* t = HostTranslateText(text);
  return t ? t : text;
}

bool TimeCharged(const OrderItemRecord& l) { return (l.Status2 & kItem2TimeCharged) != 0; }

// The entry time plus minutes as "HH:MM" (hours past midnight wrap).
std::string TimePlusMinutes(const std::string& time, int minutes) {
  // Parts that can not be read stay 0. Example: "23:50:00" plus 20 minutes is 87000 seconds, 600
  // after the wrap, which prints as " 0:10"; an hour below ten is padded with a space, not a zero.
  int h = 0, m = 0, s = 0;
  std::sscanf(time.c_str(), "%d:%d:%d", &h, &m, &s);
  long total = (static_cast<long>(h) * 3600 + m * 60 + s + static_cast<long>(minutes) * 60) % 86400;
  if (total < 0) total += 86400;
  return TextPrintf("%2ld:%02ld", total / 3600, total / 60 % 60);
}

// The time text in front of a line's notes.
std::string TimerText(const OrderItemRecord& l) {
  // A time-charged line shows its entry time and the time elapsed since, worked out anew at each
  // call. Otherwise a line with MinutaWpisu shows the entry time moved by that many minutes, and
  // one without it gets no time at all.
  const std::string entered = FieldText(l.Godz);
  if (TimeCharged(l)) {
    char today[16] = {}, now[16] = {};
    HostTodayDate(today);
    HostCurrentTime(now);
    const std::string date = FieldText(l.Data);
    long seconds = HostDateTimeDiff(date.c_str(), today, entered.c_str(), now);
    // An entry time later than the host's clock counts as nothing elapsed, not as a negative time.
    if (seconds < 0) seconds = 0;
    const long hours = seconds / 3600;
    // Below 48 hours the text gives hours and minutes, from there on days and hours: 100000
    // seconds give 27 hours 46 minutes, 180000 give 2 days 2 hours.
    if (hours < 48)
      return entered + " " + Translated("minęło:"_mz) + TextPrintf("%ld ", hours) + Translated("godz") +
             TextPrintf(" %ld ", seconds / 60 % 60) + Translated("min");
    return entered + " " + Translated("minęło:"_mz) + TextPrintf("%ld ", hours / 24) + Translated("dni") +
           TextPrintf(" %ld ", hours % 24) + Translated("godz");
  }
  if (l.MinutaWpisu) return TimePlusMinutes(entered, l.MinutaWpisu).substr(0, 5) + " ";
  return {};
}

std::string Number(double v) { return TextPrintf("%g", v); }

// A text of the module's code page in UTF-8 (the summary line is UTF-8).
std::string ToUtf8(const char* text) {
  // One byte of the code page can grow to as many as three in UTF-8, hence the threefold buffer.
  std::string out(std::strlen(text) * 3 + 1, '\0');
  const int n = HostConvertCodePage(trubek::kMazovia, trubek::kUtf8, text, static_cast<int>(std::strlen(text)),
                                    out.data(), static_cast<int>(out.size()));
  // A failed conversion (zero or a negative length) gives an empty text.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

}  // namespace

intptr_t CZamowienie2::HandleEvent25(short row, short eventCode) {
  MESORA_TRACE(-320810);
  return OrderedItemRowText(lists, counts, row, eventCode, 0);
}

// The last argument picks the second text buffer, so a row of this list does not overwrite the
// text handed out for the first.
intptr_t CZamowienie2::HandleEvent26(short row, short eventCode) {
  MESORA_TRACE(-320811);
  return OrderedItemRowText(savedLists, savedCounts, row, eventCode, 1);
}

// Adds up the components of one set in the current list only. Null arguments mean the window's own
// lists and counts; a missing list gives 0, and a negative count is taken as 0 before the cast to
// unsigned.
double CZamowienie2::SetComponentsTotal(short setNumber, OrderItemRecord* const* lineLists, const int* lineCounts) {
  MESORA_TRACE(-320812);
  OrderItemRecord* const* ls = lineLists ? lineLists : lists;
  const int* cs = lineCounts ? lineCounts : counts;
  if (currentList < 0 || currentList >= kOrderLists || !ls[currentList]) return 0;
  return SumSetComponentValues(ls[currentList], static_cast<unsigned>(cs[currentList] > 0 ? cs[currentList] : 0),
                               setNumber);
}

std::string CZamowienie2::OrderSummaryText(OrderItemRecord* const* lineLists, const int* lineCounts) {
  MESORA_TRACE(-320813);
  // Quantities are kept in thousandths: 2500 shows as 2.5. The unit names passed on end with
  // nullptr, so a further spelling has to go in before it, as with the two for litres.
  const double pieces = OrderQuantityInUnits(lineLists, lineCounts, 0, "szt", nullptr) * 0.001;
  const double mass = OrderQuantityInUnits(lineLists, lineCounts, 0, "kg", nullptr) * 0.001;
  std::string quantities;
  const bool p = std::fabs(pieces) >= kZero, m = std::fabs(mass) >= kZero;
  const SummaryWords& words = summaryWords;
  if (p && m) quantities = TextPrintf("(%.3g) %.3g %s", pieces, mass, words.massUnit.c_str());
  else if (p) quantities = TextPrintf("(%.3g)", pieces);
  else if (m) quantities = TextPrintf("%.3g", mass);
  const double litres =
      OrderQuantityInUnits(lineLists, lineCounts, 0, kVolumeUnitText, "litr", "l", nullptr) * 0.001;
  if (std::fabs(litres) >= kZero) quantities += TextPrintf("   %.3g %s", litres, words.volumeUnit.c_str());
  if (quantities.size() > 127) quantities.resize(127);
  std::string discount;
  // The discount is in thousandths of a percent, so 10000 prints as "10%"; the format drops any
  // fraction.
  if (presetDiscount != 0) discount = TextPrintf("%s:%.f%%   ", words.discount.c_str(), presetDiscount * 0.001);
  double value = 0;
  // Only lists 0-2 make up the order's value; a list that is null is skipped whatever its count.
  for (int l = 0; l < 3; ++l)
    for (int i = 0; lineLists[l] && i < lineCounts[l]; ++i) value += lineLists[l][i].WartoscBrutto;
  std::string currency;
  const double rate = HostCurrencyRate();
  // The rate is the divisor below, so a zero rate leaves the second currency out. A value of
  // 430000 (43.00) at a rate of 4.3 gives 10.00.
  if (std::fabs(rate) >= kZero) {
    // The amount in the second currency (money units) and its name, as
    // the bill shows them.
    const char* name = HostCurrencyName();
    currency = TextPrintf(" (%.2f %s)", value / rate * 0.0001, name ? ToUtf8(name).c_str() : "");
  }
  // The text opens with the UTF-8 byte order mark, so whatever is put into it must be UTF-8 too;
  // that is why the currency name is converted first.
  std::string text = TextPrintf("%s %s\t%s  %s: %.2f %s%s \r", "\xEF\xBB\xBF", quantities.c_str(), discount.c_str(),
                            words.amountDue.c_str(), value * 0.0001, kCurrencyUnitText, currency.c_str());
  if (text.size() > 5001) text.resize(5001);
  return text;
}

intptr_t CZamowienie2::OrderedItemRowText(OrderItemRecord* const* lineLists, const int* lineCounts, int row,
                                          int /*eventCode*/, int second) {
  MESORA_TRACE(-320814);
  const int which = second ? 1 : 0;
  std::string& out = itemRowText_[which];
  // The count and the summary are answered before the changed flag is looked at, so asking for
  // them does not use the flag up.
  if (row == -1) return VisibleRowCount(lineLists, lineCounts, currentList);
  if (row == -2) {
    out = OrderSummaryText(lineLists, lineCounts);
    return reinterpret_cast<intptr_t>(out.c_str());
  }
  // After a change the first request for a row gets 0 in place of a text and clears the flag; the
  // next request is answered normally. Each of the two lists has its own flag.
  if (itemsListChanged[which]) {
    itemsListChanged[which] = 0;
    return 0;
  }
  const int index = RowToLineIndex(row, lineLists, lineCounts, currentList);
  OrderItemRecord* line = LineAtIndex(lineLists, lineCounts, index, currentList);
  // A row without a line gets an empty text, not a null pointer, which here is kept for the
  // changed list.
  if (!line) {
    out.clear();
    return reinterpret_cast<intptr_t>(out.c_str());
  }
  const OrderItemRecord& l = *line;
  if (l.Status & kItemCourseSeparator) {
    const OrderItemRecord* ls = lineLists[currentList];
    // The sum restarts at each earlier separator, so the subtotal covers just the course that ends
    // here. With lines of 10.00 and 5.00, a separator, a line of 8.00 and a second separator, the
    // second one shows course 2 with 8.00.
    int separators = 0;
    double sum = 0;
    for (int i = 0; i < index; ++i) {
      if (ls[i].Status & kItemCourseSeparator) {
        ++separators;
        sum = 0;
      } else {
        sum += ls[i].WartoscBrutto;
      }
    }
    const char* ruler = "_________________________________";
    const std::string wide = std::string(ruler) + ruler;
    out = TextPrintf("%-20.20s\n\r%-60.60s\n\x05%s %d\r%-30.30s\n\x05%.2f\r\r", ruler, wide.c_str(),
                     Translated("podsumowanie  dania nr").c_str(), separators + 1, ruler, sum / 10000);
    return reinterpret_cast<intptr_t>(out.c_str());
  }
  // Colours: the base b, the state s and the quantity cell's q.
  int b = 4;
  std::string quantity;
  // Base 1 is a line without preparation, 2 one whose Ilosc equals IloscKuchnia, and 4 one where
  // they differ. Only the last shows both numbers: 3000 against 2000 reads "3/2".
  if (l.Status & kItemNoPreparation) b = 1;
  else if (l.Ilosc == l.IloscKuchnia) b = 2;
  if (b == 4) quantity = TextPrintf("%g/%g", l.Ilosc / 1000.0, l.IloscKuchnia / 1000.0);
  else quantity = Number(l.Ilosc / 1000.0);
  int s = b;
  // Something still to be settled, or a zero price, turns the state colour to 3. A set's component
  // may have no price of its own, so its zero does not count.
  if ((std::fabs(l.CenaBrutto) < kZero && !(l.Status & kItemSetComponent)) ||
      (l.Status & (kItemWeightMissing | kItemWeightUnconfirmed | kItemAddOnMissing | kItemPriceMissing | kItemAddOn |
                   kItemSetMain)))
    s = 3;
  // The order of these two tests matters: a special price list replaces the 3 set above, and time
  // charging replaces both.
  if (l.ZnacznikiCennika & kItemSpecialPriceList) s = 6;
  if (TimeCharged(l)) s = 3;
  int q = TimeCharged(l) ? 3 : b;
  int qSecond = b;
  int nameFirst = b, nameSecond = b, valueSecond = b;

  // The name cell.
  std::string name = FieldText(l.Nazwa);
  std::string notes;
  const std::string timer = TimerText(l);
  if (l.Status & kItemMarksOrder)
    notes = timer + Translated("Na wynos") + " " + FieldText(l.Uwagi);
  else notes = timer + FieldText(l.Uwagi);
  if (notes.size() > 254) notes.resize(254);
  // An add-on or a component has its name moved to the notes, so it appears on the second line of
  // the cell, under an empty first one.
  if (l.Status & (kItemAddOn | kItemSetComponent)) {
    notes = notes.empty() ? name : name + " " + notes;
    name.clear();
  }
  if (!notes.empty()) notes = "\n\x05" + notes;

  // The quantity cell.
  const bool unitSize = l.Mnoznik != 0 && l.Mnoznik != 1000;
  // The assignments below run from weakest to strongest, each replacing the text before it, so
  // moving one changes which state the waiter sees. In the split dialog the second list skips them
  // and shows only the quantity and the unit size.
  if (second == 0 || !itemLists_[1]) {
    if (l.Status & kItemWeightUnconfirmed) quantity = Translated("zatw.\nwagę"_mz);
    if (l.Status & kItemPrintAgain) quantity = Number(l.Ilosc / 1000.0);
    // Example: Ilosc 2000 with Mnoznik 500 and the unit kg gives "2" and below it "0.5kg". A
    // Mnoznik of 0 or 1000 counts as no unit size.
    if (unitSize) quantity = TextPrintf("%g\n%g%s", l.Ilosc / 1000.0, l.Mnoznik / 1000.0, FieldText(l.Jm).c_str());
    if (l.Status & kItemWeightMissing) quantity = Translated("waga?");
    if (l.Status & kItemAddOnMissing) quantity = "+";
    if (TimeCharged(l)) quantity = Translated("nalicz\nczas");
    if (l.IloscWydana != 0) {
      // A line issued in full turns wholly to colour 6 and keeps its text. One issued in part
      // shows both quantities, such as 3 and below it 1.
      if (l.IloscWydana == l.Ilosc) {
        q = qSecond = nameFirst = nameSecond = s = valueSecond = 6;
      } else {
        qSecond = 6;
        quantity = TextPrintf("%g\n\x05%g\x01", l.Ilosc / 1000.0, l.IloscWydana / 1000.0);
      }
    }
    if ((l.Status & kItemAddOn) && !(l.Status & kItemDeducted)) quantity = "+" + quantity;
  } else if (unitSize) {
    quantity = TextPrintf("%g\n%g%s", l.Ilosc / 1000.0, l.Mnoznik / 1000.0, FieldText(l.Jm).c_str());
  }
  // This stands last because a cancelled line shows the cancelled quantity whatever was chosen
  // above, in both lists.
  if (l.Status & kItemCancelled) quantity = Number(l.IloscStorno / 1000.0);

  // The value cell.
  std::string value;
  if (l.Status & kItemPriceMissing) {
    value = Translated("cena?");
  } else if (l.Status & kItemSetComponent) {
    value.clear();
  } else if (l.Status & kItemSetMain) {
    double total = l.WartoscBrutto;
    const double components = SetComponentsTotal(l.NrZestawu, lineLists, lineCounts);
    // For types 5, 6, 17 and 19 the price of the set is that of its components alone; type 18 adds
    // its own value, so 50000 with components of 120000 shows 17.00. Other types show their own
    // value and ignore the components.
    if (l.TypTow == 5 || l.TypTow == 6 || l.TypTow == 17 || l.TypTow == 19) total = components;
    else if (l.TypTow == 18) total = components + l.WartoscBrutto;
    value = Translated("zestaw") + TextPrintf("\n%.2f", total / 10000);
  } else if (l.Rabat != 0) {
    // Rabat has the opposite sign to the text: 10000 is a discount and prints as "-10%", a
    // negative one prints with a plus.
    value = TextPrintf("%.2f\n%+.3g%%", l.WartoscBrutto / 10000, -l.Rabat / 1000.0);
  } else {
    value = TextPrintf("%.2f", l.WartoscBrutto / 10000);
  }
  if (l.Status & kItemCancelled)
    value = (l.Status & kItemSetComponent) ? std::string() : TextPrintf("%.2f", l.WartoscStorno / 10000);

  // A cell starts with two colour bytes, for its first and second line, and then the code \x01.
  // The colours are raw byte values, not digits.
  auto cell = [](int first, int second, const std::string& text) {
    std::string c;
    c += static_cast<char>(first);
    c += static_cast<char>(second);
    c += '\x01';
    return c + text;
  };
  auto crossed = [](int first, int second, const std::string& text) {
    std::string c;
    c += static_cast<char>(first);
    c += static_cast<char>(second);
    return c + "\x01o\x01\x01" + text;
  };
  // The two lists mirror each other: the first has its arrow cell on the right, the second on the
  // left. Lines that can not be moved alone keep an empty arrow cell, so the number of cells stays
  // the same.
  if (itemLists_[1]) {
    // The split dialog: the arrows move a line (not its add-ons or components).
    const bool movable = !(l.Status & (kItemAddOn | kItemSetComponent));
    if (second == 0)
      out = cell(b, b, name + notes) + "\r" + cell(s, b, quantity) + "\r" + cell(q, b, movable ? "1>" : "") + "\r";
    else
      out = cell(q, b, movable ? "<1" : "") + "\r" + cell(s, s, quantity) + "\r" + cell(b, b, name + notes) + "\r";
  } else {
    // The plus turns both lambdas into plain function pointers; they are of different types, and
    // the conditional would not compile without a common one. A line with a quantity of 0 gets the
    // crossed form.
    auto make = l.Ilosc != 0 ? +cell : +crossed;
    out = make(q, qSecond, quantity) + "\r" + make(nameFirst, nameSecond, name + notes) + "\r" +
          make(s, valueSecond, value) + "\r\r";
  }
  return reinterpret_cast<intptr_t>(out.c_str());
}

int CZamowienie2::OfferToItemsList(WDialogBase* dialog, short controlId, short eventCode, int* handled,
                                   int second) {
  MESORA_TRACE(-320815);
  *handled = 0;
  // The start event makes the list anew for this dialog, dropping the one left from an earlier
  // start. The pointer is cleared before the new object is built, so it does not point at freed
  // memory if building it fails.
  if (eventCode == dialogs::kStart && dialog) {
    const int which = second ? 1 : 0;
    delete itemLists_[which];
    itemLists_[which] = nullptr;
    const int columns = runMode == kWindowSelfService ? 4 : 3;
    itemLists_[which] = new ListaZamowionych(dialog, which ? kItemsRowSlot2 : kItemsRowSlot, kItemsTapSlot, columns,
                                             kItemsListRows, kItemsFirstCell, kItemsListControl);
    if (!which) itemLists_[which]->SetFooter(kItemsFooter);
  }
  int answer = 0;
  // Both lists are offered the event, the first one first, until one reports it handled. The start
  // event also goes through here, so a list just created receives it at once.
  for (ListaZamowionych* list : itemLists_) {
    if (!list || *handled) continue;
    answer = list->CreateCells(controlId, eventCode, handled);
  }
  return answer;
}

void CZamowienie2::RefreshOrderedItemsList(int which) {
  MESORA_TRACE(-320816);
  ListaZamowionych* list = ItemsList(which);
  if (!list) return;
  list->SetCurrent(-1);
  // The footer is a control of its own and needs its own redraw; the second list is given none in
  // OfferToItemsList.
  if (list->Footer()) HostRedrawControl(list->Footer());
}

}  // namespace mesora
