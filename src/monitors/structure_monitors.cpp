/*
 * Measures how far a model has moved from a stored conformation, as one number per value() call.
 * Two monitors share a base that keeps reference positions in a vector and compare distances atom
 * pair by atom pair, so their cost grows with the square of the atom count. The third packs
 * coordinates into three-row matrices and passes them to qcp_superpose. In create() a new monitor
 * first records its own target's positions, which are then overwritten with this monitor's
 * reference.
 */
#include "monitors/structure_monitors.h"

#include "model/atom.h"
#include "model/model.h"
#include "monitors/superposition.h"

#include <cmath>

namespace CX
{

Distance_matrix_monitor::Distance_matrix_monitor(Model& model, const Text& name, bool backbone)
    : Collect_scalar(backbone ? static_cast<Atom_group*>(&backbone_) : &model, name), model_(&model), backbone_(model),
      backbone_flag_(backbone), model_atom_count_(model.atom_count())
{
    // Read in the body because group() may be backbone_, which is not yet constructed while the
    // base is initialised.
    for (int i = 0; i < group()->atom_count(); ++i)
        reference_.emplace_back(group()->atom(i).position());
}

void Distance_matrix_monitor::reset()
{
    Collect_scalar::reset();
    count_check_.reset();
}

// Compares counts and nothing else: elements and atom order are not looked at. The backbone form
// builds a temporary Backbone of the target, so models with different side chains can fit.
bool Distance_matrix_monitor::fits(Atom_group* target) const
{
    const int n = backbone_flag_ ? Backbone(*target).atom_count() : target->atom_count();
    return n == atom_count();
}

bool Distance_matrix_monitor::can_sample()
{
    // The count is that of the whole model, so an added side-chain atom matters to the backbone
    // form too.
    return count_check_.holds(*this, model_atom_count_, model_->atom_count());
}

double Distance_matrix_monitor::reference_distance(int i, int j) const { return reference_[i].distance(reference_[j]); }

double Distance_matrix_monitor::distance(int i, int j) const
{
    return group()->atom(i).position().distance(group()->atom(j).position());
}

Collect_dRMSD::Collect_dRMSD(Model& model, const Text& name, bool backbone, bool heavy)
    : Distance_matrix_monitor(model, name, backbone), heavy_(heavy)
{
    set_output_file(heavy ? "mon_dRMSD_heavy.xls" : "mon_dRMSD.xls");
}

Monitor* Collect_dRMSD::create(Atom_group* target, const Text&, const Text& name)
{
    if (!fits(target))
        return nullptr;
    // The cast throws std::bad_cast when the target is not a Model.
    auto* made = new Collect_dRMSD(dynamic_cast<Model&>(*target), name, is_backbone(), heavy_);
    made->copy_reference(*this);
    return made;
}

Text Collect_dRMSD::title() const
{
    if (is_backbone())
        return "dRMSD backbone";
    return heavy_ ? "dRMSD heavy" : "dRMSD";
}

double Collect_dRMSD::value()
{
    const int n = atom_count();
    // Fewer than two atoms form no pair, and the mean below would be 0/0.
    if (n < 2)
        return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double deviation = reference_distance(i, j) - distance(i, j);
            sum += deviation * deviation;
        }
    // With 1.0 the product is computed in double; for 100000 atoms n(n-1) would overflow an int.
    return std::sqrt(sum / (n * (n - 1.0) / 2));
}

Collect_Holm_and_Sander_score::Collect_Holm_and_Sander_score(Model& model, const Text& name, bool backbone)
    : Distance_matrix_monitor(model, name, backbone)
{
    set_output_file("mon_Holm-Sander.xls");
}

Monitor* Collect_Holm_and_Sander_score::create(Atom_group* target, const Text&, const Text& name)
{
    if (!fits(target))
        return nullptr;
    auto* made = new Collect_Holm_and_Sander_score(dynamic_cast<Model&>(*target), name, is_backbone());
    made->copy_reference(*this);
    return made;
}

double Collect_Holm_and_Sander_score::value()
{
    double weighted = 0, weights = 0;
    for (int i = 0; i < atom_count(); ++i)
        for (int j = i + 1; j < atom_count(); ++j) {
            const double d0 = reference_distance(i, j), d = distance(i, j);
            // Distant pairs count less: with alpha 20, d0 + d = 40 gives exp(-1). A lone pair
            // stretched from 1 to 2 scores 1/3, as its weight cancels.
            const double w = std::exp(-(d0 + d) * (d0 + d) / (4 * alpha * alpha));
            weights += w;
            if (d0 + d > 0)
                weighted += w * std::fabs(d0 - d) / (d0 + d);
        }
    // The weights sum to zero without pairs, or when every exponential underflows.
    return weights > 0 ? weighted / weights : 0.0;
}

Collect_lRMSD::Collect_lRMSD(Model& model, const Text& name, bool backbone)
    : Collect_scalar(&model, name), model_(&model), backbone_(backbone), atom_count_(model.atom_count()),
      reference_(MatInit(3, atom_count_)), work_(nullptr)
{
    // The destructor does not run for a half-built object, so the first matrix must be released
    // here if the second cannot be had.
    try {
        work_ = MatInit(3, atom_count_);
    } catch (...) {
        matrix_release(reference_);
        throw;
    }
    columns_ = fill(reference_);
    set_output_file(backbone ? "mon_lRMSD_backbone.xls" : "mon_lRMSD.xls");
}

Collect_lRMSD::~Collect_lRMSD()
{
    matrix_release(reference_);
    matrix_release(work_);
}

Monitor* Collect_lRMSD::create(Atom_group* target, const Text&, const Text& name)
{
    // Equal atom counts give both reference matrices the same width, which keeps the copy below in
    // bounds.
    if (target->atom_count() != atom_count_)
        return nullptr;
    auto* made = new Collect_lRMSD(dynamic_cast<Model&>(*target), name, backbone_);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < columns_; ++i)
            made->reference_[k][i] = reference_[k][i];
    return made;
}

void Collect_lRMSD::reset()
{
    Collect_scalar::reset();
    count_check_.reset();
}

bool Collect_lRMSD::can_sample() { return count_check_.holds(*this, atom_count_, model_->atom_count()); }

// Packs the chosen atoms into consecutive columns in model order. There is no bound check: the
// matrix needs a column for every monitored atom the model has now.
int Collect_lRMSD::fill(double** matrix) const
{
    int column = 0;
    for (int i = 0; i < model_->atom_count(); ++i) {
        const Atom& atom = model_->atom(i);
        if (backbone_ && !atom.is_backbone())
            continue;
        matrix[0][column] = atom.x();
        matrix[1][column] = atom.y();
        matrix[2][column] = atom.z();
        ++column;
    }
    return column;
}

double Collect_lRMSD::value()
{
    // Refilled on each call because qcp_superpose centres both matrices in place. The reference
    // stays centred afterwards, which leaves the rmsd unchanged since translation is removed
    // anyway.
    const int columns = fill(work_);
    CX_REQUIRE(columns == columns_, "The backbone of the model has changed since the monitor was made.");
    double rotation[9];
    return qcp_superpose(reference_, work_, columns, rotation, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
}

} // namespace CX
