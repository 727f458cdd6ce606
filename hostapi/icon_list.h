#pragma once
// A host list of pictures loaded by resource id (GlobalnaListaIkon): a
// module builds its lists while it loads (the id table is only kept); the
// pictures are loaded at their first use and given back by Release, after
// which the next use loads them again. Linked from the host core library.
#include <vector>

#include "hostapi/types.h"

class __attribute__((visibility("default"))) GlobalnaListaIkon {
 public:
  // ids: the resource ids, ended by 0 (kept, not copied); size: the side of
  // the pictures in pixels.
  GlobalnaListaIkon(const int* ids, int size);
  ~GlobalnaListaIkon();
  GlobalnaListaIkon(const GlobalnaListaIkon&) = delete;
  GlobalnaListaIkon& operator=(const GlobalnaListaIkon&) = delete;

  // The number of ids in the table.
  int Count() const;
  // The index of a resource id in the table, -1 when it is not there.
  int IndexOf(int id) const;
  // The picture at an index (loading the list when it is not loaded), null
  // for an index outside the table or a picture the host does not have.
  HostIcon* Icon(int index);
  bool Loaded() const { return loaded_; }
  // Gives the loaded pictures back to the host.
  void Release();

 private:
  void Load();

  const int* ids_;
  int size_;
  bool loaded_ = false;
  std::vector<HostIcon*> icons_;
};
