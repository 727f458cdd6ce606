#pragma once
// Path, folder and name helpers of the sender's transfers. Local names may
// come with either separator (the reports name Windows-style folders as
// well as ours), remote ones use '/'.
#include <optional>
#include <string>

namespace reportsender {

// The folder, then the name, with exactly one separator between them; an
// empty folder gives the name unchanged.
std::string JoinRemotePath(const std::string& name, const std::string& folder);

// The path, a '/' unless the path is empty or already ends with one, then
// the name.
std::string JoinPathSlash(const std::string& path, const std::string& name);

// The later of the last '\' and the last '/', or none.
std::optional<std::size_t> LastPathSeparator(const std::string& path);

// What follows the last separator (the whole text without one).
std::string LastPathPart(const std::string& path);

// The first '*' in the name, or when there is none the first '?'.
std::optional<std::size_t> HasWildcard(const std::string& name);

// "*" matches any run, "?" exactly one character, the rest compares
// without regard to case (ASCII). A "*" followed by literal text takes
// that text's first occurrence (no backtracking), or, when the pattern
// ends with it, the end of the name.
bool MatchWildcard(const std::string& pattern, const std::string& name);

// 0 created, 1 already there, -1 failed; missing parents are made too.
// Paths of more than 260 characters fail.
int MakeFolders(const std::string& folder);
// MakeFolders of the path without its last part; -1 without a separator.
int MakeFileFolders(const std::string& file);

}  // namespace reportsender
