#include "model/numerators.h"

#include "model/molecule.h"
#include "model/residue.h"

namespace CX
{

Molecular_numerator::Molecular_numerator(Molecular_group& group)
{
    for (int i = 0; i < group.molecule_count(); ++i) {
        group.molecule(i).set_name(Text(i));
        group.molecule(i).set_number(i);
    }
}

Residue_numerator::Residue_numerator(Residue_group& group)
{
    for (int i = 0; i < group.residue_count(); ++i)
        group.residue(i).set_local_id(Text(i + 1));
}

} // namespace CX
