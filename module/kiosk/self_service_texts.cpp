// The kiosk's text set: the sixteen entries with their built-in wording.
#include "module/kiosk/self_service_texts.h"

#include <array>
#include <utility>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Holds the built-in wording in one constant table and registers it as a text set with the
// translation base class. The constructor names the set and gives each entry its key and its own
// default-text function, which fills a translations object from the matching table row when
// called. Two lookups read the same table directly, without a set object. Position ties it all
// together: row order must match the SelfServiceText enum, and column order the language order.
struct BuiltInText {
  const char* key;
  const char* texts[5];  // pl, en, de, cs, ua
};

// Texts in UTF-8 as they are shown; some hold no-break spaces after short
// words. "$[NrZam]$" is the order number's field of the kiosk's templates.
constexpr BuiltInText kBuiltIn[kSelfServiceTextCount] = {
    {"KomunikatNaStart",
     {"Aby rozpocząć zamówienie, proszę naciśnij tu:",
      "To start your order, please click here:",
      "Um Ihre Bestellung zu starten, klicken Sie bitte hier:",
      "Chcete-li zahájit objednávku, klikněte prosím zde:",
      "Щоб розпочати замовлення, будь ласка, натисніть тут:"}},
    {"KomunikatNaKoniec",
     {"Pobierz numerek ($[NrZam]$) i usiądź przy stoliku.",
      "Please, take a number ($[NrZam]$) and sit down at a table.",
      "Ziehen Sie eine Nummer ($[NrZam]$) und setzen Sie sich an einen Tisch.",
      "Vezměte si číslo ($[NrZam]$) a posaďte se ke stolu.",
      "Візьміть номер ($[NrZam]$) і сідайте за стіл."}},
    {"NapisPodpowiedz",
     {"Wybierz produkty, które chcesz zamówić, a następnie naciśnij przycisk „Zakończ...”.",
      "Select the products you want to order and then press the “Place your order...” button.",
      "Wählen Sie die Produkte aus, die Sie bestellen möchten, und klicken Sie anschließend auf die Schaltfläche „Bestellen Sie...“.",
      "Vyberte produkty, které chcete objednat, a poté stiskněte tlačítko „Dokončete...“.",
      "Виберіть товари, які ви хочете замовити, та натисніть кнопку «Завершити...»."}},
    {"NapisIlosc",
     {"Ilość",
      "Quantity",
      "Quantität",
      "Množství",
      "Кількість"}},
    {"NapisProdukty",
     {"Produkty",
      "Products",
      "Produkte",
      "Produkty",
      "Продукти"}},
    {"NapisWartosc",
     {"Wartość",
      "Value",
      "Wert",
      "Hodnota",
      "Значення"}},
    {"NapisRabat",
     {"Rabat",
      "Discount",
      "Rabatt",
      "Sleva",
      "Знижка"}},
    {"NapisDo_zaplaty",
     {"Do zapłaty",
      "To be paid",
      "Zu bezahlen",
      "K úhradě",
      "Для оплати"}},
    {"NapisZakoncz",
     {"Zakończ i złóż zamówienie",
      "Place your order",
      "Bestellen Sie abschließend und geben Sie Ihre Bestellung auf",
      "Dokončete a odešlete objednávku",
      "Завершіть та оформіть замовлення"}},
    {"NapisZakoncz_i_zaplac",
     {"Zakończ i zapłać",
      "Place your order and pay",
      "Beenden und bezahlen",
      "Ukončit a zaplatit",
      "Завершити та сплатити"}},
    {"JednostkaPIH1",
     {"kg",
      "kg",
      "kg",
      "kg",
      "кг"}},
    {"JednostkaPIH2",
     {"litr",
      "liter",
      "Liter",
      "litr",
      "літр"}},
    {"OpisWariantu1",
     {"Wariant 1",
      "Variant 1",
      "Variante 1",
      "Varianta 1",
      "Варіант 1"}},
    {"OpisWariantu2",
     {"Wariant 2",
      "Variant 2",
      "Variante 2",
      "Varianta 2",
      "Варіант 2"}},
    {"KomunikatPorzucone",
     {"To zamówienie wygląda na porzucone. Za chwilę zostanie ono wyrzucone do kosza, o ile sam nie zdecydujesz, co z nim zrobić.",
      "This order appears to have been abandoned. It will be thrown into the trash shortly unless you decide what to do with it.",
      "Diese Bestellung scheint aufgegeben worden zu sein. In einem Moment wird sie verworfen, sofern Sie nicht entscheiden, was Sie damit machen möchten.",
      "Zdá se, že tato objednávka byla opuštěna. Brzy bude vyhozena do koše, pokud se nerozhodnete, co s ní uděláte.",
      "Схоже, це замовлення скасовано. Невдовзі його буде викинуто в кошик, якщо ви не вирішите, що з ним робити."}},
    {"NapisPodajIlosc",
     {"PODAJ ILOŚ",
      "ENTER QUANTITY",
      "MENGE EINGEBEN",
      "ZADEJTE MNOŽSTVÍ",
      "ВКАЖІТЬ КІЛЬКІСТЬ"}},
};

// The default-text function of entry N: the five languages into the
// wording object, the Polish text as the plain default; no defaults (null,
// the object released and freed) unless the host took all five.
template <int N>
Ci18nStr* DefaultText(Ci18nStr* object, const char** plain) {
  MESORA_TRACE(-270001);
  const BuiltInText& t = kBuiltIn[N];
  // Written before the object is checked, so a caller passing no object, or one whose filling
  // fails, still gets the Polish text here although the function returns null.
  if (plain) *plain = t.texts[0];
  if (!object) return nullptr;
  // The language codes are spelled out here, not taken from kSelfServiceLanguages, so a changed
  // language order has to be made in both places and in every table row.
  const int set = HostSetTranslations(object, "pl", t.texts[0], "en", t.texts[1], "de", t.texts[2], "cs",
                                      t.texts[3], "ua", t.texts[4], static_cast<const char*>(nullptr));
  // A partial result counts as failure: with 4 of 5 languages set the object is dropped. On
  // success the same object goes back to the caller.
  if (set == 5) return object;
  // The translations are released while the object still exists, then the object itself is
  // deleted. After a null answer the caller must not touch or delete the object it passed, which
  // must have come from new.
  HostFreeTranslations(object);
  delete object;
  return nullptr;
}

// A plain function pointer cannot carry an entry number, so each entry needs its own
// instantiation. The sequence 0 to 15 expands to &DefaultText<0> up to &DefaultText<15>, putting
// function N at position N.
template <int... N>
constexpr auto DefaultTable(std::integer_sequence<int, N...>) {
  return std::array<TranslatorDefaultFn, sizeof...(N)>{&DefaultText<N>...};
}

}  // namespace

SelfServiceTexts::SelfServiceTexts() : CTranslator(kSelfServiceTextCount) {
  MESORA_TRACE(-270002);
  static constexpr auto kDefaults = DefaultTable(std::make_integer_sequence<int, kSelfServiceTextCount>{});
  SetName(0, kSelfServiceSetName);
  // One index picks the key, the default and the entry: i = 8 registers "NapisZakoncz" with
  // DefaultText<8>, which callers address as kTextFinish. Moving a table row without the enum
  // would show the wrong text.
  for (int i = 0; i < kSelfServiceTextCount; ++i) AddText(i, kBuiltIn[i].key, kDefaults[static_cast<size_t>(i)]);
}

SelfServiceTexts::~SelfServiceTexts() = default;

const char* SelfServiceBuiltInText(int index, int language) {
  // Both indexes are checked before the table is read. Index 1 with language 2 gives the German
  // closing message; language 5 gives null. The pointer refers to static text and is never freed.
  if (index < 0 || index >= kSelfServiceTextCount || language < 0 || language >= 5) return nullptr;
  return kBuiltIn[index].texts[language];
}

const char* SelfServiceTextKey(int index) {
  if (index < 0 || index >= kSelfServiceTextCount) return nullptr;
  return kBuiltIn[index].key;
}

}  // namespace mesora
