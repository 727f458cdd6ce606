// The stand-in's export file of order lines laid out by a field
// configuration, and the archive one file is packed into.
//
// The field configuration of a register lives in the INI file given, in
// the section "Eksport<register>" (the order lines' register 1859 reads
// "Eksport1859"):
//   Pola=Symbol,Nazwa,Ilosc,Jm,CenaBrutto,WartoscBrutto   the columns, in order
//   Separator=;                                           between columns (one character, "\t" a tab)
//   Naglowek=1                                            a first line of the column names
//   StronaKodowa=3                                        the file's code page (1 Mazovia, 3 Windows 1250, 6 UTF-8)
// Missing keys take the values shown. Known columns: Nazwa, Symbol, Jm,
// Uwagi, Data, Godz, PKWIU (texts of the module's code page), Ilosc,
// IloscKuchnia (three decimals), CenaBrutto, CenaBezRabatu, WartoscBrutto
// (two decimals), Rabat (three decimals), Vat, NrMag, Identyfikator,
// Grupa, NrZamowienia, NrStolika, NrSali, NrOperatora. An unknown column
// refuses the export. A text holding the separator, a quote or a line
// break is quoted ("..." with quotes doubled).
//
// Archives: ".zip" through libzip (AES-256 with a password), ".7z" by the
// 7-Zip program (ORVANTA_7ZZ, default /usr/bin/7zz) from an argument
// vector, the password written to its standard input, never on its
// command line. Both are made under a passing name and renamed whole.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/documents/export_columns.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "platform/ini_sections.h"

extern char** environ;

namespace lodrik {
namespace {

constexpr int kLineSize = 509;

enum class Col { kText, kQuantity, kMoney, kDiscount, kI16, kU16 };
struct Column {
  const char* name;
  Col kind;
  size_t offset;
  size_t size;
};
// The order line's fields (the register's record of 509 bytes).
const Column kColumns[] = {
    {"Nazwa", Col::kText, 2, 121},          {"Symbol", Col::kText, 123, 17},
    {"Ilosc", Col::kQuantity, 140, 4},      {"Jm", Col::kText, 148, 6},
    {"CenaBrutto", Col::kMoney, 154, 8},    {"Rabat", Col::kDiscount, 162, 4},
    {"WartoscBrutto", Col::kMoney, 166, 8}, {"IloscKuchnia", Col::kQuantity, 184, 4},
    {"Data", Col::kText, 190, 9},           {"Godz", Col::kText, 199, 9},
    {"NrSali", Col::kI16, 208, 2},          {"NrStolika", Col::kI16, 210, 2},
    {"NrOperatora", Col::kI16, 212, 2},     {"NrZamowienia", Col::kI16, 214, 2},
    {"Uwagi", Col::kText, 218, 41},         {"CenaBezRabatu", Col::kMoney, 379, 8},
    {"NrMag", Col::kI16, 395, 2},           {"Identyfikator", Col::kI16, 397, 2},
    {"Vat", Col::kU16, 399, 2},             {"Grupa", Col::kI16, 401, 2},
    {"PKWIU", Col::kText, 417, 15},
};

// The columns of a list ("Nazwa, Ilosc"): false at a name it does not know.
bool ReadColumns(const std::string& list, std::vector<const Column*>* columns) {
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(at, end - at);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    at = end + 1;
    if (name.empty()) continue;
    const Column* found = nullptr;
    for (const Column& c : kColumns)
      if (strcasecmp(c.name, name.c_str()) == 0) found = &c;
    if (!found) return false;
    columns->push_back(found);
  }
  return true;
}

std::string Value(const std::string& ini, const std::string& section, const char* key, const char* fallback) {
  const std::optional<std::string> v = platform::ReadIniValue(ini, section, key);
  return v && !v->empty() ? *v : fallback;
}

std::string Converted(const std::string& text, int codePage) {
  if (codePage == trubek::kMazovia || text.empty()) return text;
  std::string out(text.size() * 4 + 4, '\0');
  const int n = HostConvertCodePage(trubek::kMazovia, codePage, text.data(), static_cast<int>(text.size()),
                                    out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string Cell(const uint8_t* line, const Column& c, int codePage, char separator) {
  char buffer[64];
  auto get = [&](auto v) {
    std::memcpy(&v, line + c.offset, sizeof v);
    return v;
  };
  switch (c.kind) {
    case Col::kQuantity:
    case Col::kDiscount: std::snprintf(buffer, sizeof buffer, "%.3f", get(int32_t{}) / 1000.0); return buffer;
    case Col::kMoney: std::snprintf(buffer, sizeof buffer, "%.2f", get(double{}) / 10000.0); return buffer;
    case Col::kI16: return std::to_string(get(int16_t{}));
    case Col::kU16: return std::to_string(get(uint16_t{}));
    case Col::kText: break;
  }
  const char* p = reinterpret_cast<const char*>(line + c.offset);
  const std::string text = Converted(std::string(p, strnlen(p, c.size)), codePage);
  if (text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return text;
  std::string quoted = "\"";
  for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return quoted + "\"";
}

// Runs 7-Zip with the password on its standard input: 0 when it made the
// archive.
int Run7z(const std::string& archive, const std::string& file, int level, const std::string& password) {
  const char* env = std::getenv("ORVANTA_7ZZ");
  const std::string program = env && *env ? env : "/usr/bin/7zz";
  const std::string mx = "-mx=" + std::to_string(level < 0 ? 0 : level > 9 ? 9 : level);
  std::vector<std::string> args = {program, "a", "-t7z", mx, "-bso0", "-bsp0", "-y"};
  if (!password.empty()) {
    args.push_back("-p");
    args.push_back("-mhe=on");
  }
  args.push_back("--");
  args.push_back(archive);
  args.push_back(file);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A socket pair in place of a pipe: a program that ends early never
  // raises SIGPIPE here (MSG_NOSIGNAL).
  int in[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = ::access(program.c_str(), X_OK) == 0
                     ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                     : ENOENT;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  if (rc != 0) {
    ::close(in[1]);
    return -1;
  }
  // Asked twice (the password and its check).
  const std::string answer = password + "\n" + password + "\n";
  if (!password.empty()) {
    const ssize_t w = ::send(in[1], answer.data(), answer.size(), MSG_NOSIGNAL);
    (void)w;
  }
  ::close(in[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

int Zip(const std::string& archive, const std::string& file, int level, const std::string& password) {
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) return -1;
  zip_source_t* src = zip_source_file(za, file.c_str(), 0, -1);
  const std::string name = std::filesystem::path(file).filename().string();
  const zip_int64_t index = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    if (src) zip_source_free(src);
    zip_discard(za);
    return -1;
  }
  bool ok = zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(level < 0 ? 0 : level > 9 ? 9 : level)) == 0;
  if (ok && !password.empty())
    ok = zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password.c_str()) == 0;
  if (!ok) {
    zip_discard(za);
    return -1;
  }
  return zip_close(za) == 0 ? 0 : (zip_discard(za), -1);
}

}  // namespace

bool ExportColumnsKnown(const std::string& list) {
  std::vector<const Column*> columns;
  return ReadColumns(list, &columns) && !columns.empty();
}

int HostWriteLinesExport(const char* iniFile, int hostRegister, const char* path, const void* lines, int count,
                         int append) {
  if (!iniFile || !path || !*path || (count > 0 && !lines) || count < 0) return -1;
  if (count == 0) return 0;
  const std::string section = "Eksport" + std::to_string(hostRegister);
  std::vector<const Column*> columns;
  if (!ReadColumns(Value(iniFile, section, "Pola", kDefaultExportColumns), &columns) || columns.empty()) return -1;
  const std::string sep = Value(iniFile, section, "Separator", ";");
  const char separator = sep == "\\t" ? '\t' : sep[0];
  const bool heading = Value(iniFile, section, "Naglowek", "1") != "0";
  const int codePage = std::atoi(Value(iniFile, section, "StronaKodowa", "3").c_str());
  if (codePage != trubek::kMazovia && codePage != trubek::kWindows1250 && codePage != trubek::kUtf8) return -1;

  std::string text;
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool fresh = !append || !fs::exists(path, ec);
  if (fresh && heading) {
    for (size_t i = 0; i < columns.size(); ++i) text += (i ? std::string(1, separator) : "") + columns[i]->name;
    text += "\r\n";
  }
  const auto* bytes = static_cast<const uint8_t*>(lines);
  for (int n = 0; n < count; ++n) {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) text += separator;
      text += Cell(bytes + static_cast<size_t>(n) * kLineSize, *columns[i], codePage, separator);
    }
    text += "\r\n";
  }
  // Written aside and renamed, so a reader never sees half a file.
  const std::string passing = std::string(path) + ".tmp";
  if (!fresh) {
    fs::copy_file(path, passing, fs::copy_options::overwrite_existing, ec);
    if (ec) return -1;
  }
  FILE* f = std::fopen(passing.c_str(), fresh ? "wb" : "ab");
  if (!f) return -1;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(passing.c_str(), path) == 0;
  if (!ok) {
    std::remove(passing.c_str());
    return -1;
  }
  return count;
}

int HostPackArchive(const char* archive, const char* file, int kind, int level, const char* password) {
  if (!archive || !*archive || !file || !*file) return -1;
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return -1;
  const std::string passing = std::string(archive) + (kind == 2 ? ".tmp.7z" : ".tmp.zip");
  fs::remove(passing, ec);
  const std::string secret = password ? password : "";
  const int made = kind == 2 ? Run7z(passing, file, level, secret) : Zip(passing, file, level, secret);
  if (made != 0 || std::rename(passing.c_str(), archive) != 0) {
    fs::remove(passing, ec);
    return -1;
  }
  return 0;
}

}  // namespace lodrik
