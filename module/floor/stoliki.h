#pragma once
// The tables register: halls and their tables (register 1857) and each
// operator's assigned tables (register 1861, one file per operator). The
// register is open only between Open and Close (or inside a method that
// opens it by itself); the loaded table array is re-read only when another
// station changed the file or another hall is asked for.
#include <cstdint>
#include <cstdio>

#include "module/inc/buffered_register_file.h"
#include "module/inc/growable_array.h"
#include "module/inc/table_records.h"
#include "module/printing/print_context.h"

namespace mesora {

class CStoliki {
 public:
  CStoliki();
  ~CStoliki();
  CStoliki(const CStoliki&) = delete;
  CStoliki& operator=(const CStoliki&) = delete;

  // Opens register 1857. With force 0 nothing is opened (answer 0) when the
  // file is unchanged since the last unforced open. 1 opened, -1 failed
  // (nothing stays open).
  int Open(int force);
  void Close();
  // With the register open: loads every table of the hall (all halls for
  // 0) into `tables`. The number loaded, or -1 (array not grown, a read
  // failed before the end: nothing loaded and the user told, or an empty
  // register while a hall was asked for).
  int LoadAll(int hall);
  // Open (forced for another hall or when nothing is loaded), load, close.
  // 0 nothing changed, the number of tables loaded, or -1.
  int Refresh(int hall);
  // Reads logical position i into the current record of descriptor 1268.
  // 0 read, 1 not open or failed.
  int ReadRecord(int i);
  // The stored record of rec's hall and table copied over rec (unchanged
  // when there is none).
  void FindRecord(TableRecord* rec);
  // Overwrites the stored record of rec's hall and table, or appends rec.
  // 1 replaced, 0 appended, -1 nothing written (a read failed during the
  // scan, or the append failed).
  int SaveTable(const TableRecord* rec);
  // Removes the stored record of rec's hall and table, copying it into rec
  // first. 1 removed, 0 none found, -1 the deletion failed.
  int DeleteTable(TableRecord* rec);
  // Sets bit h (word h / 32, bit h % 32) of every hall 1..99 that has a
  // table. The number of such halls; 0 empty; -1 a read failed.
  int HallMask(uint32_t mask[4]);
  // Marks the loaded tables that are in the operator's list. 0 unchanged
  // since the last call for that operator, 1 marked, -1 the list could not
  // be opened or read to its end (all marks 0; the user is told of a
  // failed read).
  int LoadOperatorTables(int operatorNumber);
  // Rewrites the list of `operatorNumber` from the marks of the loaded
  // tables: the records of `currentHall` (of every hall when it is
  // negative) and the empty ones are replaced, the other halls' stay.
  // 1 written, 0 nothing to do (operator 0), -1 the list could not be
  // opened or cleared (then nothing is appended).
  int SaveOperatorTables();

  // 1 when (hall, table) is in the operator's list, else 0.
  static int IsOperatorTable(int operatorNumber, int hall, int table);

  // The current record buffer of descriptor 1268 (after ReadRecord).
  const TableRecord* CurrentRecord() const;

  // File stamps (modification time in ns and size) seen last; a change of
  // either means another station wrote the file.
  int64_t operatorListTime = 0;
  int64_t operatorListSize = 0;
  int32_t operatorListOwner = -1;
  int64_t tablesTime = 0;
  int64_t tablesSize = 0;
  int32_t loadedHall = -1;
  // The data file, with the read-ahead its scans gave it.
  BufferedRegisterFile dataFile;
  FILE* indexFile = nullptr;
  int32_t recordCount = 0;
  int32_t* indexTable = nullptr;
  int32_t tableCount = 0;
  int32_t currentHall = 1;
  int32_t operatorNumber = 0;
  GrowableArray<TableRecord> tables;

 private:
  // Set by LoadAll when a read failed part-way.
  bool loadFailed_ = false;
  // The register's stamp taken by the last successful Open.
  bool openedStamped_ = false;
  int64_t openedTime_ = 0;
  int64_t openedSize_ = 0;
};

// The hall that holds the table number: 0 for table 0, -1 when no hall
// has it, -2 when several do. The warning text goes into message (at most
// messageSize bytes) or, with a null message, into a message box.
int FindHallOfTable(int table, char* message, int messageSize);

// The stored description of the context's hall and table into the print
// context (left as it is when the table is not stored).
void DescribePrintedTable(PrintContextRecord* context);

}  // namespace mesora
