#pragma once
// The plain files of a folder as the module names them.
#include <optional>
#include <string>
#include <vector>

namespace lodrik {

// The names of the plain files (no folders) of a Linux folder, in the
// module's code page, unsorted; a name that code page cannot hold is left
// out. Nothing when the folder cannot be read (missing: set when it is
// not there).
std::optional<std::vector<std::string>> ModuleFileNames(const std::string& folder, bool* missing = nullptr);

}  // namespace lodrik
