#pragma once
// A fresh data folder for one test, set as the host's data and INI folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"

class HostDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("lodrik-store-" + std::to_string(getpid()) + "-" + std::to_string(++n));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    lodrik::Settings().dataFolder = folder_.string();
    lodrik::Settings().iniFolder = folder_.string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

// Runs `body` in `count` child processes at once and waits for them; true
// when every child ended with 0.
template <class Body>
bool RunProcesses(int count, Body body) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    if (pid == 0) _exit(body(i));
    children.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}
