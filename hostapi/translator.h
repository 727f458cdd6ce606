#pragma once
// The host's translation service as the module sees it: named sets of
// texts (entries by index, each with a key) whose wording exists per
// language. A set's entry gives its built-in wording through a default-text
// function; wording the operator stores replaces it per language.
//
// Stored wording lives in the INI file "Tlumaczenia.ini" of the data
// folder: one section per set (its name), one key per entry and language,
// "<key>.<language>=<text>", texts in UTF-8 with "\n", "\r" and "\\" as
// escapes. Texts given and answered are UTF-8 throughout; a set never
// converts them to the module's code page.
#include <cstdint>

// One wording in several languages: pairs of a language code and its text.
class __attribute__((visibility("default"))) Ci18nStr {
 public:
  Ci18nStr();
  ~Ci18nStr();
  Ci18nStr(const Ci18nStr&) = delete;
  Ci18nStr& operator=(const Ci18nStr&) = delete;

  // Sets (replaces) the text of a language; a null or empty code is refused (-1).
  int Set(const char* language, const char* text);
  // The text of a language, null when there is none.
  const char* Get(const char* language) const;
  int Count() const;
  void Clear();

 private:
  struct Impl;
  Impl* impl_;
};

// A default-text function: fills the object with the entry's built-in
// wording per language and sets *plain to the entry's plain default.
// Answers the object, or null when it has no defaults (it then released
// and freed the object).
using TranslatorDefaultFn = Ci18nStr* (*)(Ci18nStr* object, const char** plain);

class __attribute__((visibility("default"))) CTranslator {
 public:
  explicit CTranslator(int capacity);
  virtual ~CTranslator();
  CTranslator(const CTranslator&) = delete;
  CTranslator& operator=(const CTranslator&) = delete;

  // Names the set (flags: 0). The name is the stored wording's section and
  // the settings section of the set's owner.
  void SetName(int flags, const char* name);
  const char* Name() const;
  // Registers entry `index` (0 .. capacity - 1): 0, or -1 when out of range.
  int AddText(int index, const char* key, TranslatorDefaultFn defaults);
  int Capacity() const;
  const char* Key(int index) const;

  // The entry's text in a language (null: the host's current language):
  // the stored wording, else the built-in wording of that language; null
  // when neither exists.
  const char* Wording(int index, const char* language = nullptr);
  // The entry's text in the current language, else `fallback`, else "".
  const char* TextOrFallback(int index, const char* fallback);
  // The text in the current language, else the entry's plain default.
  const char* Text(int index);
  // Stores wording of a language (null: current) for the entry: 0, -1
  // when the entry does not exist or the file cannot be written (nothing
  // is changed then).
  int StoreText(int index, const char* language, const char* text);
  // Copies the entry's text of a language (null: current) into out (at
  // most size - 1 bytes, cut at a whole UTF-8 character): its length.
  int LoadText(int index, const char* language, char* out, int size);

  // The INI file (null: the host's INI store) and section of the set's
  // settings.
  const char* IniHandle() const;
  const char* IniSection() const;

 private:
  struct Impl;
  Impl* impl_;
};
