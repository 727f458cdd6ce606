#pragma once
// Named shared blocks: a few bytes that the processes of one computer share
// under a name, as named file mappings were on Windows. A block is a file in
// the runtime folder, mapped into memory. The process that creates it holds
// an fcntl lock on it for as long as it keeps the block open; the kernel
// drops that lock when the holder ends, crashed or not, so a block whose
// holder is gone is free to be created again.
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// The folder of the named blocks: $ORVANTA_BLOCKS, else
// $XDG_RUNTIME_DIR/orvanta-blocks, else /tmp/orvanta-blocks-<uid>.
std::string SharedBlockFolder();

class SharedBlock {
 public:
  enum class State {
    Created,   // this process created the block and holds it
    Existed,   // another living process holds it; its data are readable
    Starting,  // another process is creating it just now; ask again later
    Failed,    // no block (errno tells why; EBUSY: this process holds it already)
  };

  // Opens the block `name` of `size` bytes. When it is created, its data
  // are `initial` (size bytes) before any other process can see them.
  static std::unique_ptr<SharedBlock> Open(const std::string& name, const void* initial, size_t size, State* state);

  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // The shared data (writes are seen by every process that maps it).
  void* Data() const { return data_; }
  size_t Size() const { return size_; }
  // True when this process holds the block.
  bool Held() const { return held_; }
  // The process id of the holder.
  int HolderPid() const { return holderPid_; }

 private:
  SharedBlock() = default;
  int fd_ = -1;
  void* map_ = nullptr;
  size_t mapSize_ = 0;
  void* data_ = nullptr;
  size_t size_ = 0;
  bool held_ = false;
  int holderPid_ = 0;
  std::string path_;
};

}  // namespace platform
