// One computer, two monitors, two touch overlays: the program of each
// screen pairs the overlay its waiter touches (fed by the script as raw
// devices), keeps the pairing in its own settings section, and a program
// started again tests its stored overlay at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host_run.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value of a key in a section of the settings file ("" when missing).
std::string IniValue(const std::string& ini, const std::string& section, const std::string& key) {
  const size_t at = ini.find("[" + section + "]");
  if (at == std::string::npos) return {};
  const size_t end = ini.find("\n[", at + 1);
  const std::string body = ini.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const size_t k = body.find("\n" + key + "=");
  if (k == std::string::npos) return {};
  const size_t from = k + key.size() + 2;
  std::string v = body.substr(from, body.find('\n', from) - from);
  if (!v.empty() && v.back() == '\r') v.pop_back();
  return v;
}

TEST(SharedStations, EachScreenPairsItsOwnOverlayAndKeepsIt) {
  const fs::path folder = fs::temp_directory_path() / ("mesora-stations-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "pictures");
  const std::string scripts = std::string(MESORA_SOURCE_DIR) + "/demo/scripts/";
  auto run = [&](const char* script, int screen) {
    return itest::RunHostIn(folder.string(), "ORVANTA_SCREENS=640x480+0+0,640x480+640+0",
                            "--script " + scripts + script + " --pictures '" + (folder / "pictures").string() +
                                "' -wh=mesoramulti:" + std::to_string(screen));
  };
  const itest::CommandRun second = run("shared-computer-screen2.txt", 2);
  EXPECT_EQ(second.exitCode, 0) << second.output;
  const itest::CommandRun first = run("shared-computer-screen1.txt", 1);
  EXPECT_EQ(first.exitCode, 0) << first.output;
  const std::string ini = ReadFile(folder / "Lodrik.INI");
  EXPECT_EQ(IniValue(ini, "Wskaznik_Ekran_1", "Urzadzenie"), "/dev/input/event30{Nakładka ekranu 1}") << ini;
  EXPECT_EQ(IniValue(ini, "Wskaznik_Ekran_2", "Urzadzenie"), "/dev/input/event31{Nakładka ekranu 2}") << ini;
  // Relative devices: no calibration is kept.
  EXPECT_EQ(IniValue(ini, "Wskaznik_Ekran_1", "WspolrzedneBezwzgledne"), "0") << ini;
  EXPECT_EQ(IniValue(ini, "Wskaznik_Ekran_2", "Kaliber"), "") << ini;
  const itest::CommandRun again = run("shared-computer-screen1-again.txt", 1);
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_TRUE(fs::exists(folder / "pictures" / "shared-computer-screen2-test.png"));
  fs::remove_all(folder);
}

}  // namespace
