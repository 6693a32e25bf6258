// Test support: the pressures of a run sampled after every step (what its barostat reads and the
// atomic virial pressure), and the mean of a series with its statistical error from block means.
// Pressures in atm.
#pragma once

#include "core/command.h"

#include <vector>

namespace CX
{

class Barostat;
class Model;

// The atomic virial pressure of the model in its box, (W + Σ m v²) / (3 V), with W the virial of
// its interaction set's last evaluation (atm).
double atomic_pressure(Model& model);

// A pressure in the internal unit (kcal/(mol·Å³)) in atm.
double in_atm(double internal);

// The series of a run, one value a step.
struct Pressure_series {
    std::vector<double> barostat_read, atomic;
};

// Appends what the barostat reads and the atomic virial pressure to the series after every step.
class Pressure_samples : public Command
{
public:
    // None is owned.
    Pressure_samples(Model& model, const Barostat& barostat, Pressure_series& series);
    void execute() override;

private:
    Model& model_;
    const Barostat& barostat_;
    Pressure_series& series_;
};

// The mean of a series and the error of that mean, from the spread of the means of 20 blocks in a
// row (blocks longer than the series' correlation time make the error sound).
struct Mean {
    double mean = 0, error = 0;
};
Mean block_mean(const std::vector<double>& series);

} // namespace CX
