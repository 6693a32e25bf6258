// The Edit and Select menus' operations on a small model of two molecules (one of them with a
// residue): deleting keeps the model consistent and needs a selection, centring uses the mass
// centre, disorienting turns only molecules with a selected atom, freezing toggles by content,
// the selection grows to whole residues and molecules, and one view's drawings show and hide.
#include "model/model_editing.h"

#include "core/user.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/builder.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "model/test_support/shown_drawings.h"
#include "model/visual.h"
#include "model/visual_style.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <cstring>

namespace CX
{

namespace
{

Atom& add_atom(Model& model, const char* symbol, double x, double y, double z)
{
    Atom* atom = Default_builder().add_atom(model, Element(symbol));
    atom->set_position_raw(x, y, z);
    return *atom;
}

// Water (atoms 0-2, residue HOH) and hydrogen chloride (atoms 3-4), both bound and detected as
// molecules; atom 5, a lone argon, joins no molecule unless asked to.
void make_model(Model& model)
{
    add_atom(model, "O", 0, 0, 0);
    add_atom(model, "H", 0.96, 0, 0);
    add_atom(model, "H", -0.24, 0.93, 0);
    add_atom(model, "Cl", 5, 0, 0);
    add_atom(model, "H", 6.27, 0, 0);
    model.add_bond(new Default_bond(model.atom(0), model.atom(1), Order(1)));
    model.add_bond(new Default_bond(model.atom(0), model.atom(2), Order(1)));
    model.add_bond(new Default_bond(model.atom(3), model.atom(4), Order(1)));
    model.detect_molecules();
    Residue* water = new Residue_impl;
    for (int i = 0; i < 3; ++i)
        water->add_atom(model.atom(i));
    model.add_residue(water);
    add_atom(model, "Ar", 0, 8, 0);
}

void select(Model& model, std::initializer_list<int> atoms)
{
    model.kit().selection().clear();
    for (int i : atoms)
        model.kit().selection().select(model.atom(i), true);
}

Text selected(Model& model)
{
    Text list;
    for (int i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).kit().is_selected())
            list += Text(i);
    return list;
}

Text frozen(Model& model)
{
    Text list;
    for (int i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).kit().is_frozen())
            list += Text(i);
    return list;
}

} // namespace

class Model_editing_test : public Test
{
public:
    Model_editing_test() : Test("correctness") {}

    void run() override
    {
        deleting();
        end_sub_test();
        centring_and_turning();
        end_sub_test();
        freezing_by_content();
        end_sub_test();
        expanding_the_selection();
        end_sub_test();
        showing_and_hiding_in_one_view();
        end_sub_test();
    }

private:
    void deleting()
    {
        Model_impl model;
        make_model(model);
        CX_CHECK(delete_selected_atoms(model) == 0 && delete_selected_bonds(model) == 0);
        CX_CHECK(model.atom_count() == 6 && model.bond_count() == 3);
        // The oxygen goes with its two bonds; the molecule keeps its hydrogens.
        select(model, {0});
        CX_CHECK(delete_selected_atoms(model) == 1);
        CX_CHECK(model.atom_count() == 5 && model.bond_count() == 1);
        CX_CHECK(model.atom(0).bound_count() == 0);
        // A bond goes when both its atoms are selected; the atoms stay.
        select(model, {2, 3});
        CX_CHECK(delete_selected_bonds(model) == 1);
        CX_CHECK(model.atom_count() == 5 && model.bond_count() == 0);
    }

    void centring_and_turning()
    {
        Model_impl model;
        make_model(model);
        centre_model(model);
        Point_3D_impl centre;
        Mass_centre(model, model.kit().atom_settings).compute(centre, nullptr, nullptr);
        CX_CHECK(centre.distance(Point_3D_impl(0, 0, 0)) < 1e-12);
        // The geometric centre is elsewhere: chlorine and argon outweigh the hydrogens.
        Point_3D_impl geometric;
        for (int i = 0; i < model.atom_count(); ++i)
            geometric += Vector_3D_impl(model.atom(i).x(), model.atom(i).y(), model.atom(i).z());
        CX_CHECK(geometric.distance(Point_3D_impl(0, 0, 0)) / model.atom_count() > 1);
        CX_CHECK(!move_molecules_to_box(model));
        Mass_centre(model, model.kit().atom_settings).compute(centre, nullptr, nullptr);
        CX_CHECK(centre.distance(Point_3D_impl(0, 0, 0)) < 1e-12);

        const Point_3D_impl hydrogen(model.atom(1).position()), chlorine(model.atom(3).position());
        select(model, {4});
        CX_CHECK(disorient_selected_molecules(model) == 1);
        CX_CHECK(model.atom(1).position().distance(hydrogen) == 0);
        CX_CHECK(model.atom(3).position().distance(chlorine) > 1e-6);
        CX_CHECK(std::abs(model.atom(3).position().distance(model.atom(4).position()) - 1.27) < 1e-9);
    }

    void freezing_by_content()
    {
        Model_impl model;
        make_model(model);
        select(model, {0, 1});
        CX_CHECK(freeze_selected(model) == 2 && frozen(model) == Text("01"));
        select(model, {1, 4});
        CX_CHECK(freeze_selected(model) == 1 && frozen(model) == Text("014"));
        // Everything selected is frozen already: the whole model thaws.
        CX_CHECK(freeze_selected(model) == 0 && frozen(model) == Text(""));
        select(model, {2});
        freeze_selected(model);
        select(model, {});
        CX_CHECK(freeze_selected(model) == 0 && frozen(model) == Text(""));
        Model_impl empty;
        CX_CHECK(freeze_selected(empty) == 0);
    }

    void expanding_the_selection()
    {
        Model_impl model;
        make_model(model);
        select(model, {1, 2, 4});
        CX_CHECK(expand_selection_to_molecules(model) == 5 && selected(model) == Text("01234"));
        // The hydrogen of HCl lies in no residue: it grows to its molecule.
        select(model, {1, 4});
        CX_CHECK(expand_selection_to_residues(model) == 5 && selected(model) == Text("01234"));
        select(model, {5});
        Standard_output_capture output;
        CX_CHECK(expand_selection_to_molecules(model) == 1);
        CX_CHECK(has_text(output.text(), "There are atoms not included in molecules.\nTry to detect molecules."));
    }

    void showing_and_hiding_in_one_view()
    {
        Model_impl model;
        make_model(model);
        for (int i = 0; i < model.atom_count(); ++i)
            for (int view = 0; view < 2; ++view)
                model.atom(i).kit().add_visual_atom(new Shown_atom(model.atom(i).kit()));
        for (int i = 0; i < model.bond_count(); ++i)
            for (int view = 0; view < 2; ++view)
                model.bond(i).kit().add_visual_bond(new Shown_bond(model.bond(i).kit()));
        auto atom_shown = [&](int i, int view) { return is_shown(model.atom(i).kit(), view); };
        auto bond_shown = [&](int i, int view) { return is_shown(model.bond(i).kit(), view); };
        select(model, {3, 4});
        hide_selected(model, 1);
        CX_CHECK(!atom_shown(3, 1) && !atom_shown(4, 1) && !bond_shown(2, 1));
        CX_CHECK(atom_shown(3, 0) && bond_shown(2, 0) && atom_shown(0, 1) && bond_shown(0, 1));
        CX_CHECK(selected(model) == Text("34"));
        show_all(model, 1);
        CX_CHECK(atom_shown(3, 1) && atom_shown(4, 1) && bond_shown(2, 1));

        // A style in view 1: the selected atoms and bonds and the prototypes take it; with nothing
        // selected, every atom and bond in that view; view 0 keeps its style.
        for (int view = 0; view < 2; ++view)
            model.atom_prototype().kit().add_visual_atom(new Shown_atom(model.atom_prototype().kit()));
        auto kind = [&](int i, int view) {
            return dynamic_cast<Shown_atom&>(model.atom(i).kit().visual_atoms().part(view)).style_kind;
        };
        set_visual_style(model, 1, Visual_style(Visual_style::cpk));
        CX_CHECK(kind(3, 1) == Visual_style::cpk && kind(4, 1) == Visual_style::cpk && kind(0, 1) == -1);
        CX_CHECK(dynamic_cast<Shown_atom&>(model.atom_prototype().kit().visual_atoms().part(1)).style_kind ==
                 Visual_style::cpk);
        select(model, {});
        set_visual_style(model, 1, Visual_style(Visual_style::stick));
        CX_CHECK(kind(0, 1) == Visual_style::stick && kind(5, 1) == Visual_style::stick && kind(0, 0) == -1);
        Model_impl empty;
        set_visual_style(empty, 0, Visual_style(Visual_style::cpk));
    }
};

static Model_editing_test model_editing_test;

} // namespace CX
