// Run modes from the host program's switches, the programs started per
// screen, and the single running program per mode and folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/screen/runmode.h"
#include "module/screen/screens.h"

namespace {

using namespace mesora;

// Each entry reads width x height + left + top, so the second screen covers pixel columns 1920 to
// 2944 (1920 + 1024), directly right of the first.
constexpr const char* kTwoScreens = "1920x1080+0+0,1024x768+1920+0";
constexpr const char* kThreeScreens = "1920x1080+0+0,1024x768+1920+0,800x600+2944+0";

// The pointer array is local and lives only for this call; an empty list passes a count of 0.
void SetCommandLine(const std::vector<std::string>& args) {
  std::vector<const char*> p;
  for (const auto& a : args) p.push_back(a.c_str());
  HostTestSetCommandLine(p.data(), static_cast<int>(p.size()));
}

// The host gives no count of the taken switches, so the loop asks index by index until it gets
// null.
std::vector<std::string> Taken() {
  std::vector<std::string> t;
  for (int i = 0; const char* a = HostTestTakenArgument(i); ++i) t.emplace_back(a);
  return t;
}

// Each test begins with run mode 0, base station 1, no screen list and a data folder of its own.
// Those settings belong to the whole process, so TearDown has to put them back for the tests that
// follow.
class RunModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunModeState();
    HostRunMode() = 0;
    // The base station number is the program's: later tests see it as
    // the program started.
    baseStation_ = HostBaseStationNumber();
    // The station numbers expected below are counted from this base: screen 2 on base 1 becomes
    // station 2.
    HostBaseStationNumber() = 1;
    HostTestSetScreens(nullptr);
    HostTestSetProgramPath(nullptr);
    // The process id and test name keep parallel runs apart. The folder is also part of the
    // instance name, so a shared one would let tests see each other's guards.
    folder_ = std::filesystem::temp_directory_path() / ("runmode-" + std::to_string(getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_ / "blocks");
    HostTestSetDataFolder(folder_.c_str());
    // The instance blocks of this test live in its own folder.
    setenv("ORVANTA_BLOCKS", (folder_ / "blocks").c_str(), 1);
    // The instance tests compare absolute box counts, so boxes left by an earlier test must be
    // gone.
    HostTestClearBoxes(0);
  }
  void TearDown() override {
    ResetRunModeState();
    HostRunMode() = 0;
    SetCommandLine({});
    HostTestSetScreens(nullptr);
    HostTestSetProgramPath(nullptr);
    unsetenv("ORVANTA_BLOCKS");
    HostBaseStationNumber() = baseStation_;
    HostSetStationNumber(0);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  int32_t baseStation_ = 1;
};

// One command line with the state expected after parsing it. A station or screen of -1 means that
// no valid number was given.
struct ParseCase {
  std::vector<std::string> args;
  const char* screens;
  int mode;          // the answer of ParseRunMode
  int cell;          // the host's run-mode cell afterwards (it starts at 0)
  int station;       // the module's station number
  int screen;        // the module's screen number
  int hostStation;   // the host's station number afterwards (base 1)
  std::vector<std::string> taken;
};

TEST_F(RunModeTest, CommandLines) {
  // A screen number has to exist: ":3" gives mode 3 on three screens, but mode 0 on two, although
  // the switch is still taken. The multi-screen switches match by their beginning, which is why
  // "-wh=mesoramultiplex" counts as one without a screen number. With "-s=8" beside ":2" the
  // host's station stays 1 instead of becoming 2.
  const ParseCase cases[] = {
      {{}, nullptr, 0, 0, -1, -1, 1, {}},
      {{"-x", "--data", "/tmp"}, nullptr, 0, 0, -1, -1, 1, {}},
      {{"-w=mesora"}, nullptr, 2, 2, -1, -1, 1, {"-w=mesora"}},
      {{"-wh=mesora"}, nullptr, 2, 2, -1, -1, 1, {"-wh=mesora"}},
      {{"-wh=kuchnia"}, nullptr, 4, 4, -1, -1, 1, {"-wh=kuchnia"}},
      {{"-wh=palm"}, nullptr, 5, 5, -1, -1, 1, {"-wh=palm"}},
      {{"-wh=kiosk"}, nullptr, 6, 6, -1, -1, 1, {"-wh=kiosk"}},
      // Whole-argument switches do not match with anything after them.
      {{"-wh=kuchniaX", "-wh=Mesora"}, nullptr, 0, 0, -1, -1, 1, {}},
      // The last switch decides; only it is taken.
      {{"-wh=kuchnia", "-s=5", "-wh=palm"}, nullptr, 5, 5, 5, -1, 1, {"-wh=palm"}},
      // Station numbers: 0 and 100 are skipped, the last valid one counts.
      {{"-s=12", "-s=0", "-s=100", "-wh=mesora"}, nullptr, 2, 2, 12, -1, 1, {"-wh=mesora"}},
      {{"/s=12"}, nullptr, 0, 0, 12, -1, 1, {}},
      {{"-s=3", "/s=7"}, nullptr, 0, 0, 7, -1, 1, {}},
      {{"-s=abc", "-s="}, nullptr, 0, 0, -1, -1, 1, {}},
      {{"-s=99x"}, nullptr, 0, 0, 99, -1, 1, {}},
      // Several screens on one computer.
      {{"-wh=mesoramulti"}, nullptr, 2, 2, -1, -1, 1, {"-wh=mesoramulti"}},
      {{"-wh=mesoramulti"}, kThreeScreens, 3, 3, -1, -1, 1, {"-wh=mesoramulti"}},
      {{"-wh=multimesora:2"}, kTwoScreens, 3, 3, -1, 2, 2, {"-wh=multimesora:2"}},
      {{"-wh=multimesora:3"}, kThreeScreens, 3, 3, -1, 3, 3, {"-wh=multimesora:3"}},
      {{"-wh=multimesora:1"}, kTwoScreens, 3, 3, -1, 1, 1, {"-wh=multimesora:1"}},
      {{"-s=8", "-wh=mesoramulti:2"}, kTwoScreens, 3, 3, 8, 2, 1, {"-wh=mesoramulti:2"}},
      {{"-wh=multimesora:3"}, kTwoScreens, 0, 0, -1, -1, 1, {"-wh=multimesora:3"}},
      {{"-wh=multimesora:0"}, kTwoScreens, 0, 0, -1, -1, 1, {"-wh=multimesora:0"}},
      {{"-wh=mesoramultiplex"}, kTwoScreens, 3, 3, -1, -1, 1, {"-wh=mesoramultiplex"}},
      // A single screen: the restaurant, whatever the suffix says.
      {{"-wh=mesoramulti:5"}, nullptr, 2, 2, -1, -1, 1, {"-wh=mesoramulti:5"}},
  };
  int row = 0;
  for (const ParseCase& c : cases) {
    // State from the previous row must not leak in, and the screens must be set before parsing,
    // because their number decides between modes 2 and 3.
    ResetRunModeState();
    HostRunMode() = 0;
    HostTestSetScreens(c.screens);
    SetCommandLine(c.args);
    // A failure names its row, counted from 0.
    SCOPED_TRACE(row++);
    EXPECT_EQ(ParseRunMode(), c.mode);
    EXPECT_EQ(HostRunMode(), c.cell);
    EXPECT_EQ(StationNumber(), c.station);
    EXPECT_EQ(ScreenNumber(), c.screen);
    EXPECT_EQ(HostStationNumber(), c.hostStation);
    EXPECT_EQ(Taken(), c.taken);
  }
}

// An answer of 0 means that no mode was chosen, not that mode 0 must be stored. The cell starts at
// 4 here because a start value of 0 could not show the difference.
TEST_F(RunModeTest, NoSwitchLeavesTheHostCellAlone) {
  HostRunMode() = 4;
  SetCommandLine({"-s=3"});
  EXPECT_EQ(ParseRunMode(), 0);
  EXPECT_EQ(HostRunMode(), 4);
}

TEST_F(RunModeTest, TagsFollowTheRunMode) {
  const struct {
    int mode, screen;
    // Mode 3 puts the screen number into its tag, or X when the screen is -1. Modes 0 and 6 have
    // no tag.
    const char* tag;
  } cases[] = {{0, -1, nullptr}, {2, -1, "[REST]-"}, {3, 2, "[MUL2]-"}, {3, -1, "[MULX]-"},
               {4, -1, "[KUCH]-"}, {5, -1, "[PALM]-"}, {6, -1, nullptr}};
  for (const auto& c : cases) {
    HostRunMode() = c.mode;
    const char* tag = RunModeTag(c.screen);
    if (c.tag)
      EXPECT_STREQ(tag, c.tag) << c.mode;
    else
      EXPECT_EQ(tag, nullptr) << c.mode;
  }
}

// The name is the mode's tag followed by the folder in upper case with each slash turned into a
// closing brace: /tmp/a in mode 2 gives "[REST]-}TMP}A".
TEST_F(RunModeTest, MappingNameIsTagAndFolder) {
  HostRunMode() = 2;
  std::string want = "[REST]-";
  // Symbolic links are resolved first, since the temporary directory may itself be reached through
  // one.
  for (char c : std::filesystem::weakly_canonical(folder_).string()) {
    // toupper is undefined for negative values, which a plain char above 127 can have.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    want += c == '/' ? '}' : c;
  }
  EXPECT_EQ(InstanceMappingName(), want);
}

// The third entry repeats the second and is not counted. A list that cannot be read falls back to
// a single screen 1920 pixels wide.
TEST_F(RunModeTest, ScreensAreCountedOnceAndEmptyOnesDropped) {
  HostTestSetScreens("1920x1080+0+0,1024x768+1920+0,1024x768+1920+0");
  EXPECT_EQ(EnumerateScreens(), 2);
  EXPECT_EQ(ScreenTable().rects[1].left, 1920);
  EXPECT_EQ(ScreenTable().rects[1].right, 2944);
  HostTestSetScreens("bad");
  EXPECT_EQ(EnumerateScreens(), 1);
  EXPECT_EQ(ScreenTable().rects[0].right, 1920);
}

// A file that cannot be opened gives an empty list, so the caller's comparison fails instead of
// the read.
std::vector<std::string> ReadLines(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

TEST_F(RunModeTest, LauncherStartsOneProgramPerScreen) {
  // A stand-in for the host program that writes the arguments it got.
  const auto script = folder_ / "host.sh";
  {
    // The inner block closes the stream, so the script is completely written before anything runs
    // it.
    std::ofstream s(script);
    // Each started program writes one argument per line to a file named after its process id.
    // Writing to a .tmp name and renaming it afterwards means the polling loop never reads a
    // half-written file.
    s << "#!/bin/sh\nout=\"$(dirname \"$0\")/run.$$\"\n"
         "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf 'DATA=%s\\n' \"$ORVANTA_DATA\"; } > \"$out.tmp\"\n"
         "mv \"$out.tmp\" \"$out\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  HostTestSetProgramPath(script.c_str());
  HostTestSetScreens(kTwoScreens);
  // Screen n gets station base + n - 1, so base 4 leads to "-s=4" and "-s=5" in the expected
  // lists.
  HostBaseStationNumber() = 4;
  // The last argument holds quotes, a space and a shell substitution; it must reach the programs
  // unchanged, as one argument.
  SetCommandLine({"--data", folder_.string(), "-wh=mesoramulti", "a \"b\" $(c)"});
  ASSERT_EQ(ParseRunMode(), 3);
  // Mode 3 without a screen number is the launcher's case: MultiScreenEntry then starts one
  // program for each screen.
  ASSERT_EQ(ScreenNumber(), -1);
  EXPECT_EQ(MultiScreenEntry(), 0);

  std::vector<std::vector<std::string>> runs;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The programs run on their own after the launcher returns, so their files are awaited for up to
  // 10 seconds. The list is rebuilt on each pass, otherwise a file seen twice would count as two
  // programs.
  while (runs.size() < 2 && std::chrono::steady_clock::now() < until) {
    runs.clear();
    for (const auto& e : std::filesystem::directory_iterator(folder_)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("run.", 0) == 0 && n.find(".tmp") == std::string::npos) runs.push_back(ReadLines(e.path()));
    }
    if (runs.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(runs.size(), 2u);
  // Neither the order in which the programs finish nor the directory order is fixed, so the runs
  // are compared as sets.
  std::set<std::vector<std::string>> got(runs.begin(), runs.end());
  const std::string data = "DATA=" + std::filesystem::absolute(folder_).string();
  const std::set<std::vector<std::string>> want = {
      {"--data", folder_.string(), "-wh=mesoramulti:1", "a \"b\" $(c)", "-s=4", data},
      {"--data", folder_.string(), "-wh=mesoramulti:2", "a \"b\" $(c)", "-s=5", data},
  };
  EXPECT_EQ(got, want);
}

TEST_F(RunModeTest, LauncherReplacesTheStationSwitchAndDropsTheSuffix) {
  const auto script = folder_ / "host.sh";
  {
    std::ofstream s(script);
    // The file is named after the first argument, here the mode switch, so the test can wait for
    // two known names.
    s << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/run.$1.tmp\"\n"
         "mv \"$(dirname \"$0\")/run.$1.tmp\" \"$(dirname \"$0\")/run.$1\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  HostTestSetProgramPath(script.c_str());
  HostTestSetScreens(kTwoScreens);
  HostBaseStationNumber() = 1;
  // The text after the switch name gives way to the screen number, and "-s=9" is replaced by the
  // station counted from base 1, not kept beside it.
  SetCommandLine({"-wh=multimesoraXYZ", "-s=9"});
  EXPECT_EQ(LaunchScreenInstances(), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto one = folder_ / "run.-wh=multimesora:1", two = folder_ / "run.-wh=multimesora:2";
  while (!(std::filesystem::exists(one) && std::filesystem::exists(two)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadLines(one), (std::vector<std::string>{"-wh=multimesora:1", "-s=1"}));
  EXPECT_EQ(ReadLines(two), (std::vector<std::string>{"-wh=multimesora:2", "-s=2"}));
}

// A child process that owns the restaurant mode of the folder: it records
// `window` (or stays "starting" with 0) and waits to be killed.
pid_t OwnerInChild(int32_t window) {
  // The pipe makes the parent wait until the child really holds the guard; without it the parent
  // could look first and take the guard itself.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  // The child inherits the run mode and data folder set by the test, so both processes use the
  // same instance name.
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // An answer of 0 from FindRunningInstance means that this process has become the owner. The
    // child reports 'O' for success and 'F' for failure.
    char answer = FindRunningInstance() == 0 ? 'O' : 'F';
    if (window && ActivateRunningInstance(window) != 0) answer = 'F';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    // The guard lasts as long as its process, so the child stays alive until the test kills it.
    for (;;) pause();
  }
  // With the parent's own write end still open, the read below would never see the end of the pipe
  // if the child died before answering.
  close(ready[1]);
  char answer = 0;
  const bool ok = read(ready[0], &answer, 1) == 1 && answer == 'O';
  close(ready[0]);
  if (!ok) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

TEST_F(RunModeTest, SecondProgramFindsTheFirstUntilItIsKilled) {
  HostRunMode() = 2;
  const pid_t first = OwnerInChild(0x1234);
  ASSERT_GT(first, 0);

  EXPECT_EQ(FindRunningInstance(), 0x1234);
  // A program that is not the owner gets -1 and its window 0x99 is not recorded. No box appears,
  // because the first program already has a window.
  EXPECT_EQ(ActivateRunningInstance(0x99), -1);
  EXPECT_EQ(HostTestBoxCount(0), 0);

  // SIGKILL leaves the owner no chance to clean up, so the guard must come free by the process
  // ending. Waiting for the child ensures it has ended before the next check.
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);

  // The guard is free again: this program takes it and records its window.
  EXPECT_EQ(FindRunningInstance(), 0);
  EXPECT_EQ(ActivateRunningInstance(0x99), 0);
  // The recorded window has to be looked up from another process, since this one is now the owner.
  // The child passes its result back as its exit code.
  const pid_t third = fork();
  if (third == 0) _exit(FindRunningInstance() == 0x99 ? 0 : 1);
  int status = -1;
  waitpid(third, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(RunModeTest, ProgramStillStartingAsksTheUserToWait) {
  HostRunMode() = 4;
  // Window 0 leaves the owner without a recorded window. Others then get -1 instead of a handle,
  // and activating shows the box asking the user to wait.
  const pid_t first = OwnerInChild(0);
  ASSERT_GT(first, 0);
  EXPECT_EQ(FindRunningInstance(), -1);
  EXPECT_EQ(ActivateRunningInstance(0x55), -1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 0), "UWAGA");
  EXPECT_STREQ(HostTestBoxText(0, 1),
               "Uruchomione uprzednio Mesora jeszcze nie zostało zainicjowane. Proszę poczekać na dokończenie "
               "inicjacji.");
  // The third box text is a number in decimal, so 0xC080 is compared as "49280".
  EXPECT_STREQ(HostTestBoxText(0, 2), std::to_string(0xC080).c_str());
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
}

TEST_F(RunModeTest, OtherModeOrFolderAndKioskAreNotGuarded) {
  HostRunMode() = 2;
  const pid_t first = OwnerInChild(0x1234);
  ASSERT_GT(first, 0);
  // The mode's tag is part of the instance name, so the same folder in another mode has a separate
  // guard that is still free.
  HostRunMode() = 4;  // the kitchen beside the restaurant
  EXPECT_EQ(FindRunningInstance(), 0);
  ResetRunModeState();
  HostRunMode() = 6;  // the kiosk has no guard
  // Mode 6 has no tag and therefore an empty instance name; activation succeeds without any owner
  // being looked up.
  EXPECT_EQ(ActivateRunningInstance(0x1), 0);
  EXPECT_STREQ(InstanceMappingName(), "");
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
}

}  // namespace

namespace {

// With 0 first the call waits and returns the program's exit code, or a negative value if it
// cannot start. With 1 the result is positive even though /bin/true exits with 0, so it is not the
// exit code. The null ends the argument list.
TEST(HostSpawn, ArgumentListWaitsForTheExitCode) {
  EXPECT_EQ(HostSpawnProgram(0, "/bin/sh", "sh", "-c", "exit 7", nullptr), 7);
  EXPECT_LT(HostSpawnProgram(0, "/nonexistent", "x", nullptr), 0);
  EXPECT_GT(HostSpawnProgram(1, "/bin/true", "true", nullptr), 0);
}

}  // namespace
