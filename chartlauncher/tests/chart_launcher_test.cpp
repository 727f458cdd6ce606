// The chart launcher as the host loads it: its exports, the request file it
// writes and the viewer it starts (the stand-in "chart.exe", which records
// what it was given).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/lodrik_exports.h"
#include "hostapi/mazovia.h"
#include "hostapi/types.h"
#include "platform/library.h"
#include "../../tests/integration/host_run.h"

// Loads the built launcher library, calls its exports through function pointers and compares the
// request file byte for byte with text assembled separately here. The fixture shares one library
// handle across its tests but gives each a new temporary folder. Because the host's folder,
// program path and box list outlive a test, SetUp points them at that folder and TearDown resets
// them. The viewer runs on its own, so tests that start it poll its record file before they end.
// The last test has no fixture and runs the whole host program on a script instead.
extern "C" int lodrik_ord_30006(int code, ...);

namespace {

namespace fs = std::filesystem;

// The message boxes the host showed, read through its test knobs.
struct ShownBox {
  std::string caption, text;
  int style, timeoutMs;
};
// The host hands back each field of a box as text, picked by index: 0 caption, 1 text, 2 style, 3
// timeout. std::stoi reads base 10, so a style such as 0xC001 has to arrive as "49153".
std::vector<ShownBox> ShownBoxes() {
  std::vector<ShownBox> boxes;
  for (int i = 0; i < lodrik::HostTestBoxCount(0); ++i)
    boxes.push_back({lodrik::HostTestBoxText(i, 0), lodrik::HostTestBoxText(i, 1), std::stoi(lodrik::HostTestBoxText(i, 2)),
                     std::stoi(lodrik::HostTestBoxText(i, 3))});
  return boxes;
}
using ChartFn = int (*)(const char*, int, const double*, const char* const*);
using EntryFn = int (*)(HostQueryFn, ModuleNameRecord*);

// A file that does not exist reads as an empty string, which WaitForRecord relies on until the
// viewer has made its record. Binary mode keeps the CR LF pairs as they are.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file as the launcher writes it: every line ends with CR LF, an empty
// line closes each section but the last.
std::string RequestText(const std::vector<std::vector<std::string>>& sections) {
  // The order must match both WriteSections and the `sections` argument, which needs exactly eight
  // entries because it is indexed without a check.
  static const char* const kKeys[] = {"^program.language=", "^program.chart.type=", "^program.version=",
                                      "^program.chart.title=", "^program.chart.count=", "^program.chart.data=",
                                      "^program.chart.labelaxis.count=", "^program.chart.labelaxis.names="};
  std::string text;
  for (size_t i = 0; i < 8; ++i) {
    text += std::string(kKeys[i]) + "\r\n";
    for (const std::string& line : sections[i]) text += line + "\r\n";
    // WriteSections puts no EndSection after the label names, so the eighth section ends with its
    // last label, or with its key line when there are none.
    if (i + 1 < 8) text += "\r\n";
  }
  return text;
}

// Title and lists are vectors so that an empty one means no value line at all, which differs from
// one blank line. The count is passed once but lands in two sections, as the launcher writes the
// same number in both.
std::string Request(std::vector<std::string> title, const std::string& count, std::vector<std::string> data,
                    std::vector<std::string> labels) {
  return RequestText({{"mazovia"}, {"barchart"}, {"1.00"}, title, {count}, data, {count}, labels});
}

class ChartLauncher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = platform::OpenLibrary(std::string(MESORA_BIN_DIR) + "/libwykres.so", "wykres");
    ASSERT_NE(library_, nullptr) << platform::LastLibraryError();
  }
  static void TearDownTestSuite() {
    platform::CloseLibrary(library_);
    library_ = nullptr;
  }

  void SetUp() override {
    // An ASSERT that fails in SetUpTestSuite only leaves that function, so the handle is checked
    // again here, where a failure keeps the test body from running.
    ASSERT_NE(library_, nullptr);
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/wykres_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    lodrik::HostTestSetDataFolder(folder_.c_str());
    // chart.exe lies in the host's program folder: beside the host's binaries.
    lodrik::HostTestSetProgramPath((std::string(MESORA_BIN_DIR) + "/orvanta").c_str());
    // The record lies in the same folder as the request file, which is why FilesInFolder leaves it
    // out.
    record_ = folder_ / "viewer.record";
    ::setenv("ORVANTA_CHART_RECORD", record_.c_str(), 1);
    lodrik::HostTestClearBoxes(0);
    chart_ = reinterpret_cast<ChartFn>(platform::GetProcAddress(library_, "PokazWykres"));
    ASSERT_NE(chart_, nullptr);
  }
  void TearDown() override {
    ::unsetenv("ORVANTA_CHART_RECORD");
    lodrik::HostTestSetProgramPath(nullptr);
    lodrik::HostTestSetDataFolder(nullptr);
    lodrik::HostTestClearBoxes(0);
    // With an error code, remove_all reports a failure through it instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // The 01 is the workstation number printed with "%02d", so this name holds while the host under
  // test answers 1.
  fs::path RequestFile() const { return folder_ / "WYKRES_01.wykres"; }

  // The viewer's record once it holds `entries` entries (it runs on its own).
  std::string WaitForRecord(int entries) {
    // Up to 500 tries 10 ms apart, about five seconds. When time runs out, the caller gets
    // whatever is there, so its own check fails and shows the content.
    for (int i = 0; i < 500; ++i) {
      const std::string r = ReadAll(record_);
      int n = 0;
      // Only a "== " at the start of a line counts as an entry, so the same characters inside a
      // title or label do not end the wait early.
      for (size_t at = 0; (at = r.find("== ", at)) != std::string::npos; ++at)
        if (at == 0 || r[at - 1] == '\n') ++n;
      if (n >= entries) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadAll(record_);
  }

  // The directory's order is unspecified; the callers expect one name or none, so it does not
  // matter. A leftover file with the process number and ".$$$" in its name would show up here.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path() != record_) names.push_back(e.path().filename().string());
    return names;
  }

  static platform::LibraryHandle library_;
  ChartFn chart_ = nullptr;
  fs::path folder_, record_;
};

platform::LibraryHandle ChartLauncher::library_ = nullptr;

TEST_F(ChartLauncher, ExportsTheEntriesOfAPlugInAndNoMore) {
  auto entry = reinterpret_cast<EntryFn>(platform::GetProcAddress(library_, 30001u));
  ASSERT_NE(entry, nullptr);
  // Zeroed first, so an empty name after the call with a null host proves that the entry returned
  // before touching the record.
  ModuleNameRecord name{};
  EXPECT_EQ(entry(nullptr, &name), 0);
  EXPECT_EQ(name.name[0], 0) << "with no host entry nothing is written";
  // This call also leaves the host entry stored in the launcher, which stays loaded for the rest
  // of the suite.
  EXPECT_EQ(entry(&lodrik_ord_30006, &name), 0);
  EXPECT_STREQ(name.name, "Przeglądarka wykresów"_mz);
  EXPECT_NE(platform::GetProcAddress(library_, 30002u), nullptr) << "the chart call by ordinal (the host program uses it)";
  auto verify = reinterpret_cast<int (*)(int)>(platform::GetProcAddress(library_, 30008u));
  ASSERT_NE(verify, nullptr);
  EXPECT_EQ(verify(0), 0);
  EXPECT_EQ(verify(7), 7);
  auto run = reinterpret_cast<int (*)()>(platform::GetProcAddress(library_, 30009u));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run(), 0);
  auto config = reinterpret_cast<int (*)(void*)>(platform::GetProcAddress(library_, 30010u));
  ASSERT_NE(config, nullptr);
  // The constant is above the largest int, so the export returns it as a negative number; casting
  // back compares the same 32 bits.
  EXPECT_EQ(static_cast<uint32_t>(config(nullptr)), 0xB669FD2Eu);
  for (unsigned ordinal = 30003; ordinal <= 30007; ++ordinal)
    EXPECT_EQ(platform::GetProcAddress(library_, ordinal), nullptr) << ordinal;
}

TEST_F(ChartLauncher, WritesTheRequestFileAndHandsItToTheViewer) {
  const double twoValues[] = {12.5, -3};
  const char* const twoLabels[] = {"Pn", "Wt"};
  // Above the 1e12 limit, WriteFixedDecimals answers nullptr and LineBlock::Value falls back to
  // std::to_chars. The text takes 309 digits, a point and six decimals, 316 characters, which fits
  // its 400-byte buffer.
  const double huge[] = {1e308};
  std::string hugeText = std::to_string(1e308);
  // Values whose six decimals round at a tie or carry, the sign of zero and
  // a tiny one: each as "%f" writes it.
  const double delicate[] = {0.0078125, 0.0000005, 2.5e-7, -0.0, 999999.9999995, -1.5e-7, 123456.789};
  // snprintf supplies the expected text independently of the integer arithmetic. For 0.0078125 the
  // millionths are exactly 7812.5, a tie that goes to the even 7812 and gives "0.007812"; -1.5e-7
  // rounds to zero but keeps its sign, "-0.000000".
  std::vector<std::string> delicateText;
  for (double v : delicate) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    delicateText.push_back(text);
  }
  // Enough lines for the file to go out in several blocks.
  std::vector<double> many(20000);
  // 20000 lines exceed kLeastLines (8192), so the threads of ChunkedLines make them: five chunks a
  // list, the last with 3616 lines. Values and labels together need ten chunks for seven slots, so
  // slots are reused.
  std::vector<std::string> manyText, manyLabelText;
  std::vector<const char*> manyLabels;
  for (size_t i = 0; i < many.size(); ++i) {
    many[i] = i * 0.37 - 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%f", many[i]);
    manyText.push_back(text);
    manyLabelText.push_back("D" + std::to_string(i));
  }
  // The pointers are taken only after manyLabelText is complete: a vector that grows moves its
  // strings, and a short string may keep its characters inside itself.
  for (const std::string& l : manyLabelText) manyLabels.push_back(l.c_str());
  // Texts longer than a block, one of them after the block has filled.
  const std::string longTitle = "^" + std::string(70000, 'T') + "\n" + std::string(1000, 't');
  // The title of 71002 characters has already grown the block from 66048 to 132096 bytes. This
  // label needs 150002 with its line end, so Room doubles the block again, to 264192, and must
  // carry over the lines already in it.
  std::string longLabel(150000, 'L');
  longLabel[80000] = '\r';
  // 3000 lines stay below kLeastLines, so these go through the writer's own block and not through
  // the threads.
  std::vector<std::string> longLabelsText(3000, std::string(30, 'l'));
  longLabelsText[2500] = longLabel;
  std::vector<const char*> longLabels;
  for (const std::string& l : longLabelsText) longLabels.push_back(l.c_str());
  std::vector<std::string> longLabelsWritten = longLabelsText;
  longLabelsWritten[2500][80000] = ' ';
  std::vector<double> longValues(longLabels.size(), 1);
  const std::string longTitleWritten = " " + std::string(70000, 'T') + " " + std::string(1000, 't');
  struct Case {
    const char* what;
    const char* title;
    int count;
    const double* values;
    const char* const* labels;
    std::string expected;
  } cases[] = {
      {"values and labels", "Sprzedaż", 2, twoValues, twoLabels,
       Request({"Sprzedaż"}, "2", {"12.500000", "-3.000000"}, {"Pn", "Wt"})},
      {"no title keeps the key line and the empty line", nullptr, 2, twoValues, twoLabels,
       Request({}, "2", {"12.500000", "-3.000000"}, {"Pn", "Wt"})},
      {"count 0 writes 0 twice", "T", 0, nullptr, nullptr, Request({"T"}, "0", {}, {})},
      {"a count with no lists", "T", 2, nullptr, nullptr, Request({"T"}, "2", {}, {})},
      {"a large value is written whole", "T", 1, huge, nullptr, Request({"T"}, "1", {hugeText}, {})},
      {"values written as \"%f\" writes them", "T", 7, delicate, nullptr, Request({"T"}, "7", delicateText, {})},
      {"many values and labels", "T", static_cast<int>(many.size()), many.data(), manyLabels.data(),
       Request({"T"}, std::to_string(many.size()), manyText, manyLabelText)},
      {"many values and no labels", "T", static_cast<int>(many.size()), many.data(), nullptr,
       Request({"T"}, std::to_string(many.size()), manyText, {})},
      {"many labels and no values", "T", static_cast<int>(many.size()), nullptr, manyLabels.data(),
       Request({"T"}, std::to_string(many.size()), {}, manyLabelText)},
      {"texts longer than a block", longTitle.c_str(), static_cast<int>(longValues.size()), longValues.data(),
       longLabels.data(),
       Request({longTitleWritten}, std::to_string(longValues.size()), std::vector<std::string>(longValues.size(), "1.000000"),
               longLabelsWritten)},
  };
  int started = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An ASSERT, because a call that starts no viewer would leave `started` ahead of the record
    // for the cases after it.
    ASSERT_EQ(chart_(c.title, c.count, c.values, c.labels), 0);
    ++started;
    EXPECT_EQ(ReadAll(RequestFile()), c.expected);
    const std::string record = WaitForRecord(started);
    // The record is not cleared between cases, so the entry is searched for as a whole: path, size
    // in bytes and content.
    const std::string entry = "== " + RequestFile().string() + " " + std::to_string(c.expected.size()) + "\n" + c.expected + "\n";
    EXPECT_NE(record.find(entry), std::string::npos) << "the viewer is given the file's path and reads it whole";
  }
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"WYKRES_01.wykres"}) << "nothing is left aside";
  EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(ChartLauncher, ALineEndInATextCannotStartASection) {
  const double values[] = {1};
  const char* const labels[] = {"a\r\n^program.chart.count=\n99"};
  ASSERT_EQ(chart_("x\n\n^program.chart.type=", 1, values, labels), 0);
  // Each CR or LF becomes one blank, so "\r\n" leaves two. The '^' stays, since it is no longer
  // the first character of a line.
  EXPECT_EQ(ReadAll(RequestFile()),
            Request({"x  ^program.chart.type="}, "1", {"1.000000"}, {"a  ^program.chart.count= 99"}));
  // Waiting lets the viewer read the file before TearDown removes the folder.
  WaitForRecord(1);
}

TEST_F(ChartLauncher, ABadListFailsAndKeepsTheFileBefore) {
  const double good[] = {1, 2};
  const char* const goodLabels[] = {"a", "b"};
  ASSERT_EQ(chart_("first", 2, good, goodLabels), 0);
  const std::string before = ReadAll(RequestFile());
  WaitForRecord(1);
  const char* const earlyNull[] = {"a", nullptr};
  const double notANumber[] = {1, NAN};
  const double infinite[] = {INFINITY};
  // Long lists, made a chunk at a time, bad far from their start.
  std::vector<double> longValues(20000, 1.5);
  std::vector<const char*> longLabels(longValues.size(), "d");
  std::vector<double> lateNotANumber = longValues;
  // Index 17000 falls in the fifth chunk (16384 to 19999), so four good chunks have already gone
  // to the file set aside when WriteList fails.
  lateNotANumber[17000] = NAN;
  std::vector<const char*> lateNull = longLabels;
  lateNull.back() = nullptr;
  // With a count of -1 the loops over the lists would make no pass and find nothing wrong;
  // WriteSections refuses a negative count with a list before it reaches them.
  struct Case {
    const char* what;
    int count;
    const double* values;
    const char* const* labels;
  } cases[] = {
      {"a null label before the count-th", 2, good, earlyNull},
      {"a negative count with values", -1, good, nullptr},
      {"a negative count with labels", -1, nullptr, goodLabels},
      {"not a number", 2, notANumber, goodLabels},
      {"infinity", 1, infinite, nullptr},
      {"not a number late in a long list", static_cast<int>(longValues.size()), lateNotANumber.data(), longLabels.data()},
      {"the last label of a long list missing", static_cast<int>(longValues.size()), longValues.data(), lateNull.data()},
      {"a missing label of a long list with no values", static_cast<int>(longValues.size()), nullptr, lateNull.data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chart_("second", c.count, c.values, c.labels), -1);
    // The failure comes before the rename, so the earlier file keeps its bytes, and the file set
    // aside is removed.
    EXPECT_EQ(ReadAll(RequestFile()), before);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"WYKRES_01.wykres"});
  }
  EXPECT_TRUE(ShownBoxes().empty()) << "a failed write shows no message";
}

TEST_F(ChartLauncher, ASecondCallNeverTruncatesTheFileTheFirstViewerHas) {
  const double one[] = {1};
  ASSERT_EQ(chart_("first", 1, one, nullptr), 0);
  const std::string first = ReadAll(RequestFile());
  // This descriptor plays the part of a viewer still reading. The rename gives the name to a new
  // file, while an open descriptor stays with the old one.
  const int viewerFile = ::open(RequestFile().c_str(), O_RDONLY);
  ASSERT_GE(viewerFile, 0);
  const double two[] = {2, 3};
  ASSERT_EQ(chart_("second", 2, two, nullptr), 0);
  // The second request is 11 bytes longer than the first, so the 64 spare bytes would reveal a
  // file rewritten in place.
  std::string seen(first.size() + 64, '\0');
  const ssize_t got = ::pread(viewerFile, seen.data(), seen.size(), 0);
  ::close(viewerFile);
  ASSERT_GE(got, 0);
  seen.resize(static_cast<size_t>(got));
  EXPECT_EQ(seen, first);
  EXPECT_EQ(ReadAll(RequestFile()), Request({"second"}, "2", {"2.000000", "3.000000"}, {}));
  WaitForRecord(2);
}

TEST_F(ChartLauncher, NoViewerShowsTheTimedBoxAndWritesNoFile) {
  // The viewer is looked for beside the program path, and this folder holds no chart.exe.
  // ShowChart checks that before it opens a file, hence the empty folder below.
  lodrik::HostTestSetProgramPath((folder_ / "orvanta").c_str());
  const double one[] = {1};
  EXPECT_EQ(chart_("t", 1, one, nullptr), -1);
  const auto boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Błąd");
  EXPECT_EQ(boxes[0].text, "Brak przeglądarki wykresów!\nPonowne zainstalowanie programu naprawi ten problem.");
  EXPECT_EQ(boxes[0].style, 0xC001);
  EXPECT_EQ(boxes[0].timeoutMs, 15000);
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(ChartLauncher, AFileThatCannotBeMadeIsReported) {
  // The folder is never created, so opening the file set aside fails with ENOENT, the 2 that the
  // message shows twice. The message names the final path, not the one set aside.
  lodrik::HostTestSetDataFolder((folder_ / "missing").c_str());
  const double one[] = {1};
  EXPECT_EQ(chart_("t", 1, one, nullptr), -1);
  const auto boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Błąd");
  EXPECT_EQ(boxes[0].style, 0xE001);
  const std::string start = "Błąd 2 (systemowy 2) utworzenia pliku '" + (folder_ / "missing/WYKRES_01.wykres").string() + "'\n\n";
  // Only the start is compared; text that follows it is left open.
  EXPECT_EQ(boxes[0].text.substr(0, start.size()), start);
}

// The host program loads the launcher named by its setting and runs its
// chart call from a script step.
TEST(ChartLauncherHost, AScriptStepCallsTheChart) {
  char pattern[] = "/tmp/wykres_host_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  {
    // The inner scope closes the stream, so the script is fully written before the host reads it.
    // Its second step names one label for a count of 2 and is expected to answer -1.
    std::ofstream script(folder / "chart.script");
    script << "chart \"Obrót\" 2 \"12.5 4\" \"Pn|Wt\"\n"
              "chart - 2 \"1 2\" \"a\"\n";
  }
  const auto run = itest::RunHostIn(folder.string(),
                                    "ORVANTA_CHART_RECORD='" + (folder / "record").string() + "' ORVANTA_CHART_PLUGIN='" +
                                        MESORA_BIN_DIR + "/libwykres.so'",
                                    "--script chart.script");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Orvanta: wtyczka Przeglądarka wykresów"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Orvanta: wykres (0)\nOrvanta: wykres (-1)"), std::string::npos) << run.output;
  // The file still holds the first step's chart, as the failed second step did not replace it. The
  // launcher copies the title's bytes, so the expected title is in the `_mz` form.
  EXPECT_EQ(ReadAll(folder / "WYKRES_01.wykres"), Request({"Obrót"_mz}, "2", {"12.500000", "4.000000"}, {"Pn", "Wt"}));
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
