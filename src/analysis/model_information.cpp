/*
 * Appends to the caller's text an HTML fragment made of two tables with a line of counts between
 * them. The first table takes its rows from the current model's kit and leaves out the cell or the
 * force field when the model has none. The second relies on a molecular sequence that sorts the
 * molecules into kinds and has to be built before it is read. Masses and charges in both tables
 * are worked out with the same atom settings of the kit.
 */
#include "analysis/model_information.h"

#include "core/prototype_repository.h"
#include "forcefield/force_field.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecular_sequence.h"
#include "model/molecule.h"
#include "model/project.h"

#include <cmath>
#include <memory>

namespace CX
{

namespace
{

const char* const table_start = "<table border=1 cellpadding=3 bgcolor=#F8F8F2>";
const char* const gap = "&nbsp;&nbsp;&nbsp;";

Text row(const Text& name, const Text& value) { return "<tr><td>" + name + "</td><td>" + value + "</td></tr>"; }

Text cell_of(const Box& box)
{
    return Text("a=") + Text(box.a_length()) + gap + " b=" + Text(box.b_length()) + gap + " c=" + Text(box.c_length()) +
           "<br/>" + " alpha=" + Text(box.alpha()) + gap + " beta=" + Text(box.beta()) + gap +
           " gamma=" + Text(box.gamma());
}

double total_mass(Model& model)
{
    double mass = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        mass += model.atom(i).mass(model.kit().atom_settings);
    return mass;
}

// The mean charge of the kind's molecules to a millionth of an electron, finer than any force
// field gives charges: the rounding of the sums over many atoms (1e-14) does not show.
Text kind_row(Molecular_type& kind, const Atom_settings& settings)
{
    // Formula and mass come from the first molecule and stand for the whole kind, while the charge
    // is averaged over all of them. The division needs a kind with at least one molecule.
    const Molecule& first = kind.molecule(0);
    double charge = 0;
    for (int i = 0; i < kind.molecule_count(); ++i)
        charge += kind.molecule(i).charge(settings);
    // Adding 0.0 turns a negative zero into plain 0: a mean of -2e-16 rounds to -0.0, which could
    // be shown with a minus sign.
    const double mean = std::round(charge / kind.molecule_count() * 1e6) / 1e6 + 0.0;
    return "<tr><td><h3>" + first.molecular_formula(true) + "</h3></td><td>" + Text(kind.molecule_count()) +
           " molecules</td><td>" + Text(first.mass(settings)) + " Dalton</td><td>" + Text(mean) +
           " electrons</td></tr>";
}

} // namespace

void append_model_information(Text& html)
{
    Project& project = prototype<Project>();
    if (project.model_count() == 0)
        return;
    Model& model = project.current_model();
    Model_kit& kit = model.kit();
    html += table_start;
    html += row("File", kit.file_name());
    const Boundary_conditions& conditions = kit.boundary_conditions();
    html += row("Boundary conditions", conditions.type());
    if (conditions.is_box())
        html += row("Crystal cell", cell_of(conditions.box()));
    // A kit without parts gets no such row, and its force field is not asked for.
    if (kit.has_parts())
        html += row("Force Field", kit.force_field().name);
    html += row("Mass", Text(total_mass(model)) + " Dalton") + "</table>";
    html += "<p>" + Text(model.atom_count()) + " atoms " + gap + Text(model.bond_count()) + " bonds " + gap +
            Text(model.molecule_count()) + " molecules</p>";
    html += table_start;
    const std::unique_ptr<Molecular_sequence> kinds(Molecular_sequence::create(model));
    kinds->build();
    for (int i = 0; i < kinds->type_count(); ++i)
        html += kind_row(kinds->type(i), kit.atom_settings);
    html += "</table>";
}

} // namespace CX
