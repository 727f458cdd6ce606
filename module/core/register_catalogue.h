#pragma once
// The module's registers: types 1857-1877, their files, records and the 19
// list descriptors 1268-1286; the hooks through which the host asks about
// them; and the module's register context in the host's chain.
#include <cstdint>

#include "hostapi/ovrpcctx.h"
#include "hostapi/register_descriptor.h"
#include "module/inc/growable_array.h"

namespace mesora {

enum RegisterType : int {
  GASTRO_STOLIKI = 1857,
  GASTRO_RACHUNKI = 1858,
  GASTRO_ZAMOWIENIE = 1859,
  GASTRO_KELNERZY = 1860,
  GASTRO_STOLIKI_OPERATORA = 1861,
  GASTRO_RACHUNKI_ZAMKNIETE = 1862,
  GASTRO_KUCHNIA = 1863,
  GASTRO_RAPORT = 1864,
  GASTRO_ARCHIWUM_RAPORTOW = 1865,
  GASTRO_OPCJE_TOWAROW = 1866,
  GASTRO_ZESTAWY = 1867,
  GASTRO_RACHUNKI_NIEROZLICZONE = 1868,
  GASTRO_SERWERY_FTP = 1869,
  GASTRO_KUCHNIA_ARCHIWUM = 1870,
  GASTRO_WYCIAG_ZAMKNIETYCH = 1871,
  GASTRO_STREFY_DOSTAW = 1872,
  GASTRO_CZAS_PRACY = 1873,
  GASTRO_ULICE_STREF = 1874,
  GASTRO_ELEMENTY_SALI = 1875,
  GASTRO_REZERWACJE = 1876,
  GASTRO_RABATY = 1877,
};

struct RegisterTypeInfo {
  int type;
  const char* extension;  // ".UNR", ".GAS", ".GRP"
  char kind;              // the kind letter of the file name
  bool callersNumber;     // the file is numbered by the caller (per order, waiter, report)
  int descriptorId;
  int recordSize;
};

// The type's entry, or null for a type that is not the module's.
const RegisterTypeInfo* FindRegisterType(int type);
// The module's descriptor by register id (1268-1286), or null.
RegisterDescriptor* ModuleDescriptor(int registerId);
// The same with its current-record buffer bound by the host (module-wide,
// one per descriptor), and that buffer itself (null when there is none).
RegisterDescriptor* BoundModuleDescriptor(int registerId);
void* CurrentRecordOf(int registerId);

// (type, descriptor out or null, file name out or null, number) -> the type,
// or the previous hook's answer for types that are not the module's.
int RegisterTypeHook(int type, RegisterDescriptor** descriptor, char* fileName, int number);
int RecordSizeHook(int type, int any, int* a, int* b, int* c);
// 1 installed, 0 when a cell is missing (then none is changed).
int InstallRecordSizeHooks();
// Puts the register-type hook into the host's cell (keeping the previous
// value) and takes it, and the record-size hooks, back out at stop.
void InstallRegisterTypeHook();
void RemoveCatalogueHooks();

// The module's register context in the host's chain of contexts.
class OvRpcCtxWtyka : public OvRpcCtx {
 public:
  OvRpcCtxWtyka(RegisterDescriptor* const* descriptors, int count);
  ~OvRpcCtxWtyka() override;
  OvRpcCtxWtyka(const OvRpcCtxWtyka&) = delete;
  OvRpcCtxWtyka& operator=(const OvRpcCtxWtyka&) = delete;
  int RequestCopiesA(RegisterDescriptor* descriptor, int flags) override;
  int ForwardA(RegisterDescriptor* descriptor, int flags) override;
  int ForwardB(RegisterDescriptor* descriptor, int flags) override;
  int RequestCopiesB(RegisterDescriptor* descriptor, int flags) override;
  void Relink() override;
  // 1 appended, 0 when the memory cannot be had.
  int Add(RegisterDescriptor* descriptor);
  bool Owns(const RegisterDescriptor* descriptor) const;

 private:
  int MakeCopies(RegisterDescriptor* descriptor, int& flags);
  GrowableArray<RegisterDescriptor*> items_;
};

// The register context: created at the first start, deleted at stop.
OvRpcCtxWtyka* RegisterContext();
// Creates the context with the module's descriptors and registers the
// descriptors with the host (the once-per-load part of the start).
void CreateRegisterContext();
void DeleteRegisterContext();
// Hands the host the null-ended list of the module's descriptors.
void RegisterDescriptorsWithHost();

}  // namespace mesora
