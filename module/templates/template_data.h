#pragma once
// The compiled template block and hint tables (written at build time by
// gen_templates.py from dialogs/*.dlg and hints.txt).
#include <cstddef>
#include <cstdint>

#include "hostapi/templates.h"

namespace mesora::template_data {

// The stored block: length word, templates, "DLG0".
extern const uint8_t kBlock[];
extern const std::size_t kBlockSize;
extern const int kTemplateCount;

// The settings hints (numbers 3 to 123) and the host menu hints.
extern const TemplateHint kSettingsHints[];
extern const int32_t kSettingsHintsCount;
extern const TemplateHint kMenuHints[];
extern const int32_t kMenuHintsCount;

}  // namespace mesora::template_data
