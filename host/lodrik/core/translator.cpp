// The translation service: wording objects, text sets with their entries'
// built-in wording and the operator's stored wording, the current language,
// the module's texts as the user reads them (HostTranslateText); the
// numbered data items and bit packing the kiosk's settings use.
#include "hostapi/translator.h"

#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

struct Ci18nStr::Impl {
  std::vector<std::pair<std::string, std::string>> texts;
};

Ci18nStr::Ci18nStr() : impl_(new Impl) {}
Ci18nStr::~Ci18nStr() { delete impl_; }

// Answers -1 for a null or empty code. A null text is kept as an empty one, so that a null from
// Get stays reserved for a code that is not there.
int Ci18nStr::Set(const char* language, const char* text) {
  if (!language || !*language) return -1;
  for (auto& [code, t] : impl_->texts)
    if (code == language) {
      t = text ? text : "";
      return 0;
    }
  impl_->texts.emplace_back(language, text ? text : "");
  return 0;
}

// The pointer leads into the stored string: a later Set or Clear may invalidate it, so copy the
// text to keep it.
const char* Ci18nStr::Get(const char* language) const {
  if (!language) return nullptr;
  for (const auto& [code, t] : impl_->texts)
    if (code == language) return t.c_str();
  return nullptr;
}

int Ci18nStr::Count() const { return static_cast<int>(impl_->texts.size()); }
void Ci18nStr::Clear() { impl_->texts.clear(); }

namespace {

constexpr const char* kWordingFile = "Tlumaczenia.ini";
constexpr std::size_t kLanguageMax = 60;

std::mutex g_languageMutex;
std::string g_language = "pl";
// The wording file is read and replaced under this mutex (one process) and
// the lock file beside it (stations).
std::mutex g_wordingMutex;

// Keeps a wording on one line of the INI file. The backslash is doubled as well, so that a typed
// \n and a real line break stay apart when Unescape reads them back.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char n = text[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string CurrentLanguage() {
  std::lock_guard lock(g_languageMutex);
  return g_language;
}

// A length of at most `size` bytes that does not cut a UTF-8 character.
std::size_t WholeCharacters(const std::string& text, std::size_t size) {
  if (text.size() <= size) return text.size();
  // text[n] is the first byte left out; while it is a continuation byte, the cut falls inside a
  // character and moves back. With the bytes 61 C5 BC and size 2, BC moves n to 1, and only the
  // "a" stays.
  std::size_t n = size;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

// A text is looked for in layers: the wording stored in the file, the built-in wording for the
// language, then the plain text, which has no language. Wording stops after the second, and its
// callers choose what follows.
struct CTranslator::Impl {
  struct Entry {
    bool used = false;
    std::string key;
    TranslatorDefaultFn defaults = nullptr;
    bool defaultsAsked = false;
    std::string plain;
    std::map<std::string, std::string> builtIn;
  };
  std::string name;
  std::vector<Entry> entries;
  // Wording, TextOrFallback, Text and LoadText share this buffer, so a pointer answered from it
  // holds only until the next such call on the same set.
  std::string answer;  // the last text answered

  Entry* Find(int index) {
    if (index < 0 || index >= static_cast<int>(entries.size()) || !entries[static_cast<std::size_t>(index)].used)
      return nullptr;
    return &entries[static_cast<std::size_t>(index)];
  }
  // Runs an entry's function at most once, on first need. The function gets a new object and
  // answers the one to read, which is deleted here.
  void AskDefaults(Entry& e) {
    if (e.defaultsAsked || !e.defaults) return;
    e.defaultsAsked = true;
    const char* plain = nullptr;
    auto* object = new Ci18nStr;
    Ci18nStr* filled = e.defaults(object, &plain);
    if (plain) e.plain = plain;
    if (!filled) return;  // the function released and freed it
    for (const char* code : {"pl", "en", "de", "cs", "ua"})
      if (const char* t = filled->Get(code)) e.builtIn[code] = t;
    // Languages beyond the five a set's function may give.
    delete filled;
  }
  // Reads and parses the file on each call, so wording saved by another station shows at the next
  // lookup. The section is the set's name, the key "<key>.<language>".
  std::optional<std::string> Stored(const Entry& e, const std::string& language) {
    const auto path = lodrik::ResolveIniPath(kWordingFile);
    if (!path) return std::nullopt;
    std::lock_guard lock(g_wordingMutex);
    auto text = lodrik::ReadWholeFile(*path);
    if (!text) return std::nullopt;
    lodrik::IniDocument doc;
    doc.Parse(*text);
    auto v = doc.Get(name, e.key + "." + language);
    if (!v) return std::nullopt;
    return Unescape(*v);
  }
};

CTranslator::CTranslator(int capacity) : impl_(new Impl) {
  impl_->entries.resize(capacity > 0 ? static_cast<std::size_t>(capacity) : 0);
}

CTranslator::~CTranslator() { delete impl_; }

void CTranslator::SetName(int, const char* name) { impl_->name = name ? name : ""; }
const char* CTranslator::Name() const { return impl_->name.c_str(); }
int CTranslator::Capacity() const { return static_cast<int>(impl_->entries.size()); }

int CTranslator::AddText(int index, const char* key, TranslatorDefaultFn defaults) {
  if (index < 0 || index >= Capacity() || !key || !*key) return -1;
  Impl::Entry& e = impl_->entries[static_cast<std::size_t>(index)];
  // Starts from a blank entry, so a slot used before loses its cached built-in wording and the new
  // function gets asked.
  e = Impl::Entry{};
  e.used = true;
  e.key = key;
  e.defaults = defaults;
  return 0;
}

const char* CTranslator::Key(int index) const {
  Impl::Entry* e = impl_->Find(index);
  return e ? e->key.c_str() : nullptr;
}

// A null language means the current one. Null comes back when the index has no entry, or when
// neither the file nor the built-in wording has the language.
const char* CTranslator::Wording(int index, const char* language) {
  Impl::Entry* e = impl_->Find(index);
  if (!e) return nullptr;
  const std::string code = language ? language : CurrentLanguage();
  if (auto stored = impl_->Stored(*e, code)) {
    impl_->answer = *stored;
    return impl_->answer.c_str();
  }
  impl_->AskDefaults(*e);
  auto it = e->builtIn.find(code);
  if (it == e->builtIn.end()) return nullptr;
  impl_->answer = it->second;
  return impl_->answer.c_str();
}

const char* CTranslator::TextOrFallback(int index, const char* fallback) {
  if (const char* t = Wording(index)) return t;
  impl_->answer = fallback ? fallback : "";
  return impl_->answer.c_str();
}

// Unlike Wording, this does not answer null: an entry without wording in the current language
// gives its plain text, an unused index an empty one.
const char* CTranslator::Text(int index) {
  if (const char* t = Wording(index)) return t;
  Impl::Entry* e = impl_->Find(index);
  if (!e) return "";
  impl_->AskDefaults(*e);
  impl_->answer = e->plain;
  return impl_->answer.c_str();
}

int CTranslator::StoreText(int index, const char* language, const char* text) {
  Impl::Entry* e = impl_->Find(index);
  if (!e || impl_->name.empty()) return -1;
  const std::string code = language ? language : CurrentLanguage();
  if (code.empty()) return -1;
  const auto path = lodrik::ResolveIniPath(kWordingFile);
  if (!path) return -1;
  // Both locks span the read, the change and the replacement; otherwise wording saved by another
  // station in between would be overwritten from this older copy.
  std::lock_guard lock(g_wordingMutex);
  lodrik::FileLock stations(*path + ".lck");
  if (!stations.Held()) return -1;
  bool missing = false;
  auto stored = lodrik::ReadWholeFile(*path, &missing);
  // A file that is there but cannot be read stops the save; going on with an empty document would
  // replace all other wordings with this one.
  if (!stored && !missing) return -1;
  lodrik::IniDocument doc;
  if (stored) doc.Parse(*stored);
  doc.Set(impl_->name, e->key + "." + code, Escape(text ? text : ""));
  return lodrik::ReplaceFile(*path, doc.Text()) ? 0 : -1;
}

// Answers the number of bytes copied, without the closing zero. A text too long for the buffer is
// cut at a whole character.
int CTranslator::LoadText(int index, const char* language, char* out, int size) {
  if (!out || size <= 0) return 0;
  const char* t = Wording(index, language);
  if (!t) {
    Impl::Entry* e = impl_->Find(index);
    if (e) impl_->AskDefaults(*e);
    t = e ? e->plain.c_str() : "";
  }
  const std::string text = t;
  const std::size_t n = WholeCharacters(text, static_cast<std::size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

const char* CTranslator::IniHandle() const { return nullptr; }
const char* CTranslator::IniSection() const { return impl_->name.c_str(); }

namespace lodrik {

const char* HostCurrentLanguage() {
  // One per thread, so another thread that changes or asks the language does not touch a text
  // already handed out; this thread's next call does.
  static thread_local std::string answer;
  answer = CurrentLanguage();
  return answer.c_str();
}

int HostSetCurrentLanguage(const char* language) {
  if (!language || !*language || std::strlen(language) > kLanguageMax) return -1;
  std::lock_guard lock(g_languageMutex);
  g_language = language;
  return 0;
}

// The arguments are pairs of code and text, closed by a null code; without it the loop would read
// past them. An empty code is skipped along with its text and not counted.
int HostSetTranslations(void* object, va_list values) {
  auto* o = static_cast<Ci18nStr*>(object);
  if (!o) return 0;
  int set = 0;
  for (;;) {
    const char* code = va_arg(values, const char*);
    if (!code) break;
    const char* text = va_arg(values, const char*);
    if (o->Set(code, text) == 0) ++set;
  }
  return set;
}

void HostFreeTranslations(void* object) {
  if (object) static_cast<Ci18nStr*>(object)->Clear();
}

// Codes have 2 to 5 letters or digits, are separated by semicolons and may not repeat: "pl;en"
// passes, while "pl;pl" and "pl;" do not, the last because the final close meets an empty code.
int HostCheckLanguageList(const char* list) {
  if (!list || !*list || std::strlen(list) > kLanguageMax) return 0;
  std::vector<std::string> seen;
  std::string code;
  auto close = [&]() {
    if (code.size() < 2 || code.size() > 5) return false;
    for (const std::string& s : seen)
      if (s == code) return false;
    seen.push_back(code);
    code.clear();
    return true;
  };
  for (const char* p = list; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == ';') {
      if (!close()) return 0;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      code += static_cast<char>(c);
    } else {
      return 0;
    }
  }
  return close() ? 1 : 0;
}

// Data items are kept as configuration records 50000 + item.
int HostReadWriteDataItem(int mode, int item, void* buffer, int size) {
  if (item < 1 || item > 9999 || !buffer || size <= 0 || size > 65536) return -1;
  // Mode -1 reads and passes on the record call's result, mode 0 writes and answers 0. A failed
  // record call gives -2, to tell it from the -1 for wrong arguments.
  if (mode == -1) {
    const int n = HostReadWriteConfigRecord(-1, 50000 + item, buffer, size);
    return n < 0 ? -2 : n;
  }
  if (mode == 0) return HostReadWriteConfigRecord(1, 50000 + item, buffer, size) < 0 ? -2 : 0;
  return -1;
}

// Lowest bit first, with the unused bits of the last byte cleared: 10 flags take (10 + 7) / 8 = 2
// bytes, and flag 9 lands in bit 1 of byte 1.
int HostPackBits(const uint16_t* flags, int count, uint8_t* bits) {
  if (!flags || !bits || count <= 0) return 0;
  const int bytes = (count + 7) / 8;
  std::memset(bits, 0, static_cast<std::size_t>(bytes));
  for (int i = 0; i < count; ++i)
    if (flags[i]) bits[i / 8] = static_cast<uint8_t>(bits[i / 8] | (1u << (i % 8)));
  return bytes;
}

int HostUnpackBits(const uint8_t* bits, int count, uint16_t* flags) {
  if (!flags || !bits || count <= 0) return 0;
  for (int i = 0; i < count; ++i) flags[i] = (bits[i / 8] >> (i % 8)) & 1u;
  return (count + 7) / 8;
}

}  // namespace lodrik

namespace lodrik {

const char* HostTranslateText(const char* text) {
  // Module texts have their wording in the same file, section "Teksty",
  // one key per text and language: "<text>.<language>=<wording>".
  static thread_local std::string answer;
  answer = text ? text : "";
  if (answer.empty()) return answer.c_str();
  // The caller's text is Mazovia and the file UTF-8, so the key is converted here and the wording
  // back below.
  const std::string key = Escape(ConvertText(trubek::kMazovia, trubek::kUtf8, answer));
  // A text an INI key cannot hold has no wording of its own.
  if (key.find('=') != std::string::npos || key.front() == '[' || key.front() == ';') return answer.c_str();
  const auto path = ResolveIniPath(kWordingFile);
  if (!path) return answer.c_str();
  std::optional<std::string> file;
  {
    std::lock_guard lock(g_wordingMutex);
    file = ReadWholeFile(*path);
  }
  if (!file) return answer.c_str();
  IniDocument doc;
  doc.Parse(*file);
  if (auto v = doc.Get("Teksty", key + "." + CurrentLanguage()))
    answer = ConvertText(trubek::kUtf8, trubek::kMazovia, Unescape(*v));
  return answer.c_str();
}

}  // namespace lodrik
