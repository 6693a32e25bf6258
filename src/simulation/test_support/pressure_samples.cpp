/*
 * Samples two pressures of a running simulation and reduces a series to a mean with its error. The
 * run calls execute after a step, which appends one value to each series, both converted by
 * in_atm. The series belong to the caller, who passes them to block_mean once the run is over.
 */
#include "simulation/test_support/pressure_samples.h"

#include "core/system_of_units.h"
#include "interactions/composite_interaction.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "simulation/thermostat.h"

#include <cmath>

namespace CX
{

double in_atm(double internal)
{
    Pressure_unit one;
    one.set(1, Pressure_unit::name(Pressure_unit::atm));
    return internal / AKMA_units().pressure(one);
}

double atomic_pressure(Model& model)
{
    double twice_kinetic = 0;
    // The factor 1/2 is left out because the pressure needs twice the kinetic energy. Velocities
    // and the last virial should belong to the same step.
    for (int i = 0; i < model.atom_count(); ++i)
        twice_kinetic +=
            model.atom(i).mass(model.kit().atom_settings) * model.atom(i).kit().velocity().squared_length();
    const double volume = model.kit().boundary_conditions().box().volume();
    return in_atm((model.kit().interaction().virial() + twice_kinetic) / (3 * volume));
}

Pressure_samples::Pressure_samples(Model& model, const Barostat& barostat, Pressure_series& series)
    : model_(model), barostat_(barostat), series_(series)
{
}

void Pressure_samples::execute()
{
    series_.barostat_read.push_back(in_atm(barostat_.pressure()));
    series_.atomic.push_back(atomic_pressure(model_));
}

Mean block_mean(const std::vector<double>& series)
{
    // Integer division drops the tail: 1050 values give blocks of 52 and the last 10 go unused.
    // Fewer than 20 values leave the blocks empty, with mean and error 0.
    const int blocks = 20, size = static_cast<int>(series.size()) / blocks;
    std::vector<double> means(blocks, 0.0);
    Mean m;
    for (int b = 0; b < blocks; ++b) {
        for (int k = b * size; k < (b + 1) * size; ++k)
            means[b] += series[k] / size;
        m.mean += means[b] / blocks;
    }
    double spread = 0;
    for (double x : means)
        spread += (x - m.mean) * (x - m.mean) / (blocks - 1);
    // The variance of the block means over 20 is that of their mean. Block means alternating
    // between 9 and 11 give an error of about 0.23.
    m.error = std::sqrt(spread / blocks);
    return m;
}

} // namespace CX
