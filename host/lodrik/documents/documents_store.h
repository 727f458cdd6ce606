#pragma once
// The host's document store seen from the host's other parts: a stored
// document found by its identifier.
#include <cstdint>
#include <vector>

namespace lodrik {

// The header and the lines (records of the kind's sizes) of the document of
// that kind and identifier: false when there is none.
bool ReadStoredDocument(int kind, int32_t identifier, std::vector<uint8_t>* header,
                        std::vector<std::vector<uint8_t>>* lines);
// Sets flag bits in the stored header of a sales document (written whole,
// aside and renamed): false when there is none or the write failed.
bool ChangeStoredDocumentFlags(int kind, int32_t identifier, uint16_t set, uint16_t clear = 0);

}  // namespace lodrik
