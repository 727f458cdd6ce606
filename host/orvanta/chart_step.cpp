// The chart launcher as the host program loads and calls it.
#include "chart_step.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/trubek.h"
#include "hostapi/types.h"
#include "platform/library.h"

// Runs a script's chart step by loading a plug-in library on first use and calling its chart
// function. RunChartStep parses the step's arguments before it asks Launcher for that function, so
// a malformed step loads nothing. The library handle and the function pointer stay in two globals
// until CloseChartLauncher drops both. Bad arguments and load failures are reported as script
// failures at the step's line, while the chart's own result is only printed.
extern "C" int lodrik_ord_30006(int code, ...);

namespace orvanta {
namespace {

using EntryFn = int (*)(HostQueryFn, ModuleNameRecord*);
using ChartFn = int (*)(const char*, int, const double*, const char* const*);

platform::LibraryHandle g_launcher = nullptr;
ChartFn g_chart = nullptr;

std::string LauncherPath() {
  if (const char* set = std::getenv("ORVANTA_CHART_PLUGIN"); set && *set) return set;
  std::error_code ec;
  return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "libwykres.so").string();
}

// Loads the launcher and runs its entry once; null with the reason.
ChartFn Launcher(std::string* why) {
  // Set only after the entry has run, so a failed load is tried again at the next step.
  if (g_chart) return g_chart;
  const std::string path = LauncherPath();
  g_launcher = platform::OpenLibrary(path, "wykres");
  if (!g_launcher) {
    *why = "cannot load " + path + ": " + platform::LastLibraryError();
    return nullptr;
  }
  auto entry = reinterpret_cast<EntryFn>(platform::GetProcAddress(g_launcher, 30001u));
  auto chart = reinterpret_cast<ChartFn>(platform::GetProcAddress(g_launcher, 30002u));
  if (!entry || !chart) {
    *why = path + " is not the chart launcher";
    // Unloads the library and clears the handle, so the next attempt starts afresh.
    CloseChartLauncher();
    return nullptr;
  }
  ModuleNameRecord name{};
  entry(&lodrik_ord_30006, &name);
  std::printf("Orvanta: wtyczka %s\n", lodrik::ConvertText(trubek::kMazovia, trubek::kUtf8, name.name).c_str());
  g_chart = chart;
  return g_chart;
}

std::string Mazovia(const std::string& utf8) { return lodrik::ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); }

}  // namespace

// Needs at least two arguments, title and count; values and labels may be left out or given as
// "-".
void RunChartStep(const lodrik::ScriptStep& step) {
  int count = 0;
  if (!lodrik::ScriptNumber(step.args[1], &count)) {
    lodrik::AddDialogScriptFailure(step.line, "chart: \"" + lodrik::ScriptTextForMessage(step.args[1]) + "\" is not a number");
    return;
  }
  const bool noTitle = step.args[0] == "-";
  const std::string title = Mazovia(step.args[0]);
  std::vector<double> values;
  const bool hasValues = step.args.size() > 2 && step.args[2] != "-";
  if (hasValues) {
    std::istringstream in(step.args[2]);
    in.imbue(std::locale::classic());
    std::string word;
    while (in >> word) {
      char* end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      // The whole word must be consumed: "12x" stops at the x and ends the step before any chart
      // is drawn.
      if (!end || *end) {
        lodrik::AddDialogScriptFailure(step.line, "chart: \"" + lodrik::ScriptTextForMessage(word) + "\" is not a value");
        return;
      }
      values.push_back(v);
    }
  }
  std::vector<std::string> labelTexts;
  const bool hasLabels = step.args.size() > 3 && step.args[3] != "-";
  if (hasLabels) {
    std::string rest = step.args[3];
    // Empty pieces are kept, so "A||B" gives "A", "" and "B", and later labels hold their
    // positions.
    for (std::size_t at; (at = rest.find('|')) != std::string::npos; rest.erase(0, at + 1))
      labelTexts.push_back(Mazovia(rest.substr(0, at)));
    labelTexts.push_back(Mazovia(rest));
  }
  std::vector<const char*> labels;
  // Pointers are taken only once labelTexts is complete, since its growth could move the strings
  // and leave them dangling.
  for (const std::string& l : labelTexts) labels.push_back(l.c_str());
  // The launcher reads count entries: a shorter list ends with a null.
  while (static_cast<int>(labels.size()) < count) labels.push_back(nullptr);
  while (static_cast<int>(values.size()) < count) values.push_back(0);
  std::string why;
  ChartFn chart = Launcher(&why);
  if (!chart) {
    lodrik::AddDialogScriptFailure(step.line, "chart: " + why);
    return;
  }
  // Omitted values or labels go as null, unlike a short list, which is padded to count.
  const int result = chart(noTitle ? nullptr : title.c_str(), count, hasValues ? values.data() : nullptr,
                           hasLabels ? labels.data() : nullptr);
  std::printf("Orvanta: wykres (%d)\n", result);
}

// The chart pointer leads into the library, so it is cleared along with the handle; a later step
// loads again.
void CloseChartLauncher() {
  if (g_launcher) platform::CloseLibrary(g_launcher);
  g_launcher = nullptr;
  g_chart = nullptr;
}

}  // namespace orvanta
