// Host services of the general settings and the operators: the host's
// general settings record (table 64), font texts and the look
// configuration, flag-list bindings, the numbering record, money rounding,
// path joining, the speaker and sound calls, the number pad, the progress
// display and the report viewer.
//
// Sounds are recorded in a journal (a test knob reads it). Where the machine
// has a sound device and the aplay program, they are also played: tones as a
// generated wave file, sound files as they are.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/lodrik/dialog_host.h"
#include "host/lodrik/host_windows.h"
#include "host/lodrik/lodrik.h"
#include "host/lodrik/store.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/look_font.h"

// Most calls here leave a trace in file-level state (a sound journal, the binding text, the last
// report and prompt, the progress position) that the HostTest functions at the end read back or
// preload, so the same code runs with or without a screen or sound device. Tones pass from the
// journal to a wave in a temporary file and then to a detached player thread. Font descriptions
// travel as one line of text between the configuration file and the binary record, and the format
// and parse functions must stay exact inverses. Calls that open or update windows are made after
// the shared lock is released.
extern char** environ;

namespace lodrik {
namespace {

namespace fs = std::filesystem;

constexpr int kSettingsTable = 64;

// Not recursive: a function holding it must not call another one here that takes it.
std::mutex g_mutex;
std::string g_sounds;
std::string g_bindings;
uint8_t g_numbering[128] = {};
std::deque<int> g_padAnswers;
// Slots 0 to 2 hold the path, title and columns of the last report, slot 3 the last number pad
// prompt.
std::string g_report[4];
int g_padCount = 0;
// A negative value turns the simulated cancel off. Neither the start nor the end of a progress run
// resets it, so it stays in force for later runs.
int g_cancelAt = -1;
int g_progressPos = 0;

// Creates the folder on each call and ignores a failure, which then shows up as a failed read or
// write of the file.
std::string SettingsRecordPath() {
  fs::path p = fs::path(Settings().dataFolder) / "CONFIG";
  std::error_code ec;
  fs::create_directories(p, ec);
  return (p / "HOST0064.CFG").string();
}

// Plays a file through aplay when this machine has a sound device; the
// player runs on its own and `removeAfter` deletes the file when it ends.
void PlayOnDevice(const std::string& file, bool removeAfter) {
  std::error_code ec;
  const bool device = fs::exists("/dev/snd", ec) && fs::exists("/usr/bin/aplay", ec);
  const char* off = std::getenv("ORVANTA_SOUND");
  // The temporary file has to go even when nothing is played, because the caller has already
  // handed it over.
  if (!device || (off && std::strcmp(off, "off") == 0)) {
    if (removeAfter) fs::remove(file, ec);
    return;
  }
  // The name is captured by value since the detached thread outlives the caller's string, and argv
  // points into that copy.
  std::thread([file, removeAfter] {
    // The "--" ends the options, so a file name starting with a dash is still taken as a file.
    const char* argv[] = {"aplay", "-q", "--", file.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/aplay", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
      int status = 0;
      // Waiting keeps the file in place until the player has finished reading it, and also reaps
      // the child process.
      waitpid(pid, &status, 0);
    }
    std::error_code e;
    if (removeAfter) fs::remove(file, e);
  }).detach();
}

// A 16-bit mono wave of the tones (8 kHz).
std::string ToneWave(const std::vector<int32_t>& t) {
  constexpr int rate = 8000;
  std::vector<int16_t> samples;
  // The list is flat triples of frequency in Hz, length and pause in milliseconds; an incomplete
  // triple at the end is ignored.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const int32_t f = t[i], len = t[i + 1], pause = t[i + 2];
    // A length of 250 gives 250 * 8000 / 1000 = 2000 samples; negative lengths and pauses count as
    // zero.
    const int n = std::max(0, len) * rate / 1000;
    for (int k = 0; k < n; ++k)
      samples.push_back(static_cast<int16_t>(8000 * std::sin(2 * M_PI * f * k / rate)));
    samples.insert(samples.end(), static_cast<size_t>(std::max(0, pause) * rate / 1000), 0);
  }
  auto u32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [](std::string& s, uint16_t v) { s.push_back(static_cast<char>(v)); s.push_back(static_cast<char>(v >> 8)); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  std::string w = "RIFF";
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36, plus the samples.
  u32(w, 36 + bytes);
  w += "WAVEfmt ";
  // In order: format chunk size, PCM, one channel, sample rate, bytes per second, bytes per sample
  // frame, bits per sample. A change to the sample type or channel count has to be carried through
  // the last three.
  u32(w, 16); u16(w, 1); u16(w, 1); u32(w, rate); u32(w, rate * 2); u16(w, 2); u16(w, 16);
  w += "data";
  u32(w, bytes);
  w.append(reinterpret_cast<const char*>(samples.data()), bytes);
  return w;
}

int IniCall(int mode, const char* section, const char* key, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int r = HostIniStoreCall(mode, section, key, format, ap);
  va_end(ap);
  return r;
}

}  // namespace

// Direction -1 loads the record from its file and 1 saves it; other values return -1. The lock is
// held across the file access, so a load and a save cannot interleave within the process.
int HostSyncSettingsRecord(int direction) {
  RegisterDescriptor* d = HostGetRegisterDescriptor(kSettingsTable);
  void* record = d ? HostInitRegisterBuffer(d, 255) : nullptr;
  if (!record) return -1;
  std::lock_guard lock(g_mutex);
  const std::string path = SettingsRecordPath();
  if (direction == -1) {
    bool missing = false;
    auto stored = ReadWholeFile(path, &missing);
    // Clearing first means a stored file shorter than the record leaves zeros in the remaining
    // fields, and a missing file yields an all-zero record with success. A file that exists but
    // cannot be read also leaves zeros, but returns -1.
    std::memset(record, 0, d->recordSize);
    if (!stored) return missing ? 0 : -1;
    std::memcpy(record, stored->data(), std::min<size_t>(stored->size(), d->recordSize));
    return 0;
  }
  if (direction == 1)
    return ReplaceFile(path, std::string(static_cast<const char*>(record), d->recordSize)) ? 0 : -1;
  return -1;
}

// Writes face, size with style letter, scale and colour, for example "Arial,12b,100%,#112233". An
// unknown style becomes 'n', and a null record formats as zeros with an empty face.
char* HostFormatFontText(char* text, int size, const void* fontRecord) {
  if (!text || size <= 0) return text;
  LookFontRecord f{};
  if (fontRecord) std::memcpy(&f, fontRecord, sizeof f);
  f.face[sizeof f.face - 1] = 0;
  char style = static_cast<char>(f.style);
  if (style != 'b' && style != 'i' && style != 'x') style = 'n';
  // The record keeps red in the lowest byte while the text puts it first, so 0x332211 is written
  // as #112233.
  const unsigned rgb = ((f.colour & 0xFF) << 16) | (f.colour & 0xFF00) | ((f.colour >> 16) & 0xFF);
  std::snprintf(text, static_cast<size_t>(size), "%s,%d%c,%d%%,#%06X", f.face, f.size, style, f.scale, rgb);
  return text;
}

// The target record is written only after every check has passed, so a rejected text leaves it
// untouched. HostLookConfigRead relies on this when it tries the default after a bad stored value.
int HostParseFontText(void* fontRecord, const char* text) {
  if (!fontRecord || !text) return -1;
  const char* c1 = std::strchr(text, ',');
  // The face is everything before the first comma and must leave room for its terminating zero.
  if (!c1 || static_cast<size_t>(c1 - text) >= sizeof(LookFontRecord::face)) return -1;
  LookFontRecord f{};
  std::memcpy(f.face, text, static_cast<size_t>(c1 - text));
  int size = 0, scale = 0, n = 0;
  char style = 0;
  unsigned rgb = 0;
  // %n is not counted in the result, hence 4; it gives the length consumed, so the second test
  // rejects trailing characters.
  if (std::sscanf(c1 + 1, "%d%c,%d%%,#%6x%n", &size, &style, &scale, &rgb, &n) != 4 || c1[1 + n] != 0) return -1;
  if (style != 'n' && style != 'b' && style != 'i' && style != 'x') return -1;
  // %6x alone would also accept fewer digits or a "0x" prefix, so exactly six hex digits are
  // demanded separately.
  const char* hash = std::strrchr(text, '#');
  if (!hash || std::strlen(hash + 1) != 6) return -1;
  for (const char* p = hash + 1; *p; ++p)
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return -1;
  f.size = size;
  f.style = style;
  f.scale = scale;
  f.colour = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  std::memcpy(fontRecord, &f, sizeof f);
  return 0;
}

// Only the control number and count are noted, as in "12:5;"; the flags pointer is not kept.
// Control 0 needs no flags and is noted as "0:0;".
int HostBindFlagList(int control, uint16_t* flags, int count) {
  std::lock_guard lock(g_mutex);
  if (control != 0 && (!flags || count <= 0)) return -1;
  g_bindings += std::to_string(control) + ":" + std::to_string(control ? count : 0) + ";";
  return 0;
}

// Hands out the live array, so a pointer obtained earlier sees later changes to it.
const uint8_t* HostNumberingRecord() { return g_numbering; }

// The scale is the number of units in one, not a digit count: with 100, 12.346 becomes 1234.6,
// then 1235, then 12.35. Halves round away from zero, and a scale of zero or less rounds to whole
// numbers.
double HostRoundMoney(double value, int scale) {
  if (scale <= 0) scale = 1;
  return std::round(value * scale) / scale;
}

// The output buffer must hold 260 bytes; a longer result is cut. A name starting with '/' replaces
// the folder, and an empty name still leaves the folder with its separator.
char* HostJoinPath(char* out, const char* folder, const char* name) {
  if (!out) return out;
  std::string n = name ? name : "";
  std::string f = folder ? folder : "";
  std::string joined;
  if (f.empty() || (!n.empty() && n[0] == '/')) joined = n;
  else joined = f + (f.back() == '/' || f.back() == '\\' ? "" : "/") + n;
  std::snprintf(out, 260, "%s", joined.c_str());
  return out;
}

int HostPlayTones(const int32_t* tones) {
  if (!tones) return -1;
  std::vector<int32_t> list;
  std::string text = "tones:";
  // A zero frequency ends the list, so a silent gap has to be given as the pause of the tone
  // before it. The size limit stops after 1000 triples if no terminator comes.
  for (const int32_t* t = tones; *t != 0 && list.size() < 3000; t += 3) {
    list.insert(list.end(), {t[0], t[1], t[2]});
    text += std::to_string(t[0]) + "/" + std::to_string(t[1]) + "/" + std::to_string(t[2]) + ",";
  }
  if (text.back() == ',') text.pop_back();
  {
    // The journal entry is made before any file work, so it is there even when the temporary file
    // cannot be created.
    std::lock_guard lock(g_mutex);
    g_sounds += text + ";";
  }
  char path[] = "/tmp/orvanta-tones-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  const std::string wave = ToneWave(list);
  const bool ok = write(fd, wave.data(), wave.size()) == static_cast<ssize_t>(wave.size());
  close(fd);
  // From here the player owns the temporary file and deletes it; after a short write it is removed
  // at once.
  if (ok) PlayOnDevice(path, true);
  else std::remove(path);
  return 0;
}

// The flags are only journalled: playback runs in the background whatever they say. The result is
// 1 when the name is an existing regular file, even if sound is switched off.
int PlaySoundA(const char* sound, void* /*module*/, uint32_t flags) {
  if (!sound || !*sound) return 0;
  {
    std::lock_guard lock(g_mutex);
    g_sounds += "sound:" + std::string(sound) + "/" + std::to_string(flags) + ";";
  }
  std::error_code ec;
  if (!fs::is_regular_file(sound, ec)) return 0;
  PlayOnDevice(sound, false);
  return 1;
}

// A queued answer goes first, then the window, then the preset. The limits apply to all three: a
// negative answer returns -1, and 150 with a maximum of 99 returns 99. A maximum of zero or less
// sets no upper limit.
int HostNumberPad(const char* prompt, int maximum, int /*templateId*/, int preset) {
  std::unique_lock lock(g_mutex);
  ++g_padCount;
  g_report[3] = prompt ? ConvertText(1, 6, prompt) : "";
  int answer = preset;
  if (!g_padAnswers.empty()) {
    answer = g_padAnswers.front();
    g_padAnswers.pop_front();
  } else if (DialogWindows()) {  // in a window a person types the number
    const std::string shown = g_report[3];
    // The window waits for a person, so the lock is dropped to keep other calls from blocking; the
    // prompt was copied beforehand for that reason.
    lock.unlock();
    answer = RunNumberPadWindow(shown, maximum, preset);
  }
  if (answer < 0) return -1;
  if (maximum > 0 && answer > maximum) answer = maximum;
  return answer;
}

int HostLookConfigRead(const char* section, const char* key, const char* defaultText, void* fontRecord) {
  if (!fontRecord) return -1;
  // The value is read whole: a font text holds commas.
  std::optional<std::string> value;
  if (auto path = ResolveIniPath(nullptr); path && section && key) {
    if (auto text = ReadWholeFile(*path)) {
      IniDocument doc;
      doc.Parse(*text);
      value = doc.Get(section, key);
    }
  }
  // A missing or malformed stored value falls back to the default text; if that does not parse
  // either, the result is -1 and the record keeps its contents.
  if (!value || HostParseFontText(fontRecord, value->c_str()) != 0)
    return HostParseFontText(fontRecord, defaultText ? defaultText : "");
  return 0;
}

int HostLookConfigStore(const char* section, const char* key, const void* fontRecord) {
  char text[128];
  HostFormatFontText(text, sizeof text, fontRecord);
  // The text goes in as an argument because it contains a percent sign of its own. The mask keeps
  // the low 16 bits, so a result of -1 would reach the caller as 65535.
  return IniCall(2, section, key, "%s", text) & 0xFFFF;
}

// Shows nothing itself: it remembers the arguments even when the file is missing, and the result
// tells whether the file exists.
int HostShowReportFile(const char* path, const char* title, const char* columns) {
  std::lock_guard lock(g_mutex);
  g_report[0] = path ? path : "";
  g_report[1] = title ? title : "";
  g_report[2] = columns ? columns : "";
  std::error_code ec;
  return path && fs::is_regular_file(path, ec) ? 0 : -1;
}

// The progress window shows with a window system (the user may cancel it
// there); headless a test's cancel position stands in for the user.
int HostProgressBegin(const char* title, int from, int to) {
  {
    std::lock_guard lock(g_mutex);
    g_progressPos = from;
  }
  ProgressWindowBegin(title ? ConvertText(1, 6, title) : std::string(), from, to);
  return 0;
}

int HostProgressSetPosition(int position) {
  {
    std::lock_guard lock(g_mutex);
    g_progressPos = position;
  }
  ProgressWindowPosition(position);
  return 0;
}

int HostProgressCancelled(int /*reserved*/) {
  if (ProgressWindowCancelled()) return 1;
  std::lock_guard lock(g_mutex);
  // With a cancel position of 5, position 3 carries on and 5 or anything beyond it cancels, so a
  // loop that steps over the exact value still stops.
  return g_cancelAt >= 0 && g_progressPos >= g_cancelAt ? 1 : 0;
}

int HostProgressEnd(int /*reserved*/) {
  ProgressWindowEnd();
  return 0;
}

const char* HostTestPlayedSounds(int clear) {
  // The returned pointer stays valid until the same thread calls this function again, even if the
  // journal changes meanwhile.
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  copy = g_sounds;
  if (clear) g_sounds.clear();
  return copy.c_str();
}

void HostTestSetNumberingPrefix(int on) { g_numbering[58] = on ? 1 : 0; }

void HostTestQueueNumberPad(int answer) {
  std::lock_guard lock(g_mutex);
  g_padAnswers.push_back(answer);
}

const char* HostTestShownReport(int field) {
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  // Field 4 is the number of number pad calls so far; fields outside 0 to 4 give an empty text.
  if (field == 4) copy = std::to_string(g_padCount);
  else copy = field >= 0 && field < 4 ? g_report[field] : "";
  return copy.c_str();
}

void HostTestCancelProgressAt(int position) {
  std::lock_guard lock(g_mutex);
  g_cancelAt = position;
}

const char* HostTestFlagBindings(int clear) {
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  copy = g_bindings;
  if (clear) g_bindings.clear();
  return copy.c_str();
}

}  // namespace lodrik
