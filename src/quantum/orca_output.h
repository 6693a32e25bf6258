// The reader of ORCA's standard output: final single-point energies in Hartree and kcal/mol,
// during an optimisation led by the step number and the RMS gradient of the last convergence
// table; normal end and errors as messages; during an optimisation, the coordinates of each
// "CARTESIAN COORDINATES (ANGSTROEM)" table into the model, rows matched to atoms by position,
// in the model's frame (other runs leave the atoms where they are).
#pragma once

#include "core/text.h"
#include "quantum/optimized_coordinates.h"
#include "quantum/output_reader.h"

#include <optional>

namespace CX
{

class Orca_output_reader : public Output_reader
{
public:
    void begin_run(Model* model, bool optimization) override;
    void read_line(const char* line) override;
    bool saw_normal_end() const override { return normal_end_; }

    int optimization_cycle() const { return optimization_cycle_; }
    // The step text of the last convergence table, the start of the next energy message.
    const Text& step_line() const { return step_line_; }

private:
    void energy(const char* line);
    void coordinate_line(const char* line);
    void convergence_line(const char* line);

    Model_watch model_;
    Optimized_coordinates coordinates_;
    bool reading_coordinates_ = false;
    bool reading_convergence_ = false;
    bool normal_end_ = false;
    int coordinate_row_ = -1;
    int convergence_row_ = -3;
    int optimization_cycle_ = 0;
    Text step_line_;
    // The RMS gradient when it came a row early (the first table has no energy change).
    std::optional<double> early_rms_;
};

} // namespace CX
