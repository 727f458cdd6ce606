// The host's reader of dialog template blocks, and the block a module
// hands over at its start.
#include "host/lodrik/dialogs/templates.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "hostapi/lodrik_exports.h"
#include "host/lodrik/core/lodrik.h"

namespace lodrik {
namespace {

// Turns a module's binary dialog block into DialogTemplate values and works out where the controls
// that carry data sit in the dialog's data record. TemplateBlock::Read copies the bytes and walks
// the copy template by template; ReadTemplate and ReadControl parse through a Cursor, which throws
// TemplateError rather than read past its end. DataRecordLayout needs only the parsed template.
// One block at a time is kept in g_stored under g_storedMutex: StoreTemplateBlock builds the
// replacement aside and swaps it in once it has parsed, and the Stored functions give null or an
// empty path before that.
constexpr std::size_t kTemplateHeader = 24;  // size word through the 32-bit 0
// Type, id, group, flags, hot key, four coordinates and the extra word: 2 + 2 + 1 + 1 + 2 + 8 + 4
// bytes.
constexpr std::size_t kControlHeader = 20;
constexpr std::size_t kFormatHead = 16;       // 8 zero bytes, kind, second, flags, 0
// A cluster is stored as one 16-bit word with a bit for each box.
constexpr std::size_t kMaxClusterBoxes = 16;

// Reads little-endian values and zero-ended texts inside [begin, end).
class Cursor {
 public:
  Cursor(const uint8_t* data, std::size_t begin, std::size_t end) : data_(data), pos_(begin), end_(end) {}

  std::size_t Pos() const { return pos_; }
  std::size_t End() const { return end_; }

  // Compares with the bytes left instead of adding n to pos_, so a huge n cannot wrap around. This
  // relies on pos_ never passing end_.
  void Need(std::size_t n, const char* what) const {
    if (end_ - pos_ < n) Fail(what, " runs past its end");
  }
  uint16_t U16(const char* what) {
    Need(2, what);
    uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  int16_t I16(const char* what) { return static_cast<int16_t>(U16(what)); }
  uint32_t U32(const char* what) {
    Need(4, what);
    uint32_t v = 0;
    // Goes from the highest byte down: 78 56 34 12 in the block gives 0x12345678.
    for (int i = 3; i >= 0; --i) v = v << 8 | data_[pos_ + i];
    pos_ += 4;
    return v;
  }
  uint8_t U8(const char* what) {
    Need(1, what);
    return data_[pos_++];
  }
  std::string Text(const char* what) {
    // The search stops at end_, so a text must end inside its own template. The zero is stepped
    // over but not put in the string.
    const void* zero = std::memchr(data_ + pos_, 0, end_ - pos_);
    if (!zero) Fail(what, " has no terminating zero");
    const std::size_t n = static_cast<const uint8_t*>(zero) - (data_ + pos_);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n + 1;
    return s;
  }
  std::vector<uint8_t> Bytes(std::size_t n, const char* what) {
    Need(n, what);
    std::vector<uint8_t> v(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return v;
  }
  [[noreturn]] void Fail(const char* what, const char* how) const {
    throw TemplateError(std::string("template block: ") + what + how + " (offset " + std::to_string(pos_) + ")");
  }

 private:
  const uint8_t* data_;
  std::size_t pos_;
  std::size_t end_;
};

int32_t LittleI32(const uint8_t* p) {
  // Each byte is widened to unsigned first, because a top byte of 0x80 or more shifted as an int
  // would run into the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The cursor serves only to report failures. It already stands behind the record, so the offset in
// the message is that of the record's end.
FieldFormat ReadFormat(std::vector<uint8_t> bytes, Cursor& at) {
  FieldFormat f;
  if (bytes.size() < kFormatHead) at.Fail("an input field's format record", " is too short");
  for (std::size_t i = 0; i < 8; ++i)
    if (bytes[i] != 0) at.Fail("an input field's format record", " does not start with 8 zero bytes");
  auto word = [&](std::size_t o) { return static_cast<uint16_t>(bytes[o] | bytes[o + 1] << 8); };
  f.kind = word(8);
  f.second = word(10);
  f.flags = word(12);
  const std::size_t rest = bytes.size() - kFormatHead;
  // Limits are optional and follow the 16-byte head. A 16-bit number has two words, so a record of
  // 20 bytes carries them; the other kinds have two 32-bit values and need 24. A shorter record is
  // accepted and leaves hasLimits false.
  if (f.kind == templates::kNumber16 && rest >= 4) {
    f.hasLimits = true;
    // Through int16_t so that the sign survives: 0xFFFF becomes -1, not 65535.
    f.low = static_cast<int16_t>(word(16));
    f.high = static_cast<int16_t>(word(18));
  } else if (f.kind != templates::kNumber16 && rest >= 8) {
    f.hasLimits = true;
    f.low = LittleI32(&bytes[16]);
    f.high = LittleI32(&bytes[20]);
  }
  f.bytes = std::move(bytes);
  return f;
}

TemplateControl ReadControl(Cursor& at) {
  TemplateControl c;
  std::size_t formatBytes = 0;
  bool field = false;
  {
    // Looks at the type word on a copy of the cursor, because a plain control is read from this
    // same position below.
    Cursor peek = at;
    if (peek.U16("a control") == templates::kInputField) {
      field = true;
      at.U16("an input field");
      // An input field has a type word and this length in front of the common header, which then
      // repeats the type. The length covers the header and the format record but not the caption:
      // 44 means 20 bytes of header and 24 of format.
      const uint16_t length = at.U16("an input field's length");
      if (length < kControlHeader) at.Fail("an input field's length", " is below its header");
      formatBytes = length - kControlHeader;
    }
  }
  c.type = at.U16("a control");
  if (field && c.type != templates::kInputField) at.Fail("an input field", " repeats another type");
  c.id = at.U16("a control");
  c.group = at.U8("a control");
  c.flags = at.U8("a control");
  c.hotKey = at.U16("a control");
  c.x = at.I16("a control");
  c.y = at.I16("a control");
  c.width = at.I16("a control");
  c.height = at.I16("a control");
  c.extra = at.U32("a control");
  // The format record lies between the header and the caption, so it has to be taken before the
  // caption is read.
  if (field) c.format = ReadFormat(at.Bytes(formatBytes, "an input field's format record"), at);
  c.caption = at.Text("a control's caption");
  return c;
}

DialogTemplate ReadTemplate(const uint8_t* data, std::size_t offset, std::size_t blockEnd) {
  Cursor head(data, offset, blockEnd);
  head.Need(4, "a template");
  DialogTemplate t;
  const uint16_t size = head.U16("a template");
  const uint16_t count = head.U16("a template");
  t.offset = offset;
  // The size word leaves out itself and the count word: a stored 60 means 64 bytes in the block.
  t.size = std::size_t{size} + 4;
  if (blockEnd - offset < t.size) head.Fail("a template", " reaches past the block");
  // A second cursor that ends with this template keeps a damaged control from reading on into the
  // next one.
  Cursor at(data, offset + 4, offset + t.size);
  if (at.U16("a template") != 0xFFFF) at.Fail("a template", " lacks its 0xFFFF mark");
  t.id = at.U16("a template");
  t.style = at.U16("a template");
  at.U16("a template");
  t.column = at.U16("a template");
  t.row = at.U16("a template");
  t.width = at.U16("a template");
  t.height = at.U16("a template");
  at.U32("a template");
  t.title = at.Text("a template's title");
  t.controls.reserve(count);
  for (uint16_t i = 0; i < count; ++i) t.controls.push_back(ReadControl(at));
  // Leftover bytes mean that the count or size word is wrong. Read finds the next template by
  // size, so the two have to agree exactly.
  if (at.Pos() != at.End()) at.Fail("a template", "'s size word disagrees with its controls");
  return t;
}

}  // namespace

TemplateBlock TemplateBlock::Read(const uint8_t* data, std::size_t available) {
  if (!data || available < 8) throw TemplateError("template block: too short");
  Cursor at(data, 0, available);
  const uint32_t length = at.U32("the block");
  // The 8 bytes are the length word in front and the mark behind. They are subtracted from
  // available, which is at least 8 here, rather than added to a length that could be near the
  // 32-bit limit.
  if (length > available - 8) throw TemplateError("template block: its length word reaches past its end");
  const std::size_t end = 4 + std::size_t{length};
  if (std::memcmp(data + end, templates::kMagic, sizeof templates::kMagic) != 0)
    throw TemplateError("template block: no \"DLG0\" behind the templates (offset " + std::to_string(end) + ")");
  TemplateBlock b;
  b.bytes_.assign(data, data + end + sizeof templates::kMagic);
  std::map<uint16_t, bool> seen;
  // Offsets count from the length word, so the first template is at 4. A length of 0 gives a valid
  // block without templates. Each pass moves on by at least the size and count words, so the loop
  // ends.
  for (std::size_t pos = 4; pos < end;) {
    DialogTemplate t = ReadTemplate(b.bytes_.data(), pos, end);
    // Find returns the first match, so a second template with the same id could never be reached.
    if (seen[t.id]) throw TemplateError("template block: template " + std::to_string(t.id) + " appears twice");
    seen[t.id] = true;
    pos += t.size;
    b.templates_.push_back(std::move(t));
  }
  return b;
}

TemplateBlock TemplateBlock::FromTrailer(const TemplateBlockTrailer* trailer) {
  if (!trailer || std::memcmp(trailer->magic, templates::kMagic, sizeof templates::kMagic) != 0 ||
      !trailer->block)
    throw TemplateError("template block: the trailer is not a \"DLG0\" trailer");
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | trailer->block[i];
  // The available size is derived from the block's own length word, so the caller must hand over
  // memory that is readable that far, mark included.
  return Read(trailer->block, 4 + std::size_t{length} + sizeof templates::kMagic);
}

const DialogTemplate* TemplateBlock::Find(int id) const {
  for (const DialogTemplate& t : templates_)
    if (t.id == id) return &t;
  return nullptr;
}

std::vector<DataField> DataRecordLayout(const DialogTemplate& dialog) {
  std::vector<DataField> fields;
  std::size_t offset = 0;
  // Fields are packed with no padding. Two check boxes, a text of length 10 and a 32-bit number
  // give offsets 0, 2 and 13 and a record of 17 bytes, so a number may lie at an odd offset.
  auto add = [&](DataKind kind, std::size_t width, std::size_t control) {
    fields.push_back(DataField{kind, offset, width, {control}});
    offset += width;
  };
  auto fail = [&](const TemplateControl& c, const char* what) {
    throw TemplateError("template " + std::to_string(dialog.id) + ": control " + std::to_string(c.id) + " " + what);
  };
  bool clusterOpen = false;
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const TemplateControl& c = dialog.controls[i];
    const bool marked = (c.group & templates::kDataGroupBit) != 0;
    if (c.type == templates::kCheckBox) {
      // While clusterOpen is set, the last field is the cluster, since any other control closes it
      // before a field can be added. The box's place in controls is its bit number.
      if (clusterOpen && !marked && fields.back().controls.size() < kMaxClusterBoxes) {
        fields.back().controls.push_back(i);
      } else if (clusterOpen && !marked) {
        fail(c, "makes an option-box cluster of more than 16 boxes");
      } else {
        add(DataKind::kOptionCluster, 2, i);
      }
      clusterOpen = true;
      continue;
    }
    // Even a label or frame, which has no field itself, ends the cluster: a check box after it
    // starts a new word.
    clusterOpen = false;
    switch (c.type) {
      case templates::kPushButton:
        if (marked) add(DataKind::kPageMarker, 2, i);
        break;
      case templates::kArea:
        if (marked) add(DataKind::kChoice, 2, i);
        break;
      case templates::kRadioGroup:
      case templates::kDropDown:
        add(DataKind::kChoice, 2, i);
        break;
      case templates::kInputField: {
        // ReadControl always fills the format of an input field; a template put together in code
        // may lack it.
        if (!c.format) fail(c, "has no format record");
        const FieldFormat& f = *c.format;
        if (!f.IsNumber()) {
          // Without the number flag, kind is the text's length; the extra byte makes a length of
          // 10 take 11.
          add(DataKind::kText, std::size_t{f.kind} + 1, i);
        } else if (f.kind == templates::kNumber16) {
          add(DataKind::kNumber16, 2, i);
        } else if (f.kind == templates::kNumber32) {
          add(DataKind::kNumber32, 4, i);
        } else if (f.kind == templates::kNumber64) {
          add(DataKind::kNumber64, 8, i);
        } else {
          fail(c, "is a number field of an unknown kind");
        }
        break;
      }
      default:  // labels, frames
        break;
    }
  }
  return fields;
}

std::size_t DataRecordSize(const DialogTemplate& dialog) {
  const std::vector<DataField> fields = DataRecordLayout(dialog);
  // Fields are in rising offset order without gaps, so the end of the last one is the size. A
  // TemplateError from the layout passes through to the caller.
  return fields.empty() ? 0 : fields.back().offset + fields.back().width;
}

// The block handed over by the module, kept as the host's own copy.
namespace {
struct StoredBlock {
  std::unique_ptr<TemplateBlock> block;
  std::map<int, std::string> hints;
  std::string modulePath;
};
std::mutex g_storedMutex;
StoredBlock g_stored;
}  // namespace

// Nothing stored changes until the checks have passed. A null trailer is turned down by
// FromTrailer, so the reads of trailer further down are reached only with a real one.
int StoreTemplateBlock(const TemplateBlockTrailer* trailer) {
  StoredBlock next;
  try {
    next.block = std::make_unique<TemplateBlock>(TemplateBlock::FromTrailer(trailer));
  } catch (const TemplateError&) {
    return -1;
  }
  if (trailer->hintCount < 0 || (trailer->hintCount > 0 && !trailer->hints)) return -1;
  for (int32_t i = 0; i < trailer->hintCount; ++i)
    next.hints[trailer->hints[i].number] = trailer->hints[i].text ? trailer->hints[i].text : "";
  if (trailer->modulePath) next.modulePath = trailer->modulePath;
  std::lock_guard lock(g_storedMutex);
  // Frees the former block and its hints, so pointers got earlier from StoredTemplateBlock or
  // StoredTemplateHint end here.
  g_stored = std::move(next);
  return 0;
}

int HostSetTemplateBlock(const TemplateBlockTrailer* trailer) { return StoreTemplateBlock(trailer); }

const TemplateBlock* StoredTemplateBlock() {
  std::lock_guard lock(g_storedMutex);
  return g_stored.block.get();
}

const char* StoredTemplateHint(int number) {
  std::lock_guard lock(g_storedMutex);
  auto it = g_stored.hints.find(number);
  // Points into the stored map, so it lasts only until the next block is stored. The module path
  // is returned as a copy instead.
  return it == g_stored.hints.end() ? nullptr : it->second.c_str();
}

std::string StoredTemplateModulePath() {
  std::lock_guard lock(g_storedMutex);
  return g_stored.modulePath;
}

}  // namespace lodrik
