// The host program loads the real plug-in: start, stop and each refused
// start, seen as a user sees them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "host_run.h"

namespace {

// What one run leaves behind. The log is held as text because RunHost deletes the data folder
// before it returns.
struct HostRun {
  int exitCode = -1;
  std::string output;
  std::string log;  // the module log after the run
};

// Runs the host with the given environment settings (NAME=value ...).
HostRun RunHost(const std::string& env, const std::string& args = "") {
  // The process id keeps test programs running side by side apart, and the counter separates the
  // runs within one program, so no run reads a log written by another.
  static int n = 0;
  const std::string data = (std::filesystem::temp_directory_path() /
                            ("mesora-it-" + std::to_string(getpid()) + "-" + std::to_string(++n))).string();
  std::filesystem::create_directories(data);
  // The shell splits this line: env and args go in unquoted, so "-wh=mesoramulti1 -s=2" arrives as
  // two arguments, and a setting with spaces must bring its own quotes. The caller's settings come
  // after the fixed ones and win over them. Standard error is joined in, so one string holds all
  // that was said.
  const std::string cmd = "env ORVANTA_DATA='" + data + "' ORVANTA_COMPUTER=KASA1 " + env + " '" +
                          MESORA_BIN_DIR + "/orvanta' --headless " + args + " 2>&1";
  HostRun r;
  const itest::CommandRun run = itest::RunCommand(cmd);
  r.exitCode = run.exitCode;
  r.output = run.output;
  std::array<char, 4096> buf{};
  size_t got;
  // Without a MESORA.LOG the log stays empty and the run still counts; a test that needs the log
  // has to check its text.
  if (FILE* f = std::fopen((data + "/LOG/MESORA.LOG").c_str(), "r")) {
    while ((got = fread(buf.data(), 1, buf.size(), f)) > 0) r.log.append(buf.data(), got);
    std::fclose(f);
  }
  std::filesystem::remove_all(data);
  return r;
}

TEST(HostStart, ModuleStartsAndStops) {
  HostRun r = RunHost("");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("moduł Mesora uruchomiony"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("moduł Mesora zatrzymany (0)"), std::string::npos) << r.output;
  // "[okno" opens a message window's entry in the headless output, so a normal start must not
  // contain it.
  EXPECT_EQ(r.output.find("[okno"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("dziennik modułu: "), std::string::npos) << r.output;
  EXPECT_NE(r.log.find("__"), std::string::npos);
  EXPECT_NE(r.log.find(": Start modułu Mesora (libmesora.so)\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find(": Zatrzymanie modułu Mesora\n"), std::string::npos) << r.log;
}

TEST(HostStart, HostWithoutFeature4RefusesSilently) {
  HostRun r = RunHost("ORVANTA_FEATURES=1");
  EXPECT_EQ(r.exitCode, 3) << r.output;
  EXPECT_NE(r.output.find("nie uruchomił się (-1)"), std::string::npos) << r.output;
  // The start was not attempted: the report shows nothing.
  EXPECT_EQ(r.output.find("[okno"), std::string::npos) << r.output;
}

TEST(HostStart, ProductRegisterOfOtherSizeShowsTheSizeTable) {
  HostRun r = RunHost("ORVANTA_REG49_SIZE=1000");
  EXPECT_EQ(r.exitCode, 3) << r.output;
  // The report is compared as one piece, so tabs, line breaks and control characters count too.
  // The row sets the plug-in's 1024 against the 1000 given above. A hex escape takes in every hex
  // digit after it: text starting with 0-9 or a-f right behind \x01 needs the literal split.
  const std::string want =
      "[okno \"STOP!!!\" styl 0xF001, 15000 ms]\n"
      "Rozmiary rekordów niektórych tabel nie zgadzają się\n"
      "między programem a wtyczką 'Mesora' (moduł 'libmesora.so'):\n\n"
      "\x01tl18l33\x01TABELA\tWE WTYCZCE\tW PROGRAMIE\n"
      "\x01tp25p40\x01k9\t1024\t1000\n"
      "\nModuł \x02libmesora.so\x01\nNIE zostanie załadowany!\n";
  EXPECT_NE(r.output.find(want), std::string::npos) << r.output;
}

TEST(HostStart, MissingProductRegisterIsNamedBrak) {
  HostRun r = RunHost("ORVANTA_REG49_SIZE=0");
  EXPECT_EQ(r.exitCode, 3);
  // A size of 0 counts as no table at all: the program's column reads "brak" where the test above
  // has 1000.
  EXPECT_NE(r.output.find("k9\t1024\tbrak\n"), std::string::npos) << r.output;
}

TEST(HostStart, LackingOrdinalIsNamedInTheReport) {
  HostRun r = RunHost("ORVANTA_LACK=52028");
  EXPECT_EQ(r.exitCode, 3) << r.output;
  EXPECT_NE(r.output.find("potrzebuje zaimportować\nfunkcję o numerze 52028 z modułu głównego,\n"
                          "jednak moduł główny jej nie posiada."),
            std::string::npos)
      << r.output;
}

TEST(HostStart, OtherHostDateShowsTheVersionReport) {
  // The inner quotes keep the date a single word for the shell.
  HostRun r = RunHost("ORVANTA_HOST_DATE='Jan 01 2020'");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.output.find("Moduł \"libmesora.so\" i program występują w różnych wersjach!"), std::string::npos)
      << r.output;
}

TEST(HostStart, RunModeSwitchesPostTheFirstScreen) {
  struct Case {
    const char* switches;
    const char* posted;  // empty: no command posted
    const char* log;
  } cases[] = {
      {"", "", "MESORA.LOG"},
      {"-wh=mesora", "polecenie 28038", "MESORA.LOG"},
      {"-wh=kuchnia", "polecenie 28090", "MESORA.LOG"},
      {"-wh=palm", "polecenie 28180", "PONDREL.LOG"},
      {"-wh=kiosk", "polecenie 28236", "MESORA.LOG"},
      {"-wh=mesoramulti1 -s=2", "polecenie 28038", "MESORA.LOG"},
  };
  for (const Case& c : cases) {
    HostRun r = RunHost("", c.switches);
    EXPECT_EQ(r.exitCode, 0) << c.switches << "\n" << r.output;
    // An empty posted text turns the check round: no command at all may appear, whatever its
    // number.
    if (*c.posted) {
      EXPECT_NE(r.output.find(c.posted), std::string::npos) << c.switches << "\n" << r.output;
    } else {
      EXPECT_EQ(r.output.find("polecenie"), std::string::npos) << r.output;
    }
    EXPECT_NE(r.output.find(std::string("dziennik modułu: ")), std::string::npos) << r.output;
    // The file name is checked in the printed path, since RunHost reads back MESORA.LOG only and
    // would miss PONDREL.LOG.
    EXPECT_NE(r.output.find(std::string("/LOG/") + c.log), std::string::npos) << c.switches << "\n" << r.output;
  }
}

TEST(HostStart, LauncherStartsOneProgramPerScreen) {
  // The children write to the same output, which ends when the last of them does.
  HostRun r = RunHost("ORVANTA_SCREENS=1024x768+0+0,800x600+1024+0", "-wh=mesoramulti");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  size_t screens = 0;
  // Each search resumes one character past the last hit, so every post is counted once. Two
  // screens must give exactly two; a launcher posting the command itself would make three.
  for (size_t at = r.output.find("polecenie 28038"); at != std::string::npos; at = r.output.find("polecenie 28038", at + 1))
    ++screens;
  EXPECT_EQ(screens, 2u) << r.output;
}

}  // namespace
