/*
 * Defines the control object's destructor, which has no steps of its own.
 */
#include "hostapi/control_object.h"

HostControlObject::~HostControlObject() = default;
