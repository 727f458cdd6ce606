#pragma once
// CPromocjeWPamieci: the host's promotions held in memory. A host class,
// linked from the host core library; the catalogue makes one on its first
// load and loads the host's promotions into it.
#include <cstdint>

class __attribute__((visibility("default"))) CPromocjeWPamieci {
 public:
  CPromocjeWPamieci();
  virtual ~CPromocjeWPamieci();
  CPromocjeWPamieci(const CPromocjeWPamieci&) = delete;
  CPromocjeWPamieci& operator=(const CPromocjeWPamieci&) = delete;
  // Reads the host's promotions (mode 0: all that apply today); 0 when read.
  int Load(int mode);
  int Count() const { return count_; }
  int LoadCount() const { return loads_; }

 private:
  int count_ = 0;
  int loads_ = 0;
};
