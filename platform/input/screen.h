#pragma once
// The screen lives in core (cameras, widgets and the device all read it).
#include "platform/core/screen.h"
