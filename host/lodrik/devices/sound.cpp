// Sounds: tones on the system speaker and sound files.
//
// Sounds are recorded in a journal (a test knob reads it). Where the machine
// has a sound device and the aplay program, they are also played: tones as a
// generated wave file, sound files as they are.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/lodrik_exports.h"

extern char** environ;

namespace lodrik {

namespace {

namespace fs = std::filesystem;

std::mutex g_mutex;
std::string g_sounds;

// Plays a file through aplay when this machine has a sound device; the
// player runs on its own and `removeAfter` deletes the file when it ends.
void PlayOnDevice(const std::string& file, bool removeAfter) {
  std::error_code ec;
  const bool device = fs::exists("/dev/snd", ec) && fs::exists("/usr/bin/aplay", ec);
  const char* off = std::getenv("ORVANTA_SOUND");
  if (!device || (off && std::strcmp(off, "off") == 0)) {
    if (removeAfter) fs::remove(file, ec);
    return;
  }
  std::thread([file, removeAfter] {
    const char* argv[] = {"aplay", "-q", "--", file.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/aplay", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
      int status = 0;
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
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const int32_t f = t[i], len = t[i + 1], pause = t[i + 2];
    const int n = std::max(0, len) * rate / 1000;
    for (int k = 0; k < n; ++k)
      samples.push_back(static_cast<int16_t>(8000 * std::sin(2 * M_PI * f * k / rate)));
    samples.insert(samples.end(), static_cast<size_t>(std::max(0, pause) * rate / 1000), 0);
  }
  auto u32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [](std::string& s, uint16_t v) { s.push_back(static_cast<char>(v)); s.push_back(static_cast<char>(v >> 8)); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  std::string w = "RIFF";
  u32(w, 36 + bytes);
  w += "WAVEfmt ";
  u32(w, 16); u16(w, 1); u16(w, 1); u32(w, rate); u32(w, rate * 2); u16(w, 2); u16(w, 16);
  w += "data";
  u32(w, bytes);
  w.append(reinterpret_cast<const char*>(samples.data()), bytes);
  return w;
}

}  // namespace

int HostPlayTones(const int32_t* tones) {
  if (!tones) return -1;
  std::vector<int32_t> list;
  std::string text = "tones:";
  for (const int32_t* t = tones; *t != 0 && list.size() < 3000; t += 3) {
    list.insert(list.end(), {t[0], t[1], t[2]});
    text += std::to_string(t[0]) + "/" + std::to_string(t[1]) + "/" + std::to_string(t[2]) + ",";
  }
  if (text.back() == ',') text.pop_back();
  {
    std::lock_guard lock(g_mutex);
    g_sounds += text + ";";
  }
  char path[] = "/tmp/orvanta-tones-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  const std::string wave = ToneWave(list);
  const bool ok = write(fd, wave.data(), wave.size()) == static_cast<ssize_t>(wave.size());
  close(fd);
  if (ok) PlayOnDevice(path, true);
  else std::remove(path);
  return 0;
}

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

const char* HostTestPlayedSounds(int clear) {
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  copy = g_sounds;
  if (clear) g_sounds.clear();
  return copy.c_str();
}

}  // namespace lodrik
