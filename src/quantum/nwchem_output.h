// The reader of NWChem's standard output: total energies of every method in Hartree and
// kcal/mol (with a continued-fraction estimate after CCSD(T)), optimisation steps, the dipole
// moment in Debye, normal end and errors as messages; fitted ESP charges (elementary charges)
// and, during an optimisation, the coordinates (ångström, in the model's frame) into the model,
// rows matched to atoms by position. Other runs leave the atoms where they are.
// Continued-fraction estimate: E = S / (1 - (dC / S) / (1 - dT / dC)), with S the SCF energy, dC
// the CCSD correlation and dT the (T) part (Goodson, J. Chem. Phys. 116, 6948 (2002)).
#pragma once

#include "quantum/optimized_coordinates.h"
#include "quantum/output_reader.h"

namespace CX
{

class Nwchem_output_reader : public Output_reader
{
public:
    void begin_run(Model* model, bool optimization) override;
    void read_line(const char* line) override;
    bool saw_normal_end() const override { return normal_end_; }

    // 0 outside an optimisation; counts the optimisation steps from 1.
    int optimization_cycle() const { return optimization_cycle_; }
    // The last energies read (Hartree), kept from run to run; after an estimate the CCSD and
    // CCSD(T) values hold the correlation and (T) parts.
    double scf_energy = 0;
    double ccsd_energy = 0;
    double ccsd_t_energy = 0;

private:
    void scan(const char* line);
    // True when the line held a total energy (reported or, during an optimisation, dropped).
    bool total_energy(const char* line);
    void continued_fraction_estimate();
    void dipole(const char* line);
    void coordinate_line(const char* line);
    void step_line(const char* line);
    void esp_line(const char* line);

    Model_watch model_;
    Optimized_coordinates coordinates_;
    bool reading_coordinates_ = false;
    bool reading_step_ = false;
    bool reading_esp_ = false;
    bool normal_end_ = false;
    int coordinate_row_ = -3;
    int step_row_ = -1;
    int esp_row_ = -3;
    int optimization_cycle_ = 0;
};

} // namespace CX
