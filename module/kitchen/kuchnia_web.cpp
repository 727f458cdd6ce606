/*
 * Keeps one replaceable feed pointer and answers with the default feed while it is null.
 */
#include "module/kitchen/kuchnia_web.h"

#include "module/kitchen/kitchen_web.h"

namespace mesora {

namespace {
KitchenWebFeed* g_feed = nullptr;
}  // namespace

KitchenWebFeed& KitchenWeb() { return g_feed ? *g_feed : DefaultKitchenWebFeed(); }

void SetKitchenWebFeed(KitchenWebFeed* feed) { g_feed = feed; }

}  // namespace mesora
