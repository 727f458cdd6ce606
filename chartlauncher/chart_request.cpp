// The chart request file "WYKRES_NN.wykres": sections of a key line, value
// lines and an empty line, 8-bit text with CR LF line ends written as such.
// It is written beside its place under a name of this process and renamed
// over it when whole, so a viewer that has the earlier file keeps it whole
// and a failed write leaves it as it was.
#include "chart_request.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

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

// Lines of the request made straight in a block of text (no text of its
// own per line), with room for a closing null.
class LineBlock {
 public:
  LineBlock() : text_(std::make_unique_for_overwrite<char[]>(kCapacity + 1)), capacity_(kCapacity) {}
  size_t size() const { return size_; }
  // The text so far, ended with a null.
  const char* text() {
    text_[size_] = '\0';
    return text_.get();
  }
  void Clear() { size_ = 0; }
  void Put(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void Line(std::string_view text) {
    char* at = Room(text.size() + 2);
    std::memcpy(at, text.data(), text.size());
    EndLine(at + text.size());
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
  }
  void Line(int value) {
    constexpr size_t kDigits = 12;  // "-2147483648"
    char* at = Room(kDigits + 2);
    EndLine(std::to_chars(at, at + kDigits, value).ptr);
  }
  // A value as "%f" writes it in the "C" locale: fixed, six decimals; false
  // when it cannot be written.
  bool Value(double value) {
    if (char* end = WriteFixedDecimals(value, Room(kFixedDecimalsSize + 2))) {
      EndLine(end);
      return true;
    }
    char number[400];
    const auto r = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return false;
    Line(std::string_view(number, static_cast<size_t>(r.ptr - number)));
    return true;
  }

 private:
  // A block of this size takes the lines of a 64 KiB block and one more.
  static constexpr size_t kCapacity = 64 * 1024 + 512;
  // Ends the line that runs up to `at`.
  void EndLine(char* at) {
    at[0] = '\r';
    at[1] = '\n';
    size_ = static_cast<size_t>(at + 2 - text_.get());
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

  std::unique_ptr<char[]> text_;
  size_t capacity_;
  size_t size_ = 0;
};

// The lines of values [from, to): false at one the viewer cannot read.
bool ValueLines(LineBlock& block, const double* values, int from, int to) {
  for (int i = from; i < to; ++i)
    if (!std::isfinite(values[i]) || !block.Value(values[i])) return false;
  return true;
}

// The lines of labels [from, to): false at a missing one.
bool LabelLines(LineBlock& block, const char* const* labels, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (!labels[i]) return false;
    block.TextLine(labels[i]);
  }
  return true;
}

// Collects the file's text and hands it to the host a block at a time, so
// a chart of many values costs a few writes, not one call per line.
class RequestWriter {
 public:
  explicit RequestWriter(FILE* file) : file_(file) {}
  bool ok() const { return ok_; }
  LineBlock& block() { return block_; }
  // After a line: the block goes out once it is full.
  void Check() {
    if (block_.size() >= kBlock) Flush();
  }
  void Put(std::string_view text) {
    block_.Put(text);
    Check();
  }
  void Line(int value) {
    block_.Line(value);
    Check();
  }
  void TextLine(const char* text) {
    block_.TextLine(text);
    Check();
  }
  void EndSection() { Put("\r\n"); }
  // Lines made elsewhere, after those of this writer's block.
  void PutBlock(LineBlock& lines) {
    Flush();
    if (ok_ && lines.size() > 0 && HostPutText(lines.text(), file_) < 0) ok_ = false;
  }
  void Fail() { ok_ = false; }
  bool Flush() {
    if (ok_ && block_.size() > 0 && HostPutText(block_.text(), file_) < 0) ok_ = false;
    block_.Clear();
    return ok_;
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;
  FILE* file_;
  LineBlock block_;
  bool ok_ = true;
};

// The lines of the values' and the labels' sections of a long chart, made
// a chunk at a time by a few threads while the caller writes the chunks in
// their order; a chunk waits for a free slot, so only a few are held.
class ChunkedLines {
 public:
  static constexpr int kChunkLines = 4096;
  // Worth it from this many lines a section on.
  static constexpr int kLeastLines = 2 * kChunkLines;

  // Starts the threads; false when not even one could be started (the
  // caller makes the lines itself).
  bool Start(int count, const double* values, const char* const* labels) {
    count_ = count;
    values_ = values;
    labels_ = labels;
    chunksPerList_ = (count + kChunkLines - 1) / kChunkLines;
    chunks_ = (values ? chunksPerList_ : 0) + (labels ? chunksPerList_ : 0);
    const unsigned cores = std::thread::hardware_concurrency();
    const int threads = static_cast<int>(std::min(cores > 1 ? cores - 1 : 1u, kMostThreads));
    for (int i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return !threads_.empty();
  }
  ~ChunkedLines() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Writes the chunks of a list (the values' first, then the labels') in
  // order; false at a chunk with a line that cannot be written.
  bool WriteList(RequestWriter& writer) {
    for (int i = 0; i < chunksPerList_; ++i) {
      const int chunk = written_;
      Slot& slot = slots_[chunk % kSlots];
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return slot.chunk == chunk; });
      lock.unlock();
      if (!slot.ok) return false;
      writer.PutBlock(slot.lines);
      slot.lines.Clear();
      lock.lock();
      ++written_;
      lock.unlock();
      changed_.notify_all();
    }
    return true;
  }

 private:
  static constexpr unsigned kMostThreads = 3;
  static constexpr int kSlots = 2 * kMostThreads + 1;
  struct Slot {
    LineBlock lines;
    int chunk = -1;  // the chunk whose lines it holds
    bool ok = true;
  };

  void Work() {
    for (;;) {
      const int chunk = next_.fetch_add(1);
      if (chunk >= chunks_) return;
      Slot& slot = slots_[chunk % kSlots];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || chunk < written_ + kSlots; });
        if (stop_) return;
      }
      const bool isValue = values_ && chunk < chunksPerList_;
      const int from = (isValue || !values_ ? chunk : chunk - chunksPerList_) * kChunkLines;
      const int to = std::min(from + kChunkLines, count_);
      bool ok = false;
      try {
        ok = isValue ? ValueLines(slot.lines, values_, from, to) : LabelLines(slot.lines, labels_, from, to);
      } catch (...) {
        ok = false;
      }
      {
        std::lock_guard lock(mutex_);
        slot.ok = ok;
        slot.chunk = chunk;
      }
      changed_.notify_all();
    }
  }

  int count_ = 0;
  const double* values_ = nullptr;
  const char* const* labels_ = nullptr;
  int chunksPerList_ = 0;
  int chunks_ = 0;
  std::atomic<int> next_{0};
  Slot slots_[kSlots];
  std::mutex mutex_;
  std::condition_variable changed_;
  int written_ = 0;  // chunks written so far (by the caller's thread)
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

void WriteSections(RequestWriter& w, const char* title, int count, const double* values, const char* const* labels) {
  w.Put("^program.language=\r\n");
  w.Put("mazovia\r\n");
  w.EndSection();
  w.Put("^program.chart.type=\r\n");
  w.Put("barchart\r\n");
  w.EndSection();
  w.Put("^program.version=\r\n");
  w.Put("1.00\r\n");
  w.EndSection();
  w.Put("^program.chart.title=\r\n");
  if (title) w.TextLine(title);
  w.EndSection();
  w.Put("^program.chart.count=\r\n");
  w.Line(count);
  w.EndSection();
  w.Put("^program.chart.data=\r\n");
  if (count < 0 && (values || labels)) w.Fail();
  std::optional<ChunkedLines> chunked;
  if (count >= ChunkedLines::kLeastLines && (values || labels) && w.ok())
    if (!chunked.emplace().Start(count, values, labels)) chunked.reset();
  // A value the viewer cannot read, or a missing label, is no chart.
  if (values && w.ok()) {
    if (chunked) {
      if (!chunked->WriteList(w)) w.Fail();
    } else {
      for (int i = 0; i < count && w.ok(); ++i) {
        if (!ValueLines(w.block(), values, i, i + 1)) w.Fail();
        w.Check();
      }
    }
  }
  w.EndSection();
  w.Put("^program.chart.labelaxis.count=\r\n");
  w.Line(count);
  w.EndSection();
  w.Put("^program.chart.labelaxis.names=\r\n");
  if (labels && w.ok()) {
    if (chunked) {
      if (!chunked->WriteList(w)) w.Fail();
    } else {
      for (int i = 0; i < count && w.ok(); ++i) {
        if (!LabelLines(w.block(), labels, i, i + 1)) w.Fail();
        w.Check();
      }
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
