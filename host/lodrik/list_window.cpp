// The host's register list windows: a list reads the register's records,
// tells its callback before every key and list event, and does its own
// part (the cursor, Ins, Del, the edit form) when the callback answers 0.
// Headless, the keys come from a queue: HostListPostKey puts a key before
// the others (from a test or a callback alike), a script's list-key step
// after them, the innermost running list takes the next one, Esc ends it,
// and a list ends when no key is left. A line a command's callback filled
// in place (an import) is stored by the list.
// Nested lists, posted keys, record checks, register rights and the text
// input box are noted for the tests (HostTestListLog).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/list_window.h"
#include "host/lodrik/lodrik.h"
#include "host/lodrik/module_registry.h"
#include "host/lodrik/templates.h"
#include "hostapi/list_fields.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/register_descriptor.h"
#include "hostapi/trubek.h"
#include "platform/canvas.h"

namespace lodrik {
namespace {

std::mutex g_mutex;
std::string g_log;
std::deque<std::optional<std::string>> g_inputs;
std::string g_deniedRegisters;

std::deque<int> g_keys;
std::map<const RegisterDescriptor*, const ListColumnField*> g_fields;
std::string g_pictureFolder;

const ListColumnField* FieldsOf(const RegisterDescriptor* d) {
  std::lock_guard lock(g_mutex);
  auto it = g_fields.find(d);
  return it == g_fields.end() ? nullptr : it->second;
}

// A column's value as the list shows it (UTF-8); row is the row number
// the row-number column shows.
std::string CellText(const RegisterDescriptor& d, const ListColumnField* fields, const uint8_t* record, int column,
                     int row) {
  const uint16_t type = d.types ? d.types[column] : 0;
  const uint16_t format = d.formats ? d.formats[column] : 0;
  if ((type & 0xFF) == 0x41) return Format("%d", row + 1);
  const ListColumnField& f = fields[column];
  if (f.offset == kListNoField || f.size == 0) return std::string();
  const uint8_t* p = record + f.offset;
  auto integer = [&]() -> int64_t {
    switch (f.size) {
      case 1:
        return static_cast<int8_t>(*p);
      case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case 4: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
      default: {
        int64_t v = 0;
        std::memcpy(&v, p, std::min<size_t>(f.size, 8));
        return v;
      }
    }
  };
  auto text = [&](size_t most) {
    const size_t n = strnlen(reinterpret_cast<const char*>(p), std::min<size_t>(f.size, most));
    return ConvertText(trubek::kMazovia, trubek::kUtf8, std::string(reinterpret_cast<const char*>(p), n));
  };
  if (format >= kListFirstCompoundFormat) {
    const int64_t v = integer();
    // A 16-bit field of flags is read without its sign.
    const uint32_t value = f.size == 2 ? static_cast<uint16_t>(v) : static_cast<uint32_t>(v);
    return CompoundFormatText(format, value);
  }
  switch (format) {
    case kListFormatMoney: {
      double v = 0;
      if (f.size == 8) std::memcpy(&v, p, 8);
      else v = static_cast<double>(integer());
      return Format("%.2f", v / 10000.0);
    }
    case kListFormatThousandths:
    case kListFormatPercent:
      return Format("%.3f", static_cast<double>(integer()) / 1000.0);
    case kListFormatDate:
    case kListFormatTime:
      return text(8);
    case kListFormatShortTime:
      return text(5);
    default:
      break;
  }
  if ((type & 0x0F) == 8) return text(f.size);
  return Format("%lld", static_cast<long long>(integer()));
}
int g_running = 0;

int DescriptorId(const RegisterDescriptor* d) { return d ? (d->registerId & 0xFFFF) : 0; }

constexpr int kEnter = 13, kEsc = 27, kUp = 0x4800, kDown = 0x5000, kIns = 0x5200, kDel = 0x5300;
constexpr int kOpens = 2001, kAccepted = 2004, kCloses = 2012;

class ListWindow;
// The running lists, innermost last (HostRereadRegister finds its list).
std::vector<ListWindow*> g_lists;

// One running list: its register's records in file order.
class ListWindow {
 public:
  ListWindow(int type, const char* fileName, RegisterDescriptor* d) : type_(type), d_(d) {
    {
      std::lock_guard lock(g_mutex);
      g_lists.push_back(this);
    }
    if (fileName && *fileName) name_ = fileName;
    else {
      char built[300] = {};
      HostOpenRegister(type, nullptr, built, 0);
      name_ = built;
    }
  }
  ~ListWindow() {
    {
      std::lock_guard lock(g_mutex);
      std::erase(g_lists, this);
    }
    if (data_) HostCloseFile(data_);
  }
  // Asked by HostRereadRegister: the records are read again once the
  // running callback returns. False when the list is not of that file.
  bool AskReread(const FILE* file, const RegisterDescriptor* d) {
    if (file ? file != data_ : d != d_) return false;
    reread_ = true;
    return true;
  }
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  int Run() {
    Load();
    Call(kOpens);
    Picture();
    for (;;) {
      int code;
      {
        std::lock_guard lock(g_mutex);
        if (g_keys.empty()) break;
        code = g_keys.front();
        g_keys.pop_front();
      }
      if (code == kEsc) break;
      if (code == kUp || code == kDown) {
        Move(code == kUp ? -1 : 1);
        continue;
      }
      // A command that filled the current line in place (an import) leaves
      // it to the list to store when it lets the list go on.
      const bool onRow = row_ < count_;
      const std::vector<uint8_t> before = onRow ? rows_[static_cast<size_t>(row_)] : std::vector<uint8_t>();
      const int loads = loads_;
      if (Call(code) != 0) continue;
      Act(code);
      if (code != kEnter && code != kIns && code != kDel && onRow && loads == loads_ && row_ < count_ &&
          rows_[static_cast<size_t>(row_)] != before)
        za_fseek(data_, row_, nullptr, d_, rows_[static_cast<size_t>(row_)].data());
    }
    Call(kCloses);
    return count_;
  }

 private:
  void Load() {
    ++loads_;
    if (data_) HostCloseFile(data_);
    count_ = 0;
    data_ = HostOpenRegisterFile(type_, name_.c_str(), d_, &count_);
    if (!data_) count_ = 0;
    rows_.assign(static_cast<size_t>(count_), std::vector<uint8_t>(d_->recordSize, 0));
    for (int32_t i = 0; i < count_; ++i)
      if (od_fseek(data_, i, nullptr, d_, rows_[static_cast<size_t>(i)].data()) != 1) {
        rows_.resize(static_cast<size_t>(i));
        count_ = i;
        break;
      }
    pointers_.clear();
    for (auto& r : rows_) pointers_.push_back(r.data());
    if (row_ >= count_) row_ = count_ > 0 ? count_ - 1 : 0;
    d_->listPos50 = 0;
    d_->listPos54 = 0;
    d_->listPos58 = row_;
  }
  // With a picture folder given, the list as it opened painted into
  // "<folder>/list-<register>.png": a header of the column captions, then
  // a line per record, each column its display width in cells.
  void Picture() {
    std::string folder;
    {
      std::lock_guard lock(g_mutex);
      folder = g_pictureFolder;
    }
    const ListColumnField* fields = FieldsOf(d_);
    if (folder.empty() || !fields || !d_->widths || !d_->columns) return;
    constexpr int kCellWidth = 9, kCellHeight = 20;
    int width = 0;
    for (int k = 0; k < d_->columnCount; ++k) width += (d_->widths[k] + 1) * kCellWidth;
    const int height = (count_ + 1) * kCellHeight;
    platform::Canvas cv(std::max(1, width), std::max(1, height), RGB(255, 255, 255));
    platform::FontDescription font;
    font.height = 15;
    cv.SetFont(font);
    cv.FillRect(RECT{0, 0, width, kCellHeight}, RGB(192, 192, 192));
    int x = 0;
    for (int k = 0; k < d_->columnCount; ++k) {
      const int w = (d_->widths[k] + 1) * kCellWidth;
      uint16_t caption = 0;
      std::memcpy(&caption, d_->columns + 6 * k + 4, 2);
      std::string text = CaptionText(caption);
      std::replace(text.begin(), text.end(), '\n', ' ');
      cv.SetTextColour(RGB(0, 0, 0));
      RECT head{x + 2, 0, x + w - 2, kCellHeight};
      cv.DrawText(text, &head, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      for (int row = 0; row < count_; ++row) {
        RECT cell{x + 2, (row + 1) * kCellHeight, x + w - 2, (row + 2) * kCellHeight};
        cv.SetTextColour(RGB(20, 20, 20));
        cv.DrawText(CellText(*d_, fields, rows_[static_cast<size_t>(row)].data(), k, row), &cell,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      }
      cv.Line(x + w - 1, 0, x + w - 1, height);
      x += w;
    }
    cv.Snapshot().WritePng(folder + Format("/list-%d.png", DescriptorId(d_)));
  }
  void Move(int by) {
    row_ += by;
    if (row_ >= count_) row_ = count_ - 1;
    if (row_ < 0) row_ = 0;
    d_->listPos58 = row_;
  }
  int Call(int code, short editKind = 0, void* before = nullptr) {
    if (!d_->browse) return 0;
    short reload = 0;
    int32_t* table = nullptr;
    int count = count_;
    const int answer = d_->browse(code, type_, &count, pointers_.data(), before, d_, &table, data_, nullptr,
                                  editKind, &reload);
    std::free(table);  // an append by the callback may hand the list a table; the list reads by position
    if (reload || reread_) Load();
    reread_ = false;
    return answer;
  }
  void Act(int code) {
    if (code == kIns) {
      std::vector<uint8_t> empty(d_->recordSize, 0);
      int32_t* noTable = nullptr;
      if (data_) Nowy_rekord(data_, nullptr, &noTable, &count_, nullptr, type_, d_, empty.data(), -1);
      else Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name_.c_str(), type_, d_, empty.data(), -1);
      std::free(noTable);
      row_ = count_;
      Load();
      return;
    }
    if (row_ >= count_) return;
    if (code == kDel) {
      HostDeleteRegisterRecord(nullptr, row_, d_, &count_, data_, nullptr, 0);
      Load();
      return;
    }
    if (code == kEnter) {
      // The edit form: headless nothing is typed; the accepted record is
      // written back when the callback lets the host.
      std::vector<uint8_t> before = rows_[static_cast<size_t>(row_)];
      if (Call(kAccepted, 2, before.data()) == 0 && static_cast<size_t>(row_) < rows_.size())
        za_fseek(data_, row_, nullptr, d_, rows_[static_cast<size_t>(row_)].data());
    }
  }

  int type_;
  RegisterDescriptor* d_;
  std::string name_;
  FILE* data_ = nullptr;
  int32_t count_ = 0;
  int row_ = 0;
  std::vector<std::vector<uint8_t>> rows_;
  std::vector<void*> pointers_;
  bool reread_ = false;
  int loads_ = 0;
};

int RunListWindow(int type, const char* fileName, RegisterDescriptor* d) {
  if (!d || d->recordSize == 0) return -1;
  struct Depth {
    Depth() { ++g_running; }
    ~Depth() { --g_running; }
  } depth;
  ListWindow list(type, fileName, d);
  return list.Run();
}

void Note(const std::string& line) {
  std::lock_guard lock(g_mutex);
  g_log += line;
  g_log += '\n';
}

}  // namespace

int HostListPostKey(int code) {
  Note(Format("post %d", code));
  if (code != -5) {
    std::lock_guard lock(g_mutex);
    g_keys.push_front(code);
  }
  return 0;
}

void QueueListKey(int code) {
  Note(Format("queue %d", code));
  std::lock_guard lock(g_mutex);
  g_keys.push_back(code);
}

int HostListSuspend(void*, RegisterDescriptor* descriptor, int, int) {
  Note(Format("suspend %d", DescriptorId(descriptor)));
  return 0;
}

int HostPrepareNestedList() {
  Note("prepare");
  return 0;
}

int HostListResume(void*, RegisterDescriptor* descriptor, int) {
  Note(Format("resume %d", DescriptorId(descriptor)));
  return 0;
}

int HostListResumeUnchanged(void*, RegisterDescriptor* descriptor, int) {
  Note(Format("resume-unchanged %d", DescriptorId(descriptor)));
  return 0;
}

int HostBrowseRegister(int registerType, const char* fileName, RegisterDescriptor* descriptor) {
  Note(Format("browse %d %s %d", registerType, fileName && *fileName ? fileName : "-", DescriptorId(descriptor)));
  return RunListWindow(registerType, fileName, descriptor);
}

int HostBrowseRegisterFile(int registerType, const char* fileName, RegisterDescriptor* descriptor) {
  Note(Format("browse-file %d %s %d", registerType, fileName && *fileName ? fileName : "-", DescriptorId(descriptor)));
  return RunListWindow(registerType, fileName, descriptor);
}

int HostRecordHasData(const void* record, RegisterDescriptor* descriptor) {
  if (!record || !descriptor) return 0;
  const auto* bytes = static_cast<const unsigned char*>(record);
  for (int i = 0; i < descriptor->recordSize; ++i)
    if (bytes[i]) return 1;
  return 0;
}

int HostRegisterRightDenied(int registerType, int, int) {
  std::lock_guard lock(g_mutex);
  const std::string key = Format("%d;", registerType);
  for (size_t at = g_deniedRegisters.find(key); at != std::string::npos; at = g_deniedRegisters.find(key, at + 1))
    if (at == 0 || g_deniedRegisters[at - 1] == ';') return 1;
  return 0;
}

int HostRereadRegister(FILE* file, RegisterDescriptor* descriptor) {
  Note(Format("reread %d", DescriptorId(descriptor)));
  std::lock_guard lock(g_mutex);
  for (auto it = g_lists.rbegin(); it != g_lists.rend(); ++it)
    if ((*it)->AskReread(file, descriptor)) return 0;
  return -1;
}

int HostReloadRecords(int flag) {
  Note(Format("reload %d", flag));
  return 0;
}

int HostInputBox(const char* title, char* text, int size, int kind) {
  std::optional<std::string> answer;
  {
    std::lock_guard lock(g_mutex);
    g_log += Format("input %d %s\n", kind, ConvertText(trubek::kMazovia, trubek::kUtf8, title ? title : "").c_str());
    if (!g_inputs.empty()) {
      answer = g_inputs.front();
      g_inputs.pop_front();
    }
  }
  if (!answer || !text || size <= 0) return 0;
  const std::string local = ConvertText(trubek::kUtf8, trubek::kMazovia, *answer);
  // The box takes no more characters than its field holds.
  const size_t n = local.size() < static_cast<size_t>(size) ? local.size() : static_cast<size_t>(size) - 1;
  std::memcpy(text, local.data(), n);
  text[n] = 0;
  return 1;
}

int HostRegisterColumnFields(RegisterDescriptor* descriptor, const void* fields, int count) {
  if (!descriptor || !fields || count != descriptor->columnCount) return -1;
  const auto* f = static_cast<const ListColumnField*>(fields);
  for (int i = 0; i < count; ++i)
    if (f[i].offset != kListNoField && f[i].offset + f[i].size > descriptor->recordSize) return -1;
  std::lock_guard lock(g_mutex);
  g_fields[descriptor] = f;
  return 0;
}

int HostTestListCellText(RegisterDescriptor* descriptor, const void* record, int column, char* out, int size) {
  if (!out || size <= 0) return -1;
  *out = 0;
  const ListColumnField* f = FieldsOf(descriptor);
  if (!f || !record || column < 0 || column >= descriptor->columnCount) return -1;
  const std::string text = CellText(*descriptor, f, static_cast<const uint8_t*>(record), column, 0);
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

void HostTestListPictures(const char* folder) {
  std::lock_guard lock(g_mutex);
  g_pictureFolder = folder ? folder : "";
}

int RunRegisterList(int registerType) {
  RegisterDescriptor* d = nullptr;
  char name[300] = {};
  if (!HostOpenRegister(registerType, &d, name, 0) || !d) return -1;
  return RunListWindow(registerType, name, d);
}

const char* HostTestListLog(int clear) {
  std::lock_guard lock(g_mutex);
  if (clear) g_keys.clear();
  static thread_local std::string copy;
  copy = g_log;
  if (clear) g_log.clear();
  return copy.c_str();
}

void HostTestQueueInputText(const char* text) {
  std::lock_guard lock(g_mutex);
  if (text && !*text) g_inputs.clear();
  else if (text) g_inputs.emplace_back(std::string(text));
  else g_inputs.emplace_back(std::nullopt);
}

void HostTestDenyRegisters(const char* registers) {
  std::lock_guard lock(g_mutex);
  g_deniedRegisters = registers ? registers : "";
}

int HostTestTemplateDataSize(int templateId) {
  const TemplateBlock* block = StoredTemplateBlock();
  const DialogTemplate* t = block ? block->Find(templateId) : nullptr;
  if (!t) return -1;
  try {
    return static_cast<int>(DataRecordSize(*t));
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace lodrik
