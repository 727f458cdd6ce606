// Sealing the kept password with the user's own key (libsodium secretbox).
#include "password_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "transfer_paths.h"

namespace reportsender {
namespace {

using Key = std::vector<unsigned char>;

// Reads the key only from a regular file of the current user, exactly as long as a secretbox key
// and closed to group and others: mode 0600 passes, while 0640 leaves 040 under the mask and
// fails. The checks use the open descriptor, so they apply to the very file that is read. The
// key's content counts only when true is returned.
bool ReadKey(const std::string& path, Key* key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
            st.st_size == crypto_secretbox_KEYBYTES;
  key->assign(crypto_secretbox_KEYBYTES, 0);
  ok = ok && ::read(fd, key->data(), key->size()) == static_cast<ssize_t>(key->size());
  ::close(fd);
  return ok;
}

// The user's key, made when there is none yet: written whole aside with
// mode 0600, then linked into place, so two senders starting at once end
// with one key.
bool UserKey(const std::string& path, bool make, Key* key) {
  if (ReadKey(path, key)) return true;
  if (!make) return false;
  // An entry of whatever kind at this path stops the making of a key, because a new key could not
  // open passwords sealed with the old one.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return false;  // there, but not a key we may use
  const auto at = LastPathSeparator(path);
  if (at && MakeFolders(path.substr(0, *at)) < 0) return false;
  if (at) ::chmod(path.substr(0, *at).c_str(), 0700);
  const std::string aside = path + ".new" + std::to_string(::getpid());
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  Key fresh(crypto_secretbox_KEYBYTES);
  randombytes_buf(fresh.data(), fresh.size());
  // The bytes are flushed to disk before the link, so the final name never shows a half-written
  // key.
  const bool written = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // link fails when the name exists, where rename would replace it. The loser of a race therefore
  // leaves the winner's key alone, and the ReadKey below gives both the same one.
  const bool linked = written && ::link(aside.c_str(), path.c_str()) == 0;
  ::unlink(aside.c_str());
  (void)linked;
  return ReadKey(path, key);
}

// sodium_init gives 1 when already set up, so repeated calls pass too.
bool Ready() { return sodium_init() >= 0; }

}  // namespace

std::string PasswordKeyPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored, as the key's place would then depend on the working
  // folder.
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/orvanta/brellik.key";
}

std::optional<std::string> ProtectPassword(const std::string& password, const std::string& keyPath) {
  Key key;
  if (!Ready() || !UserKey(keyPath, true, &key)) return std::nullopt;
  // Layout: nonce, then MAC and ciphertext. An 8-byte password takes 24 + 16 + 8 = 48 bytes, which
  // become 64 Base64 characters.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
  // A fresh nonce for each call is required by secretbox; it also makes the same password give a
  // different text each time.
  randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(password.data()), password.size(), sealed.data(),
                        key.data());
  sodium_memzero(key.data(), key.size());
  std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes the terminating zero, which must not stay in the string.
  text.resize(text.find('\0'));
  return text;
}

std::optional<std::string> UnprotectPassword(const std::string& sealed, const std::string& keyPath) {
  Key key;
  if (!Ready() || !UserKey(keyPath, false, &key)) return std::nullopt;
  std::vector<unsigned char> bytes(sealed.size());
  size_t length = 0;
  // With no end pointer given, libsodium refuses text that it cannot decode to its end. The length
  // test keeps the subtraction below from wrapping; an empty password has exactly the minimum of
  // 40 bytes.
  if (sodium_base642bin(bytes.data(), bytes.size(), sealed.data(), sealed.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return std::nullopt;
  std::string password(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()),
                                                bytes.data() + crypto_secretbox_NONCEBYTES,
                                                length - crypto_secretbox_NONCEBYTES, bytes.data(), key.data());
  sodium_memzero(key.data(), key.size());
  // The MAC did not match: another key or changed bytes.
  if (opened != 0) return std::nullopt;
  return password;
}

}  // namespace reportsender
