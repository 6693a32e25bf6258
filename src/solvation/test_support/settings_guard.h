// Restores the process-wide solvation settings when a test that changes them leaves.
#pragma once

#include "solvation/solvation_settings.h"

namespace CX
{

struct Settings_guard {
    Solvation_settings saved = solvation_settings();
    ~Settings_guard() { solvation_settings() = saved; }
};

} // namespace CX
