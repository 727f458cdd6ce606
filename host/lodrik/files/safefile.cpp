/*
 * Closes an owned stdio file once, on destruction or before a move replaces it.
 */
#include "hostapi/safefile.h"

SAFEFILE& SAFEFILE::operator=(SAFEFILE&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = other.Detach();
  }
  return *this;
}

SAFEFILE::~SAFEFILE() { Close(); }

void SAFEFILE::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}
