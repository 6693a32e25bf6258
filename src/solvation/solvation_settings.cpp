// The process-wide solvation settings.
#include "solvation/solvation_settings.h"

namespace CX
{

Solvation_settings& solvation_settings()
{
    static Solvation_settings settings;
    return settings;
}

} // namespace CX
