// The host's register list windows: a list reads the register's records,
// tells its callback before every key and list event, and does its own
// part (the cursor, Ins, Del, the edit form) when the callback answers 0.
// A list is a template of the host's own run by the dialog runtime: a
// window where a display exists, the script's steps headless (`key F4`,
// `choose 18176 <row>`, `png`, ...). Keys posted by HostListPostKey (a
// callback's or a test's) come before the script's next step; a list that
// opened with posted keys waiting is driven by them alone and ends when
// they run out. Esc ends a list. A script's list-key step queues keys after
// the posted ones (QueueListKey). A line a command's callback filled in
// place (an import) is stored by the list.
// Nested lists, posted keys, record checks, register rights and the text
// input box are noted for the tests (HostTestListLog).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <memory>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/widgets/list_window.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/module_registry.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/dialogs.h"
#include "hostapi/event_records.h"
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
// The field tables the module gave, the masked flag taken out of the sizes.
struct FieldTable {
  std::vector<ListColumnField> fields;
  std::vector<bool> masked;
};
std::map<const RegisterDescriptor*, FieldTable> g_fields;
std::string g_pictureFolder;

const ListColumnField* FieldsOf(const RegisterDescriptor* d) {
  std::lock_guard lock(g_mutex);
  auto it = g_fields.find(d);
  return it == g_fields.end() || it->second.fields.empty() ? nullptr : it->second.fields.data();
}

bool MaskedField(const RegisterDescriptor* d, int column) {
  std::lock_guard lock(g_mutex);
  auto it = g_fields.find(d);
  return it != g_fields.end() && column >= 0 && static_cast<size_t>(column) < it->second.masked.size() &&
         it->second.masked[static_cast<size_t>(column)];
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
  if ((type & 0x0F) == 8) {
    std::string shown = text(f.size);
    // A secret shows as many stars as it has characters.
    if (MaskedField(&d, column))
      shown.assign(static_cast<size_t>(std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0xC0) != 0x80; })),
                   '*');
    return shown;
  }
  return Format("%lld", static_cast<long long>(integer()));
}
int g_running = 0;

int DescriptorId(const RegisterDescriptor* d) { return d ? (d->registerId & 0xFFFF) : 0; }

constexpr int kEnter = 13, kEsc = 27, kUp = 0x4800, kDown = 0x5000, kIns = 0x5200, kDel = 0x5300;
constexpr int kF2 = 0x3C00, kF3 = 0x3D00;
constexpr int kOpens = 2001, kAccepted = 2004, kCloses = 2012;
constexpr int kRefresh = -5;

// The host's own templates of the list window and its edit form (ids of
// the host's templates, beside the box, pad and choosers).
constexpr int kListTemplate = 23, kFormTemplate = 24;
constexpr int kListRows = 0x4700, kEnterButton = 0x4701, kEscButton = 0x4702, kFormFirst = 0x4720;
constexpr int kVisibleRows = 18;
// The first field of the edit form running (its focus when it opens).
int g_formFirstField = 0;
constexpr int kWidestList = 118;

std::string Mazovia(const std::string& utf8) { return ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); }

// A column as the window shows it: its heading (UTF-8, one line) and width in cells.
struct ShownColumn {
  std::string title;
  int cells = 8;
  bool right = false;
};

// What a list window shows: the columns of its records and each cell's
// text (UTF-8). A register's records show through the descriptor's columns
// and the field table the module gave; the host's own lists have their own.
class ListView {
 public:
  virtual ~ListView() = default;
  virtual std::vector<ShownColumn> Columns() const = 0;
  virtual std::string Cell(const uint8_t* record, int column, int row) const = 0;
};

class RegisterView : public ListView {
 public:
  explicit RegisterView(const RegisterDescriptor& d) : d_(d) {}
  std::vector<ShownColumn> Columns() const override {
    std::vector<ShownColumn> out;
    if (!d_.columns || !d_.widths) return out;
    for (int k = 0; k < d_.columnCount; ++k) {
      ShownColumn c;
      uint16_t caption = 0;
      std::memcpy(&caption, d_.columns + 6 * k + 4, 2);
      c.title = CaptionText(caption);
      std::replace(c.title.begin(), c.title.end(), '\n', ' ');
      c.cells = d_.widths[k] + 1;
      const uint16_t type = d_.types ? d_.types[k] : 0;
      c.right = (type & 0x0F) != 8 && (type & 0x0F) != 9;
      out.push_back(c);
    }
    return out;
  }
  std::string Cell(const uint8_t* record, int column, int row) const override {
    const ListColumnField* fields = FieldsOf(&d_);
    if (!fields) return (d_.types && (d_.types[column] & 0xFF) == 0x41) ? Format("%d", row + 1) : std::string();
    return CellText(d_, fields, record, column, row);
  }

 private:
  const RegisterDescriptor& d_;
};

class ListWindow;
// The running lists, innermost last (HostRereadRegister finds its list,
// the window's procedure its list).
std::vector<ListWindow*> g_lists;

// Takes the next posted key, false when none waits.
bool TakePostedKey(int* code) {
  std::lock_guard lock(g_mutex);
  if (g_keys.empty()) return false;
  *code = g_keys.front();
  g_keys.pop_front();
  return true;
}

bool PostedKeysWaiting() {
  std::lock_guard lock(g_mutex);
  return !g_keys.empty();
}

// One running list: its records, shown by the host's list template (a
// window where a display exists, the script's steps headless), the
// callback asked before every key and list event.
class ListWindow : public WDialogBase {
 public:
  // The records of a register file.
  ListWindow(int type, const char* fileName, RegisterDescriptor* d) : type_(type), d_(d) {
    Enter();
    if (fileName && *fileName) name_ = fileName;
    else {
      char built[300] = {};
      HostOpenRegister(type, nullptr, built, 0);
      name_ = built;
    }
    view_ = std::make_unique<RegisterView>(*d);
  }
  // The host's own records: a read-only list.
  ListWindow(std::string titleUtf8, std::unique_ptr<ListView> view, std::vector<std::vector<uint8_t>> rows)
      : ownTitle_(std::move(titleUtf8)), view_(std::move(view)) {
    Enter();
    own_ = std::move(rows);
  }
  ~ListWindow() override {
    {
      std::lock_guard lock(g_mutex);
      std::erase(g_lists, this);
    }
    if (data_) HostCloseFile(data_);
  }
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  // Asked by HostRereadRegister: the records are read again once the
  // running callback returns. False when the list is not of that file.
  bool AskReread(const FILE* file, const RegisterDescriptor* d) {
    if (!d_ || (file ? file != data_ : d != d_)) return false;
    reread_ = true;
    return true;
  }

  int Run() {
    Load();
    Call(kOpens);
    // Keys posted before the list opened drive it alone (a caller's or a
    // test's keys): the list ends when they run out.
    posted_ = PostedKeysWaiting();
    const DialogTemplate t = Template();
    RunDialogTemplateWithRows(t, &row16_, &Procedure, {HostThunk{this, kRowSlot}});
    Call(kCloses);
    return count_;
  }

  // The row source of the list control: the count, or a row's columns.
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot != kRowSlot) return WDialogBase::HandleSlot(slot, a, b);
    if (a < 0) return count_;
    if (a >= count_) return 0;
    rowText_.clear();
    const std::vector<ShownColumn> columns = view_->Columns();
    for (size_t k = 0; k < columns.size(); ++k)
      rowText_ += Mazovia(view_->Cell(static_cast<const uint8_t*>(pointers_[static_cast<size_t>(a)]), static_cast<int>(k), a)) + "\r";
    return reinterpret_cast<intptr_t>(rowText_.c_str());
  }

 private:
  static constexpr int kRowSlot = 2;

  void Enter() {
    std::lock_guard lock(g_mutex);
    g_lists.push_back(this);
  }

  void Load() {
    ++loads_;
    if (!d_) {
      rows_ = own_;
    } else {
      if (data_) HostCloseFile(data_);
      count_ = 0;
      data_ = HostOpenRegisterFile(type_, name_.c_str(), d_, &count_);
      if (!data_) count_ = 0;
      rows_.assign(static_cast<size_t>(count_), std::vector<uint8_t>(d_->recordSize, 0));
      for (int32_t i = 0; i < count_; ++i)
        if (od_fseek(data_, i, nullptr, d_, rows_[static_cast<size_t>(i)].data()) != 1) {
          rows_.resize(static_cast<size_t>(i));
          break;
        }
    }
    count_ = static_cast<int32_t>(rows_.size());
    pointers_.clear();
    for (auto& r : rows_) pointers_.push_back(r.data());
    if (row_ >= count_) row_ = count_ > 0 ? count_ - 1 : 0;
    SetRow(row_);
  }
  void SetRow(int row) {
    row_ = row;
    row16_ = static_cast<uint16_t>(row);
    if (d_) {
      d_->listPos50 = 0;
      d_->listPos54 = 0;
      d_->listPos58 = row_;
    }
  }

  std::string TitleUtf8() const {
    if (!d_) return ownTitle_;
    const char* t = d_->titleCopy && *d_->titleCopy ? d_->titleCopy : d_->title;
    return ConvertText(trubek::kMazovia, trubek::kUtf8, t ? t : "");
  }

  // The list over the window's width, the host's keys below it.
  DialogTemplate Template() const {
    DialogTemplate t;
    t.id = kListTemplate;
    t.title = Mazovia(TitleUtf8());
    std::string layout;
    int cells = 0;
    for (const ShownColumn& c : view_->Columns()) {
      layout += Format("%c%d", c.right ? 'r' : 'l', c.cells) + Mazovia(c.title) + "\r";
      cells += c.cells;
    }
    TemplateControl list;
    list.type = templates::kArea;
    list.group = templates::kDataGroupBit;
    list.id = kListRows;
    list.caption = layout;
    list.x = 1;
    list.y = 1;
    list.height = kVisibleRows + 1;
    const int y = kVisibleRows + 3;
    // The register's key bar under the host's keys; the window is as wide
    // as the widest of the two.
    const KeyBar bar = RegisterKeyBar(y + 3);
    t.width = static_cast<uint16_t>(std::clamp(std::max(cells + 2, bar.right + 1), 60, kWidestList));
    list.width = static_cast<int16_t>(t.width - 2);
    t.controls.push_back(list);
    if (d_) {
      t.controls.push_back(HostButton(kEnterButton, 1, y, 14, 2, "Enter Popraw", kEnter));
      t.controls.push_back(HostButton(kIns, 16, y, 14, 2, "Ins Dopisz", kIns));
      t.controls.push_back(HostButton(kDel, 31, y, 14, 2, "Del Usuń", kDel));
    }
    t.controls.push_back(HostButton(kEscButton, t.width - 15, y, 14, 2, "Esc Koniec", kEsc));
    t.controls.insert(t.controls.end(), bar.controls.begin(), bar.controls.end());
    t.height = static_cast<uint16_t>((bar.controls.empty() ? y + 2 : bar.bottom) + 1);
    return t;
  }

  // The key bar the descriptor names (field 0x66), its controls placed
  // from the row `top` of the list window: a template of the module's
  // block, or one of the host's own bars. A bar's buttons carry the key's
  // word as their id and hot key, so a tap acts as the key.
  struct KeyBar {
    std::vector<TemplateControl> controls;
    int right = 0, bottom = 0;  // in cells
  };
  KeyBar RegisterKeyBar(int top) const {
    KeyBar bar;
    if (!d_ || !d_->keyBarTemplate) return bar;
    std::vector<TemplateControl> controls;
    int column = 1;
    if (d_->keyBarTemplate == kHostToolsKeyBar || d_->keyBarTemplate == kHostPrintKeyBar) {
      int x = 0;
      if (d_->keyBarTemplate == kHostToolsKeyBar) {
        controls.push_back(HostButton(kF2, x, 0, 14, 1, "\x05" "F2\x01 Narzędzia", kF2));
        x += 15;
      }
      controls.push_back(HostButton(kF3, x, 0, 9, 1, "\x05" "F3\x01 Druk", kF3));
    } else {
      const TemplateBlock* block = StoredTemplateBlock();
      const DialogTemplate* source = block ? block->Find(d_->keyBarTemplate) : nullptr;
      if (!source) return bar;
      controls = source->controls;
      column = std::max<int>(1, source->column);
    }
    for (TemplateControl& c : controls) {
      c.x = static_cast<int16_t>(c.x + column);
      c.y = static_cast<int16_t>(c.y + top);
      bar.right = std::max(bar.right, c.x + c.width);
      bar.bottom = std::max(bar.bottom, c.y + c.height);
    }
    bar.controls = std::move(controls);
    return bar;
  }

  // With a picture folder given, the list as it opened painted into
  // "<folder>/list-<register>.png".
  void Picture() const {
    std::string folder;
    {
      std::lock_guard lock(g_mutex);
      folder = g_pictureFolder;
    }
    if (!folder.empty()) PaintRunningDialog().WritePng(folder + Format("/list-%d.png", d_ ? DescriptorId(d_) : type_));
  }

  static ListWindow* Running() {
    std::lock_guard lock(g_mutex);
    return g_lists.empty() ? nullptr : g_lists.back();
  }
  static int Procedure(short control, short event) {
    ListWindow* list = Running();
    return list ? list->OnEvent(control, event) : dialogs::kDefault;
  }

  int OnEvent(short control, short event) {
    if (event == dialogs::kStart) {
      Picture();
      Drain();
      return dialogs::kDefault;
    }
    if (event == dialogs::kSelect && static_cast<uint16_t>(control) == kListRows) {
      if (const auto* v = static_cast<const uint16_t*>(HostControlData(kListRows))) SetRow(*v);
      return dialogs::kDefault;
    }
    if (event != dialogs::kCommand) return dialogs::kDefault;
    int code = control;  // a key word as the keyboard gives it (F11 is negative)
    if (static_cast<uint16_t>(control) == kEnterButton) code = kEnter;
    if (static_cast<uint16_t>(control) == kEscButton || code == kEsc) return dialogs::kDefault;  // ends the list
    if (static_cast<uint16_t>(control) == kListRows) return dialogs::kDefault;
    Key(code);
    Drain();
    return ended_ ? dialogs::kDefault : dialogs::kShowData;
  }

  // The posted keys, first posted first; Esc among them ends the list.
  // A list that opened with posted keys ends when they run out.
  void Drain() {
    int code = 0;
    while (!ended_ && TakePostedKey(&code)) {
      if (code == kEsc) {
        End();
        return;
      }
      Key(code);
    }
    if (posted_ && !ended_) End();
  }
  void End() {
    ended_ = true;
    HostEndDialog(dialogs::kCancel);
  }

  // A key: the callback first, then the host's own part when it lets it.
  void Key(int code) {
    if (code == kUp || code == kDown) {
      Move(code == kUp ? -1 : 1);
    } else {
      // A command that filled the current line in place (an import) leaves
      // it to the list to store when it lets the list go on.
      const bool onRow = row_ < count_;
      const std::vector<uint8_t> before = onRow ? rows_[static_cast<size_t>(row_)] : std::vector<uint8_t>();
      const int loads = loads_;
      if (Call(code) == 0) {
        Act(code);
        if (code != kEnter && code != kIns && code != kDel && onRow && loads == loads_ && row_ < count_ &&
            rows_[static_cast<size_t>(row_)] != before)
          za_fseek(data_, row_, nullptr, d_, rows_[static_cast<size_t>(row_)].data());
      }
    }
    HostSetControlValue(kListRows, row_);
  }
  void Move(int by) {
    int row = row_ + by;
    if (row >= count_) row = count_ - 1;
    if (row < 0) row = 0;
    SetRow(row);
  }
  int Call(int code, short editKind = 0, void* before = nullptr) {
    if (!d_ || !d_->browse) return 0;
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
    if (!d_) return;
    if (code == kIns) {
      // The edit form over an empty record; OK appends what was entered.
      std::vector<uint8_t> fresh(d_->recordSize, 0);
      if (!EditRecord(fresh.data(), "Dopisz")) return;
      int32_t* noTable = nullptr;
      if (data_) Nowy_rekord(data_, nullptr, &noTable, &count_, nullptr, type_, d_, fresh.data(), -1);
      else Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name_.c_str(), type_, d_, fresh.data(), -1);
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
      // The edit form over the current record; accepted, the callback sees
      // the record before and after and may refuse it.
      std::vector<uint8_t>& current = rows_[static_cast<size_t>(row_)];
      std::vector<uint8_t> before = current;
      if (!EditRecord(current.data(), "Popraw")) return;
      const int row = row_;
      if (Call(kAccepted, 2, before.data()) != 0) {
        if (static_cast<size_t>(row) < rows_.size()) rows_[static_cast<size_t>(row)] = before;
        return;
      }
      if (static_cast<size_t>(row) < rows_.size())
        za_fseek(data_, row, nullptr, d_, rows_[static_cast<size_t>(row)].data());
    }
  }

  // The edit form of a record: a label and a field per column the record
  // keeps (texts, numbers, amounts), in column order. True with OK, the
  // record then holds what was entered; a cancelled form changes nothing.
  bool EditRecord(uint8_t* record, const char* action) {
    const ListColumnField* fields = FieldsOf(d_);
    if (!fields) return false;
    const std::vector<ShownColumn> columns = view_->Columns();
    std::vector<FormField> form;
    for (int k = 0; k < d_->columnCount && k < static_cast<int>(columns.size()); ++k) {
      const ListColumnField& f = fields[k];
      if (f.offset == kListNoField || f.size == 0 || f.offset + f.size > d_->recordSize) continue;
      form.push_back(FormField{k, f, KindOf(k, f), MaskedField(d_, k)});
    }
    if (form.empty()) return false;
    const int perColumn = form.size() > 20 ? static_cast<int>((form.size() + 1) / 2) : static_cast<int>(form.size());
    DialogTemplate t;
    t.id = kFormTemplate;
    t.title = Mazovia(TitleUtf8() + " - " + action);
    t.width = form.size() > 20 ? 112 : 56;
    for (size_t i = 0; i < form.size(); ++i) {
      const int x = static_cast<int>(i) < perColumn ? 1 : 57;
      const int y = 1 + static_cast<int>(i) % perColumn;
      const int id = kFormFirst + 2 * form[i].column;  // column k: label 0x4720 + 2k, field one more
      std::string label = columns[static_cast<size_t>(form[i].column)].title;
      if (label.empty()) label = Format("Pole %d", form[i].column + 1);
      t.controls.push_back(HostLabel(id, x, y, 22, label + ":"));
      t.controls.push_back(FieldControl(id + 1, x + 23, y, form[i]));
    }
    const int y = perColumn + 2;
    t.controls.push_back(HostButton(dialogs::kOk, 2, y, 12, 2, "OK", kEnter));
    t.controls.push_back(HostButton(dialogs::kCancel, 16, y, 12, 2, "Anuluj", kEsc));
    t.height = static_cast<uint16_t>(y + 3);
    const std::vector<DataField> layout = DataRecordLayout(t);
    const size_t size = layout.empty() ? 0 : layout.back().offset + layout.back().width;
    std::vector<uint8_t> data(size, 0);
    for (size_t i = 0; i < form.size(); ++i) ToForm(form[i], record, data.data() + layout[i].offset, layout[i].width);
    // The form opens with the input focus in its first field.
    const int outerFirst = g_formFirstField;
    g_formFirstField = kFormFirst + 2 * form.front().column + 1;
    const int answer = RunDialogTemplate(t, data.data(), &FormProcedure);
    g_formFirstField = outerFirst;
    if (answer != dialogs::kOk) return false;
    for (size_t i = 0; i < form.size(); ++i) FromForm(form[i], data.data() + layout[i].offset, layout[i].width, record);
    return true;
  }

  static int FormProcedure(short, short event) {
    return event == dialogs::kStart ? g_formFirstField : dialogs::kDefault;
  }

  enum class FieldKind { kText, kMoney, kScaled, kInteger, kDouble };
  struct FormField {
    int column;
    ListColumnField field;
    FieldKind kind;
    bool masked;
  };
  FieldKind KindOf(int column, const ListColumnField& f) const {
    const uint16_t type = d_->types ? d_->types[column] : 0;
    const uint16_t format = d_->formats ? d_->formats[column] : 0;
    if ((type & 0x0F) == 8 || format == kListFormatDate || format == kListFormatTime || format == kListFormatShortTime)
      return FieldKind::kText;
    if (f.size == 8) return format == kListFormatMoney ? FieldKind::kMoney : FieldKind::kDouble;
    if ((format == kListFormatThousandths || format == kListFormatPercent) && f.size <= 4) return FieldKind::kScaled;
    return FieldKind::kInteger;
  }
  static TemplateControl FieldControl(int id, int x, int y, const FormField& f) {
    TemplateControl c = HostButton(id, x, y, 10, 1, "");
    c.type = templates::kInputField;
    FieldFormat format;
    switch (f.kind) {
      case FieldKind::kText:
        format.kind = static_cast<uint16_t>(f.field.size - 1);
        if (f.masked) format.flags = templates::kMaskedFieldFlag;
        c.width = static_cast<int16_t>(std::clamp<int>(f.field.size, 4, 32));
        break;
      case FieldKind::kMoney:
      case FieldKind::kDouble:
        format.kind = templates::kNumber64;
        format.flags = templates::kNumberFieldFlag;
        c.width = 14;
        break;
      case FieldKind::kScaled:
        format.kind = templates::kNumber32;
        format.second = 3;
        format.flags = templates::kNumberFieldFlag;
        break;
      case FieldKind::kInteger:
        format.kind = f.field.size == 4 ? templates::kNumber32 : templates::kNumber16;
        format.flags = templates::kNumberFieldFlag;
        break;
    }
    c.format = format;
    return c;
  }
  static int64_t ReadInteger(const uint8_t* p, size_t size) {
    switch (size) {
      case 1:
        return static_cast<int8_t>(*p);
      case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      default: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
    }
  }
  static void WriteInteger(int64_t v, uint8_t* p, size_t size) {
    if (size == 1) {
      *p = static_cast<uint8_t>(v);
    } else if (size == 2) {
      const int16_t s = static_cast<int16_t>(v);
      std::memcpy(p, &s, 2);
    } else {
      const int32_t s = static_cast<int32_t>(v);
      std::memcpy(p, &s, 4);
    }
  }
  static void ToForm(const FormField& f, const uint8_t* record, uint8_t* out, size_t width) {
    const uint8_t* p = record + f.field.offset;
    switch (f.kind) {
      case FieldKind::kText: {
        const size_t n = strnlen(reinterpret_cast<const char*>(p), std::min<size_t>(f.field.size - 1, width - 1));
        std::memcpy(out, p, n);
        break;
      }
      case FieldKind::kMoney:
      case FieldKind::kDouble: {
        double v;
        std::memcpy(&v, p, 8);
        if (f.kind == FieldKind::kMoney) v /= 10000.0;
        std::memcpy(out, &v, 8);
        break;
      }
      case FieldKind::kScaled:
      case FieldKind::kInteger:
        WriteInteger(ReadInteger(p, std::min<size_t>(f.field.size, 4)), out, width);
        break;
    }
  }
  static void FromForm(const FormField& f, const uint8_t* in, size_t width, uint8_t* record) {
    uint8_t* p = record + f.field.offset;
    switch (f.kind) {
      case FieldKind::kText: {
        const size_t n = strnlen(reinterpret_cast<const char*>(in), std::min<size_t>(f.field.size - 1, width));
        std::memset(p, 0, f.field.size);
        std::memcpy(p, in, n);
        break;
      }
      case FieldKind::kMoney:
      case FieldKind::kDouble: {
        double v;
        std::memcpy(&v, in, 8);
        if (f.kind == FieldKind::kMoney) v = std::round(v * 10000.0);
        std::memcpy(p, &v, 8);
        break;
      }
      case FieldKind::kScaled:
      case FieldKind::kInteger:
        if (f.field.size <= 4) WriteInteger(ReadInteger(in, width), p, f.field.size);
        break;
    }
  }

  int type_ = 0;
  RegisterDescriptor* d_ = nullptr;
  std::string name_;
  std::string ownTitle_;
  std::unique_ptr<ListView> view_;
  std::vector<std::vector<uint8_t>> own_;
  FILE* data_ = nullptr;
  int32_t count_ = 0;
  int row_ = 0;
  uint16_t row16_ = 0;  // the list control's value
  std::vector<std::vector<uint8_t>> rows_;
  std::vector<void*> pointers_;
  std::string rowText_;
  bool reread_ = false;
  bool posted_ = false;
  bool ended_ = false;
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

// The host's lists of the events it plans: 945 today's and later ones,
// 948 the finished ones (served, or dated before today). Read only: the
// events are changed on the host's planning side.
class EventsView : public ListView {
 public:
  std::vector<ShownColumn> Columns() const override {
    return {{"Nr", 6, true},     {"Data", 9, false},   {"Od", 6, false},    {"Do", 6, false},    {"Stolik", 7, true},
            {"Stan", 13, false}, {"Nazwa", 30, false}, {"Część", 20, false}, {"Kwota", 11, true}};
  }
  std::string Cell(const uint8_t* record, int column, int) const override {
    HostEventRecord e;
    std::memcpy(&e, record, sizeof e);
    auto text = [](const char* field, size_t size) {
      return ConvertText(trubek::kMazovia, trubek::kUtf8, std::string(field, strnlen(field, size)));
    };
    auto time = [](int16_t minutes) { return Format("%02d:%02d", minutes / 60 % 24, minutes % 60); };
    switch (column) {
      case 0:
        return Format("%d", e.id);
      case 1:
        return text(e.date, sizeof e.date);
      case 2:
        return time(e.timeFrom);
      case 3:
        return time(e.timeTo);
      case 4:
        return Format("%d", e.table);
      case 5:
        return e.status == kEventReady         ? "gotowa"
               : e.status == kEventBeingServed ? "w realizacji"
               : e.status == kEventServed      ? "zrealizowana"
                                               : Format("%d", e.status);
      case 6:
        return text(e.name, sizeof e.name);
      case 7:
        return text(e.part, sizeof e.part);
      case 8:
        return Format("%.2f", e.amount / 10000.0);
      default:
        return {};
    }
  }
};

constexpr int kEventsList = 945, kPastEventsList = 948;

int RunEventsList(int listId) {
  std::vector<std::vector<uint8_t>> rows;
  const std::vector<int> filters =
      listId == kEventsList ? std::vector<int>{kEventsToday, kEventsFuture} : std::vector<int>{kEventsFinished};
  for (int filter : filters) {
    void* block = nullptr;
    int32_t count = 0;
    if (HostLoadEvents(&block, &count, filter, 0) != 0) continue;
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (int32_t i = 0; block && i < count; ++i)
      rows.emplace_back(bytes + i * sizeof(HostEventRecord), bytes + (i + 1) * sizeof(HostEventRecord));
    HostFreeEventRecords(block);
  }
  ListWindow list(listId == kEventsList ? "Imprezy" : "Imprezy - archiwum", std::make_unique<EventsView>(),
                  std::move(rows));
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
  if (!text || size <= 0) return 0;
  std::string local;
  if (answer) {
    local = ConvertText(trubek::kUtf8, trubek::kMazovia, *answer);
  } else if (DialogWindows() && !DialogScriptPending()) {  // in a window a person types it
    const std::string shown(text, strnlen(text, static_cast<size_t>(size)));
    const std::optional<std::string> typed = TypeTextInWindow(title, shown, size - 1);
    if (!typed) return 0;
    local = *typed;
  } else {
    return 0;
  }
  // The box takes no more characters than its field holds.
  const size_t n = local.size() < static_cast<size_t>(size) ? local.size() : static_cast<size_t>(size) - 1;
  std::memcpy(text, local.data(), n);
  text[n] = 0;
  return 1;
}

int HostRegisterColumnFields(RegisterDescriptor* descriptor, const void* fields, int count) {
  if (!descriptor || !fields || count != descriptor->columnCount) return -1;
  FieldTable table;
  const auto* f = static_cast<const ListColumnField*>(fields);
  for (int i = 0; i < count; ++i) {
    ListColumnField field = f[i];
    const bool masked = field.offset != kListNoField && (field.size & kListMaskedField) != 0;
    field.size = static_cast<uint16_t>(field.size & ~kListMaskedField);
    if (field.offset != kListNoField && field.offset + field.size > descriptor->recordSize) return -1;
    table.fields.push_back(field);
    table.masked.push_back(masked);
  }
  std::lock_guard lock(g_mutex);
  g_fields[descriptor] = std::move(table);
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
  if (registerType == kEventsList || registerType == kPastEventsList) return RunEventsList(registerType);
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
