#pragma once
// The host's reader of a module's dialog template block (hostapi/templates.h):
// the templates one by one, their controls with their input-field formats,
// and the layout of the data record a dialog binds to its controls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostapi/templates.h"

namespace lodrik __attribute__((visibility("default"))) {

// A block that is not well formed; the text names the offset.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The format record of an input field.
struct FieldFormat {
  uint16_t kind = 0;    // text length, or the number kind (6, 10, 18)
  uint16_t second = 0;  // the second word (the host's)
  uint16_t flags = 0;   // kNumberFieldFlag in number fields
  bool hasLimits = false;
  int32_t low = 0;      // limits of number fields
  int32_t high = 0;
  std::vector<uint8_t> bytes;  // the whole record as stored

  bool IsNumber() const { return (flags & templates::kNumberFieldFlag) != 0; }
};

struct TemplateControl {
  uint16_t type = 0;
  uint16_t id = 0;
  uint8_t group = 0;
  uint8_t flags = 0;
  uint16_t hotKey = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint32_t extra = 0;
  std::string caption;               // Mazovia
  std::optional<FieldFormat> format;  // input fields only
};

struct DialogTemplate {
  uint16_t id = 0;
  uint16_t style = 0;
  uint16_t column = 0, row = 0;  // fixed position
  uint16_t width = 0, height = 0;
  std::string title;  // Mazovia, may be empty
  std::vector<TemplateControl> controls;
  std::size_t offset = 0;  // of its size word, from the block's length word
  std::size_t size = 0;    // bytes in the block, size and count words included
};

class TemplateBlock {
 public:
  // Reads a stored block (length word, templates, "DLG0") of `available`
  // bytes; throws TemplateError when it is not well formed.
  static TemplateBlock Read(const uint8_t* data, std::size_t available);
  // Reads the block a trailer points to; the block's length word tells how
  // far it reaches.
  static TemplateBlock FromTrailer(const TemplateBlockTrailer* trailer);

  const std::vector<DialogTemplate>& Templates() const { return templates_; }
  // Null when the block has no template with that id.
  const DialogTemplate* Find(int id) const;
  // The stored bytes, length word through "DLG0".
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<DialogTemplate> templates_;
};

// What a control contributes to the dialog's data record.
enum class DataKind {
  kPageMarker,     // int16: 0 the page shown, -1 the others
  kOptionCluster,  // uint16: bit n for the n-th check box of the cluster
  kChoice,         // uint16: the chosen option or row
  kText,           // the field's length + 1 bytes
  kNumber16,
  kNumber32,
  kNumber64,       // an amount, a double
};

struct DataField {
  DataKind kind;
  std::size_t offset;  // in the data record
  std::size_t width;
  std::vector<std::size_t> controls;  // indexes of the controls bound to it
};

// The data record bound by position: each data-carrying control takes the
// next field in template order; consecutive check boxes share one cluster
// (a box with templates::kDataGroupBit starts a new one); frames, labels,
// plain buttons and plain areas carry none. Throws TemplateError for a
// cluster of more than 16 boxes or a number field of an unknown kind.
std::vector<DataField> DataRecordLayout(const DialogTemplate& dialog);
std::size_t DataRecordSize(const DialogTemplate& dialog);

// Takes a module's block (what HostSetTemplateBlock does): the host keeps a
// copy of the block, the hint texts and the module path. 0, or -1 when the
// block is not well formed (the stored block then stays).
int StoreTemplateBlock(const TemplateBlockTrailer* trailer);

// The block the module handed over; null before.
// Valid until the next block is handed over.
const TemplateBlock* StoredTemplateBlock();
// A settings hint's text (Mazovia) from the stored block; null when none.
const char* StoredTemplateHint(int number);
// The module path the stored block's trailer named.
std::string StoredTemplateModulePath();

}  // namespace lodrik
