#pragma once
// The module's dialog template block, handed to the host at start.
#include <cstddef>
#include <cstdint>

#include "hostapi/templates.h"

namespace mesora {

// The trailer ("DLG0") that the host takes: the block, the module path
// buffer and the settings hint table.
const TemplateBlockTrailer* GetDialogTemplateBlock();

// The stored block from its length word through "DLG0", and its size.
const uint8_t* TemplateBlockData();
std::size_t TemplateBlockSize();
int TemplateCount();

// The hint table given with the two host menu entries (9999, 9998, 1, 2).
const TemplateHintTable* MenuHintTable();

}  // namespace mesora
