/*
 * Shows a crystal by filling the model with copies of its original atoms, one set per extra cell,
 * and placing them by lattice vectors. Changing the lattice just moves the atoms already there,
 * while changing the numbers of cells erases the old copies and makes new ones. The atom order
 * carries the structure: the original cell comes first and each copy follows as an equal block.
 * Applying turns the copies into ordinary atoms and enlarges the box to hold them.
 */
#include "model/crystal_builder.h"

#include "core/user.h"
#include "model/cleaner.h"
#include "model/model.h"

#include <unordered_set>

namespace CX
{

namespace
{

// Listeners of the model may call back while atoms are made or moved; a nested call returns.
class Reentry_guard
{
public:
    // Notes whether the flag was free before raising it. A nested guard finds it raised and leaves
    // it so on destruction; the outermost one lowers it, also when an exception passes.
    explicit Reentry_guard(bool& running) : running_(running), entered_(!running) { running_ = true; }
    ~Reentry_guard()
    {
        if (entered_)
            running_ = false;
    }
    Reentry_guard(const Reentry_guard&) = delete;
    Reentry_guard& operator=(const Reentry_guard&) = delete;
    bool entered() const { return entered_; }

private:
    bool& running_;
    bool entered_;
};

// Shared by all builders, not kept per model. There are two flags because rebuild itself calls
// reposition, which a single flag would turn into a no-op.
bool rebuilding = false;
bool repositioning = false;

} // namespace

Crystal_builder_impl::Crystal_builder_impl(Model& model) : model_(&model)
{
    // A box that was already set up is respected; just the untouched default cube is fitted to the
    // atoms.
    if (model.kit().box().is_default_cube())
        fit_box();
}

Model& Crystal_builder_impl::model()
{
    CX_REQUIRE(model_ != nullptr, "The crystal builder prototype has no model.");
    return *model_;
}

Vector_3D& Crystal_builder_impl::a() { return model().kit().box().a(); }
Vector_3D& Crystal_builder_impl::b() { return model().kit().box().b(); }
Vector_3D& Crystal_builder_impl::c() { return model().kit().box().c(); }
double Crystal_builder_impl::mod_a() { return model().kit().box().a_length(); }
double Crystal_builder_impl::mod_b() { return model().kit().box().b_length(); }
double Crystal_builder_impl::mod_c() { return model().kit().box().c_length(); }
double Crystal_builder_impl::alpha() { return model().kit().box().alpha(); }
double Crystal_builder_impl::beta() { return model().kit().box().beta(); }
double Crystal_builder_impl::gamma() { return model().kit().box().gamma(); }

void Crystal_builder_impl::set_lattice(double a, double b, double c, double alpha, double beta, double gamma)
{
    model().kit().box().set_lattice(a, b, c, alpha, beta, gamma);
    reposition();
}

void Crystal_builder_impl::set_vectors(const Vector_3D& a, const Vector_3D& b, const Vector_3D& c)
{
    model().kit().box().set_vectors(a, b, c);
    reposition();
}

void Crystal_builder_impl::set_copies(int na, int nb, int nc)
{
    if (na < 1 || nb < 1 || nc < 1) {
        user().error("The numbers of cells along a, b and c must be 1 or more.");
        return;
    }
    if (na == na_ && nb == nb_ && nc == nc_)
        return;
    if (na == 1 && nb == 1 && nc == 1)
        release_current();
    else
        make_current();
    // Stored before rebuilding, which takes the number of copies and their places from these
    // counts.
    na_ = na;
    nb_ = nb;
    nc_ = nc;
    rebuild();
    model().kit().views().fit_to_screen();
}

void Crystal_builder_impl::rebuild()
{
    Reentry_guard guard(rebuilding);
    if (!guard.entered())
        return;
    {
        // Copies that an edit of the model removed meanwhile are gone already.
        std::unordered_set<const Atom*> present;
        // Listed copies are matched by address against the atoms the model still has.
        for (int i = 0; i < model().atom_count(); ++i)
            present.insert(&model().atom(i));
        // The cleaner erases at the end of this block, so the old copies are gone before new ones
        // are made.
        Cleaner cleaner(model());
        for (int i = copies_.atom_count() - 1; i >= 0; --i)
            if (present.count(&copies_.atom(i)) > 0)
                cleaner.atoms.add(&copies_.atom(i));
    }
    copies_.clear();
    // The original is one of the cells: 2 x 2 x 1 needs 3 copies.
    model().replicate(na_ * nb_ * nc_ - 1, &copies_);
    reposition();
}

// Copies along c are laid at +k·c, a lattice vector, so that every copy lies inside the box
// that apply grows to, whatever the angles of the cell.
void Crystal_builder_impl::reposition()
{
    Reentry_guard guard(repositioning);
    if (!guard.entered())
        return;
    Model& m = model();
    // Atoms per cell, relying on the total being a whole multiple of the cell count: 24 atoms in 2
    // x 3 x 1 cells give 4.
    const int n = m.atom_count() / (na_ * nb_ * nc_);
    const Box& box = m.kit().box();
    // The first block is the original cell, which stays put. Since k runs fastest, cell (1, 0, 1)
    // of 2 x 2 x 2 with 4 atoms each starts at atom 5 * 4 = 20.
    int offset = n;
    for (int i = 0; i < na_; ++i)
        for (int j = 0; j < nb_; ++j)
            for (int k = 0; k < nc_; ++k) {
                if (i == 0 && j == 0 && k == 0)
                    continue;
                for (int l = 0; l < n; ++l) {
                    Point_3D_impl p(m.atom(l).position());
                    p.add_scaled(i, box.a());
                    p.add_scaled(j, box.b());
                    p.add_scaled(k, box.c());
                    m.atom(offset + l).set_position(p, false);
                }
                offset += n;
            }
}

bool Crystal_builder_impl::use_PBC() { return model().kit().boundary_conditions().uses_kit_box(); }

void Crystal_builder_impl::set_use_PBC(bool on)
{
    Boundary_conditions& conditions = model().kit().boundary_conditions();
    // Returning to the kit's box first drops any earlier box of their own, so switching off again
    // copies the present vectors.
    conditions.use_kit_box();
    // A box of their own keeps the present vectors whatever later edits do to the kit's box.
    if (!on)
        conditions.copy_box();
    conditions.set_type("Box");
}

void Crystal_builder_impl::apply()
{
    // Forgets the copies without erasing them, so a later rebuild no longer removes them and they
    // count as original atoms.
    copies_.clear();
    Box& box = model().kit().box();
    // Scaled while the counts still hold: an edge of 10 with 3 cells becomes 30. Resetting them
    // first would leave the box at one cell.
    box.scale_a(na_);
    box.scale_b(nb_);
    box.scale_c(nc_);
    na_ = nb_ = nc_ = 1;
    release_current();
}

void Crystal_builder_impl::from_fractional_to_cartesian()
{
    Model& m = model();
    const Box& box = m.kit().box();
    for (int i = 0; i < m.atom_count(); ++i) {
        Atom& atom = m.atom(i);
        Point_3D_impl p;
        // The stored coordinates are taken as fractions of the edges: (0.5, 0.25, 0.1) in a
        // rectangular 10 x 20 x 30 box becomes (5, 5, 3). A second call would scale the result
        // again.
        p.add_scaled(atom.x(), box.a());
        p.add_scaled(atom.y(), box.b());
        p.add_scaled(atom.z(), box.c());
        atom.set_position(p, false);
    }
}

void Crystal_builder_impl::fit_box() { model().kit().box().fit_to_model(model(), true, 1.5); }

} // namespace CX
