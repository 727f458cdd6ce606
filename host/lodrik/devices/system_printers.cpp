// The host's system printers: the CUPS queues of the scheduler named by
// CUPS_SERVER (else the system's). Raw jobs carry the bytes unchanged; a
// graphic print draws the text with cairo into a PDF document first.
#include <cairo-pdf.h>
#include <cups/cups.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

namespace {

// The scheduler as the environment names it now (tests change it).
void UseServerOfEnvironment() { cupsSetServer(nullptr); }

}  // namespace

// Returns the number of queues whatever the index, so a caller can count with a null name and then
// ask for 0 to count - 1. An index outside that range leaves the name empty. The list is fetched
// anew on each call.
int HostChooseWindowsPrinter(char* name, int size, int index) {
  UseServerOfEnvironment();
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  if (count < 0) return -1;
  if (name && size > 0) {
    name[0] = 0;
    if (index >= 0 && index < count) {
      std::strncpy(name, dests[index].name, static_cast<size_t>(size) - 1);
      // strncpy leaves no closing zero when it cuts a long name.
      name[size - 1] = 0;
    }
  }
  cupsFreeDests(count, dests);
  return count;
}

// Returns 0 when the scheduler has taken the whole document, which doesn't mean it is printed.
// Once the job exists, each failure cancels it so no partial job stays in the queue.
int HostRawPrinterPrint(const char* printer, const void* bytes, int count, const char* title) {
  if (!printer || !*printer || count < 0 || (!bytes && count > 0)) return -1;
  UseServerOfEnvironment();
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer, title ? title : "MESORA", 0, nullptr);
  if (job <= 0) return -1;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer, job, "MESORA", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer, job, 0);
    return -1;
  }
  const bool written =
      count == 0 || cupsWriteRequestData(CUPS_HTTP_DEFAULT, static_cast<const char*>(bytes),
                                         static_cast<size_t>(count)) == HTTP_STATUS_CONTINUE;
  // Finished even after a failed write, to end the request begun on the shared default connection.
  const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer) == IPP_STATUS_OK;
  if (!written || !finished) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer, job, 0);
    return -1;
  }
  return 0;
}

int HostPrintTextFileGraphic(const char* printer, const char* path, int fontSize) {
  if (!printer || !*printer || !path) return -1;
  auto text = ReadWholeFile(path);
  if (!text) return -1;
  // Leaves room for three output bytes per input byte.
  std::vector<char> utf8(text->size() * 3 + 1);
  const int n = trubek_Convert(1, 6, text->data(), static_cast<int>(text->size()), utf8.data(),
                               static_cast<int>(utf8.size()));
  if (n < 0) return -1;
  char pdf[] = "/tmp/lodrik-print-XXXXXX";
  // Creates the file only to reserve a unique name; cairo opens it again by path.
  const int fd = ::mkstemp(pdf);
  if (fd < 0) return -1;
  ::close(fd);
  const double size = fontSize > 0 ? fontSize : 10;
  const double width = 595, height = 842, margin = 36;  // A4 in points
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  double y = margin + size;
  const std::string all(utf8.data(), static_cast<size_t>(n));
  // The <= lets empty text, or text ending in a newline, give a last empty line. For "a\nb" the
  // position goes 0, 2, 4 and stops.
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    // Control bytes have no glyphs: the page shows the text only.
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    // Checked before drawing. At size 10 the baselines run from 46 in steps of 12 up to the limit
    // of 806, which gives 64 lines a page.
    if (y > height - margin) {
      cairo_show_page(cr);
      y = margin + size;
    }
    cairo_move_to(cr, margin, y);
    cairo_show_text(cr, line.c_str());
    y += size * 1.2;
    at = end + 1;
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF, so the status is read after it to catch write errors
  // too.
  cairo_surface_finish(surface);
  const bool drawn = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  int result = -1;
  if (drawn) {
    UseServerOfEnvironment();
    // cupsPrintFile returns the job number, or 0 on failure. It has sent the file by the time it
    // returns, so the file can then be deleted.
    result = cupsPrintFile(printer, pdf, "MESORA", 0, nullptr) > 0 ? 0 : -1;
  }
  ::unlink(pdf);
  return result;
}

}  // namespace lodrik
