// The host's reader of a module's compiled template block: any bytes are
// read or refused with TemplateError, and every template read gives its
// data record's layout (or refuses it the same way).
#include <cstddef>
#include <cstdint>

#include "host/lodrik/dialogs/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const lodrik::TemplateBlock block = lodrik::TemplateBlock::Read(data, size);
    for (const lodrik::DialogTemplate& t : block.Templates()) {
      try {
        (void)lodrik::DataRecordSize(t);
        (void)block.Find(t.id);
      } catch (const lodrik::TemplateError&) {
      }
    }
  } catch (const lodrik::TemplateError&) {
  }
  return 0;
}
