// The one table of the integrators: names, metadata and prototypes, in their fixed order.
#include "core/dbc.h"
#include "simulation/euler.h"
#include "simulation/hmc.h"
#include "simulation/leapfrog.h"
#include "simulation/mts.h"
#include "simulation/omelyan.h"

#include <memory>

namespace CX
{

namespace
{
// Builds one prototype of every integrator in a static table and answers lookups from them. Each
// row pairs an integrator's metadata with a function that makes it; the repository goes through
// the rows once, in order, makes each prototype, checks it against its row and keeps both as an
// entry. A lookup scans the entries for the class name, and the factory clones the prototype it
// finds. The entries point into the repository, which lives in a function-local static, so they
// stay valid until the process ends.
struct Row {
    MD_method_info info;
    MD_method* (*make)();
};

// Gives every class a function of the same plain signature, so that a row can hold it as an
// ordinary pointer and nothing is constructed until the repository asks.
template <class T>
MD_method* make()
{
    return new T;
}

// The order here is the order of md_methods(). The first string of a row must equal what
// class_name() of the made object returns, or the repository's check fails.
const Row rows[] = {
    {{"Position_leapfrog", "Position leapfrog", "Position leapfrog", "Leapfrog", 2, false, false},
     make<Position_leapfrog>},
    {{"Velocity_leapfrog", "Velocity leapfrog", "Velocity leapfrog", "Leapfrog", 2, false, false},
     make<Velocity_leapfrog>},
    {{"Position_verlet", "Position Verlet", "Position Verlet", "Leapfrog", 2, false, false}, make<Position_verlet>},
    {{"Velocity_verlet", "Velocity Verlet", "Velocity Verlet", "Leapfrog", 2, false, false}, make<Velocity_verlet>},
    {{"Verlet", "Verlet", "Verlet", "Leapfrog", 2, false, false}, make<Verlet>},
    {{"MTS_MD", "Multiple time step", "MTS", "MTS", 2, true, false}, make<MTS_MD>},
    {{"MTS_VV", "Multiple time step V.V.", "MTS VV", "MTS", 2, true, false}, make<MTS_VV>},
    {{"rRESPA_4", "rRESPA 4-level", "rRESPA 4", "MTS", 2, true, false}, make<rRESPA_4>},
    {{"rRESPA_5", "rRESPA 5-level", "rRESPA 5", "MTS", 2, true, false}, make<rRESPA_5>},
    {{"rRESPA_8", "rRESPA 8-level", "rRESPA 8", "MTS", 2, true, false}, make<rRESPA_8>},
    {{"Shuffled", "Shuffled", "Shuffled", "MTS", 2, true, false}, make<Shuffled>},
    {{"MTS_VP", "Multiple time step V.P.", "MTS VP", "MTS", 2, true, false}, make<MTS_VP>},
    {{"OPVL", "Optimized Position Verlet-Like", "OPVL", "OVL", 2, false, false}, make<OPVL>},
    {{"OVVL", "Optimized Velocity Verlet-Like", "OVVL", "OVL", 2, false, false}, make<OVVL>},
    {{"VEFRL", "Velocity Extended Forest-Ruth-Like", "VEFRL", "EFRL", 4, false, false}, make<VEFRL>},
    {{"PEFRL", "Position Extended Forest-Ruth-Like", "PEFRL", "EFRL", 4, false, false}, make<PEFRL>},
    {{"Classic_Euler", "Classic Euler", "Euler", "Euler", 1, false, false}, make<Classic_Euler>},
    {{"Position_Euler", "Position Euler", "Euler-P", "Euler", 1, false, false}, make<Position_Euler>},
    {{"Velocity_Euler", "Velocity Euler", "Euler-V", "Euler", 1, false, false}, make<Velocity_Euler>},
    {{"HMC", "Hybrid Monte Carlo", "HMC", "MTS", 2, true, true}, make<HMC>},
    {{"ATHMC", "Adaptive Temperature Hybrid Monte Carlo", "ATHMC", "MTS", 4, false, true}, make<ATHMC>},
};

// Owns the prototypes for the life of the process.
struct Repository {
    std::vector<std::unique_ptr<MD_method>> prototypes;
    std::vector<MD_method_entry> entries;

    Repository()
    {
        for (const Row& row : rows) {
            MD_method* prototype = row.make();
            // Ownership passes to the list before the checks below, so the prototype is not leaked
            // if one of them throws.
            prototypes.emplace_back(prototype);
            CX_REQUIRE(Text(prototype->class_name()) == row.info.class_name,
                       Text("Integrator registered under the wrong name: ") + row.info.class_name);
            for (const MD_method_entry& entry : entries)
                CX_REQUIRE(Text(entry.info.class_name) != row.info.class_name,
                           Text("Integrator registered twice: ") + row.info.class_name);
            // The raw pointer stays good while the lists grow: growth moves the unique_ptr, not
            // the integrator it owns.
            entries.push_back({row.info, prototype});
        }
    }
};

// The registered names that differ from the name only in case, for the failure message.
Text close_matches(const Text& name, const std::vector<MD_method_entry>& entries)
{
    // Called only after the exact lookup has failed, so an equal name cannot turn up here:
    // "rrespa_4" yields "rRESPA_4", and a name with no match yields an empty text.
    Text matches;
    for (const MD_method_entry& entry : entries)
        if (Text(entry.info.class_name).lower() == name.lower())
            matches = matches + (matches.size() == 0 ? "" : ", ") + entry.info.class_name;
    return matches;
}
} // namespace

const std::vector<MD_method_entry>& md_methods()
{
    // Built at the first call, so static objects of other files may call this during their own
    // initialization, whatever the order.
    static const Repository repository;
    return repository.entries;
}

const MD_method_entry& md_method_entry(const Text& class_name)
{
    const std::vector<MD_method_entry>& entries = md_methods();
    for (const MD_method_entry& entry : entries)
        if (class_name == entry.info.class_name)
            return entry;
    const Text matches = close_matches(class_name, entries);
    CX_FLAW(class_name + " - no such algorithm." + (matches.size() == 0 ? Text() : " Did you mean " + matches + "?"));
}

MD_method* make_md_method(const Text& class_name) { return md_method_entry(class_name).prototype->clone(); }

} // namespace CX
