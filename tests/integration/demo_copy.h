#pragma once
// A copy of the demo restaurant for a scripted walk of the host program,
// in a temporary folder of its own, and what the walk left in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_run.h"
#include "platform/canvas.h"

namespace itest {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A copy of the demo restaurant with the seeds the walks need.
class DemoCopy {
 public:
  explicit DemoCopy(const char* name) : top_(fs::temp_directory_path() / (name + std::to_string(getpid()))) {
    fs::remove_all(top_);
    fs::create_directories(top_ / "pictures");
  }
  ~DemoCopy() { fs::remove_all(top_); }
  DemoCopy(const DemoCopy&) = delete;
  DemoCopy& operator=(const DemoCopy&) = delete;

  // Makes the data folder as the demo leaves it.
  ::testing::AssertionResult MakeUnseeded() {
    const CommandRun made = RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                       "/demo/make-demo-data.sh' '" + Data() + "' 2>&1");
    if (made.exitCode != 0) return ::testing::AssertionFailure() << made.output;
    return ::testing::AssertionSuccess();
  }
  // Makes the data folder and seeds it (the words of mesora_walks_seed).
  ::testing::AssertionResult Make(const std::string& seeds) {
    if (::testing::AssertionResult made = MakeUnseeded(); !made) return made;
    const CommandRun seeded = RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + Data() + "' " + seeds + " 2>&1");
    if (seeded.exitCode != 0) return ::testing::AssertionFailure() << seeded.output;
    return ::testing::AssertionSuccess();
  }
  // A station's user program of the test's own (a shell script), beside
  // the data folder: its path.
  std::string UserProgram(const std::string& body) const {
    const fs::path program = top_ / "UserProgram";
    std::ofstream(program) << "#!/bin/sh\n" << body;
    ::chmod(program.c_str(), 0755);
    return program.string();
  }
  std::string Data() const { return (top_ / "data").string(); }
  fs::path Top() const { return top_; }
  fs::path Pictures() const { return top_ / "pictures"; }
  // Runs a script of demo/scripts in the data folder (the station KASA1
  // unless the options name another).
  CommandRun Run(const std::string& script, const std::string& options = "") const {
    return RunIn("", "--headless", script, options);
  }
  // The same with settings of the environment and the run given
  // ("--headless" or "--window").
  CommandRun RunIn(const std::string& environment, const std::string& mode, const std::string& script,
                   const std::string& options = "") const {
    return RunHostIn(Data(), environment,
                     mode + " --script '" MESORA_SOURCE_DIR "/demo/scripts/" + script + "' --pictures '" +
                         Pictures().string() + "' " + options);
  }
  // As Run, with settings of the environment (`NAME='value' ...`) for the
  // host program.
  CommandRun RunWith(const std::string& environment, const std::string& script,
                     const std::string& options = "") const {
    return RunIn(environment, "--headless", script, options);
  }

 private:
  fs::path top_;
};

// Keeps the pictures a walk painted in build/<folder> (the copy's own
// folder goes with it): each written aside and renamed, so that runs side
// by side leave whole pictures. The number kept.
inline int KeepPictures(const DemoCopy& demo, const std::string& folder) {
  const fs::path kept = fs::path(MESORA_BIN_DIR).parent_path() / folder;
  std::error_code ec;
  fs::create_directories(kept, ec);
  int n = 0;
  for (const auto& e : fs::directory_iterator(demo.Pictures(), ec)) {
    if (e.path().extension() != ".png") continue;
    const fs::path aside = kept / (e.path().filename().string() + "." + std::to_string(getpid()));
    if (!fs::copy_file(e.path(), aside, fs::copy_options::overwrite_existing, ec)) continue;
    fs::rename(aside, kept / e.path().filename(), ec);
    if (!ec) ++n;
  }
  return n;
}

// A pixel of a painted picture (0xFFFFFFFF when there is none).
inline COLORREF PixelOf(const fs::path& picture, int x, int y) {
  const platform::Image image = platform::Image::LoadPng(picture.string());
  return image.Width() > x && image.Height() > y ? image.Pixel(x, y) : COLORREF(0xFFFFFFFF);
}

// The pixels of a rectangle of a picture that have the colour.
inline int PixelsOf(const platform::Image& image, int left, int top, int right, int bottom, COLORREF colour) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, image.Height()); ++y)
    for (int x = std::max(left, 0); x < std::min(right, image.Width()); ++x)
      if (image.Pixel(x, y) == colour) ++n;
  return n;
}

}  // namespace itest
