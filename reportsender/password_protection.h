#pragma once
// The report server's password kept in the address file is sealed with a
// key of the current user: 32 random bytes in a file only that user can
// read ("$XDG_CONFIG_HOME/orvanta/brellik.key", else under ~/.config),
// made on first use. The sealed text is Base64 of nonce and box.
#include <optional>
#include <string>

namespace reportsender {

// The key file's path for this user.
std::string PasswordKeyPath();

// Base64 of the sealed password; none when the key cannot be made or read.
std::optional<std::string> ProtectPassword(const std::string& password, const std::string& keyPath = PasswordKeyPath());

// The password again; none when the text is not Base64, was sealed with
// another key or was changed, or the key file is missing or readable by
// others.
std::optional<std::string> UnprotectPassword(const std::string& sealed, const std::string& keyPath = PasswordKeyPath());

}  // namespace reportsender
