/*
 * Builds the host's settings from environment variables, once on first use, and hands them out by
 * reference to a single object. A variable that is unset or empty gives its default, and some
 * defaults come from a field filled just before or from the system's host name. A reload fills
 * that same object again, so references taken earlier see the new values. Loading also queues the
 * answers listed in ORVANTA_ANSWERS, so each load queues them once more.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "build_date.h"
#include "host/lodrik/core/lodrik.h"

namespace lodrik {
namespace {

std::string Env(const char* name, const std::string& fallback = {}) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

std::string SystemHostName() {
  char name[256] = {};
  if (FILE* f = std::fopen("/proc/sys/kernel/hostname", "r")) {
    if (!std::fgets(name, sizeof name, f)) name[0] = 0;
    std::fclose(f);
  }
  std::string s(name);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s.empty() ? "STATION" : s;
}

void Load(HostSettings& s) {
  s = HostSettings{};
  s.dataFolder = Env("ORVANTA_DATA", ".");
  s.iniFolder = Env("ORVANTA_INI", s.dataFolder);
  s.computerName = Env("ORVANTA_COMPUTER", SystemHostName());
  s.hostDate = Env("ORVANTA_HOST_DATE", MESORA_BUILD_DATE);
  std::stringstream lack(Env("ORVANTA_LACK"));
  for (std::string item; std::getline(lack, item, ',');)
    if (!item.empty()) s.lack.push_back(static_cast<unsigned>(std::strtoul(item.c_str(), nullptr, 0)));
  s.features = static_cast<uint32_t>(std::strtoul(Env("ORVANTA_FEATURES", "5").c_str(), nullptr, 0));
  s.register49Size = std::atoi(Env("ORVANTA_REG49_SIZE", "1024").c_str());
  s.echoBoxes = Env("ORVANTA_ECHO", "1") != "0";
  std::stringstream answers(Env("ORVANTA_ANSWERS"));
  for (std::string item; std::getline(answers, item, ',');)
    if (!item.empty()) QueueAnswer(static_cast<int>(std::strtol(item.c_str(), nullptr, 0)));
}

std::once_flag g_once;
HostSettings g_settings;

}  // namespace

HostSettings& Settings() {
  std::call_once(g_once, [] { Load(g_settings); });
  return g_settings;
}

void ReloadSettingsFromEnvironment() {
  // Uses up the once flag first; otherwise a later first call of Settings would load again and
  // queue the answers twice.
  Settings();
  Load(g_settings);
}

std::string LogFolder() {
  std::filesystem::path p = std::filesystem::path(Settings().dataFolder) / "LOG";
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  return p.string();
}

}  // namespace lodrik
