/*
 * Writes a model's positions and velocities as text frames to a file it holds exclusively. reset()
 * and add_data() both go through open(), which claims a path and opens it once; the stream then
 * stays open, so later frames follow earlier ones. Failures to open or write are thrown as errors
 * naming the path.
 */
#include "monitors/phase_trajectory.h"

#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"

#include <iomanip>
#include <sstream>

namespace CX
{

namespace
{
// The last component of a path.
Text file_part(const std::string& path)
{
    // Both slash styles count as separators, so "runs/a.xls" gives "a.xls" and a path ending in a
    // slash gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? Text(path.c_str()) : Text(path.substr(slash + 1).c_str());
}
} // namespace

// Has no model to sample; it serves to have create() called on it.
Collect_phase_trajectory::Collect_phase_trajectory() : Monitor_frame("Prototype"), model_(nullptr), precision_(0) {}

Collect_phase_trajectory::Collect_phase_trajectory(Atom_group& model, const Text& file_name, int precision,
                                                   const Text& name)
    : Monitor_frame(name), model_(&model), file_name_(file_name), precision_(precision)
{
}

Monitor* Collect_phase_trajectory::create(Atom_group* target, const Text& request, const Text& name)
{
    std::istringstream words(request.c_str());
    std::string class_name, path;
    // The first word of the request is read only to skip it; the path ends at the next white
    // space.
    words >> class_name >> path;
    const Text file = path.empty() ? Text("phase_trajectory.xls") : file_part(path);
    // An empty name or ".." is no usable file name, so both fall back to the default.
    return new Collect_phase_trajectory(*target, file.size() > 0 && file != ".." ? file : "phase_trajectory.xls", 4,
                                        name);
}

Monitor_presentation* Collect_phase_trajectory::new_file_presentation(const Text&) { CX_FLAW("Fix me"); }

Monitor_presentation* Collect_phase_trajectory::new_graph_presentation(const Text&) { CX_FLAW("Fix me"); }

void Collect_phase_trajectory::reset()
{
    Monitor_frame::reset();
    open();
}

void Collect_phase_trajectory::open()
{
    // An open stream is kept as it is, since opening again would truncate the frames already
    // written.
    if (output_.is_open())
        return;
    output_.open(claim_.claim(file_name_).c_str(), std::ios::out | std::ios::trunc);
    if (output_.is_open())
        return;
    // Copied before the release, which empties the path that the message needs. Releasing also
    // frees the name for a later attempt.
    const Text path = claim_.path();
    claim_.release();
    throw "Can not open file " + path + "; the phase trajectory cannot be written.";
}

void Collect_phase_trajectory::add_data()
{
    Model& model = dynamic_cast<Model&>(*model_);
    // Covers a frame taken without an earlier reset(); otherwise it does nothing.
    open();
    output_ << model.atom_count() << "\n";
    output_ << " after         " << step_count() << " steps, ";
    const Boundary_conditions& conditions = model.kit().boundary_conditions();
    if (conditions.is_box()) {
        const Box& box = conditions.box();
        output_ << " BOX:  " << box.a_length() << "  " << box.b_length() << "  " << box.c_length() << " ";
    }
    output_ << "\n";
    output_ << std::fixed << std::setprecision(precision_);
    // Room for a sign, two integer digits and the point: with precision 4 the width is 8, which
    // "-12.3456" fills exactly. Longer numbers widen the column and are not cut.
    const int width = precision_ + 4;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        const Vector_3D& v = atom.kit().velocity();
        output_ << std::setw(5) << atom.element().symbol() << " ";
        for (double x : {atom.x(), atom.y(), atom.z(), v.x(), v.y(), v.z()})
            output_ << std::setw(width) << x << " ";
        output_ << "\n";
    }
    // A frame reaches the file whole, in a few writes rather than one per atom.
    output_.flush();
    // Checked after the flush, because buffered output can fail only when it is really written.
    if (!output_)
        throw "Can not write file " + claim_.path() + ": the disk may be full.";
}

} // namespace CX
