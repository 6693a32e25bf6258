// How builders (file readers, the measuring tool) make the geometric monitors of a model: the
// monitor of the kind over the atoms, attached to the model's kit under the name "model".
#include "model/model.h"
#include "monitors/geometric_monitors.h"

namespace CX
{

namespace
{

Monitor* new_geometric_monitor(Model& model, const Text& kind, const std::vector<Atom*>& atoms)
{
    const std::size_t n = atoms.size();
    if (kind == "Collect_distance" && n == 2)
        return new Collect_distance(model, *atoms[0], *atoms[1], "model");
    if (kind == "Collect_angle" && n == 3)
        return new Collect_angle(model, *atoms[0], *atoms[1], *atoms[2], "model");
    if (kind == "Collect_torsion" && n == 4)
        return new Collect_torsion(model, *atoms[0], *atoms[1], *atoms[2], *atoms[3], "model");
    CX_FLAW(kind + " of " + Text(int(n)) + " atoms - no such monitor.");
}

} // namespace

Monitor* attach_geometric_monitor(Model& model, const Text& kind, const std::vector<Atom*>& atoms)
{
    Monitor* monitor = new_geometric_monitor(model, kind, atoms);
    model.kit().monitors().add(monitor);
    return monitor;
}

} // namespace CX
