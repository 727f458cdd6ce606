#pragma once
// Conversion of records stored in older lengths, called by the host when a
// record's stored length differs from its descriptor's.
namespace mesora {

// 1 when the module handled the record; otherwise the previous hook's
// answer (0 when there is none). A converted kitchen record is passed on
// too and gets the previous hook's answer, or 1 when there is none.
int RecordMigration(void* target, const void* stored, int type, int newLength, int storedLength, int extra);
void InstallRecordMigration();
void RemoveRecordMigration();

}  // namespace mesora
