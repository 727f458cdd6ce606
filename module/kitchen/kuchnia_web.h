#pragma once
// The kitchen terminal in web presentation: its records go to the web
// kitchen's database in place of the kitchen register: by default through
// the module's web kitchen (module/kitchen/kitchen_web.h); tests may
// install a feed of their own.
#include "module/kitchen/kuchnia.h"

namespace mesora {

class KitchenWebFeed {
 public:
  virtual ~KitchenWebFeed() = default;
  // The printers the web kitchen serves, for a send to `given`.
  virtual int PrinterMask(int given) = 0;
  // An order line's record (its order row and product row): true taken.
  virtual bool InsertItem(const KitchenItemRecord& record) = 0;
  // A message's record: true taken.
  virtual bool InsertMessage(const KitchenItemRecord& record) = 0;
};

// The feed in use (never null).
KitchenWebFeed& KitchenWeb();
// Installs a feed (null: the web kitchen's again). The caller keeps it.
void SetKitchenWebFeed(KitchenWebFeed* feed);

}  // namespace mesora
