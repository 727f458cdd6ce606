// The module's dialog template block and its hint tables.
#include "module/templates/templates.h"

#include <cstring>

#include "module/core/plugin.h"
#include "module/inc/trace.h"
#include "module/templates/template_data.h"

namespace mesora {

const TemplateBlockTrailer* GetDialogTemplateBlock() {
  MESORA_TRACE(-60401);
  // Built on the first call and kept for the whole program, so every call returns the same address
  // and the host may hold on to it. The path pointer is taken from the plugin at that first call.
  static const TemplateBlockTrailer trailer = [] {
    TemplateBlockTrailer t{};
    std::memcpy(t.magic, templates::kMagic, sizeof t.magic);
    t.block = template_data::kBlock;
    t.modulePath = Plugin().modulePath;
    t.hintCount = template_data::kSettingsHintsCount;
    t.hints = template_data::kSettingsHints;
    return t;
  }();
  return &trailer;
}

const uint8_t* TemplateBlockData() { return template_data::kBlock; }

std::size_t TemplateBlockSize() { return template_data::kBlockSize; }

int TemplateCount() { return template_data::kTemplateCount; }

const TemplateHintTable* MenuHintTable() {
  // The first member is the reserved field, which stays 0; the count and the entries follow it.
  static const TemplateHintTable table{0, template_data::kMenuHintsCount, template_data::kMenuHints};
  return &table;
}

}  // namespace mesora
