#pragma once
// The host's text input box in a window.
#include <optional>
#include <string>

namespace lodrik {

// Asks a text in a window titled title (module code page): the field shows
// shown first and takes at most length characters; OK (Enter) gives what
// is in it, Esc nothing. Keys typed from elsewhere (a reader in keyboard
// emulation, the caller ID) go into the field like typed ones.
std::optional<std::string> InputBoxInWindow(const char* title, const std::string& shown, int length);

}  // namespace lodrik
