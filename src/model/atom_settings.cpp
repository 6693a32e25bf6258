/*
 * Finds a group's settings by a runtime cast; null casts to null and so gets the shared defaults.
 */
#include "model/atom_settings.h"

#include "model/model.h"
#include "model/model_kit.h"

namespace CX
{

const Atom_settings& atom_settings_of(const Atom_group* group)
{
    static const Atom_settings plain;
    const auto* model = dynamic_cast<const Model*>(group);
    return model != nullptr ? model->kit().atom_settings : plain;
}

} // namespace CX
