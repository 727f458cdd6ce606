// The host's lists of pictures loaded by resource id.
#include "hostapi/icon_list.h"

#include "hostapi/lodrik_exports.h"

// The id array is kept by pointer and read again later, so it must outlive the list; a 0 ends it.
GlobalnaListaIkon::GlobalnaListaIkon(const int* ids, int size) : ids_(ids), size_(size) {}

GlobalnaListaIkon::~GlobalnaListaIkon() { Release(); }

int GlobalnaListaIkon::Count() const {
  int n = 0;
  while (ids_ && ids_[n] != 0) ++n;
  return n;
}

int GlobalnaListaIkon::IndexOf(int id) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (ids_[i] == id) return i;
  return -1;
}

void GlobalnaListaIkon::Load() {
  const int n = Count();
  icons_.assign(static_cast<size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) icons_[static_cast<size_t>(i)] = lodrik::HostLoadIconSized(ids_[i], size_);
  loaded_ = true;
}

// The first call loads all the pictures. The list keeps ownership, so a returned pointer is good
// only until Release.
HostIcon* GlobalnaListaIkon::Icon(int index) {
  if (!loaded_) Load();
  if (index < 0 || index >= static_cast<int>(icons_.size())) return nullptr;
  return icons_[static_cast<size_t>(index)];
}

void GlobalnaListaIkon::Release() {
  for (HostIcon* icon : icons_)
    if (icon) lodrik::HostDestroyIcon(icon);
  icons_.clear();
  // Makes the next Icon call load the pictures again.
  loaded_ = false;
}
