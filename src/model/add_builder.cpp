/*
 * Keeps a second model, the addition, beside a target model, moves or turns either one, and merges
 * the addition into the target on acceptance. Loading makes the builder the current editor;
 * cancelling or accepting releases it. Three pointers choose which model moves, which is the
 * reference and which is examined for overlaps, so the same code serves both directions.
 * Overlapping molecules are only hidden while the user works; their removal waits for acceptance.
 */
#include "model/add_builder.h"

#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/cleaner.h"
#include "model/molecule.h"
#include "model/visual_style.h"

namespace CX
{

namespace
{

const Visual_style ball_and_stick(Visual_style::ball_and_stick);

// Half the sum of the covalent and van der Waals radii, in ångström.
double overlap_radius(const Atom& atom)
{
    return (atom.element().covalent_radius() + atom.element().van_der_Waals_radius()) / 2;
}

void show_all(Model& model)
{
    for (int i = 0; i < model.atom_count(); ++i)
        model.atom(i).kit().visual_atoms().show(true);
    for (int i = 0; i < model.bond_count(); ++i)
        model.bond(i).kit().visual_bonds().show(true);
}

void hide(Atom& atom)
{
    atom.kit().visual_atoms().show(false);
    for (int i = 0; i < atom.bound_count(); ++i)
        atom.bond(i).kit().visual_bonds().show(false);
}

} // namespace

// The rotation step is π/30 radians, so 15 turns make 90°. examined_ points into addition_, which
// must stay declared before it to be initialised first.
Add_builder_impl::Add_builder_impl(Model& target)
    : target_(&target), addition_(prototype<Model>().clone()), translation_increment_(1.0),
      rotation_increment_(0.10471975511965977), moving_(&target), reference_(&target), examined_(&addition_())
{
}

bool Add_builder_impl::load(const char* file, const char* format)
{
    make_current();
    // The prototypes are set before the file is read, and on clones, so that the target's own keep
    // their drawing style.
    Atom* atom = target_->atom_prototype().clone(Element("Dummy"));
    atom->kit().visual_atoms().set_type(ball_and_stick);
    addition().set_atom_prototype(atom);
    Bond* bond = target_->bond_prototype().clone();
    bond->kit().visual_bonds().set_type(ball_and_stick);
    addition().set_bond_prototype(bond);
    bool loaded = false;
    try {
        loaded = addition().load(file, format);
    } catch (...) {
        cancel();
        throw;
    }
    // A file that could not be read (the reader told why) adds nothing and opens no panel.
    if (!loaded) {
        cancel();
        return false;
    }
    for (int i = 0; i < addition().atom_count(); ++i) {
        addition().atom(i).kit().visual_atoms().set_type(ball_and_stick);
        addition().atom(i).kit().visual_atoms().renew();
    }
    for (int i = 0; i < addition().bond_count(); ++i) {
        addition().bond(i).kit().visual_bonds().set_type(ball_and_stick);
        addition().bond(i).kit().visual_bonds().renew();
    }
    prototype<Add_model_dialog>().show();
    return true;
}

void Add_builder_impl::cancel()
{
    addition().clear();
    release_current();
}

void Add_builder_impl::accept()
{
    for (int i = 0; i < addition().atom_count(); ++i)
        addition().atom(i).kit().visual_atoms().renew_color();
    // Removal has to precede the merge, while the two models are still separate and can be
    // compared.
    if (!overlap_allowed_)
        mark_overlaps(true);
    target_->add(addition());
    release_current();
}

void Add_builder_impl::select_addition()
{
    addition().kit().selection().clear();
    // Inverting an empty selection selects every atom of the addition.
    addition().kit().selection().invert();
    target_->kit().selection().clear();
}

void Add_builder_impl::allow_overlap(bool on)
{
    overlap_allowed_ = on;
    mark_overlaps(false);
}

void Add_builder_impl::remove_overlap_from_addition(bool yes)
{
    reference_ = yes ? target_ : &addition();
    examined_ = yes ? &addition() : target_;
    mark_overlaps(false);
}

void Add_builder_impl::move_current(bool yes) { moving_ = yes ? target_ : &addition(); }

void Add_builder_impl::step(double x, double y, double z)
{
    // A negative increment reverses the direction: down with -2 moves by +2 along y.
    const double s = translation_increment_;
    moving_->move(Vector_3D_impl(x * s, y * s, z * s));
    mark_overlaps(false);
}

// The axis passes through the origin, not the model's centre, so a model lying off the axis is
// also displaced. Overlaps are not marked again here: what is hidden stays so until the next pass.
void Add_builder_impl::turn(double x, double y, double z)
{
    moving_->rotate(Vector_3D_impl(x, y, z), Point_3D_impl(0, 0, 0), rotation_increment_);
}

void Add_builder_impl::mark_overlapping_atoms()
{
    for (int i = 0; i < examined_->atom_count(); ++i) {
        Atom& atom = examined_->atom(i);
        const double r_i = overlap_radius(atom);
        bool overlaps = false;
        for (int j = 0; j < reference_->atom_count() && !overlaps; ++j) {
            const Atom& other = reference_->atom(j);
            const double reach = r_i + overlap_radius(other);
            // Squares are compared to spare a square root, and strictly: radii of 1 and 1.5 give a
            // reach of 2.5, so a distance of 2.5 (6.25 against 6.25) is no overlap, while 2 (4
            // against 6.25) is one.
            overlaps = atom.position().squared_distance(other.position()) < reach * reach;
        }
        atom.kit().set_overlap_mark(overlaps ? 1 : 0);
    }
}

void Add_builder_impl::mark_overlaps(bool remove)
{
    show_all(*reference_);
    show_all(*examined_);
    // With overlap allowed the pass ends here, having only brought back what an earlier one hid.
    if (overlap_allowed_)
        return;
    mark_overlapping_atoms();
    int count = 0;
    // Removal goes through the cleaner, so that no pick or selection keeps a removed atom.
    Cleaner cleaner(*examined_);
    for (int m = 0; m < examined_->molecule_count(); ++m) {
        Molecule& molecule = examined_->molecule(m);
        bool overlapping = false;
        for (int i = 0; i < molecule.atom_count(); ++i)
            overlapping = overlapping || molecule.atom(i).kit().overlap_mark() != 0;
        if (!overlapping)
            continue;
        ++count;
        if (remove)
            cleaner.molecules.add(&molecule);
        for (int i = 0; i < molecule.atom_count(); ++i) {
            Atom& atom = molecule.atom(i);
            // A mark serves one pass only, so it is cleared once its molecule has been judged.
            atom.kit().set_overlap_mark(0);
            if (remove)
                cleaner.atoms.add(&atom);
            else
                hide(atom);
        }
    }
    cleaner.clean();
    user().status(Text(count) + " overlapped molecules");
}

} // namespace CX
