// The schedule monitor's files, data-folder paths and log.
#include "monitor_files.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace schedulemonitor {
namespace {

// Reads and decodes the monitor's small files, finds the data folder and writes the log.
// DataFolderFilePath loads the options file, brings it to UTF-8, picks out the folder value,
// unscrambles it if it is marked with a colon and joins it with the file name. Its errors go
// through ShowMonitorMessage, which logs the text and then asks the box set by SetMessageBox. The
// box and the log folder are plain globals without a lock, so they should be set before other
// threads report anything. The conversion here gives the whole text or nothing.
std::optional<std::string> Convert(const char* from, const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = bytes;
  std::string out(in.size() * 4 + 16, '\0');
  char* src = in.data();
  size_t left = in.size();
  char* dst = out.data();
  size_t room = out.size();
  const size_t done = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - room);
  return out;
}

// Decides whether ConvertToUtf8 may keep the bytes. "ó" as C3 B3 passes, a lead byte with one
// follower; the CP1250 byte B9 for "ą" cannot start a character and fails. Empty text passes.
bool IsUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int follow;
    if (c < 0x80)
      follow = 0;
    else if (c >= 0xC1 && c <= 0xDF)
      follow = 1;
    else if (c >= 0xE1 && c <= 0xEF)
      follow = 2;
    else if (c >= 0xF0 && c <= 0xF7)
      follow = 3;
    else
      return false;
    for (int k = 1; k <= follow; ++k) {
      // A character cut off by the end of the text makes the whole text fail.
      if (i + k >= s.size()) return false;
      const unsigned char n = static_cast<unsigned char>(s[i + k]);
      if (n < 0x80 || n > 0xBF) return false;
    }
    i += follow + 1;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte is combined with the low byte of its position times the factor and with one of nine
// key bytes, so the text must be passed whole, from its first byte. At position 100 with factor 7,
// 700 is reduced to 188 and key byte 1 is used.
void Unscramble(std::string& bytes, const Scramble& s) {
  for (std::size_t n = bytes.size(); n-- > 0;)
    bytes[n] = static_cast<char>(static_cast<uint8_t>(bytes[n]) ^ static_cast<uint8_t>(n * s.factor) ^ s.key[n % 9]);
}

// Counts the bytes that are not continuation bytes: "żółw" has 7 bytes and gives 4.
std::size_t Utf8Characters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `count` characters of a UTF-8 text.
std::string CutCharacters(const std::string& s, std::size_t count) {
  // The cut falls on the first byte of the character after the last one wanted, so none is split:
  // two characters of "żół" end before byte 4.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == count) return s.substr(0, i);
  return s;
}

// While this is null, messages are only logged and answered with 1.
MessageBox g_box = nullptr;
// The current directory, until SetMonitorLogFolder is called.
std::string g_logFolder = ".";

}  // namespace

std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the length it returns is used for the string.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string exe(path, static_cast<size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash).substr(0, 259);
}

// Gives nullopt with errno set on failure, which DataFolderFilePath reports; an empty file gives
// an empty text instead.
std::optional<std::string> LoadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  if (st.st_size >= 0x7FFFFFFC) {
    ::close(fd);
    // Set after the close, which could change errno itself.
    errno = EFBIG;
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The file got shorter since fstat or a read failed; a partial text is never returned.
  if (got != bytes.size()) {
    errno = EIO;
    return std::nullopt;
  }
  return bytes;
}

// The order matters: byte order marks first, then the count of zero bytes, then the UTF-8 test,
// and CP1250 for what remains.
std::optional<std::string> ConvertToUtf8(const std::string& bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  if (bytes.rfind("\xFF\xFE", 0) == 0) return Convert("UTF-16LE", bytes.substr(2));
  if (bytes.rfind("\xFE\xFF", 0) == 0) return Convert("UTF-16BE", bytes.substr(2));
  // Finds UTF-16 without a mark: for plain Latin letters one byte of each pair is zero, the odd
  // one in little-endian. Ten such letters make 20 bytes with 10 zeros, and 100 > 60 passes the 30
  // percent limit.
  if (!bytes.empty() && bytes.size() % 2 == 0) {
    std::size_t odd = 0, even = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == 0) ++(i % 2 ? odd : even);
    if (odd > even && odd * 10 > bytes.size() * 3) return Convert("UTF-16LE", bytes);
    if (even > odd && even * 10 > bytes.size() * 3) return Convert("UTF-16BE", bytes);
  }
  // Comes after the zero count, because ASCII stored as UTF-16 would pass as UTF-8 too.
  if (IsUtf8(bytes)) return bytes;
  return Convert("CP1250", bytes);
}

// The two settings are checked separately, and one that is malformed leaves the default of
// Scramble in place.
Scramble ScrambleFromSettings() {
  Scramble s;
  if (const char* v = std::getenv("HARMONOGRAM_SCRAMBLE_FACTOR"); v && *v) {
    char* end = nullptr;
    // Base 0 also takes hexadecimal with 0x and octal with a leading 0; anything left after the
    // number rejects it.
    const unsigned long f = std::strtoul(v, &end, 0);
    if (*end == 0 && f <= 255) s.factor = static_cast<uint8_t>(f);
  }
  if (const char* v = std::getenv("HARMONOGRAM_SCRAMBLE_KEY"); v && std::string(v).size() == 18) {
    // Collected here first, so one bad digit leaves the whole default key and not a mixture. "A5"
    // gives 10 * 16 + 5 = 165.
    uint8_t key[9];
    bool ok = true;
    for (int i = 0; i < 9 && ok; ++i) {
      const int hi = HexDigit(v[2 * i]), lo = HexDigit(v[2 * i + 1]);
      ok = hi >= 0 && lo >= 0;
      key[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    if (ok)
      for (int i = 0; i < 9; ++i) s.key[i] = key[i];
  }
  return s;
}

std::string EncodeFolderValue(const std::string& folder, const Scramble& scramble) {
  // Scrambling is its own inverse.
  std::string bytes = folder;
  Unscramble(bytes, scramble);
  // The colon tells DataFolderFilePath that the value has to be decoded.
  std::string out = ":";
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form 24 bits, written as four characters of 6 bits. A single last byte 0x41
    // gives 16 and 16, so "QQ==".
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[v & 63] : '=';
  }
  return out;
}

std::optional<std::string> DecodeFolderValue(const std::string& value, const Scramble& scramble) {
  std::string bytes;
  uint32_t v = 0;
  int have = 0;
  for (std::size_t i = value.rfind(':', 0) == 0 ? 1 : 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '=') break;
    const char* at = std::strchr(kBase64, c);
    // Characters outside the alphabet, such as line breaks, are skipped. The zero test is needed
    // because strchr also finds the table's terminator.
    if (!at || c == 0) continue;
    v = (v << 6) | static_cast<uint32_t>(at - kBase64);
    if (++have == 4) {
      bytes += static_cast<char>(v >> 16);
      bytes += static_cast<char>(v >> 8);
      bytes += static_cast<char>(v);
      v = 0;
      have = 0;
    }
    if (bytes.size() > 3999) return std::nullopt;
  }
  // Two characters left over hold 12 bits, one byte and 4 bits of padding: "QQ" gives 1040, and
  // 1040 >> 4 is 0x41. Three hold 18 bits, two bytes and 2 bits of padding.
  if (have == 2) bytes += static_cast<char>(v >> 4);
  if (have == 3) {
    bytes += static_cast<char>(v >> 10);
    bytes += static_cast<char>(v >> 2);
  }
  // Checked again, since the leftover bytes were added after the loop's own check.
  if (bytes.size() > 3999) return std::nullopt;
  Unscramble(bytes, scramble);
  // Only possible after unscrambling, as the scrambled bytes may hold zeros anywhere.
  const std::size_t end = bytes.find('\0');
  if (end != std::string::npos) bytes.resize(end);
  if (Utf8Characters(bytes) > 259) return std::nullopt;
  return bytes;
}

// Avoids a doubled separator: "a/" with "//b" gives "a/b", "a" with "/b" stays "a/b", and "a" with
// "b" gets a '/'. An empty folder gives the name alone.
std::string JoinFolderFile(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const bool folderEnds = folder.back() == '/' || folder.back() == '\\';
  if (folderEnds) {
    std::size_t at = 0;
    while (at < name.size() && (name[at] == '/' || name[at] == '\\')) ++at;
    return folder + name.substr(at);
  }
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return folder + name;
  return folder + "/" + name;
}

// The path starts as the one in the program folder and is replaced only when a usable folder value
// is found, so it is set even when the result is false.
bool DataFolderFilePath(const std::string& programFolder, const std::string& name, std::string* path,
                        const Scramble& scramble) {
  *path = JoinFolderFile(programFolder, name);
  errno = 0;
  const auto bytes = LoadSmallFile(JoinFolderFile(programFolder, "OPCJE.TXT"));
  if (!bytes) {
    // Having no options file is normal and keeps the program folder; other read errors are shown.
    if (errno == ENOENT) return true;
    ShowMonitorMessage("Uwaga",
                       "DajSciezkedoPlikuNaSerwerze: błąd systemowy " + std::to_string(errno) + "\nw funkcji loadSmallFile.",
                       16);
    return false;
  }
  if (bytes->empty()) return true;
  const auto text = ConvertToUtf8(*bytes);
  if (!text) {
    ShowMonitorMessage("Uwaga", "DajSciezkedoPlikuNaSerwerze: błąd systemowy " + std::to_string(EILSEQ) +
                                    "\nw funkcji convertToUnicode.",
                       16);
    return false;
  }
  std::size_t at = text->find("-k=");
  if (at == std::string::npos) at = text->find("-K=");
  if (at == std::string::npos) return true;
  std::size_t start = at + 3;
  // The quote may stand before the switch or after the '='. A quoted value runs to the next quote
  // and may hold blanks: "-k=/srv/dane x" in quotes gives /srv/dane x, while without quotes it
  // would end at the blank.
  const bool quoted = (at > 0 && (*text)[at - 1] == '"') || (start < text->size() && (*text)[start] == '"');
  if (start < text->size() && (*text)[start] == '"') ++start;
  const std::size_t end = text->find_first_of(quoted ? "\"" : " \t\r\n", start);
  std::string value = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!value.empty() && value[0] == ':') {
    const auto decoded = DecodeFolderValue(value, scramble);
    if (!decoded) return true;  // refused: the program folder stays
    value = *decoded;
  } else {
    // The same limit of 259 characters as for a decoded value, but here the text is cut and not
    // refused.
    value = CutCharacters(value, 259);
  }
  *path = JoinFolderFile(value, name);
  return true;
}

// Gives up silently when the log cannot be opened, since errors are reported through this very
// log.
void WriteMonitorLog(const std::string& text, const std::string& workingFolder) {
  const std::string folder = JoinFolderFile(workingFolder, "LOGS");
  const std::string log = folder + "/Cadwick1.LOG", old = folder + "/Cadwick2.LOG";
  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // The folder is made only when the open shows that it is missing, then the open is tried once
  // more.
  if (fd < 0 && errno == ENOENT) {
    ::mkdir(folder.c_str(), 0755);
    fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd < 0) return;
  // One entry at a time across processes.
  ::flock(fd, LOCK_EX);
  struct stat st {};
  ::fstat(fd, &st);
  // Above 10485760 bytes the log becomes the old one, replacing the previous old one. The size is
  // read under the lock, so it includes what other monitors wrote.
  if (st.st_size > 0xA00000) {
    std::remove(old.c_str());
    if (std::rename(log.c_str(), old.c_str()) == 0) {
      ::close(fd);
      // The lock belongs to the file that was renamed, so the new one is opened and locked afresh.
      fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) return;
      ::flock(fd, LOCK_EX);
      st.st_size = 0;
    }
  }
  // An empty file gets the UTF-8 mark first; later entries must not repeat it.
  std::string entry = st.st_size == 0 ? "\xEF\xBB\xBF" : "";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char host[64] = {};
  if (::gethostname(host, 15) != 0 || host[0] == 0) std::snprintf(host, sizeof host, "??KOMP??");
  host[14] = 0;
  char prefix[128];
  std::snprintf(prefix, sizeof prefix, "%04d.%02d.%02d %02d:%02d:%02d @%s: ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, host);
  entry += prefix;
  std::string body;
  for (char c : text) {
    if (c == '\n') body += '\r';
    body += c;
  }
  // A body of more than 4050 bytes is left out, and the entry then holds only time and host.
  if (body.size() <= 4050) entry += body;
  entry += "\r\n";
  // The entry goes out in a single write, and O_APPEND places it at the current end of the file.
  const ssize_t written = ::write(fd, entry.data(), entry.size());
  (void)written;
  ::close(fd);
}

void SetMessageBox(MessageBox box) { g_box = box; }

void SetMonitorLogFolder(const std::string& folder) { g_logFolder = folder; }

// Logs before it asks, so the message is recorded even while the box is still open. Log and box
// get the same text, cut to 1999 characters.
int ShowMonitorMessage(const std::string& caption, const std::string& text, int boxType) {
  const std::string cut = CutCharacters(text, 1999);
  WriteMonitorLog(cut, g_logFolder);
  if (boxType == -1) return 1;
  return g_box ? g_box(caption, cut, boxType) : 1;
}

}  // namespace schedulemonitor
