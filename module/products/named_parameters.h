#pragma once
// The one-time conversion of the products' older named parameters (host
// register 227, read through the host's cached table file 433) into the
// option and set registers.
#include "hostapi/memtabfile.h"
#include "hostapi/sortsearch.h"
#include "module/inc/growable_array.h"
#include "module/products/product_records.h"

namespace mesora {

class CTowaryParametryDodatkoweGastro : public CSortSearchBase {
 public:
  static constexpr int kMaxDefinitions = 20;
  CTowaryParametryDodatkoweGastro();
  ~CTowaryParametryDodatkoweGastro() override;
  CTowaryParametryDodatkoweGastro(const CTowaryParametryDodatkoweGastro&) = delete;
  CTowaryParametryDodatkoweGastro& operator=(const CTowaryParametryDodatkoweGastro&) = delete;

  int AddParameter(short warehouse, const char* name, short type);
  void Open();
  void ShowProgress() { progress_ = 1; }
  void LoadAll();
  void Close();
  void Sort();
  HostParameterRecord* FindParameter(short warehouse, int productId, const char* name, short type);
  int CompareSort(const void* a, const void* b) override;

  int Count() const { return static_cast<int>(records_.size()); }
  HostParameterRecord* Records() { return records_.data(); }

 private:
  bool Matches(const HostParameterRecord& r) const;

  HostParameterRecord key_{};
  HostParameterRecord* found_ = nullptr;
  GrowableArray<HostParameterRecord> records_;
  HostParameterRecord definitions_[kMaxDefinitions] = {};
  int definitionCount_ = 0;
  MemTabFile table_;
  int32_t tableCount_ = 0;
  int progress_ = 0;
};

// 0 when nothing was to be done or the conversion succeeded; 1 when the
// options register cannot be opened (tried again at the next load).
int MigrateNamedParameters();

}  // namespace mesora
