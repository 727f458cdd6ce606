// Reading and writing the kiosk's settings record.
//
// INI keys of the text set's settings section (the host's INI store):
//   Ogolne    options, default group, exit code, end options, abandon
//             seconds, start message, end message, background text,
//             default hall, default table, active variants, finish caption,
//             maximum quantity 1 and 2, unit 1 and 2, delivery-cost
//             warehouse and product, special options, notes
//   Jezyki    the languages offered ("en;de;pl;cs")
//   Wariant1, Wariant2   description, maximum pieces, mass and value
//   Produkty  button layout, button contents, picture scale, styles 1-3,
//             pictures folder
// Texts the text set words (messages, captions, units, descriptions) are
// written empty: their wording lives in the set per language and the INI
// text only stands in where a language has none. Texts that may hold
// commas (styles, notes) are written in double quotes, which the host's
// reading takes whole.
#include "module/kiosk/self_service_config.h"

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kRead = 1;
constexpr int kWrite = 2;

// Only the low 16 bits tell success, so 0x10000 is fine and 0x10003 is not. Comparing the whole
// status with 0 would refuse good reads.
bool Ok(int status) { return (status & 0xFFFF) == 0; }

// The larger of two statuses (0 fine), as the low words compare.
int Worse(int a, int b) { return (a & 0xFFFF) >= (b & 0xFFFF) ? (a & 0xFFFF) : (b & 0xFFFF); }

// The wording of the text set goes first; the fallback, mostly the text from the INI key, serves
// when the set has none or when no set was given.
void Wording(SelfServiceTexts* texts, int entry, char* field, std::size_t size, const char* fallback) {
  if (!texts) {
    PutText(field, size, fallback);
    return;
  }
  PutText(field, size, texts->TextOrFallback(entry, fallback));
}

// Runs after SetDefaults, so a data item that cannot be read leaves its groups or warehouses at
// zero.
void ReadDataItems(SelfServiceConfig* c) {
  MESORA_TRACE(-270010);
  for (int n = 1; n <= 2; ++n) {
    const std::size_t v = static_cast<std::size_t>(n - 1);
    // 450 flags of one bit each need 56.25 bytes, hence 57. WriteConfig packs into the same size,
    // so the flag count and both buffers must change together.
    uint8_t packed[57] = {};
    if (HostReadWriteDataItem(-1, GroupItemOfVariant(n), packed, sizeof packed) >= 0) {
      std::memcpy(c->packedGroups[v], packed, sizeof packed);
      // Unpacked into an aligned local and then copied, because the record is packed and its
      // arrays may lie at odd addresses.
      uint16_t flags[450] = {};
      HostUnpackBits(packed, 450, flags);
      std::memcpy(c->groups[v], flags, sizeof flags);
    }
    uint16_t warehouses[101] = {};
    if (HostReadWriteDataItem(-1, WarehouseItemOfVariant(n), warehouses, sizeof warehouses) >= 0)
      std::memcpy(c->warehouses[v], warehouses, sizeof warehouses);
    // Set whether or not the reads above succeeded, since it is the item's number and not its
    // content.
    const int32_t item = CategoryItemOfVariant(n);
    std::memcpy(&c->categoryItem[v], &item, sizeof item);
  }
}

// Must come before the readers: they overwrite only what they could read and rely on these values
// for the rest. The memset requires the record to stay plain data, without members that have
// constructors.
void SetDefaults(SelfServiceConfig* c) {
  std::memset(c, 0, sizeof *c);
  c->pageOther = c->pageEnd = c->pageLook = c->pageProducts = c->pageSpecial = -1;
  PutText(c->languages, kDefaultKioskLanguages);
  c->buttonLayout = 24;
  c->buttonContents = 13;
  c->pictureScale = 50;
  PutText(c->picturesFolder, "OBRAZY");
}

// Reads the key into a working copy and takes it over only when the whole key was read. The
// messages and captions are settled afterwards in either case, so the customer's texts do not
// depend on the key being good.
int ReadGeneral(SelfServiceConfig* c, SelfServiceTexts* texts) {
  MESORA_TRACE(-270011);
  const char* section = texts ? texts->IniSection() : kSelfServiceSetName;
  SelfServiceConfig r = *c;
  char start[401] = {}, end[401] = {}, hint[577] = {}, finish[301] = {}, unit1[41] = {}, unit2[41] = {};
  // "%n" at the end of the format sets it only when everything before it was read, so a value
  // still at -1 marks an incomplete key.
  int32_t consumed = -1;
  int32_t deliveryProduct = 0;
  uint16_t options = 0, endOptions = 0, activeVariants = 0, special = 0;
  int64_t exitCode = 0;
  // A trailing "%n" tells a key read to its end from one cut or garbled.
  // Aligned places for the host's reading; the record is packed.
  int16_t defaultGroup = 0, abandonSeconds = 0, defaultHall = 0, defaultTable = 0, deliveryWarehouse = 0;
  double maxQuantity1 = 0, maxQuantity2 = 0;
  char notes[41] = {};
  // Positions matter, not names: the order of the values must match the write in WriteConfig. A
  // new value has to be added to both formats at the same place.
  int status = IniFileCall(kRead, section, "Ogolne",
                           "%hd,%hd,%I64d,%hd,%hd,%*s,%*s,%*s,%hd,%hd,%hd,%*s,%lf,%lf,%*s,%*s,%hd,%ld,%hd,%*s%n",
                           &options, &defaultGroup, &exitCode, &endOptions, &abandonSeconds,
                           static_cast<int>(sizeof start), start, static_cast<int>(sizeof end), end,
                           static_cast<int>(sizeof hint), hint, &defaultHall, &defaultTable, &activeVariants,
                           static_cast<int>(sizeof finish), finish, &maxQuantity1, &maxQuantity2,
                           static_cast<int>(sizeof unit1), unit1, static_cast<int>(sizeof unit2), unit2,
                           &deliveryWarehouse, &deliveryProduct, &special, static_cast<int>(sizeof notes), notes,
                           &consumed);
  r.defaultGroup = defaultGroup;
  r.abandonSeconds = abandonSeconds;
  r.defaultHall = defaultHall;
  r.defaultTable = defaultTable;
  r.deliveryWarehouse = deliveryWarehouse;
  r.maxQuantity1 = maxQuantity1;
  r.maxQuantity2 = maxQuantity2;
  PutText(r.notes, notes);
  // The host may report success for a key that stops halfway. Status 3 turns that into a failure,
  // so the branch below drops the whole key instead of mixing read and unread values.
  if (Ok(status) && consumed < 0) {
    ModuleLogF("Samoobsluga: klucz Ogolne niepelny lub uszkodzony - przyjeto wartosci domyslne");
    status = 3;
  }
  // Only this value is corrected; the rest of the key is kept. The status stays good, so the
  // caller sees no failure.
  if (Ok(status) && r.abandonSeconds < 0) {
    ModuleLogF("Samoobsluga: ujemny czas porzucenia zamowienia (%d) - przyjeto 0", r.abandonSeconds);
    r.abandonSeconds = 0;
  }
  if (Ok(status)) {
    r.options = options;
    r.endOptions = endOptions;
    r.activeVariants = activeVariants;
    r.specialOptions = special;
    r.exitCode = exitCode;
    r.deliveryProduct = deliveryProduct;
    *c = r;
  } else {
    // Without "Ogolne": nothing of it, the texts from the set alone.
    c->options = 0;
    // An exit code of 0 makes AskAdminExitCode refuse every code, so a damaged key does not leave
    // an accidental way out.
    c->exitCode = 0;
    c->defaultGroup = c->defaultHall = c->defaultTable = 0;
    c->endOptions = 0;
    c->abandonSeconds = 0;
    // A cut key may have filled some of these before it broke off; emptied, they cannot show up as
    // fallback texts.
    start[0] = end[0] = hint[0] = finish[0] = unit1[0] = unit2[0] = 0;
  }
  Wording(texts, kTextStart, c->startMessage, sizeof c->startMessage, start);
  // This text and the finish-and-pay caption have no place in the INI key, so their fallback is
  // empty.
  Wording(texts, kTextAbandoned, c->abandonedMessage, sizeof c->abandonedMessage, "");
  Wording(texts, kTextEnd, c->endMessage, sizeof c->endMessage, end);
  Wording(texts, kTextHint, c->hintText, sizeof c->hintText, hint);
  Wording(texts, kTextFinish, c->finishCaption, sizeof c->finishCaption, finish);
  Wording(texts, kTextFinishAndPay, c->finishPayCaption, sizeof c->finishPayCaption, "");
  Wording(texts, kTextUnit1, c->unit1, sizeof c->unit1, unit1);
  Wording(texts, kTextUnit2, c->unit2, sizeof c->unit2, unit2);
  return status;
}

void ReadLanguages(SelfServiceConfig* c, const char* section) {
  MESORA_TRACE(-270012);
  char languages[61] = {};
  const int status = IniFileCall(kRead, section, "Jezyki", "%*s", static_cast<int>(sizeof languages), languages);
  // A missing key takes the default list silently; a key that was read but refused by the host's
  // check is logged first.
  if (!Ok(status) || !HostCheckLanguageList(languages)) {
    if (Ok(status)) ModuleLogF("Samoobsluga: niepoprawna lista jezykow \"%s\" - przyjeto %s", languages,
                               kDefaultKioskLanguages);
    PutText(c->languages, kDefaultKioskLanguages);
    return;
  }
  PutText(c->languages, languages);
}

void ReadVariants(SelfServiceConfig* c, SelfServiceTexts* texts, const char* section) {
  MESORA_TRACE(-270013);
  for (int n = 1; n <= 2; ++n) {
    char key[16], description[201] = {};
    std::snprintf(key, sizeof key, "Wariant%d", n);
    int16_t pieces = 0;
    double mass = 0, value = 0;
    int32_t consumed = -1;
    const int status = IniFileCall(kRead, section, key, "%*s,%hd,%lf,%lf%n", static_cast<int>(sizeof description),
                                   description, &pieces, &mass, &value, &consumed);
    // As with Ogolne, a key counts only when read to its end. Otherwise the variant's maximums
    // stay at the zeros of SetDefaults, and neither a log line nor a status tells the caller.
    const bool read = Ok(status) && consumed >= 0;
    // The description comes first in the key and may be filled although a later number failed, so
    // it is cleared before it serves as a fallback.
    if (!read) description[0] = 0;
    if (n == 1) {
      if (read) {
        c->variant1MaxPieces = pieces;
        c->variant1MaxMass = mass;
        c->variant1MaxValue = value;
      }
      Wording(texts, kTextVariant1, c->variant1Description, sizeof c->variant1Description, description);
    } else {
      if (read) {
        c->variant2MaxPieces = pieces;
        c->variant2MaxMass = mass;
        c->variant2MaxValue = value;
      }
      Wording(texts, kTextVariant2, c->variant2Description, sizeof c->variant2Description, description);
    }
  }
}

// Works like ReadGeneral: a copy is filled, checked and taken over whole, or the defaults stand.
int ReadProducts(SelfServiceConfig* c, const char* section) {
  MESORA_TRACE(-270014);
  SelfServiceConfig r = *c;
  int32_t consumed = -1;
  uint16_t layout = 0, contents = 0;
  int16_t scale = 0;
  char styles[3][64] = {}, folder[260] = {};
  int status = IniFileCall(kRead, section, "Produkty", "%hd,%hd,%hd,%*s,%*s,%*s,%*s%n", &layout, &contents, &scale,
                           static_cast<int>(sizeof styles[0]), styles[0], static_cast<int>(sizeof styles[1]),
                           styles[1], static_cast<int>(sizeof styles[2]), styles[2], static_cast<int>(sizeof folder),
                           folder, &consumed);
  r.buttonLayout = layout;
  r.buttonContents = contents;
  r.pictureScale = scale;
  for (int i = 0; i < 3; ++i) PutText(r.style[i], styles[i]);
  PutText(r.picturesFolder, folder);
  if (Ok(status) && consumed < 0) {
    ModuleLogF("Samoobsluga: klucz Produkty niepelny lub uszkodzony - przyjeto wartosci domyslne");
    status = 3;
  }
  // A layout of 30 becomes 24, while the contents, scale, styles and folder from the same key are
  // kept.
  if (Ok(status) && r.buttonLayout > 24) {
    ModuleLogF("Samoobsluga: uklad przyciskow %u poza zakresem 0-24 - przyjeto 24", r.buttonLayout);
    r.buttonLayout = 24;
  }
  if (Ok(status)) {
    *c = r;
  } else {
    // The same values as in SetDefaults; a changed default must be changed in both places.
    c->buttonLayout = 24;
    c->buttonContents = 13;
    std::memset(c->style, 0, sizeof c->style);
    c->pictureScale = 50;
    PutText(c->picturesFolder, "OBRAZY");
  }
  return status;
}

// Besides writing, it brings the caller's record in line with what was stored: the styles come
// back merged and the packed groups are rebuilt from the flags.
int WriteConfig(SelfServiceConfig* c, SelfServiceTexts* texts) {
  MESORA_TRACE(-270015);
  const char* section = texts ? texts->IniSection() : kSelfServiceSetName;
  char notes[41] = {};
  PutText(notes, c->notes);
  // The notes are written between double quotes, and one inside them would end the field early.
  // Only the local copy changes, so 5" is stored as 5' while the record keeps 5".
  for (char& ch : notes)
    if (ch == '"') ch = '\'';
  // The empty strings hold the places of the texts worded by the set; leaving one out would shift
  // every later value for ReadGeneral.
  const int general = IniFileCall(kWrite, section, "Ogolne",
                                  "%hd,%hd,%I64d,%hd,%hd,%s,%s,%s,%hd,%hd,%hd,%s,%f,%f,%s,%s,%hd,%ld,%hd,\"%s\"",
                                  c->options, c->defaultGroup, c->exitCode, c->endOptions, c->abandonSeconds, "", "",
                                  "", c->defaultHall, c->defaultTable, c->activeVariants, "", c->maxQuantity1,
                                  c->maxQuantity2, "", "", c->deliveryWarehouse, c->deliveryProduct,
                                  c->specialOptions, notes);
  IniFileCall(kWrite, section, "Jezyki", "%s", c->languages);
  // Gathered into arrays so that the loop can pick the values by variant; index 0 is variant 1.
  const int16_t pieces[2] = {c->variant1MaxPieces, c->variant2MaxPieces};
  const double mass[2] = {c->variant1MaxMass, c->variant2MaxMass};
  const double value[2] = {c->variant1MaxValue, c->variant2MaxValue};
  for (int n = 1; n <= 2; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "Wariant%d", n);
    IniFileCall(kWrite, section, key, "%s,%hd,%f,%f", "", pieces[n - 1], mass[n - 1], value[n - 1]);
  }
  char styles[3][64];
  for (int i = 0; i < 3; ++i) {
    // The styles are stored complete, with the default parts filled in, so a later change of a
    // default part does not reach a station that has saved its settings.
    MergeStyleText(styles[i], sizeof styles[i], kDefaultStyleParts[i], c->style[i]);
    PutText(c->style[i], styles[i]);
  }
  const int products = IniFileCall(kWrite, section, "Produkty", "%hd,%hd,%hd,\"%s\",\"%s\",\"%s\",\"%s\"",
                                   c->buttonLayout, c->buttonContents, c->pictureScale, styles[0], styles[1],
                                   styles[2], c->picturesFolder);
  for (int n = 1; n <= 2; ++n) {
    const std::size_t v = static_cast<std::size_t>(n - 1);
    uint16_t flags[450];
    // Copied to an aligned array before packing, the reverse of the steps in ReadDataItems.
    std::memcpy(flags, c->groups[v], sizeof flags);
    uint8_t packed[57] = {};
    HostPackBits(flags, 450, packed);
    std::memcpy(c->packedGroups[v], packed, sizeof packed);
    // Mode 0 writes, where ReadDataItems passes -1. The tests differ too: a write must answer
    // exactly 0, while a read is good from 0 upwards. A failed write is logged and the remaining
    // items are still written.
    if (HostReadWriteDataItem(0, GroupItemOfVariant(n), packed, sizeof packed) != 0)
      ModuleLogF("Samoobsluga: nie zapisano grup wariantu %d", n);
    uint16_t warehouses[101];
    std::memcpy(warehouses, c->warehouses[v], sizeof warehouses);
    if (HostReadWriteDataItem(0, WarehouseItemOfVariant(n), warehouses, sizeof warehouses) != 0)
      ModuleLogF("Samoobsluga: nie zapisano magazynow wariantu %d", n);
  }
  // The answer combines the statuses of Ogolne and Produkty.
  return Worse(general, products);
}

// Empty parts are kept because a part's position decides which default it replaces: "a,,c" gives
// three parts with an empty one in the middle. An empty or null text gives one empty part, so the
// result is never empty.
std::vector<std::string> SplitParts(const char* text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ',') {
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  // The last part has no comma after it and is added here; "a," therefore ends with an empty part.
  parts.push_back(part);
  return parts;
}

}  // namespace

// Lays the typed parts over the defaults position by position. With defaults "A,12,B" and typed
// ",14" the result is "A,14,B". An empty typed part keeps the default, so a default cannot be
// blanked this way. The result is built apart before it is copied, so out may be one of the input
// texts.
void MergeStyleText(char* out, std::size_t size, const char* defaultParts, const char* typed) {
  MESORA_TRACE(-270016);
  if (!out || size == 0) return;
  std::vector<std::string> parts = SplitParts(defaultParts);
  const std::vector<std::string> over = SplitParts(typed);
  // More typed parts than defaults lengthen the list; without this the loop below would write past
  // its end.
  if (over.size() > parts.size()) parts.resize(over.size());
  for (std::size_t i = 0; i < over.size(); ++i)
    if (!over[i].empty()) parts[i] = over[i];
  std::string merged;
  for (std::size_t i = 0; i < parts.size(); ++i) merged += (i ? "," : "") + parts[i];
  PutText(out, size, merged.c_str());
}

// Mode 0 writes the record and -1 or a positive mode reads it. The section comes from the text set
// when there is one, so reading and writing must be given the same set to meet the same keys.
int ReadWriteSelfServiceConfig(int mode, SelfServiceConfig* config, SelfServiceTexts* texts) {
  MESORA_TRACE(-270017);
  if (!config) return -1;
  if (mode == 0) return WriteConfig(config, texts);
  SetDefaults(config);
  ReadDataItems(config);
  // A mode below -1 gets the defaults and the data items but nothing from the INI store.
  if (mode < -1) return -3;
  const char* section = texts ? texts->IniSection() : kSelfServiceSetName;
  const int general = ReadGeneral(config, texts);
  ReadLanguages(config, section);
  ReadVariants(config, texts, section);
  const int products = ReadProducts(config, section);
  // A failure here still leaves a usable record, since each reader has put defaults in place of
  // what it could not read.
  return Worse(general, products);
}

}  // namespace mesora
