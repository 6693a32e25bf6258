// The ORCA output reader.
#include "quantum/orca_output.h"

#include "core/user.h"
#include "model/model.h"
#include "quantum/quantum_model.h"
#include "quantum/quantum_text.h"

#include <cstdio>
#include <cstring>

namespace CX
{

// Turns ORCA's output, fed one line at a time, into user messages and atom coordinates. A marker
// line switches read_line to a coordinate or convergence table, whose method then takes the
// following lines until it sees the table end. A convergence table leaves its step text in
// step_line_, which later energy messages put in front. Each run must start with begin_run, which
// resets the row counters, the step number and the early gradient.
void Orca_output_reader::begin_run(Model* model, bool optimization)
{
    model_.watch(model);
    if (model != nullptr)
        coordinates_.begin(*model);
    reading_coordinates_ = reading_convergence_ = normal_end_ = false;
    coordinate_row_ = -1;
    convergence_row_ = -3;
    optimization_cycle_ = optimization ? 1 : 0;
    step_line_ = "";
    early_rms_.reset();
}

void Orca_output_reader::read_line(const char* line)
{
    // An open table takes the line before any marker is tested, so its rows raise no messages.
    if (reading_coordinates_)
        coordinate_line(line);
    else if (reading_convergence_)
        convergence_line(line);
    else if (contains(line, "CARTESIAN COORDINATES (ANGSTROEM)"))
        reading_coordinates_ = true;
    else if (contains(line, "Geometry convergence"))
        reading_convergence_ = true;
    else {
        if (contains(line, "ORCA TERMINATED NORMALLY")) {
            normal_end_ = true;
            user().status("ORCA finished normally");
        }
        // The return keeps an energy line that also contains "ERROR" from being reported as an
        // error.
        if (contains(line, "FINAL SINGLE POINT ENERGY")) {
            energy(line);
            return;
        }
        if (contains(line, "EXECUTION OF ORCA TERMINATED ABNORMALLY"))
            report_fatal_error(line);
        if (contains(line, "ERROR"))
            user().error(line);
    }
}

void Orca_output_reader::energy(const char* line)
{
    const std::optional<double> energy = number_field(line, 5);
    if (!energy)
        return;
    const Text step = optimization_cycle_ != 0 ? step_line_ : Text();
    user().info(step + " E &nbsp; " + energy_in_both_units(*energy, " &nbsp;&nbsp;&nbsp;&nbsp; "));
}

void Orca_output_reader::coordinate_line(const char* line)
{
    Model* model = model_.model();
    // Row -1 is the rule under the heading and row 0 the first atom, so a short line ends the
    // table only after an atom row.
    if (coordinate_row_ > 0 && std::strlen(line) < 4) {
        reading_coordinates_ = false;
        coordinate_row_ = -1;
        if (model != nullptr && optimization_cycle_ != 0)
            coordinates_.finish(*model);
        coordinates_.clear();
        return;
    }
    // Rows beyond the model's atoms are dropped.
    if (coordinate_row_ >= 0 && model != nullptr && coordinate_row_ < model->atom_count())
        coordinates_.add_row(line, 2);
    ++coordinate_row_;
}

// The value read is the RMS gradient: the fourth row after the marker from the second table on,
// the third in the first table, which has no energy change.
void Orca_output_reader::convergence_line(const char* line)
{
    if (convergence_row_ > 0) {
        reading_convergence_ = false;
        convergence_row_ = -3;
        early_rms_.reset();
        return;
    }
    // Rows -3 and -2 are the heading and its rule; row -1 is the first value row, kept only if it
    // is already the RMS gradient.
    if (convergence_row_ < 0) {
        if (convergence_row_ == -1 && contains(line, "RMS gradient"))
            early_rms_ = number_field(line, 3);
        ++convergence_row_;
        return;
    }
    const std::optional<double> value = early_rms_ ? early_rms_ : number_field(line, 3);
    const int n = optimization_cycle_;
    Text text = Text(n) + " ";
    // The padding shrinks as the number grows: step 1 gets three blanks, step 50 two, step 500
    // one.
    for (int limit : {1000, 100, 10})
        if (n - 1 < limit)
            text += "&nbsp;";
    char label[32];
    std::snprintf(label, sizeof label, "%-25s", " RMS &nbsp; ");
    step_line_ = text + label + (value ? fixed_left(*value, 5, 0) : Text("n/a")) + "&nbsp;&nbsp;&nbsp;&nbsp; ";
    ++optimization_cycle_;
    ++convergence_row_;
}

} // namespace CX
