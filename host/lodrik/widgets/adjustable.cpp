/*
 * Resets an adjustable's screen rectangle and value, counting each refresh, and defines default
 * destructors.
 */
#include "hostapi/adjustable.h"

OvAdjustable::~OvAdjustable() = default;

void OvAdjustable::Refresh() {
  screen_ = RECT{};
  value_ = -1;
  ++refreshes_;
}
OvAdjustableWindow::~OvAdjustableWindow() = default;
OvIniAdjustableWindow::~OvIniAdjustableWindow() = default;
OvAdjustableManager::~OvAdjustableManager() = default;
