/*
 * Marks every listed object erased, empties the lists and has the model remove the marked objects
 * in one pass, either on request or at destruction.
 */
#include "model/cleaner.h"

#include "core/user.h"
#include "model/model.h"

namespace CX
{

namespace
{

template <class T>
void erase_all(Array_of_ref<T>& list)
{
    for (int i = 0; i < list.size(); ++i)
        list.at(i).set_erased(true);
    // Emptied before the model's erase pass, so the list keeps no references to removed objects
    // and a second clean finds nothing.
    list = Array_of_ref<T>();
}

} // namespace

Cleaner::~Cleaner()
{
    run_for_user([this] { clean(); });
}

bool Cleaner::is_empty() const
{
    return atoms.size() == 0 && bonds.size() == 0 && molecules.size() == 0 && residues.size() == 0 &&
           joints.size() == 0 && interactions.size() == 0 && monitors.size() == 0;
}

void Cleaner::clean()
{
    if (is_empty())
        return;
    model_->kit().selection().unpick_all();
    erase_all(bonds);
    erase_all(atoms);
    erase_all(molecules);
    erase_all(residues);
    erase_all(joints);
    erase_all(interactions);
    erase_all(monitors);
    model_->remove_erased();
}

} // namespace CX
