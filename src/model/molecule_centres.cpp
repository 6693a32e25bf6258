/*
 * Groups the atom indices by molecule with a counting sort: groups are numbered by their first
 * atom, counted, turned into start offsets and then filled.
 */
#include "model/molecule_centres.h"

#include "model/atom.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule.h"

#include <unordered_map>

namespace CX
{

Molecule_centres::Molecule_centres(Model& model)
{
    const int n = model.atom_count();
    std::vector<int> group(n);
    std::unordered_map<const Molecule*, int> numbers;
    int groups = 0;
    const Atom_settings& settings = model.kit().atom_settings;
    mass_.resize(n);
    for (int i = 0; i < n; ++i) {
        const Atom& atom = model.atom(i);
        mass_[i] = atom.mass(settings);
        const Molecule* molecule = &Molecule::of(atom);
        // Looked up like a real molecule, the placeholder would join all free atoms into one
        // group.
        if (molecule == &Molecule::none())
            group[i] = groups++;
        else if (auto [place, added] = numbers.try_emplace(molecule, groups); added)
            group[i] = groups++;
        else
            group[i] = place->second;
    }
    // Counts go one place up, so that the running sum leaves starts: groups 0, 1, 0 give {0, 2,
    // 1}, then {0, 2, 3}, and order_ becomes {0, 2, 1}.
    start_.assign(groups + 1, 0);
    for (int g : group)
        ++start_[g + 1];
    for (int g = 0; g < groups; ++g)
        start_[g + 1] += start_[g];
    order_.resize(n);
    std::vector<int> next(start_.begin(), start_.end() - 1);
    for (int i = 0; i < n; ++i)
        order_[next[group[i]]++] = i;
}

} // namespace CX
