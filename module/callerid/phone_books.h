#pragma once
// Public phone books a new caller is looked up in: the two fixed-width text
// books of a directory edition (t30s, t01s) with their sorted index files,
// then the directory database (through ODBC).
#include <cstdint>
#include <string>
#include <vector>

namespace mesora {

#pragma pack(push, 1)
// One entry of a book's index ("t30s.inx"): the number field and its record.
struct PhoneBookIndexEntry {
  char key[13];    // the 12 bytes of the number field and a zero
  int32_t record;  // record number in the data file, from 0
};
#pragma pack(pop)
static_assert(sizeof(PhoneBookIndexEntry) == 17);

// Output sizes of the lookups.
inline constexpr int kBookNameSize = 217;
inline constexpr int kBookPlaceSize = 26;
inline constexpr int kBookMessageSize = 300;

// 1 for a number of at most 6 characters or with a character other than a
// digit (never searched), else 0.
int IsUnsearchablePhoneNumber(const char* number);
// Removes a leading '0' of a number longer than 5 characters.
void DropTrunkZero(char* number);
// The search key of a number: one leading '0' dropped, "(%.2s) %s".
void PhoneBookKey(const char* number, char* key, int size);

// The text books, then the database: 1 found (name, town, street filled;
// town and street at most 25 characters), 0 not.
int LookUpPhoneNumber(const char* number, char* name, char* town, char* street);
// 1 found; 0 not found or not searchable (message: the key after a search);
// 2 an index could not be opened, 3 a data file (message: its name).
int LookUpInTextPhoneBooks(const char* number, char* name, char* town, char* street, const char* path,
                           char* message);
// Builds "<drive><folder><book>.inx" from "<book>.txt" unless an index that
// covers the data file is there: written aside and renamed. 0.
int BuildPhoneBookIndex(const char* drive, const char* folder, const char* book, int recordLength, int numberOffset);
// Called just before each step of an index write (the step's name: the
// second half written, the sync, the rename); nothing by default, tests
// stop the program there.
using PhoneBookWriteStep = void (*)(const char* step);
PhoneBookWriteStep& PhoneBookWriteStepHook();
// The entry position of the key (0 or more), -1 not found, -2 no index.
int SearchPhoneBookIndex(const char* key, const char* indexFile, PhoneBookIndexEntry* entry);

// 1 found; 0 not found, not searchable or a database error (logged); 3 the
// database file does not exist.
int LookUpInPhoneBookDatabase(const char* number, char* name, char* town, char* street, const char* path,
                              char* message);

// A path of the module's code page as the system takes it (UTF-8, '/').
std::string SystemPath(const std::string& path);

// 1 when table `index` of the list is one to search: of type "TABLE" and
// not named "NUMERY..." (its name into name).
struct PhoneBookTable {
  std::string name, type;
};
int CheckPhoneBookTables(const std::vector<PhoneBookTable>& tables, std::string* name, int index);

// The books' places: the text books' path (any file name in their folder)
// and the database's file.
const char* TextPhoneBookPath();
const char* PhoneBookDatabasePath();

}  // namespace mesora
