// The factory of monitors by kind word.
#include "monitors/monitor_kinds.h"

#include "core/user.h"
#include "model/atom_groups.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/project.h"
#include "monitors/dipole_monitors.h"
#include "monitors/geometric_monitors.h"
#include "monitors/liquid_monitors.h"
#include "monitors/performance_monitor.h"
#include "monitors/second_virial.h"
#include "monitors/structure_monitors.h"
#include "monitors/thermodynamic_monitors.h"

namespace CX
{

namespace
{

// Every monitor made here carries this name, the copies on other models included.
const char* const made_name = "model";

// Holds the one picker that registering and asking share. Being a function-local static, it is
// built on the first call, so it exists however early a registration comes.
std::function<void(Geometry_pick, bool)>& geometry_picker()
{
    static std::function<void(Geometry_pick, bool)> picker;
    return picker;
}

// Hands the pick to the registered picker, or tells the user what to do when there is none. An
// empty std::function tests as false, so registering nullptr brings the message back.
void ask_for_pick(Geometry_pick pick, bool for_all)
{
    if (geometry_picker()) {
        geometry_picker()(pick, for_all);
        return;
    }
    // Indexed by the value of Geometry_pick, so the texts must keep the order of the enumerators:
    // distance 0, angle 1, dihedral_angle 2.
    static const char* const what[] = {"distance: select exactly two atoms", "angle: pick its three atoms",
                                       "dihedral angle: pick its four atoms"};
    user().info(Text("To monitor a ") + what[static_cast<int>(pick)] + " in the geometry panel.");
}

// A made monitor of a kind that needs no picked atoms, or null for another word.
Monitor* new_monitor(Model& model, const Text& kind)
{
    struct Kind {
        const char* word;
        std::function<Monitor*(Model&)> make;
    };
    // Each word is bound to a function that builds its monitor, so nothing is constructed until a
    // word matches. A word added here must also go into monitor_kind_words() to be listed, and a
    // listed word without an entry here or a branch in make_monitor_of_kind() yields null.
    static const Kind kinds[] = {
        {"lRMSD", [](Model& m) { return new Collect_lRMSD(m, made_name, false); }},
        {"lRMSD backbone", [](Model& m) { return new Collect_lRMSD(m, made_name, true); }},
        {"dRMSD", [](Model& m) { return new Collect_dRMSD(m, made_name, false, false); }},
        {"dRMSD backbone", [](Model& m) { return new Collect_dRMSD(m, made_name, true, false); }},
        {"Holm-Sander", [](Model& m) { return new Collect_Holm_and_Sander_score(m, made_name, false); }},
        {"Holm-Sander backbone", [](Model& m) { return new Collect_Holm_and_Sander_score(m, made_name, true); }},
        {"crystal recognition", [](Model& m) { return new Collect_crystal_recognition(m, made_name); }},
        {"self-diffusion", [](Model& m) { return new Collect_self_diffusion(m, made_name); }},
        {"dipole moment", [](Model& m) { return new Collect_dipole_moment(m, made_name); }},
        {"dielectric permittivity (isotropic)",
         [](Model& m) { return new Collect_dielectric_permittivity(m, made_name, true); }},
        {"dielectric permittivity", [](Model& m) { return new Collect_dielectric_permittivity(m, made_name); }},
        {"second virial", [](Model& m) { return new Collect_second_virial_coefficient(m, made_name); }},
        {"performance", [](Model& m) { return new Collect_performance(m, made_name); }},
        {"group temperature",
         [](Model& m) { return new Collect_temperature(m, made_name, Collect_temperature::Selected{}); }},
    };
    // The whole word must be equal, so "lRMSD" does not catch "lRMSD backbone" and the order of
    // the table does not matter.
    for (const Kind& k : kinds)
        if (kind == k.word)
            return k.make(model);
    return nullptr;
}

// Takes its two atoms from the model's present selection. With one or three atoms selected it asks
// for a pick and returns null; for_all is only passed on to that request.
Monitor* new_distance_monitor(Model& model, bool for_all)
{
    Selected_atoms selected(model);
    if (selected.atom_count() != 2) {
        ask_for_pick(Geometry_pick::distance, for_all);
        return nullptr;
    }
    return new Collect_distance(model, selected.atom(0), selected.atom(1), made_name);
}

void copy_to_other_models(Monitor& monitor, Model& model, Project& project)
{
    for (int i = 0; i < project.model_count(); ++i) {
        Model& other = project.model(i);
        // Compared by address, because the original already has its monitor and would otherwise
        // get a second one.
        if (&other == &model)
            continue;
        // The made monitor acts as the prototype: its own create() builds the copy for the other
        // model, with an empty request.
        Monitor* copy = monitor.create(&other, "", made_name);
        if (copy == nullptr) {
            user().error("Can not make monitor " + monitor.title());
            // One model that cannot be served does not stop the loop; the models after it still
            // get their copies.
            continue;
        }
        other.kit().monitors().add(copy);
    }
}

} // namespace

const std::vector<Text>& monitor_kind_words()
{
    // Holds the 14 words of the factory table plus "distance", "angle" and "torsion", in an order
    // of its own that callers see.
    static const std::vector<Text> words = {"distance",
                                            "angle",
                                            "torsion",
                                            "Holm-Sander backbone",
                                            "lRMSD backbone",
                                            "dRMSD backbone",
                                            "Holm-Sander",
                                            "lRMSD",
                                            "dRMSD",
                                            "crystal recognition",
                                            "performance",
                                            "second virial",
                                            "self-diffusion",
                                            "dipole moment",
                                            "dielectric permittivity (isotropic)",
                                            "dielectric permittivity",
                                            "group temperature"};
    return words;
}

void register_geometry_picker(std::function<void(Geometry_pick, bool for_all)> picker)
{
    geometry_picker() = std::move(picker);
}

Monitor* make_monitor_of_kind(Model& model, const Text& kind, bool for_all, Project* project)
{
    // These two kinds never make a monitor here, whatever is selected; the result is null even
    // when the picker opens.
    if (kind == "angle" || kind == "torsion") {
        ask_for_pick(kind == "angle" ? Geometry_pick::angle : Geometry_pick::dihedral_angle, for_all);
        return nullptr;
    }
    // Checked before the factory table is consulted, so the monitor that works on the selected
    // atoms is not constructed for an empty selection.
    if (kind == "group temperature" && Selected_atoms(model).atom_count() == 0) {
        user().error("No selected atoms: select the atoms of the group first.");
        return nullptr;
    }
    const bool distance = kind == "distance";
    Monitor* made = distance ? new_distance_monitor(model, for_all) : new_monitor(model, kind);
    if (made == nullptr)
        return nullptr;
    model.kit().monitors().add(made);
    // Without a project, for_all changes nothing for these kinds and only this model gets the
    // monitor.
    if (for_all && !distance && project != nullptr)
        copy_to_other_models(*made, model, *project);
    return made;
}

} // namespace CX
