#pragma once
// The columns the export file of order lines knows (export_archive_host.cpp),
// for the forms that set its field configuration.
#include <string>

namespace lodrik {

// The columns a field configuration without "Pola" writes.
inline constexpr const char* kDefaultExportColumns = "Symbol,Nazwa,Ilosc,Jm,CenaBrutto,WartoscBrutto";

// Whether a list of columns ("Nazwa, Ilosc") names at least one and only
// columns the export knows.
bool ExportColumnsKnown(const std::string& list);

}  // namespace lodrik
