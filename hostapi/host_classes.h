#pragma once
// The host classes the module uses: name, the version the module is built
// against, and the host ordinal of the class record.
#define HOST_CLASS_LIST(X)                                                           \
  X(SAFEFILE, 0x100, 22560) X(FunStack, 0x101, 21610) X(ThunkAllocator, 0x103, 20978) \
  X(WDialogBase, 0x101, 20968) X(OvAdjustableProxy, 0x100, 22423)                    \
  X(OvCustomButton, 0x109, 20805) X(OvNapisButton, 0x105, 21882)                     \
  X(OvKalkulatorLiczb, 0x104, 21937) X(OvDisplayButton, 0x100, 25580)                \
  X(OvBackgroundText, 0x103, 22026) X(OvMaskedBitmap, 0x10B, 20777)                  \
  X(OvCustomStatic, 0x10B, 20718) X(OvCustomBackground, 0x102, 21999)                \
  X(CSortSearchBase, 0x100, 21332) X(ListaPrzyciskowa, 0x106, 21136)                 \
  X(WAutoCloseDialog, 0x101, 24101) X(DrukStan, 0x101, 25401)                        \
  X(KolekcjaKodowSter, 0x101, 25240) X(ZastepczaListaPrzyciskowa, 0x102, 21167)      \
  X(NaglowkowaListaPrzyciskowa, 0x104, 21192) X(OvAdjustableManager, 0x100, 23390)   \
  X(OvGdiplusImage, 0x106, 21710) X(GdiWatchDog, 0x102, 21906)                       \
  X(CMallocTab, 0x110, 21818) X(OvZegarekButton, 0x100, 25421)                       \
  X(Ci18nStr, 0x100, 23220) X(CTranslator, 0x100, 23321) X(Przesuwacz, 0x104, 21318) \
  X(Filename_ImageCache, 0x100, 22635) X(OvAdjustable, 0x105, 21842)                 \
  X(OvRpcCtx, 0x102, 21259) X(OvAdjustableWindow, 0x100, 22401)                      \
  X(GlobalnaListaIkon, 0x102, 22081) X(WDelayedDialog, 0x102, 24141)                 \
  X(MessageBoxDialog, 0x103, 24181) X(ProgressBoxDialog, 0x101, 24251)               \
  X(LoggerMessage, 0x103, 21628) X(LoggerViewer, 0x102, 21644)                       \
  X(ProgressLoggerViewer, 0x103, 21669) X(CMallocBuf, 0x108, 22535)                  \
  X(CSerwerTCP, 0x101, 22480) X(CKonfigWygladu, 0x100, 22806)                        \
  X(OvImageList, 0x100, 22055) X(OvKalkulatorCen, 0x102, 21961)                      \
  X(StrSpdBuf, 0x100, 25450) X(CSManager, 0x100, 22594)                              \
  X(SkalujDuzyEkran, 0x100, 25471) X(tabZazKat, 0x100, 23131)                        \
  X(FontCollection, 0x100, 22779) X(OvAutoScaleButton, 0x101, 25300)                 \
  X(Ci18nLang, 0x100, 23351) X(OvLanguageHandler, 0x100, 23190)                      \
  X(CPromocjeWPamieci, 0x103, 25117) X(OvWindow, 0x107, 20036)                       \
  X(ZaslonaAkrylowa, 0x100, 23170) X(MemTabFile, 0x100, 25380)                       \
  X(OvKalkulatorCzasu, 0x103, 21981)

// The class records the host exports (imported by the module at link time,
// as on Windows through the import table by ordinal).
#define HOST_CLASS_RECORD_DECL(name, version, ordinal) \
  extern "C" const HostClassRecord lodrik_ord_##ordinal;
