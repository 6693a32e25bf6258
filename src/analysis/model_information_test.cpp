// The model information report: the rows a model's state calls for, its counts, and one row per
// kind of molecule with the kind's formula, count, mass and mean charge.
#include "analysis/model_information.h"

#include "core/prototype_repository.h"
#include "forcefield/force_field.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/atom.h"
#include "model/builder.h"
#include "model/kit_parts.h"
#include "model/project.h"
#include "testing/test.h"

#include <string>
#include <vector>

namespace CX
{

class Model_information_test : public Test
{
public:
    Model_information_test() : Test("correctness") {}

    void run() override
    {
        // The report is about the registered project's current model: the project is emptied
        // for the test and given its models back afterwards.
        Project& project = prototype<Project>();
        std::vector<Model*> held;
        while (project.model_count() > 0)
            held.push_back(project.remove_model_at(0));
        empty_project(project);
        end_sub_test();
        model_in_vacuum(project);
        end_sub_test();
        crystal_with_force_field(project);
        end_sub_test();
        neutral_molecules(project);
        end_sub_test();
        for (Model* model : held)
            project.add_model(model);
    }

private:
    static std::string report()
    {
        Text html;
        append_model_information(html);
        return html.c_str();
    }

    static bool has(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }

    // A molecule of the elements bonded to the first, each given the charge, which the first
    // makes up for.
    static void add_molecule(Model& model, std::vector<const char*> symbols, double charge)
    {
        Default_builder builder;
        Atom* centre = builder.add_atom(model, Element(symbols[0]));
        centre->set_charge(-charge * double(symbols.size() - 1));
        for (std::size_t i = 1; i < symbols.size(); ++i) {
            Atom* atom = builder.add_atom(model, Element(symbols[i]));
            atom->set_charge(charge);
            atom->set_position_raw(double(i), 0, model.atom_count());
            builder.add_bond(model, *centre, *atom, Order(1));
        }
        centre->set_position_raw(0, 0, model.atom_count());
    }

    // Two waters (one with charges), one methane, as the model's molecules in that order.
    static void fill(Model& model)
    {
        add_molecule(model, {"O", "H", "H"}, 0.4);
        add_molecule(model, {"O", "H", "H"}, 0.0);
        add_molecule(model, {"C", "H", "H", "H", "H"}, 0.0);
        model.detect_molecules();
    }

    void empty_project(Project& project) { CX_CHECK(project.model_count() == 0 && report().empty()); }

    void model_in_vacuum(Project& project)
    {
        // A model without force field: no kit parts, whatever the run mode registered.
        const Kit_parts_factory_scope no_parts(nullptr);
        Model* model = new Model_impl;
        fill(*model);
        project.add_model(model);
        const std::string html = report();
        CX_CHECK(html.starts_with("<table border=1 cellpadding=3 bgcolor=#F8F8F2><tr><td>File</td><td>New.cxm</td></tr>"
                                  "<tr><td>Boundary conditions</td><td>Vacuum</td></tr><tr><td>Mass</td><td>"));
        CX_CHECK(!has(html, "Crystal cell") && !has(html, "Force Field"));
        CX_CHECK(has(html, "<p>11 atoms &nbsp;&nbsp;&nbsp;8 bonds &nbsp;&nbsp;&nbsp;3 molecules</p>"));
        // Two kinds: the waters (mean charge 0) and methane.
        CX_CHECK(has(html, "<tr><td><h3>H<sub>2</sub>O</h3></td><td>2 molecules</td><td>"));
        CX_CHECK(has(html, "<tr><td><h3>CH<sub>4</sub></h3></td><td>1 molecules</td><td>"));
        CX_CHECK(has(html, " Dalton</td><td>0 electrons</td></tr>") && !has(html, "e-"));
        delete project.remove_model(model);
    }

    // Neutral molecules whose charges do not sum to exactly 0 in floating point (-0.9 + 3 x 0.3)
    // are shown neutral however many there are.
    void neutral_molecules(Project& project)
    {
        const Kit_parts_factory_scope no_parts(nullptr);
        Model* model = new Model_impl;
        for (int i = 0; i < 200; ++i)
            add_molecule(*model, {"N", "H", "H", "H"}, 0.3);
        model->detect_molecules();
        project.add_model(model);
        const std::string html = report();
        CX_CHECK_MSG(html.c_str(),
                     has(html, "200 molecules</td><td>") && has(html, " Dalton</td><td>0 electrons</td></tr>"));
        delete project.remove_model(model);
    }

    void crystal_with_force_field(Project& project)
    {
        Test_models<> models;
        Model* model = prototype<Model>().clone();
        fill(*model);
        model->kit().box().set_lattice(10, 10, 10, 90, 90, 90);
        model->kit().boundary_conditions().use_kit_box();
        project.add_model(model);
        const std::string html = report();
        CX_CHECK(has(html, "<tr><td>Boundary conditions</td><td>Box</td></tr><tr><td>Crystal cell</td><td>a=10"));
        CX_CHECK(has(html, "<br/> alpha=90&nbsp;&nbsp;&nbsp; beta=90&nbsp;&nbsp;&nbsp; gamma=90</td></tr>"));
        CX_CHECK(has(html, "<tr><td>Force Field</td><td>" + std::string(model->kit().force_field().name.c_str())));
        delete project.remove_model(model);
    }
};

namespace
{
Model_information_test model_information_test;
}

} // namespace CX
