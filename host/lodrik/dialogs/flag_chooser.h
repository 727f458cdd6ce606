#pragma once
// The host's flag chooser (flag_chooser.cpp).
#include <cstdint>
#include <string>
#include <vector>

namespace lodrik {

// Runs the chooser over the entries' names (module code page) and their
// states: true (the states changed as chosen) when ended with OK.
bool RunFlagChooser(const std::string& titleUtf8, const std::vector<std::string>& names, std::vector<bool>& on);
// The names of a flag list of count entries: up to 100 the warehouses,
// more the product groups (their names when the host has them).
std::vector<std::string> FlagEntryNames(int count);
// The chooser over count 16-bit flags (non-zero on) in place: true when
// ended with OK (the flags then 1 or 0 as chosen).
bool ChooseFlagsInPlace(const std::string& titleUtf8, uint16_t* flags, int count);

}  // namespace lodrik
