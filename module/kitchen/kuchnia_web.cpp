#include "module/kitchen/kuchnia_web.h"

#include "module/core/log.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

class LoggingWebFeed final : public KitchenWebFeed {
 public:
  int PrinterMask(int given) override { return given; }
  bool InsertItem(const KitchenItemRecord& record) override { return Note("pozycja", record); }
  bool InsertMessage(const KitchenItemRecord& record) override { return Note("tekst", record); }

 private:
  static bool Note(const char* what, const KitchenItemRecord& record) {
    MESORA_TRACE(-63250);
    ModuleLogStepF("KitchenWebFeed", '!', "prezentacja WWW: %s '%.40s' (Ident_dok=%d) nie przekazana do kuchni WWW", what,
                   what[0] == 'p' ? record.name : record.notes, static_cast<int>(record.identDok));
    return false;
  }
};

LoggingWebFeed g_logging;
KitchenWebFeed* g_feed = &g_logging;

}  // namespace

KitchenWebFeed& KitchenWeb() { return *g_feed; }

void SetKitchenWebFeed(KitchenWebFeed* feed) { g_feed = feed ? feed : &g_logging; }

}  // namespace mesora
