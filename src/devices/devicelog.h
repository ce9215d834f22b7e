#pragma once

// The device layer names the current thread in its log lines with the
// model's helper.
#include "model/threadidtext.h"
