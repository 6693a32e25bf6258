// The NWChem output reader.
#include "quantum/nwchem_output.h"

#include "core/user.h"
#include "model/model.h"
#include "quantum/quantum_model.h"
#include "quantum/quantum_text.h"

#include <cmath>
#include <cstring>

namespace CX
{

namespace
{

// Reads NWChem's output line by line and turns it into messages, stored energies and changes of
// the model. begin_run() comes first and resets the table flags and row counters. A line then goes
// either to the handler of the table that is open or to scan(), which picks out single-line
// results and opens tables; a handler closes its own table. Row counters start below zero to count
// off heading lines. optimization_cycle_ decides whether energies are reported and whether a
// coordinate table reaches the model.
enum class Stored { nothing, scf, ccsd, ccsd_t };

// The field number counts blank-separated words from 1: the value is word 5 in "Total SCF energy =
// -76.0", word 4 in "Total CCSD energy: -76.0" and word 7 in "CCSD total energy / hartree =
// -76.2". Stored::nothing means the energy is shown but not kept.
struct Energy_marker {
    const char* marker;
    int field;
    const char* label;
    Stored stored;
};

// In test order: a marker that holds another comes first.
const Energy_marker energy_markers[] = {
    {"Total SCF energy", 5, " E &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;= ", Stored::scf},
    {"Total DFT energy", 5, " E &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;= ", Stored::scf},
    {"Total MP2 energy", 4, " E MP2 &nbsp;&nbsp;&nbsp;&nbsp;= ", Stored::nothing},
    {"Total DFT+MP2 energy", 4, " E DFT+MP2 &nbsp;= ", Stored::nothing},
    {"MBPT(2) total energy / hartree", 7, " E MP2 &nbsp;&nbsp;&nbsp;&nbsp;= ", Stored::nothing},
    {"MBPT(3) total energy / hartree", 7, " E MP3 &nbsp;&nbsp;&nbsp;&nbsp;= ", Stored::nothing},
    {"MBPT(4) total energy / hartree", 7, " E MP4 &nbsp;&nbsp;&nbsp;&nbsp;= ", Stored::nothing},
    {"Total CCSD energy:", 4, " E CCSD &nbsp;&nbsp;&nbsp;= ", Stored::ccsd},
    {"Total SCS-CCSD energy:", 4, " E SCS-CCSD = ", Stored::nothing},
    {"Total CCSD(T) energy:", 4, " E CCSD(T) = ", Stored::ccsd_t},
    {"Total CCSD+T(CCSD) energy:", 4, " E CCSD[T] = ", Stored::nothing},
    {"LR-CCSD(T)IB total energy / hartree", 7, " E LR-CCSD(T) = ", Stored::nothing},
    {"CR-CCSD(T) total energy / hartree", 7, " E CR-CCSD(T) = ", Stored::nothing},
    {"CR-CCSD[T] total energy / hartree", 7, " E CR-CCSD[T] = ", Stored::nothing},
    {"CCSD total energy / hartree       =", 7, " E    CCSD = ", Stored::ccsd},
    {"CCSD(2) total energy / hartree       =", 7, " E CCSD(2) = ", Stored::nothing},
    {"CCSD(2)_T total energy / hartree       =", 7, " E CCSD(2)_T = ", Stored::nothing},
    {"CCSDT(2)_Q total energy / hartree       =", 7, " E CCSDT(2)_Q = ", Stored::nothing},
    {"LR-CCSD(TQ)-1,B total energy / hartree", 7, " E LR-CCSD(TQ)-1 = ", Stored::nothing},
    {"CCSD(T) total energy / hartree", 7, " E CCSD(T) = ", Stored::ccsd_t},
    {"CCSD[T] total energy / hartree", 7, " E CCSD[T] = ", Stored::nothing},
    {"CCSDT total energy / hartree", 7, " E CCSDT = ", Stored::nothing},
    {"CCSDTQ total energy / hartree", 7, " E CCSDTQ = ", Stored::nothing},
    {"CC2  total energy / hartree", 7, " E CC2 = ", Stored::nothing},
    {"Total MCSCF energy =", 5, " E MCSCF = ", Stored::nothing},
};

} // namespace

void Nwchem_output_reader::begin_run(Model* model, bool optimization)
{
    // The model can be deleted while NWChem still runs, so the handlers ask model_ for it again at
    // each line and must accept null.
    model_.watch(model);
    if (model != nullptr)
        coordinates_.begin(*model);
    reading_coordinates_ = reading_step_ = reading_esp_ = normal_end_ = false;
    // Counts off three heading lines: the row goes -3, -2, -1 and reaches 0 at the line of the
    // first atom.
    coordinate_row_ = esp_row_ = -3;
    step_row_ = -1;
    optimization_cycle_ = optimization ? 1 : 0;
}

void Nwchem_output_reader::read_line(const char* line)
{
    // An open table takes its lines unsearched, so an energy or error text inside it is not
    // noticed. At most one flag is set at a time, because tables are opened only from scan().
    if (reading_coordinates_)
        coordinate_line(line);
    else if (reading_step_)
        step_line(line);
    else if (reading_esp_)
        esp_line(line);
    else {
        user().clock();
        scan(line);
    }
}

void Nwchem_output_reader::scan(const char* line)
{
    // Older releases end with the authors' heading, newer ones with the total times.
    if (contains(line, "AUTHORS & CONTRIBUTORS") || contains(line, " Total times  cpu:")) {
        normal_end_ = true;
        user().status("NWChem finished normally");
    }
    if (contains(line, "Output coordinates"))
        reading_coordinates_ = true;
    else if (contains(line, "Delta E"))
        reading_step_ = true;
    else if (contains(line, " ESP")) {
        user().info("");
        reading_esp_ = true;
        // The heading itself is the first of the three lines to skip, so the atoms start on the
        // third line after it. A coordinate table instead skips three lines after its heading.
        esp_line(line);
    } else if (contains(line, "Dipole moment") && !contains(line, "Nuclear Dipole moment") &&
               !contains(line, "Debye(s"))
        dipole(line);
    else {
        if (contains(line, "Calculation failed to converge"))
            user().info("Calculation failed to converge");
        if (total_energy(line))
            return;
        if (contains(line, "EXECUTION OF NWChem TERMINATED ABNORMALLY"))
            report_fatal_error(line);
        // Tested independently of the line above: a termination line that also holds "ERROR!" is
        // reported both as fatal and as an ordinary error.
        if (contains(line, "*** ERROR") || contains(line, "ERROR!"))
            user().error(line);
    }
}

bool Nwchem_output_reader::total_energy(const char* line)
{
    for (const Energy_marker& marker : energy_markers) {
        // The first marker found settles the line. "CR-CCSD(T) total energy / hartree" also
        // contains the plain CCSD(T) marker, so a wrong order in the table would store it as the
        // CCSD(T) energy.
        if (!contains(line, marker.marker))
            continue;
        const std::optional<double> energy = number_field(line, marker.field);
        // The line still counts as handled when its value is dropped or unreadable; the stored
        // energies then keep their earlier values.
        if (optimization_cycle_ != 0 || !energy)
            return true;
        user().info(marker.label + energy_in_both_units(*energy, "   "));
        if (marker.stored == Stored::scf)
            scf_energy = *energy;
        else if (marker.stored == Stored::ccsd)
            ccsd_energy = *energy;
        else if (marker.stored == Stored::ccsd_t) {
            ccsd_t_energy = *energy;
            continued_fraction_estimate();
        }
        return true;
    }
    return false;
}

void Nwchem_output_reader::continued_fraction_estimate()
{
    // Expects totals in all three members and leaves the differences in two of them. With -76.0,
    // -76.2 and -76.21, dC is -0.2 and dT is -0.01, so the estimate is -76 / (1 - 0.0026316 /
    // 0.95) = -76.21111.
    const double S = scf_energy;
    const double dT = ccsd_t_energy - ccsd_energy;
    const double dC = ccsd_energy - S;
    ccsd_t_energy = dT;
    ccsd_energy = dC;
    const double estimate = S / (1 - (dC / S) / (1 - dT / dC));
    // Equal SCF, CCSD and CCSD(T) energies make dT / dC zero by zero; the result is not a number
    // and is shown as "n/a".
    user().info(Text(" E CCSD(T)-cf = ") + (std::isfinite(estimate) ? energy_in_both_units(estimate, "   ") : "n/a"));
}

void Nwchem_output_reader::dipole(const char* line)
{
    user().info("");
    if (const std::optional<double> d = number_field(line, 3))
        user().info(Text(line) + ",   " + Text(*d * debye_per_atomic_unit) + " Debye");
}

void Nwchem_output_reader::coordinate_line(const char* line)
{
    Model* model = model_.model();
    // A blank line ends the table only after a row has been read; the blank line right below the
    // heading is counted off as a heading line instead.
    if (coordinate_row_ > 0 && std::strlen(line) < 4) {
        reading_coordinates_ = false;
        coordinate_row_ = -3;
        // Every task prints the geometry it read, in NWChem's frame; only an optimisation's is new.
        if (model != nullptr && optimization_cycle_ != 0)
            coordinates_.finish(*model);
        coordinates_.clear();
    } else if (coordinate_row_ < 0)
        ++coordinate_row_;
    else if (model != nullptr && coordinate_row_ >= model->atom_count()) {
        // More rows than atoms means the table cannot belong to this model. The rows are marked as
        // spoiled before the run is stopped, because the closing blank line may still arrive and
        // call finish().
        coordinates_.spoil();
        stop_run();
    } else {
        // Words 1 to 3 are number, tag and nuclear charge; x, y and z start at word 4. Without a
        // model the rows are still counted, so that the end of the table is recognised.
        coordinates_.add_row(line, 4);
        ++coordinate_row_;
    }
}

void Nwchem_output_reader::step_line(const char* line)
{
    // The line after the values closes the block and is itself discarded.
    if (step_row_ > 0) {
        reading_step_ = false;
        step_row_ = -1;
        return;
    }
    if (step_row_ < 0) {
        ++step_row_;
        return;
    }
    const std::optional<double> energy = number_field(line, 3), largest = number_field(line, 5),
                                rms = number_field(line, 6);
    if (energy && largest && rms) {
        // The first step is shown as 0, since the cycle starts at 1. The loop pads for alignment:
        // 7 gets three blanks, 12 two, 1234 none.
        const int n = optimization_cycle_ - 1;
        Text text = Text(n) + " ";
        for (int limit : {1000, 100, 10})
            if (n < limit)
                text += "&nbsp;";
        user().info(text + fixed_left(*energy * kcal_per_hartree, 12, 25) + " kcal/mol" +
                    ",&nbsp;&nbsp;&nbsp; Grad Max " + fixed_left(*largest, 5, 13) + ",&nbsp;&nbsp;&nbsp; RMS " +
                    fixed_left(*rms, 5, 0));
    }
    // Advances even when the values could not be read. In a run that is no optimisation it turns 0
    // into 1, after which total energies are dropped.
    ++optimization_cycle_;
    ++step_row_;
}

// The fitted charge is field 7 when the fit has constraints or restraints, else field 6 alone.
void Nwchem_output_reader::esp_line(const char* line)
{
    Model* model = model_.model();
    if (esp_row_ < 0) {
        ++esp_row_;
        return;
    }
    // The table ends by count: the line after the last atom, normally a rule of dashes, is
    // consumed here. A deleted or empty model ends it at the first line after the headings.
    if (model == nullptr || esp_row_ >= model->atom_count()) {
        reading_esp_ = false;
        esp_row_ = -3;
        return;
    }
    std::optional<double> charge = number_field(line, 7);
    // Tests whether a number is present, not whether it is zero: a constrained charge of 0.000000
    // in word 7 is kept and does not fall back to word 6.
    if (!charge)
        charge = number_field(line, 6);
    if (charge)
        model->atom(esp_row_).set_charge(*charge);
    user().info(line);
    ++esp_row_;
}

} // namespace CX
