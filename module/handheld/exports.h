#pragma once
// The export files a handheld asks for: products, barcodes, sets, groups,
// supergroups, operators and tables, written into its folder NN\ of the
// exchange folder. Each export answers 0 when written, 1 when its file
// cannot be made.
#include <cstdint>
#include <cstdio>

namespace mesora {

class CTowaryGastro;
struct ComponentSlot;
struct ProductEntry;

// The key every handheld shares to obscure the operators' PINs (five
// bytes, none of them a digit: a digit would end a PIN's text early).
inline constexpr char kDefaultPinKey[6] = "\xA7K\xC3q\x5E";

int ExportProducts(const char* directory, int handheld, CTowaryGastro* catalogue);
int ExportGroups(const char* directory, int handheld, CTowaryGastro* catalogue);
int ExportSupergroups(const char* directory, int handheld);
int ExportOperators(const char* directory, int handheld);
int ExportTables(const char* directory, int handheld);

// One products line (out of size bytes) in the Windows code page; every
// '%' of the entry's texts becomes a blank in the entry itself.
void WriteHandheldProductLine(char* out, int size, ProductEntry* entry);
// The special list's products as components of a set (group 0: all of
// them), while fewer than 100 were written; k counts them.
void WriteSetComponents(FILE* file, const ComponentSlot* slots, int group, CTowaryGastro* catalogue, uint16_t flags,
                        int multiplier, int* k);
// The PIN's text obscured with the handheld key, two hex digits a byte.
char* ScrambleHandheldPin(char* out, const char* pinText);
// The same with a key of five bytes given.
char* ScrambleHandheldPin(char* out, const char* pinText, const char* key);

}  // namespace mesora
