#pragma once
// The component editor of sets (31858) and of an article's individual
// add-ons (31954) over the products dialog's working set record.
#include "module/products/towary.h"

namespace mesora {

static_assert(sizeof(ComponentEditorData) == 10, "the editor's data block as its template binds it");

// Runs the editor screen; the button that ended it (0x5001 OK).
int RunComponentEditor(CTowary& owner, int templateId, int productType, ComponentEditorData& data);

// The status letters of a slot's flags, and whether they keep the row's
// style (an optional component drops it).
std::string ComponentStatusLetters(uint16_t flags, bool* optional);

}  // namespace mesora
