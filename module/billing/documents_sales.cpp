// The sales document of a bill: receipt, invoice or WZ built from the
// order's lines, numbered, totalled and stored; contractor prices; general
// descriptions.
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/document_fields.h"
#include "module/billing/documents.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/order_document.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

using namespace hostdoc;

constexpr uint16_t kShowSavedMessage = 0x0008;  // print option bit 3
constexpr uint16_t kMergeBeforeFiscal = 0x0200; // print option bit 9
constexpr int16_t kSetPricedFromComponents = 6;
constexpr int32_t kServiceType = 0x1;
constexpr int32_t kCardLineType = 0x80000;

bool IsInvoice(int kind) { return kind == kInvoice || kind == kInvoiceForeign; }

// Quantities are in thousandths and money is scaled by 10,000, hence the division: 2500 at a
// netPrice of 40000 gives 100000, that is 2.5 pieces at 4.00 making 10.00.
double LineValue(const SalesLine& l) { return static_cast<double>(l.quantity) * l.netPrice / 1000.0; }

// Prices the lines of a set of kind 6 into its set line: the other lines of
// the list with the same set number and quantity give their price to it.
void PriceSetFromComponents(OrderItemRecord* list, int count, int at) {
  OrderItemRecord& set = list[at];
  for (int j = 0; j < count; ++j) {
    OrderItemRecord& other = list[j];
    // A component must match the set in both number and quantity. Since the quantities are equal,
    // unit prices can be added without weighting: a set at 50000 with components at 20000 and
    // 10000 ends at 80000.
    if (j == at || other.NrZestawu != set.NrZestawu || other.Ilosc != set.Ilosc) continue;
    if (other.Ilosc != 0) set.CenaBrutto = set.CenaBrutto + other.CenaBrutto;
    // Emptied so that the amount is not charged both in the set and on the component's own line.
    // The records are the order's own, not copies, so a second run over the same order finds zeros
    // here and adds nothing more to the set.
    other.CenaBrutto = 0;
    other.CenaBezRabatu = 0;
    other.WartoscBrutto = 0;
    other.WartoscBezRabatu = 0;
  }
  RecalcOrderItem(&set, 0);
}

// The value of the add-ons taken off a main line (they carry it negative).
double AddOnCompensation(const OrderItemRecord* list, int count, int at) {
  double sum = 0;
  for (int j = 0; j < count; ++j)
    if (j != at && list[j].NrTowaru == list[at].NrTowaru && (list[j].Status & kItemDeducted)) sum += list[j].WartoscBezRabatu;
  // Deducted lines worth -30000 and -15000 return 45000, a positive amount to take off the main
  // line. Without such lines the result is zero and Open leaves the price alone.
  return -sum;
}

const DocumentLogTexts kSalesTexts = {
    "CRachunek::ZapiszDokumentSprzedazyWRejestrze",
    "próba zapisania pustego dokumentu"_mz,
    "błąd utworzenia pliku dokumentu"_mz,
    "wykonano produkcję i odpisanie dokumentu"_mz,
    "zapisanie zawartości dokumentu"_mz,
    "dokumentu nie będzie w rejestrze, choć jego zawartość została zapisana"_mz,
    "dokument został poprawnie dopisany"_mz,
};

// Given to the register writer as its totalling callback. It makes the same last two host calls as
// Total, but does not add the items to the header again.
void TotalSales(DocumentToWrite& d) {
  HostCompleteDocument(d.lines, d.count, d.header, 0, 0);
  HostFinishDocument(d.header, 0, d.lines, d.count);
}

}  // namespace

// Builds the header and the lines from the three lists of the order. Returns 0 when the document
// is ready, 1 when the order has no items or no identifier or number could be had. The order's
// items may change on the way, because a set of kind 6 takes over its components' prices in place.
// The number's text and the totals are left to AssignNumber and Total.
int SalesDocument::Open(CZamowienie& order, int documentKind, int serviceFlag, int receiptNumber, int waiterNumber,
                        const char* cardText) {
  MESORA_TRACE(-71040);
  // 1. Lines to take.
  lines.clear();
  documentDiscount = 0;
  int total = 0;
  for (int list = 0; list < 3; ++list) total += order.counts[list];
  if (total == 0) return 1;
  // 2. The header.
  kind = documentKind;
  HostSyncSettingsRecord(-1);
  header = SalesHeader{};
  // An item gives at most two lines, its own and a rounding one, and the card adds one more: 3
  // items need up to 7 places and 8 are reserved.
  lines.reserve(static_cast<size_t>(2 * total + 2));
  header.two = 2;
  header.identifier = presetIdentifier != 0 ? presetIdentifier : HostNewDocumentId();
  // A preset number wins over everything, then the caller's receipt number, which counts for
  // receipts alone; the host is asked for the next number when neither applies.
  header.number = presetNumber != 0                          ? presetNumber
                  : kind == kReceipt && receiptNumber != 0 ? receiptNumber
                                                           : HostNextNumber(kind);
  if (header.identifier <= 0 || header.number <= 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia dokumentu sprzedaży"_mz, 0);
    return 1;
  }
  header.openingMinute = OpeningMinute();
  HostTodayDate(header.saleDate);
  DocumentDate(header.documentDate);
  char waiter[16];
  std::snprintf(waiter, sizeof waiter, "%d", waiterNumber);
  PutField(header.waiterText, waiter);
  // 3. The lines.
  for (int list = 0; list < 3; ++list) {
    OrderItemRecord* items = order.lists[list];
    const int count = order.counts[list];
    for (int i = 0; i < count; ++i) {
      OrderItemRecord& item = items[i];
      if (item.Status & kItemCourseSeparator) continue;
      // Read from the order's items, not from the document lines, so it does not matter that
      // deducted lines get a zero price further down. An add-on line never receives a compensation
      // itself.
      const double compensation = (item.Status & kItemAddOn) ? 0 : AddOnCompensation(items, count, i);
      // Has to come before the conversion below, which copies the set's price into the line.
      if (item.TypTow == kSetPricedFromComponents && (item.Status & kItemSetMain)) PriceSetFromComponents(items, count, i);
      SalesLine line{};
      OrderItemToDocumentLine(&line, &item, serviceFlag);
      line.position = static_cast<int16_t>(lines.size() + 1);
      // Package rounding: a package is sold as its units at a rounded price.
      const bool package = item.Mnoznik != 0;
      double value1 = 0, value2 = 0;
      if (package) {
        // The package's value has to be taken before price and quantity are turned into units. A
        // line of 1000 at 100000 with Mnoznik 3000 has value1 100000; if the unit price rounds to
        // 33300, its 3000 units give value2 99900, and the missing 100 (0.01) goes to the rounding
        // line.
        value1 = ToGrosze(LineValue(line));
        line.netPrice = ToGrosze(line.netPrice * 1000.0 / item.Mnoznik);
        line.price = ToGrosze(line.price * 1000.0 / item.Mnoznik);
        line.quantity = static_cast<int32_t>(HostRoundToUnit(static_cast<double>(item.Mnoznik) * item.Ilosc / 1000.0, 1));
        value2 = ToGrosze(LineValue(line));
      }
      // The quantity test protects the divisions by line.quantity below.
      if (compensation > kZero && line.quantity != 0) {
        if (LineValue(line) <= compensation) {
          // The line is worth no more than the amount to take off, so lowering its price would
          // bring it to zero or below. The price stays and the amount is collected for the whole
          // document instead.
          documentDiscount += compensation;
        } else {
          const double percent = HostFromThousandths(line.discount);
          // The price before discount must fall by more than the net price, so that the discount
          // still leads from one to the other. With compensation 20000, quantity 2000 and a 10
          // percent discount, netPrice falls by 10000 and price by about 11111.
          line.price = line.price - (compensation * 100.0 / (100.0 - percent)) * 1000.0 / line.quantity;
          line.netPrice = line.netPrice - compensation * 1000.0 / line.quantity;
        }
      }
      // The amount of a deducted line has already gone into the main line's compensation. The line
      // stays on the document with its quantity, but at no price.
      if (item.Status & kItemDeducted) {
        line.netPrice = 0;
        line.price = 0;
      }
      lines.push_back(line);
      // Both values were taken before the compensation, so it does not disturb this comparison. A
      // zero or negative difference adds no line.
      if (package && (value1 - value2) / 10000.0 > kZero) {
        // Starting from a copy keeps the VAT code of the goods, so the correction falls under the
        // same rate.
        SalesLine rounding = line;
        rounding.packageSize = 0;
        rounding.netPrice = rounding.price = ToGrosze(value1 - value2);
        rounding.listPrice = 0;
        rounding.quantity = 1000;
        // Without a product the line is passed over by MergeEqualLines, which would otherwise be
        // free to join it with other lines.
        rounding.warehouse = rounding.product = 0;
        rounding.position = static_cast<int16_t>(lines.size() + 1);
        std::memset(rounding.warehouseText, 0, sizeof rounding.warehouseText);
        // The same bit as kServiceType, so the general descriptions leave this line and its name
        // as they are.
        rounding.type = 1;
        rounding.discount = 0;
        char name[128];
        std::snprintf(name, sizeof name, "%s%.110s", "Wyrównanie "_mz, line.name);
        PutField(rounding.name, name);
        lines.push_back(rounding);
      }
    }
  }
  // 4. The customer card.
  if (cardText && *cardText) {
    SalesLine card{};
    PutField(card.name, cardText, 120);
    PutField(card.symbol, "karta rabatowa", 16);
    card.type = kCardLineType;
    // The card line has neither product nor quantity; it takes the next position after the goods
    // and is skipped when equal lines are merged.
    card.position = static_cast<int16_t>(lines.size() + 1);
    HostPrepareCardLine(card.cardPrepared, 5, card.cardPrepared2);
    lines.push_back(card);
  }
  // 5. The document discount spread by the host.
  if (!IsZeroAmount(documentDiscount))
    HostApplyDocumentDiscount(lines.data(), static_cast<int>(lines.size()), HostRoundToUnit(documentDiscount, 100));
  // 6. Equal goods summed when the option says so.
  COpcjeOgolne options;
  // Comes after the discount has been spread, because lines are compared by the prices and
  // discount they hold at that point.
  if (options.Data().local.printOptions & kMergeBeforeFiscal) MergeEqualLines();
  return 0;
}

// The pointer leads into the header, so it follows later changes there. Open clears the header,
// which leaves the text empty until AssignNumber has run.
const char* SalesDocument::NumberText() const {
  return IsInvoice(kind) ? header.invoiceNumberText : header.numberText;
}

void SalesDocument::AssignNumber() {
  MESORA_TRACE(-71041);
  // A text already present means the number was assigned, so a repeated call changes nothing. A
  // document without lines gets no number.
  if (lines.empty() || NumberText()[0]) return;
  COpcjeOgolne options;
  const bool own = (options.Data().global.numberingFlags & kOwnDocumentNumbering) != 0;
  RegisterDescriptor* d = HostGetRegisterDescriptor(kSalesHeaderRegister);
  if (IsInvoice(kind)) {
    HostAssignDocumentNumber(d, kind, &header, own ? -4 : 2, 0);
  } else if (own) {
    HostAssignDocumentNumber(d, kind, &header, -3, 0);
  } else {
    // A WZ's number drawn for it (by a closing's journal) is its own: a WZ
    // of that number already stored is this one, stored before a cut.
    if (presetNumber == 0 || kind == kReceipt) HostAssignDocumentNumber(d, kind, &header, 3, 0);
    HostAssignDocumentNumber(d, kind, &header, 2, 0);
  }
}

// Lets the host build the totals in the header: every line is added first, then the items are
// closed, and the document is completed and finished last. Lines emptied by a merge are passed
// along too.
void SalesDocument::Total() {
  MESORA_TRACE(-71042);
  for (SalesLine& l : lines) HostAddDocumentItem(0, &l, &header, 1);
  const int count = static_cast<int>(lines.size());
  HostEndDocumentItems(&header);
  HostCompleteDocument(lines.data(), count, &header, 0, 0);
  HostFinishDocument(&header, 0, lines.data(), count);
}

// Marks in the header which forms of payment were used, so the amounts must be filled in first.
// Bits are added to those already set; an amount of zero does not clear its bit.
void SetDocumentPaymentFlags(SalesHeader& header) {
  MESORA_TRACE(-71043);
  uint16_t flags = header.paymentFlags;
  if (!IsZeroAmount(header.cash)) flags |= 0x20;
  if (!IsZeroAmount(header.card)) flags |= 0x40;
  if (!IsZeroAmount(header.cheque)) flags |= 0x100;
  if (!IsZeroAmount(header.voucher)) flags |= 0x80;
  if (!IsZeroAmount(header.transfer)) {
    // What the transfer does not cover: a document of 1000000 with a transfer of 400000 leaves
    // 600000.
    header.transferLeft = ToGrosze(hostdoc::DocumentValue(header) - header.transfer);
    // The mask drops bits 9 and 11 to 14 and keeps the others, among them the four set above:
    // 0x0220 becomes 0x0020 and then 0x0420.
    flags = static_cast<uint16_t>((flags & 0x85FF) | 0x400);
  }
  header.paymentFlags = flags;
}

// Joins lines that agree in product, warehouse, VAT code, prices and discount. Just the quantity
// is summed, not the stored value, so this belongs before the totals.
void SalesDocument::MergeEqualLines() {
  MESORA_TRACE(-71044);
  for (size_t i = 0; i < lines.size(); ++i) {
    SalesLine& first = lines[i];
    if (first.product == 0 || first.quantity == 0) continue;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      SalesLine& later = lines[j];
      if (later.product != first.product || later.warehouse != first.warehouse || later.vatCode != first.vatCode ||
          later.netPrice != first.netPrice || later.price != first.price || later.discount != first.discount ||
          later.quantity == 0)
        continue;
      first.quantity += later.quantity;
      // Emptied instead of erased, so indexes, positions and the reference to the first line stay
      // valid. Quantities 1000 and 2000 leave one line of 3000 and one blank line, which later
      // rounds skip for its zero product.
      later = SalesLine{};
    }
  }
}

namespace {
const GeneralDescription& DescriptionFor(const GeneralDescriptionsRecord& d, int vatCode) {
  // Every VAT code other than 33 and 18 shares the third entry.
  return vatCode == 33 ? d.entries[0] : vatCode == 18 ? d.entries[1] : d.entries[2];
}
}  // namespace

// Changes just the name and code, line by line; quantities, prices and the number of lines stay,
// unlike on an invoice, where lines are joined.
void SalesDocument::UseGeneralDescriptionsOnReceipt(const GeneralDescriptionsRecord& descriptions) {
  MESORA_TRACE(-71045);
  for (SalesLine& l : lines) {
    if (l.type & kServiceType) continue;
    const GeneralDescription& g = DescriptionFor(descriptions, l.vatCode);
    PutField(l.name, g.text, 120);
    PutField(l.code, g.code, 14);
  }
}

// Replaces the goods by one line for each VAT code, standing where the first of that code stood.
// It sums the stored line values, so they must be computed beforehand. Service lines and those
// chosen by keep pass through; keep may be an empty function.
void SalesDocument::UseGeneralDescriptionsOnInvoice(const GeneralDescriptionsRecord& descriptions,
                                                     const std::function<bool(const SalesLine&)>& keep) {
  MESORA_TRACE(-71046);
  std::vector<SalesLine> kept;
  const auto keptAsIs = [&](const SalesLine& l) { return (l.type & kServiceType) || (keep && keep(l)); };
  for (size_t i = 0; i < lines.size(); ++i) {
    SalesLine& l = lines[i];
    if (keptAsIs(l)) {
      // Also drops a line already summed and emptied below, should keep accept it.
      if (l.value != 0 || l.quantity != 0) {
        kept.push_back(l);
        kept.back().position = static_cast<int16_t>(kept.size());
      }
      continue;
    }
    if (l.value == 0) continue;
    double sum = l.value;
    for (size_t j = i + 1; j < lines.size(); ++j)
      if (!keptAsIs(lines[j]) && lines[j].vatCode == l.vatCode && lines[j].value != 0) {
        sum += lines[j].value;
        // Blanked so that the outer loop does not count it again: with value zero it is skipped
        // when its turn comes.
        lines[j] = SalesLine{};
      }
    const GeneralDescription& g = DescriptionFor(descriptions, l.vatCode);
    SalesLine merged{};
    // One piece priced at the sum keeps quantity times price equal to the value: 120000 and 80000
    // become 1000 at 200000.
    merged.quantity = 1000;
    merged.netPrice = merged.price = sum;
    merged.value = sum;
    merged.vatCode = l.vatCode;
    PutField(merged.name, g.text, 120);
    PutField(merged.code, g.code, 14);
    PutField(merged.unit, "szt.");
    // Carries the service bit, so a second run would keep this line as it is.
    merged.type = 1;
    kept.push_back(merged);
    kept.back().position = static_cast<int16_t>(kept.size());
  }
  lines.swap(kept);
}

int ZapiszDokumentSprzedazyWRejestrze(SalesDocument& document, int kind, int contentRegister, const char* extension) {
  MESORA_TRACE(-71047);
  // The descriptor holds pointers into the document's header and lines, so the lines must not be
  // resized before the write returns. AssignNumber should have run, since the number's text is
  // taken from the header here.
  DocumentToWrite d(kind, contentRegister, extension, 102, &document.header, document.header.identifier,
                    document.lines.data(), static_cast<int>(document.lines.size()));
  d.total = TotalSales;
  d.numberText = document.NumberText();
  d.stockFlags = document.header.flags;
  d.contractorAccount = document.header.contractorAccount;
  d.texts = kSalesTexts;
  return WriteDocumentToRegister(d);
}

int SalesDocument::Save(int showMessage, const DocumentCard& card) {
  MESORA_TRACE(-71048);
  // 1. The customer card's transaction.
  if (card.text && *card.text) {
    HostCardBegin();
    uint8_t work[64] = {};
    // The flag is set below once the host answers nonzero to the card transaction; a later Save
    // then keeps the amount already in the header.
    if (!(header.flags & 0x8000))
      header.cardAmount =
          HostCardAmountForLines(lines.data(), static_cast<int>(lines.size()), 0, work, 1, 0, 0);
    CustomerCard record{};
    record.host371 = header.host371;
    record.host375 = header.host375;
    record.amount = header.cardAmount;
    record.documentValue = hostdoc::DocumentValue(header);
    if (RegisterDescriptor* d = HostGetRegisterDescriptor(kCustomerCardRegister))
      if (void* current = HostInitRegisterBuffer(d, 255)) std::memcpy(current, &record, sizeof record);
    // The host may change the amount through the pointer, so the result goes back into the header
    // before the transaction is recorded.
    int32_t amount = header.cardAmount;
    HostCardPayVoucher(&record, &amount, card.voucher);
    header.cardAmount = amount;
    if (HostRecordCardTransaction(1, header.orderInfo, NumberText(), header.documentDate, kind, header.waiterText,
                                  header.identifier, header.number, header.openingMinute, header.contractorAccount,
                                  card.fromContractor) != 0)
      header.flags |= 0x8000;
  }
  // 2. The document by its kind.
  int contentRegister = kReceiptContent;
  const char* extension = ".PAR";
  if (IsInvoice(kind)) {
    // Invoice kinds get their content register from the kind's code. A kind that is neither an
    // invoice nor a delivery note is stored as a receipt.
    contentRegister = HostRegisterForCode(kind);
    extension = ".FAK";
  } else if (kind == kDeliveryNote) {
    contentRegister = kDeliveryNoteContent;
    extension = ".FAK";
  }
  const int result = ZapiszDokumentSprzedazyWRejestrze(*this, kind, contentRegister, extension);
  if (result != kDocumentWritten) return result;
  COpcjeOgolne options;
  if (showMessage && !lines.empty() && (options.Data().local.printOptions & kShowSavedMessage)) {
    const char* format = kind == kReceipt ? "Zapisano paragon: %s\nna kwotę: %.2f\n"_mz
                         : IsInvoice(kind) ? "Zapisano fakturę: %s\nna kwotę: %.2f\n"_mz
                                           : "Zapisano WZ: %s\nna kwotę: %.2f\n"_mz;
    // All three formats take the same two arguments, text and amount; the division undoes the
    // money scale, so 123400 is shown as 12.34.
    ShowMessageBoxF("Uwaga"_mz, format, 0, NumberText(), hostdoc::DocumentValue(header) / 10000.0);
  }
  return kDocumentWritten;
}

// Reprices the order's items through a temporary header and temporary lines; nothing is stored as
// a document. An empty order or a null contractor leaves everything unchanged.
void ApplyContractorPrices(CZamowienie& order, const void* contractor) {
  MESORA_TRACE(-71049);
  int total = 0;
  for (int list = 0; list < 3; ++list) total += order.counts[list];
  if (total == 0 || !contractor) return;
  const auto* c = static_cast<const uint8_t*>(contractor);
  SalesHeader header{};
  header.two = 2;
  HostTodayDate(header.documentDate);
  HostTodayDate(header.saleDate);
  // The contractor is a raw record read at fixed byte offsets, so at least 1536 bytes must be
  // readable. Copying with memcpy avoids unaligned access.
  std::memcpy(&header.contractorAccount, c + 1532, 4);
  std::memcpy(&header.discountGroup, c + 225, 4);
  int32_t priceLevel = 0;
  std::memcpy(&priceLevel, c + 229, 4);
  std::vector<SalesLine> lines;
  std::vector<OrderItemRecord*> items;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < order.counts[list]; ++i) {
      OrderItemRecord& item = order.lists[list][i];
      if (item.Status & kItemCourseSeparator) continue;
      SalesLine line{};
      OrderItemToDocumentLine(&line, &item, 1);
      // These items go to the host as lines without a product. They stay in the list, and the loop
      // below writes their line price back as well.
      if ((item.FlagiTow & 0x400) || IsZeroAmount(item.CenaBrutto) || item.TypTow == 4 || item.TypTow == 19) {
        line.product = 0;
        line.type = 1;
      }
      lines.push_back(line);
      // Both vectors grow together and separators are left out of both, so index i means the same
      // item in each after pricing.
      items.push_back(&item);
    }
  HostPriceLinesForContractor(&header, lines.data(), static_cast<int>(lines.size()), priceLevel, header.documentDate);
  for (size_t i = 0; i < lines.size(); ++i) {
    OrderItemRecord& item = *items[i];
    item.CenaBezRabatu = lines[i].price;
    item.CenaBrutto = lines[i].price;
    item.Rabat = lines[i].discount;
    RecalcOrderItem(&item, 1);
  }
}

}  // namespace mesora
