// The process-wide solvation settings.
#include "solvation/solvation_settings.h"

#include "nonbonded/pair_list.h"

namespace CX
{

// One object, built on the first call, so a write through the reference reaches all later callers.
Solvation_settings& solvation_settings()
{
    static Solvation_settings settings;
    return settings;
}

void set_implicit_solvent(bool on, bool Sheffield)
{
    Solvation_settings& s = solvation_settings();
    s.solvation_on = on;
    s.Sheffield_model = Sheffield;
    // Needs both flags: arguments (false, true) leave Sheffield_model true but this one false.
    pair_list_settings().Sheffield_solvation = on && Sheffield;
}

} // namespace CX
