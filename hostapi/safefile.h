#pragma once
// SAFEFILE: the host's holder of an open file; it closes the file when it
// goes out of scope unless the handle was taken out (Detach). A host class,
// linked from the host core library.
#include <cstdio>

class __attribute__((visibility("default"))) SAFEFILE {
 public:
  SAFEFILE() = default;
  explicit SAFEFILE(FILE* file) : file_(file) {}
  SAFEFILE(SAFEFILE&& other) noexcept : file_(other.Detach()) {}
  SAFEFILE& operator=(SAFEFILE&& other) noexcept;
  SAFEFILE(const SAFEFILE&) = delete;
  SAFEFILE& operator=(const SAFEFILE&) = delete;
  ~SAFEFILE();

  bool IsOpen() const { return file_ != nullptr; }
  FILE* Get() const { return file_; }
  // Gives the handle to the caller, who closes it.
  FILE* Detach() {
    FILE* f = file_;
    file_ = nullptr;
    return f;
  }
  void Close();

 private:
  FILE* file_ = nullptr;
};
