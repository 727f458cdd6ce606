#pragma once
// The web kitchen: in web presentation the kitchen's records become rows
// of a MySQL database (table Zamowienia, one row per order; Produkty, one
// per item) that a web application outside this program shows. Here: the
// stored configuration (record 350), the connection, the rows, the daily
// removal of old rows, the schema upgrade, the test, the database's
// creation, the configuration dialog (31953) and the two pages.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/kitchen/kuchnia.h"
#include "platform/odbc.h"

namespace mesora {

#pragma pack(push, 1)
struct KitchenWebConfigRecord {
  char companyId[31];      // 0   "Id. firmy": id_firmy and the pages' id
  char server[31];         // 31  "Serwer"
  uint16_t port;           // 62  default 3306
  char database[31];       // 64  "Baza danych"
  char user[31];           // 95  "Użytkownik"
  char password[31];       // 126 "Hasło": obscured when stored
  char baseUrl[31];        // 157 "URL skryptu"
  uint16_t printerMask;    // 188 bit n: kitchen printer n+1
  uint16_t schemaVersion;  // 190 1: Zamowienia without Ident_dok, 2: with it
  uint16_t mark;           // 192 kKitchenWebConfigMark once written
};
#pragma pack(pop)
static_assert(sizeof(KitchenWebConfigRecord) == 194);
static_assert(offsetof(KitchenWebConfigRecord, server) == 31);
static_assert(offsetof(KitchenWebConfigRecord, port) == 62);
static_assert(offsetof(KitchenWebConfigRecord, database) == 64);
static_assert(offsetof(KitchenWebConfigRecord, user) == 95);
static_assert(offsetof(KitchenWebConfigRecord, password) == 126);
static_assert(offsetof(KitchenWebConfigRecord, baseUrl) == 157);
static_assert(offsetof(KitchenWebConfigRecord, printerMask) == 188);
static_assert(offsetof(KitchenWebConfigRecord, schemaVersion) == 190);
static_assert(offsetof(KitchenWebConfigRecord, mark) == 192);

inline constexpr int kKitchenWebConfigRecordNo = 350;
inline constexpr uint16_t kKitchenWebConfigMark = 313;
inline constexpr int kKitchenWebTemplate = 31953;

// The demonstration configuration and the connection's limits: settings of
// the installation, section "KuchniaWWW" of the host's store ("DemoSerwer",
// "DemoBaza" (also the user), "DemoHaslo", "DemoURL", "LimitPolaczenia"
// and "LimitOdpowiedzi" in seconds). No remote server is built in: without
// "DemoSerwer" the demonstration has no server and nothing is sent.
struct KitchenWebSettings {
  std::string demoServer;
  std::string demoDatabase = "kuchnia_demo";
  std::string demoPassword = "Vb3rK9tQwZ2e";
  std::string demoUrl;
  int connectSeconds = 5;
  int answerSeconds = 10;
};
KitchenWebSettings ReadKitchenWebSettings();

// "%04d-%02d-%02d" of a host date text ("YY.MM.DD" or "YYYY.MM.DD"); none
// for an empty text or one that is not a date (the column gets NULL).
std::optional<std::string> SqlDate(const char* hostDate);


class CKuchniaWWW : public WDialogBase {
 public:
  CKuchniaWWW();
  ~CKuchniaWWW() override;
  CKuchniaWWW(const CKuchniaWWW&) = delete;
  CKuchniaWWW& operator=(const CKuchniaWWW&) = delete;

  // The printers this terminal serves (read first when not read yet).
  uint16_t PrinterMask();
  // The item's rows: 1 written, 0 failed (the record is not changed).
  int InsertOrderRow(const KitchenItemRecord* record);
  int InsertProductRow(const KitchenItemRecord* record);
  void ReadConfig();
  // Stores the configuration (record 350 and "KuchniaDrukarki"): 0, or -1
  // when the record could not be written (told to the user).
  int WriteConfig();
  bool OpenConnection();
  void CloseConnection();
  // Removes the company's rows dated before yesterday (a day kept, so an
  // order begun before midnight stays): 1 done, 0 failed.
  int PurgeProductRows(const char* today);
  int PurgeOrderRows(const char* today);
  // 1 when the column Ident_dok was added to Zamowienia, else 0.
  int UpgradeSchema();
  // 1 when the four test statements succeeded (the result is told).
  int TestDatabase();
  // The configuration dialog (31953); its end code.
  int RunConfiguration();
  void OpenKitchenPage();
  void OpenPagerPanel();
  int HandleEvent(short controlId, short eventCode) override;
  // Forgets the configuration read, the purges done and the connection (the
  // next row reads and connects afresh).
  void Reset();

  KitchenWebConfigRecord config;
  // Whether the configuration was read (once per object; the dialog reads
  // it again).
  bool ConfigRead() const { return loaded_; }

 private:
  // Runs one statement on the open connection, opening it when needed; a
  // reused connection that was lost is opened again once. Throws Failure.
  long Run(const std::string& sql, const std::vector<platform::odbc::Value>& params);
  // Run under the notice "Łączenie z serwerem SQL...": 1 done, 0 failed
  // (logged under `what` and the errors shown).
  int RunShown(const char* what, const std::string& sql, const std::vector<platform::odbc::Value>& params);
  // Whether rows may go out: a server is set (else the user is told once).
  bool HaveServer();
  int Purge(const char* table, const char* today, std::string* purgedOn);
  bool IsDemoServer() const;
  void LoadDemo();
  void ShowServerChoice();
  int OpenPage(const char* page);
  std::string ConnectionText() const;

  std::unique_ptr<platform::odbc::Connection> connection_;
  // The day (host date text) of each table's last purge: the purge runs at
  // the first row of every day, not only after loading.
  std::string productRowsPurgedOn_;
  std::string orderRowsPurgedOn_;
  bool loaded_ = false;
  bool toldNoServer_ = false;
  bool connectionReused_ = false;
};

// The module's one web kitchen (made at its first use; it never connects
// before a row is written).
CKuchniaWWW& KitchenWebGlobal();
// A kitchen message's record: the order row, then (when written) its product
// row, on the global object. 1 both written, 0 failed.
int SendKitchenItemToWeb(const KitchenItemRecord* record);
// The configuration dialog on the global object (from 31870's F3).
int ConfigureKitchenWeb();
// The kitchen page ("Kuchnia" entry in web presentation).
int ShowKitchenWebPage();
// The customer pager panel (main menu "Przywoływacz dla klientów").
int ShowCustomerPagerPanel();

class KitchenWebFeed;
// The feed the kitchen writers use in web presentation (the global object).
KitchenWebFeed& DefaultKitchenWebFeed();

}  // namespace mesora
