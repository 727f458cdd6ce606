// The demo restaurant: its data folder made from source, the module started
// on it (which loads no catalogue) and its catalogue loaded as the order
// screen loads it when it opens.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string RunCommand(const std::string& cmd, int* exitCode) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  size_t got;
  while ((got = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), got);
  const int status = pclose(p);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string ReadLog(const std::string& data) {
  std::string log;
  if (FILE* f = std::fopen((data + "/LOG/MESORA.LOG").c_str(), "r")) {
    std::array<char, 4096> buf{};
    size_t got;
    while ((got = fread(buf.data(), 1, buf.size(), f)) > 0) log.append(buf.data(), got);
    std::fclose(f);
  }
  return log;
}

TEST(DemoMenu, TheOrderScreensCatalogueOfTheDemoNotLoadedAtStart) {
  const std::string data =
      (std::filesystem::temp_directory_path() / ("mesora-demo-" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(data);
  int code = -1;
  std::string out = RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR "/demo/make-demo-data.sh' '" + data + "'",
                        &code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Demo menu written: 20 products"), std::string::npos) << out;
  out = RunCommand("env ORVANTA_DATA='" + data + "' ORVANTA_COMPUTER=KASA1 '" MESORA_BIN_DIR "/orvanta' --headless", &code);
  EXPECT_EQ(code, 0) << out;
  std::string log = ReadLog(data);
  EXPECT_NE(log.find("Start modułu Mesora"), std::string::npos) << log;
  EXPECT_EQ(log.find("Katalog towarów"), std::string::npos) << "the start loaded a catalogue:\n" << log;
  out = RunCommand("'" MESORA_BIN_DIR "/mesora_make_demo' --show '" + data + "'", &code);
  EXPECT_EQ(code, 0) << out;
  log = ReadLog(data);
  // 20 products less the three that are add-ons only; frytki (an article
  // and an add-on) is in both lists.
  EXPECT_NE(log.find("Katalog towarów wczytany (0): 17 towarów, 4 dodatków, 2 zestawów, 4 kodów kreskowych, 8 grup"),
            std::string::npos)
      << log;
  std::filesystem::remove_all(data);
}

}  // namespace
