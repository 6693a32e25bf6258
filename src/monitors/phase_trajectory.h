// The phase-space trajectory of a model in an XYZ-like text file: per sample a frame with the
// atom count, the step and the periodic box, then each atom's element, position (Å) and
// velocity (internal units).
#pragma once

#include "monitors/monitor.h"
#include "monitors/output_file_claim.h"

#include <fstream>

namespace CX
{

// The file lies in the report folder. It is claimed and emptied when the first run starts (the
// first reset) or at the first frame, never when the monitor is made; frames of later runs are
// appended. A file that cannot be opened is reported once and its frames are dropped.
class Collect_phase_trajectory : public Monitor_frame
{
public:
    // The registered prototype, without model or file.
    Collect_phase_trajectory();
    // Coordinates and velocities with the given digits after the decimal point.
    Collect_phase_trajectory(Atom_group& model, const Text& file_name, int precision, const Text& name);
    // precision 4, the file "phase_trajectory.xls", or the file named by a second word of the
    // request (its last path component: it stays in the report folder).
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_phase_trajectory"; }
    Text title() const override { return "Phase trajectory"; }
    // Writes one frame; a Text error naming the file when it cannot be written (a full disk),
    // so that the run stops instead of losing its frames.
    void add_data() override;
    // Flaw "Fix me": the trajectory has no presentations.
    Monitor_presentation* new_file_presentation(const Text& file_name) override;
    Monitor_presentation* new_graph_presentation(const Text& name) override;
    // Counters restart; the first reset opens the file, a Text error naming it when it cannot be
    // opened.
    void reset() override;
    // The path written; empty before the file is opened.
    const Text& path() const { return claim_.path(); }

private:
    void open();

    Atom_group* model_;
    Text file_name_;
    Output_file_claim claim_;
    std::ofstream output_;
    int precision_;
};

} // namespace CX
