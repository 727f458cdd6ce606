#pragma once
// What a read of a register gave, kept to be used again while the
// register's files stand as the host vouched for before that read: not
// written since, by any process (a write within the coarse clock's tick of
// the read, or a journal pending, the host cannot vouch for). What the read
// gave stays with its reader; this holds the standing it was read at and
// the reader's own key (its filters, shift, printers, zone, ...).
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <variant>
#include "hostapi/host_slots.h"

namespace mesora {

// The standing of a register's files as the host tells it (device, inode,
// size and modification time of the data file, then of its index), taken
// before a read.
struct RegisterStanding {
  char path[260] = {};  // as a register's file name is built (no room taken at each read)
  int64_t values[8] = {};
  // The host's answer: 1 it vouches for no change since, 0 it cannot, -1
  // the register is missing or not named.
  int answer = -1;

  // Takes the standing of the files of the register at `dataPath` now (null,
  // empty or longer than a file name is built: a register not named);
  // answers as the host does.
  int Take(const char* dataPath) {
    const std::size_t length = dataPath ? std::strlen(dataPath) : 0;
    if (length >= sizeof path) path[0] = 0;
    else std::memcpy(path, dataPath ? dataPath : "", length + 1);
    std::memset(values, 0, sizeof values);
    answer = path[0] ? HostRegisterFilesStanding(path, values) : -1;
    return answer;
  }
  bool Vouched() const { return answer == 1; }
  // The same register's files, standing the same (vouched for or not).
  bool SameAs(const RegisterStanding& o) const {
    return std::strcmp(path, o.path) == 0 && std::memcmp(values, o.values, sizeof values) == 0;
  }
};

// Whether a read kept still holds: `Key` is what else the read depended
// on, compared with ==.
template <class Key = std::monostate>
class KeptRead {
 public:
  // Whether a read that would begin at `now` for `key` may take what was
  // kept instead: the host vouches for `now`, and the files stand as they
  // did before the kept read, for the same key.
  bool Holds(const RegisterStanding& now, const Key& key) const {
    return kept_ && now.Vouched() && standing_.SameAs(now) && key_ == key;
  }
  // Keeps a read that began at `now` for `key`; one the host did not vouch
  // for is not kept (and what was kept before is dropped).
  void Keep(const RegisterStanding& now, const Key& key) {
    kept_ = false;
    if (!now.Vouched()) return;
    standing_ = now;
    key_ = key;
    kept_ = true;
  }
  void Drop() { kept_ = false; }
  bool Kept() const { return kept_; }
  const RegisterStanding& Standing() const { return standing_; }
  const Key& KeyOf() const { return key_; }

 private:
  bool kept_ = false;
  RegisterStanding standing_;
  Key key_{};
};

}  // namespace mesora
