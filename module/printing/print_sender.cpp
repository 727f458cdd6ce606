#include "module/printing/print_sender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/printing/printer_models.h"

namespace mesora {

namespace {

constexpr int kWaitTemplate = 31880;  // "Proszę czekać..."

bool ReadFile(const char* path, std::string* out) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  char buffer[65536];
  size_t n;
  out->clear();
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Writes the file whole: beside it under a unique name, then renamed over it.
bool ReplaceWhole(const std::string& path, const std::string& contents) {
  std::string aside = path + ".XXXXXX";
  const int fd = ::mkstemp(aside.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < contents.size();) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else ok = false;
  }
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(aside.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(aside.c_str());
  return ok;
}

// The lines of a text without their LF and CR, each at most 511 characters.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || line.size() == 511) {
      lines.push_back(line);
      line.clear();
      if (c == '\n') continue;
    }
    if (c != '\r') line += c;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int RewriteLines(const char* path, int width, int indent) {
  std::string text;
  if (!ReadFile(path, &text)) return 1;
  std::string out;
  for (std::string line : TextLines(text)) {
    if (!line.empty()) {
      line.insert(0, static_cast<size_t>(indent > 0 ? indent : 0), ' ');
      if (static_cast<int>(line.size()) < width) line.append(static_cast<size_t>(width) - line.size(), ' ');
    }
    out += line + "\n";
  }
  return ReplaceWhole(path, out) ? 0 : 1;
}

// The file with lines of at most width characters; "@K" and "@Q" lines whole.
std::string WrapLines(const std::string& text, int width) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool hasBreak = end != std::string::npos;
    if (!hasBreak) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = hasBreak ? end + 1 : end;
    if (line.compare(0, 2, "@K") == 0 || line.compare(0, 2, "@Q") == 0 || static_cast<int>(line.size()) <= width) {
      out += line;
      if (hasBreak) out += '\n';
      continue;
    }
    for (size_t piece = 0; piece < line.size(); piece += static_cast<size_t>(width))
      out += line.substr(piece, static_cast<size_t>(width)) + "\n";
  }
  return out;
}

// The 125-byte line records of models 11 and 28: perRecord lines each.
std::vector<char> LineRecords(const std::string& text, int width, int perRecord) {
  std::vector<char> records;
  const std::vector<std::string> lines = TextLines(text);
  for (size_t i = 0; i < lines.size(); i += static_cast<size_t>(perRecord)) {
    char record[125] = {};
    std::string joined;
    for (size_t k = i; k < lines.size() && k < i + static_cast<size_t>(perRecord); ++k)
      joined += lines[k].substr(0, static_cast<size_t>(width)) + "\r";
    std::memcpy(record + 4, joined.data(), std::min(joined.size(), sizeof record - 5));
    records.insert(records.end(), record, record + sizeof record);
  }
  char last[125] = {};
  const int32_t end = -1;
  std::memcpy(last, &end, 4);
  records.insert(records.end(), last, last + sizeof last);
  return records;
}

bool Ask(int silent, const char* caption, const char* text) {
  return !silent && ShowMessageBox(caption, text, 0x2009) == 0x5009;
}

// The serial line byte in the PC (BIOS) form.
int LineByte(const LocalPrinterRecord& r) {
  int b = r.dataBits == 2 ? 2 : 3;
  if (r.stopBits == 2) b |= 4;
  if (r.parity == 3) b |= 0x08;
  if (r.parity == 2) b |= 0x18;
  return b;
}

}  // namespace

std::string SpoolFilePath(const char* nameFormat) {
  MESORA_TRACE(-41050);
  const std::string folder = DataFilePath("SPOOL");
  ::mkdir(folder.c_str(), 0777);
  char name[256];
  std::snprintf(name, sizeof name, nameFormat, HostStationNumber());
  std::string n = name;
  const size_t dot = n.rfind('.');
  n.insert(dot == std::string::npos ? n.size() : dot, "-" + std::to_string(::getpid()));
  return folder + "/" + n;
}

int PadLinesToWidth(const char* path, int width) {
  MESORA_TRACE(-41051);
  return RewriteLines(path, width, 0);
}

int IndentLines(const char* path, int spaces) {
  MESORA_TRACE(-41052);
  if (spaces <= 0) return 0;
  return RewriteLines(path, 0, spaces);
}

int PrinterReadyCheck(const LocalPrinterRecord* r, int silent) {
  MESORA_TRACE(-41053);
  const bool com = r->connectionKind == 0 && r->serialPort > 0;
  const bool lines = r->flowControl == 2 ||
                     (r->flowControl == 0 && (r->model == 2 || r->model == 9 || r->model == 15 || r->model == 53));
  if (!com || !lines) return 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    if ((HostDevicePortModemStatus() & 0x30) == 0x30) return 0;
    if (HostPollUserBreak()) break;
    HostWaitMs(100);
  }
  return Ask(silent, "uwaga", "Drukarka nieaktywna. Czy kontynuować wydruk?"_mz) ? 0 : 1;
}

int PrintThroughFiscalDriver(int model, const char* path) {
  MESORA_TRACE(-41054);
  int width = PrinterLineWidth(model);
  if (width > 511) width = 511;
  std::string handed = path ? path : "";
  std::string wrapped;
  if (width > 0) {
    std::string text;
    if (!ReadFile(path, &text)) return 1;
    wrapped = SpoolFilePath("wydruk%d.txt");
    if (!ReplaceWhole(wrapped, WrapLines(text, width))) return 1;
    handed = wrapped;
  }
  int result = 1;
  std::string text;
  switch (model) {
    case 11: case 28:
      if (ReadFile(handed.c_str(), &text)) {
        const std::vector<char> records = LineRecords(text, width, model == 11 ? 3 : 2);
        result = HostFiscalPrintTextRecords(records.data(), 100, 0);
      }
      break;
    case 12: case 13: result = HostFiscalPrintTextFile(model, handed.c_str(), width, 18, 0, 0); break;
    case 30: result = HostFiscalPrintTextFile(model, handed.c_str(), width, 3, 0, 0); break;
    case 14: result = HostFiscalPrintTextFile(model, handed.c_str(), width, 2, 42, 19); break;
    case 26: case 47: result = HostFiscalPrintTextFile(model, handed.c_str(), width, 0, 201, 0); break;
    case 52: result = HostFiscalPrintTextFile(model, handed.c_str(), width, 84, 200, 711); break;
    case 22: result = HostFiscalPrintTextFile(model, handed.c_str(), width, 0, 0, 0); break;
    case 23: case 24: case 37: case 39: case 45: case 48: case 46:
      result = HostFiscalPrintTextFile(model, handed.c_str(), width, 0, 0, 0);
      break;
    case 25: case 27: case 34: result = HostFiscalPrintTextFile(model, handed.c_str(), width, 2, 0, 0); break;
    case 40: case 41: case 51:
      if (model == 51 && IndentLines(handed.c_str(), 1) != 0) break;
      if (PadLinesToWidth(handed.c_str(), width) != 0) break;
      result = HostFiscalPrintTextFile(model, handed.c_str(), width, 2, 0, 0);
      break;
    case 50: result = HostFiscalPrintTextFile(model, handed.c_str(), width, model, 0, 0); break;
    default: result = 1; break;
  }
  if (!wrapped.empty()) ::unlink(wrapped.c_str());
  return result != 0 ? 1 : 0;
}

int WyslijDoDrukarek(CDrukarki& holder, int printer, const char* path, int silent) {
  MESORA_TRACE(-41055);
  const bool withFile = path && *path;
  std::string file;
  if (withFile) {
    if (!ReadFile(path, &file)) {
      ModuleLogF("WyslijDoDrukarek- brak pliku wydruku %s"_mz, path);
      return 1;
    }
    if (file.empty()) return 0;
  }
  LocalPrinterRecord& r = holder.Local();
  GetLocalPrinterSettings(&r, printer, nullptr);
  if (r.model == 0 || !(r.roles & kPrinterActive)) return 0;
  const int kind = r.connectionKind;
  if (kind == 3) return 0;
  bool parameters = false;
  if (kind == 0) parameters = r.serialPort > 0 || r.tcpAddress[0];
  else if (kind == 1 || kind == 2) parameters = r.windowsPrinter[0] != 0;
  else if (kind == 4) parameters = r.remoteAddress[0] != 0;
  if (!parameters) {
    if (!silent)
      ShowMessageBox("uwaga", "Komunikacja z drukarką kuchenną niemożliwa - nie ustawiony port COM lub inne parametry"_mz,
                     0x2001);
    return 1;
  }
  const bool direct = kind == 0 || kind == 4;
  bool failed = false, opened = false;
  // The host's wait window (no buttons, above the screens until it is
  // closed) while the printer takes the print-out.
  struct WaitWindow {
    WaitWindow() { HostProgressShow(kWaitTemplate, "Proszę czekać..."_mz); }
    ~WaitWindow() {
      try {
        HostProgressHide(0);
      } catch (...) {
      }
    }
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;
  } wait;
  if (direct) {
    HostDeviceAbortFlag() = 0;
    const int baud = r.speed == 0 ? 9600 : HostBaudRateByIndex(r.speed - 1);
    char address[48] = {};
    int mode = 0, port = 0;
    if (kind == 4) {
      std::memcpy(address, r.remoteAddress, 40);
      mode = 5;
      port = HostLanPrinterPort();
    } else if (r.serialPort == 0) {
      std::memcpy(address, r.tcpAddress, 40);
      mode = 5;
      port = static_cast<uint16_t>(r.tcpPort);
    }
    HostDevicePortSetup(r.serialPort + 5, baud, LineByte(r), r.sixthSerialWord, address, mode, port);
    ModuleLogF("WyslijDoDrukarek- SerialOn");
    if (HostDevicePortOpen() != 0) {
      ModuleLogF("WyslijDoDrukarek- błąd otwarcia portu"_mz);
      return 1;
    }
    opened = true;
    ModuleLogF("WyslijDoDrukarek- odczyt statusu drukarki");
    if ((r.options & 0x2) && PrinterStatusCheck(&r, silent, 0) != 0) failed = true;
  }
  KitchenPrinterRecord& layout = holder.Layout();
  const bool initPending = layout.initLength > 0 && layout.initLength < kInitBlockSize && !layout.initSent;
  if (kind == 1 || kind == 2) {
    // Printers of the system: its print queues (kind 2 raw bytes, kind 1 drawn pages).
    char queue[82] = {};
    std::memcpy(queue, r.windowsPrinter, 81);
    const int copies = (r.copies > 0 ? r.copies : 0) + 1;
    // The initialisation bytes open the print-out's own document: alone
    // only when there is no print-out of raw bytes to go with them.
    std::string init;
    if (kind == 2 && initPending) {
      init.assign(reinterpret_cast<const char*>(layout.initBlock), static_cast<size_t>(layout.initLength));
      if (!withFile || IsFiscalPrinterModel(r.model)) {
        if (HostRawPrinterPrint(queue, init.data(), static_cast<int>(init.size()), "MESORA") != 0) failed = true;
        init.clear();
        if (!failed) {
          layout.initSent = 1;
          MarkPrinterInitSent(printer, 1);
        }
      }
    }
    if (!failed && withFile && IsFiscalPrinterModel(r.model)) {
      for (int c = 0; c < copies && !failed; ++c) failed = PrintThroughFiscalDriver(r.model, path) != 0;
    } else if (!failed && withFile) {
      // A page drawn for a graphic printer takes the font size of its
      // options (the int16 at 16), 10 points when none is set.
      int16_t fontSize = 0;
      std::memcpy(&fontSize, r.windowsOptions + 16, sizeof fontSize);
      if (fontSize <= 0 || fontSize > 72) fontSize = 10;
      for (int c = 0; c < copies && !failed; ++c) {
        const std::string job = c == 0 ? init + file : file;
        failed = (kind == 2 ? HostRawPrinterPrint(queue, job.data(), static_cast<int>(job.size()), "MESORA")
                            : HostPrintTextFileGraphic(queue, path, fontSize)) != 0;
        if (c == 0 && !failed && !init.empty()) {
          layout.initSent = 1;
          MarkPrinterInitSent(printer, 1);
        }
      }
    }
    if (failed) ModuleLogF("WyslijDoDrukarek- błąd wydruku na drukarce systemowej %s"_mz, queue);
  }
  if (!failed && direct && initPending) {
    // A printer on a COM port takes its initialisation bytes one by one
    // after its ready check; TCP/IP and LAN printers are sent nothing, and
    // the bytes count as sent.
    if (kind == 0 && r.serialPort > 0) {
      if (PrinterReadyCheck(&r, silent) != 0) failed = true;
      for (int i = 0; i < layout.initLength && !failed; ++i) {
        if (HostDevicePortWriteByte(layout.initBlock[i]) != 0) failed = true;
        HostProgressSetPosition(i + 1);
      }
    }
    if (!failed) {
      layout.initSent = 1;
      MarkPrinterInitSent(printer, 1);
    }
  }
  const int copies = (r.copies > 0 ? r.copies : 0) + 1;
  // A fiscal printer prints files only: without one there is nothing it could take.
  if (!withFile && IsFiscalPrinterModel(r.model)) failed = true;
  if (!failed && withFile && direct) {
    if (IsFiscalPrinterModel(r.model)) {
      for (int c = 0; c < copies && !failed; ++c) failed = PrintThroughFiscalDriver(r.model, path) != 0;
    } else if (direct) {
      const bool portions = (r.options & 0x10) != 0;
      const size_t chunk = (kind == 4 || r.flowControl == 1) && !portions ? 255 : 1;
      for (int c = 0; c < copies && !failed; ++c) {
        size_t sinceQuestion = 0;
        for (size_t at = 0; at < file.size() && !failed;) {
          const size_t n = std::min(chunk, file.size() - at);
          if (PrinterReadyCheck(&r, silent) != 0 || HostDevicePortWrite(file.data() + at, static_cast<int>(n)) != 0) {
            failed = true;
            break;
          }
          at += n;
          sinceQuestion += n;
          if (at % 1024 < n || at == file.size()) HostProgressSetPosition(static_cast<int>(at));
          if (portions && sinceQuestion >= 1024 && at < file.size()) {
            sinceQuestion = 0;
            const int answer = ShowTimedMessageF(
                6000, "Informacja",
                "Włączono opcję wysyłania wydruków porcjami.\n\nObecnie do drukarki wysłano dane o wielkości %ld/%ld "
                "bajtów. Czy kontynuować i wysyłać kolejne porcje danych?"_mz,
                0x2009, static_cast<int32_t>(at), static_cast<int32_t>(file.size()));
            if (answer != 0x5009) break;
          }
        }
      }
    }
  }
  if (direct && opened && (r.options & 0x4)) PrinterStatusCheck(&r, silent, 0);
  if (r.pause > 0) {
    char name[42] = {};
    std::memcpy(name, r.name, 41);
    ShowTimedMessageF(r.pause * 1000, "uwaga",
                      failed ? "Błąd wydruku na drukarce kuchennej %s"_mz : "Zakończono wydruk na drukarce kuchennej %s"_mz,
                      0x2001, name);
  }
  if (opened) HostDevicePortClose();
  return failed ? 1 : 0;
}

int SendPrinterCommand(int printer, const std::string& bytes) {
  MESORA_TRACE(-41057);
  const std::string spool = SpoolFilePath("drkuch%d.txt");
  if (!ReplaceWhole(spool, bytes)) return -1;
  CDrukarki holder;
  holder.LoadKitchenPrinter(&holder.Layout(), printer, nullptr);
  const int sent = WyslijDoDrukarek(holder, printer, spool.c_str(), 0);
  ::unlink(spool.c_str());
  return sent == 0 ? 0 : -2;
}

int ResendPrinterInitCodes(int printer) {
  MESORA_TRACE(-41056);
  MarkPrinterInitSent(printer, 0);
  CDrukarki holder;
  GetLocalPrinterSettings(&holder.Local(), printer, nullptr);
  holder.LoadKitchenPrinter(&holder.Layout(), printer, nullptr);
  holder.Layout().initSent = 0;
  return WyslijDoDrukarek(holder, printer, nullptr, 1) != 0 ? -2 : 0;
}

}  // namespace mesora
