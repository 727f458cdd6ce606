#pragma once
// Print templates: a template's text with its fields ("$[Nazwa,20,0]$"),
// includes ("$[Plik:path]$") and escape text ("\n", "\x1b") expanded for
// one printer and appended to the spool file.
//
// Only the template's own text is scanned: values filled into fields are
// written as they are (converted to the printer's letters), never scanned
// for fields, includes or escape text again, so a customer's note can hold
// "$[Plik:...]$" or "\x1b\x70" and print exactly that.
#include <cstdio>
#include <string>

#include "module/inc/order_records.h"
#include "module/printing/print_context.h"
#include "module/printer_settings/printers.h"

namespace mesora {

class CGrupyTowaroweDlaGastro;

// One field of the vocabulary: its name and the description the template
// editor shows.
struct PrintFieldName {
  const char* name;
  const char* description;
};
const PrintFieldName* PrintFieldNames(int* count);

// Expands one template and appends the result to the spool file. With
// lines, lines[index] is the current line and is first copied into the
// context. Returns the bytes written (0 for an empty result), -1 without
// a file or when the write failed. It runs once for every line of a print,
// under the trace frame of the print that calls it (a bill, a ticket): it
// opens none of its own.
int ExpandPrintTemplate(FILE* spool, PrintContextRecord* context, const LocalPrinterRecord* printer,
                        const OrderItemRecord* lines, int index, const char* text, int lineCount,
                        CGrupyTowaroweDlaGastro* groups);

// Escape text (at most size bytes, up to its zero) as the bytes it stands for.
std::string ResolvedEscapeText(const char* text, size_t size);

// The large digits of a number text: style 0-3, '#' drawn as mark.
std::string BigNumberText(const char* number, char mark, int style, size_t size);
// The VAT frame over the context's slots.
std::string VatFrameText(const VatSlot* slots, size_t size);

// The text in the printer's letters (by its Polish-letter standard). With
// resolveSequences the printer's own letter sequences (standard 6) are
// put in as bytes; without, as the escape text they are stored in.
std::string ConvertForPrinter(const std::string& text, const LocalPrinterRecord* printer, bool resolveSequences);
int ConvertForPrinter(char* out, const char* text, const LocalPrinterRecord* printer, int size);

// Appends a line of data (a report or document line) in the printer's
// letters; its escape text is data too and is written as it stands.
// length < 0: up to the zero. Returns the bytes written, -1 on failure.
int WriteConvertedText(const char* text, const LocalPrinterRecord* printer, int length, FILE* file);

}  // namespace mesora
