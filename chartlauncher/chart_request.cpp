// The chart request file "WYKRES_NN.wykres": sections of a key line, value
// lines and an empty line, 8-bit text with CR LF line ends written as such.
// It is written beside its place under a name of this process and renamed
// over it when whole, so a viewer that has the earlier file keeps it whole
// and a failed write leaves it as it was.
#include "chart_request.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fixed_decimals.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "wykres_slots.h"

namespace wykres {
namespace {

constexpr int kPathSize = 260;

std::string Utf8Of(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  std::string out(n * 3 + 1, '\0');
  const int r = trubek_Convert(trubek::kUtf16, trubek::kUtf8, text, static_cast<int>(n * sizeof(char16_t)),
                               out.data(), static_cast<int>(out.size()));
  out.resize(r < 0 ? 0 : static_cast<size_t>(r));
  return out;
}

// Collects the file's text and hands it to the host a block at a time, so
// a chart of many values costs a few writes, not one call per line; each
// line is made straight in the block (no text of its own per line).
class RequestWriter {
 public:
  explicit RequestWriter(FILE* file)
      : file_(file), text_(std::make_unique_for_overwrite<char[]>(kBlock + kLineRoom + 1)), capacity_(kBlock + kLineRoom) {}
  bool ok() const { return ok_; }
  void Key(std::string_view key) { Put(key); }
  void EndSection() { Put("\r\n"); }
  void Put(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    Advance(text.size());
  }
  void Line(std::string_view text) {
    char* at = Room(text.size() + 2);
    std::memcpy(at, text.data(), text.size());
    EndLine(at + text.size());
    Advance(text.size() + 2);
  }
  // A title or label as one value line: a line end inside it would start a
  // section of its own, and a line of its own starting with '^' would read
  // as a key, so both become blanks.
  void TextLine(const char* text) {
    const size_t n = std::strlen(text);
    char* at = Room(n + 2);
    for (size_t i = 0; i < n; ++i) {
      const char c = text[i];
      at[i] = c == '\r' || c == '\n' ? ' ' : c;
    }
    if (n > 0 && at[0] == '^') at[0] = ' ';
    EndLine(at + n);
    Advance(n + 2);
  }
  void Line(int value) {
    constexpr size_t kDigits = 12;  // "-2147483648"
    char* at = Room(kDigits + 2);
    char* end = std::to_chars(at, at + kDigits, value).ptr;
    EndLine(end);
    Advance(static_cast<size_t>(end + 2 - at));
  }
  // A value as "%f" writes it in the "C" locale: fixed, six decimals.
  void Value(double value) {
    char* at = Room(kFixedDecimalsSize + 2);
    if (char* end = WriteFixedDecimals(value, at)) {
      EndLine(end);
      Advance(static_cast<size_t>(end + 2 - at));
      return;
    }
    char number[400];
    const auto r = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) {
      Fail();
      return;
    }
    Line(std::string_view(number, static_cast<size_t>(r.ptr - number)));
  }
  void Fail() { ok_ = false; }
  bool Flush() {
    text_[size_] = '\0';
    if (ok_ && size_ > 0 && HostPutText(text_.get(), file_) < 0) ok_ = false;
    size_ = 0;
    return ok_;
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;
  static constexpr size_t kLineRoom = 512;  // a line past the block's end without a larger block
  static void EndLine(char* at) {
    at[0] = '\r';
    at[1] = '\n';
  }
  // Where `n` more bytes go; the block grows for a line longer than its room.
  char* Room(size_t n) {
    if (size_ + n > capacity_) {
      const size_t capacity = std::max(2 * capacity_, size_ + n);
      auto larger = std::make_unique_for_overwrite<char[]>(capacity + 1);
      std::memcpy(larger.get(), text_.get(), size_);
      text_ = std::move(larger);
      capacity_ = capacity;
    }
    return text_.get() + size_;
  }
  void Advance(size_t n) {
    size_ += n;
    if (size_ >= kBlock) Flush();
  }

  FILE* file_;
  std::unique_ptr<char[]> text_;  // size_ bytes and room for a closing null
  size_t capacity_;
  size_t size_ = 0;
  bool ok_ = true;
};

void WriteSections(RequestWriter& w, const char* title, int count, const double* values, const char* const* labels) {
  w.Key("^program.language=\r\n");
  w.Put("mazovia\r\n");
  w.EndSection();
  w.Key("^program.chart.type=\r\n");
  w.Put("barchart\r\n");
  w.EndSection();
  w.Key("^program.version=\r\n");
  w.Put("1.00\r\n");
  w.EndSection();
  w.Key("^program.chart.title=\r\n");
  if (title) w.TextLine(title);
  w.EndSection();
  w.Key("^program.chart.count=\r\n");
  w.Line(count);
  w.EndSection();
  w.Key("^program.chart.data=\r\n");
  if (values) {
    if (count < 0) w.Fail();
    // A value the viewer cannot read is no chart.
    for (int i = 0; i < count && w.ok(); ++i) {
      if (!std::isfinite(values[i])) w.Fail();
      w.Value(values[i]);
    }
  }
  w.EndSection();
  w.Key("^program.chart.labelaxis.count=\r\n");
  w.Line(count);
  w.EndSection();
  w.Key("^program.chart.labelaxis.names=\r\n");
  if (labels) {
    if (count < 0) w.Fail();
    for (int i = 0; i < count && w.ok(); ++i) {
      if (!labels[i]) w.Fail();
      else w.TextLine(labels[i]);
    }
  }
}

// Starts the viewer with the file, not waiting for it.
int StartChartViewer(const std::string& viewer, const std::string& file) {
  const int started = HostSpawnProgram(1, viewer.c_str(), viewer.c_str(), file.c_str(), static_cast<const char*>(nullptr));
  if (started < 0) {
    HostErrnoMessage(-started, -started, "Błąd %d (systemowy %d) uruchomienia przeglądarki wykresów!\n\n"_mz, viewer.c_str(),
                     0xE001);
    return -1;
  }
  return 0;
}

}  // namespace

int ShowChart(const char* title, int count, const double* values, const char* const* labels) {
  char16_t viewer[kPathSize] = {};
  if (HostProgramFilePath(viewer, kPathSize, "chart.exe") < 0 || ::access(Utf8Of(viewer).c_str(), X_OK) != 0) {
    HostTimedMessageBox(15000, "Błąd"_mz, "Brak przeglądarki wykresów!\nPonowne zainstalowanie programu naprawi ten problem."_mz,
                        0xC001);
    return -1;
  }
  char16_t path[kPathSize] = {};
  const int number = *HostWorkstationNumber();
  if (HostFormatFilePath(path, kPathSize, "WYKRES_%02d.wykres", number) < 0) {
    HostErrnoMessage(ENAMETOOLONG, ENAMETOOLONG, "Błąd %d (systemowy %d) utworzenia pliku '%s'\n\n"_mz, "WYKRES", 0xE001);
    return -1;
  }
  const std::string target = Utf8Of(path);
  std::u16string aside(path);
  for (char c : "." + std::to_string(::getpid()) + ".$$$") aside.push_back(static_cast<char16_t>(c));
  const std::string asideUtf8 = Utf8Of(aside.c_str());
  errno = 0;
  FILE* file = HostOpenFileShared(aside.c_str(), "wt", 0x40, 0, -1, 0, 0, 0, 0);
  if (!file) {
    const int error = errno;
    HostErrnoMessage(error, error, "Błąd %d (systemowy %d) utworzenia pliku '%s'\n\n"_mz, HostWideToText(path), 0xE001);
    return -1;
  }
  RequestWriter writer(file);
  WriteSections(writer, title, count, values, labels);
  writer.Flush();
  const bool closed = HostCloseFile(file) == 0;
  if (!writer.ok() || !closed || std::rename(asideUtf8.c_str(), target.c_str()) != 0) {
    std::remove(asideUtf8.c_str());
    return -1;
  }
  return StartChartViewer(Utf8Of(viewer), target);
}

}  // namespace wykres
