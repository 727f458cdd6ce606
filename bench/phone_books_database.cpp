// The directory database behind the text phone books: a lookup of a number
// that only its last table holds, over 16 tables of 200,000 subscribers
// (every table searched), beside the same 16 SELECTs run straight in
// SQLite and beside the floor, one plain read of the database file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "module/callerid/phone_books.h"

namespace {

constexpr int kTables = 16;
constexpr int kRows = 200000;

// unixODBC finds the project's SQLite driver in the build's odbcinst.ini.
const bool kOdbcSysIni = [] {
  // Runs during static initialization, so the variable is set before any benchmark starts. The
  // last argument 0 keeps a value already present in the environment.
  setenv("ODBCSYSINI", MESORA_ODBC_DIR, 0);
  return true;
}();

// Even tables and odd ones differ in name and in name column: 0 gives "Osoby 0", 15 gives "Firmy
// 15". The names hold spaces, so each SQL text must put them in double quotes.
std::string TableName(int t) { return (t % 2 ? "Firmy " : "Osoby ") + std::to_string(t); }
std::string NameColumn(int t) { return t % 2 ? "Nazwa firmy" : "Nazwisko i imię"; }

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
    std::abort();
  }
}

// Builds the database on the first call and returns the same path afterwards. Callers take it
// before their timing loop, so the build is not measured. CREATE TABLE fails on a table that
// already exists and Exec then aborts, so the file must start without them.
const std::string& Database() {
  static const std::string path = [] {
    const std::string file = bench::UseFolder("phone_books_database") + "/ksiazka.db";
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
    Exec(db, "PRAGMA journal_mode=OFF");
    // One transaction around all 3,200,000 inserts; otherwise each insert would be committed on
    // its own.
    Exec(db, "BEGIN");
    Exec(db, "CREATE TABLE \"NUMERY\" (\"Numer telefonu\" TEXT)");
    for (int t = 0; t < kTables; ++t) {
      const std::string table = "\"" + TableName(t) + "\"";
      Exec(db, "CREATE TABLE " + table + " (\"Numer telefonu\" TEXT, \"" + NameColumn(t) +
                   "\" TEXT, \"Ulica\" TEXT, \"Miasto\" TEXT)");
      sqlite3_stmt* insert = nullptr;
      if (sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES (?, ?, ?, ?)").c_str(), -1, &insert, nullptr) !=
          SQLITE_OK)
        std::abort();
      for (int i = 0; i < kRows; ++i) {
        char number[32], name[32], street[32];
        // The area code tells the table and the rest the row: table 15, row 1 gives "TEL (27)
        // 1007919". 7919 shares no factor with 200,000, so no number repeats within a table, and
        // the largest product, about 1.58 billion, still fits an int.
        std::snprintf(number, sizeof number, "TEL (%02d) %07d", 12 + t, 1000000 + (i * 7919) % kRows);
        std::snprintf(name, sizeof name, "Abonent %d", i);
        std::snprintf(street, sizeof street, "Polna %d", i % 200);
        // SQLITE_TRANSIENT makes SQLite copy the text, since these buffers live for one pass only;
        // the literal town needs no copy.
        sqlite3_bind_text(insert, 1, number, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, street, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, "Radom", -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
      }
      // A statement left open would make sqlite3_close refuse to close the database.
      sqlite3_finalize(insert);
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
    return file;
  }();
  return path;
}

// Only the last table holds it: every table is searched.
constexpr const char* kNumber = "0271007919";
// The same number as the tables store it, without the "TEL " prefix: area code 12 + 15 = 27, then
// row 1's 1000000 + 7919. Changing kTables or the number formula means changing both constants.
constexpr const char* kKey = "(27) 1007919";

void BM_DatabaseLookup(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_DatabaseLookup,BM_SqliteSelects");
  const std::string& db = Database();
  char name[mesora::kBookNameSize], town[mesora::kBookPlaceSize], street[mesora::kBookPlaceSize];
  char message[mesora::kBookMessageSize];
  for (auto _ : state)
    if (mesora::LookUpInPhoneBookDatabase(kNumber, name, town, street, db.c_str(), message) != 1) std::abort();
  state.SetBytesProcessed(state.iterations() * bench::FileSize(db));
}
BENCHMARK(BM_DatabaseLookup)->Unit(benchmark::kMillisecond);

// The same SELECTs in SQLite itself, the database opened for each lookup.
void BM_SqliteSelects(benchmark::State& state) {
  state.SetLabel("no floor: the lookup's SELECTs in SQLite alone, a reference for BM_DatabaseLookup");
  const std::string& path = Database();
  // Both strings outlive every statement below, which is what lets them be bound as SQLITE_STATIC.
  const std::string tel = std::string("TEL ") + kKey, tfx = std::string("TFX ") + kKey;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    int found = 0;
    // Tables are tried in order until one matches. No index is created on the number column, so
    // the 15 tables without a match are scanned in full.
    for (int t = 0; t < kTables && !found; ++t) {
      const std::string sql = "SELECT \"" + NameColumn(t) + "\", \"Ulica\", \"Miasto\" FROM \"" + TableName(t) +
                              "\" WHERE \"Numer telefonu\" = ? OR \"Numer telefonu\" = ?";
      sqlite3_stmt* select = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) std::abort();
      sqlite3_bind_text(select, 1, tel.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(select, 2, tfx.c_str(), -1, SQLITE_STATIC);
      if (sqlite3_step(select) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
        found = 1;
      }
      sqlite3_finalize(select);
    }
    sqlite3_close(db);
    if (!found) std::abort();
  }
  state.SetBytesProcessed(state.iterations() * bench::FileSize(path));
}
BENCHMARK(BM_SqliteSelects)->Unit(benchmark::kMillisecond);

// The floor: the same bytes, the database file read once.
void BM_Floor_DatabaseLookup(benchmark::State& state) {
  // Fetched before the loop, so a first call that builds the database stays out of the timing.
  const std::string& path = Database();
  std::vector<char> buffer;
  for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWhole(path, buffer));
  state.SetBytesProcessed(state.iterations() * bench::FileSize(path));
}
BENCHMARK(BM_Floor_DatabaseLookup)->Unit(benchmark::kMillisecond);

}  // namespace
