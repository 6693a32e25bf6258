/*
 * Keeps one process-wide function that makes the standard monitors; a later registration replaces
 * the earlier one, and with none registered the list is empty.
 */
#include "model/monitor.h"

namespace CX
{

namespace
{
Standard_monitors_maker& registered_maker()
{
    static Standard_monitors_maker maker = nullptr;
    return maker;
}
} // namespace

std::vector<Monitor*> make_standard_monitors(Model& model, Simulator& simulator)
{
    Standard_monitors_maker maker = registered_maker();
    return maker ? maker(model, simulator) : std::vector<Monitor*>();
}

void register_standard_monitors_maker(Standard_monitors_maker maker) { registered_maker() = maker; }

} // namespace CX
