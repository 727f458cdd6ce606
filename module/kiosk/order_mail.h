#pragma once
// The kiosk's order e-mail: the finished order's lines written into an
// export file, a message made from the template "SZABLON_KIOSK.eml" (or
// the built-in text) with its fields filled, sent through SMTP with the
// file attached.
#include <cstdint>
#include <string>

#include "module/inc/order_records.h"

namespace mesora {

// The mail's settings ("zk.ini", section "Poczta"); the defaults are those
// of a station that never set them. The password goes to the server only.
struct KioskMailSettings {
  char server[128] = "127.0.0.1";
  int port = 25;
  char sender[128] = "kiosk@localhost";
  char recipient[128] = "";
  char password[65] = "";
  char subject[512] = "Zamówienie $[NrZam]$$[DataZam]$";
  // 0 no message (the export file only); 2 the file goes packed as ".7z",
  // any other value as ".zip".
  uint16_t archiveKind = 1;
  // The archive's password ("HasloArchiwum"; empty: none). Never logged.
  char archivePassword[33] = "";
  // The template file's character set ("KodowanieSzablonu", an iconv name):
  // its text becomes UTF-8 for the message.
  char templateCharset[32] = "UTF-8";
  // The field configuration of the export file (section "Eksport1859"):
  // the settings' own file once read from one.
  char fieldConfig[260] = "";
  // Where the export files go (empty = "eksport" in the data folder).
  char exportFolder[260] = "";
  char fileName[64] = "kiosk";
  // The maker's program-download page of "LinkUrl".
  char linkHost[128] = "www.mesora.pl";
  char companySymbol[33] = "";
  char companyTaxId[14] = "";
};

// Reads the settings from "zk.ini" (keys missing keep their defaults): 0,
// or -2 when the file cannot be read.
int LoadKioskMailSettings(const char* iniFile, KioskMailSettings* settings);

// What the mail needs of a finished order.
struct KioskMailOrder {
  OrderItemRecord* const* lists = nullptr;  // four lists
  const int* counts = nullptr;
  int orderNumber = 0;
  int identDok = 0;
  int table = 0;
};

// The value of one template field (empty for an unknown name); a value
// that is not empty is converted between the code pages given when they
// differ (1 Mazovia, 3 Windows 1250, 6 UTF-8).
std::string ExpandKioskTemplateFields(const KioskMailOrder& order, const KioskMailSettings& settings,
                                      const std::string& name, int fromCodePage = 1, int toCodePage = 1);
// Every "$[name]$" of the text replaced by its value.
std::string ExpandKioskTemplate(const KioskMailOrder& order, const KioskMailSettings& settings,
                                const std::string& text, int fromCodePage = 1, int toCodePage = 1);
// A text of the character set (an iconv name) as UTF-8: false when it does
// not read as that set (or the set is unknown).
bool TextToUtf8(const std::string& text, const char* charset, std::string* utf8);

// Results of ExportKioskOrderMail.
inline constexpr int kMailNoFolder = -3, kMailExportFailed = -4, kMailArchiveFailed = -5, kMailSendFailed = -6;
// The host register whose field configuration lays out the export file.
inline constexpr int kMailExportRegister = 1859;
inline constexpr uint32_t kOrderMailed = 0x10000;

// Writes the export file (the host's field configuration, 128 lines a
// call), packs it ("nr%04d_id%08X<name>.zip" or ".7z" beside it, level 9,
// the archive password), sends it and marks the order (status bit
// kOrderMailed of *status): 0 done (also with nothing to send),
// kMailNoFolder, kMailExportFailed, kMailArchiveFailed or kMailSendFailed
// (then the order is not marked and stays as it was; the caller may send
// again). templateFile: the message template's path.
int ExportKioskOrderMail(const KioskMailOrder& order, const KioskMailSettings& settings, const char* templateFile,
                         uint32_t* status);

class CZamowienie;
// The finished kiosk order by e-mail with the station's settings ("zk.ini"
// and "SZABLON_KIOSK.eml" beside the host's INI file, the export folder
// "eksport" there unless set): the order is marked in the current header
// when sent; a failure is logged with its code and the order stays as it
// was. ExportKioskOrderMail's answer, -2 when "zk.ini" cannot be read.
int SendKioskOrderMail(CZamowienie& order);

}  // namespace mesora
