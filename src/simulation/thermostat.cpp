#include "simulation/thermostat.h"

namespace CX
{

No_thermostat& No_thermostat::instance()
{
    static No_thermostat thermostat;
    return thermostat;
}

No_barostat& No_barostat::instance()
{
    static No_barostat barostat;
    return barostat;
}

} // namespace CX
