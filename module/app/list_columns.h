#pragma once
// The host list window's view of the module's records: each column's
// field (offset and size in its record) and the compound formats of the
// columns that show values as texts or flag letters.
#include "hostapi/list_fields.h"

namespace mesora {

// The field table of a descriptor (one entry per column, column order),
// null for a descriptor without one; *count the entries.
const ListColumnField* ListColumnFieldsOf(int registerId, int* count);
// Hands the field tables and compound formats to the host (at start,
// after the open-orders list's formats are registered).
void InstallListColumns();

}  // namespace mesora
