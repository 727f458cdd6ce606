/*
 * Gives the adjustable classes and their manager defaulted destructors, defined out of line.
 */
#include "hostapi/adjustable.h"

OvAdjustable::~OvAdjustable() = default;
OvAdjustableWindow::~OvAdjustableWindow() = default;
OvIniAdjustableWindow::~OvIniAdjustableWindow() = default;
OvAdjustableManager::~OvAdjustableManager() = default;
