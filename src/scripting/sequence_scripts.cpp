/*
 * Script calls that grow residue chains in a model and measure or change its geometry. The folder,
 * chain type and conformations chosen live in one static record, so a setter on one sequence
 * object affects the next build of another. The build turns the sequence into residue files, grows
 * the chain and stores where the cycle of conformations stopped. The geometry calls go through
 * measure, which sets up the project's geometry tool before a value is read or written.
 */
#include "scripting/sequence_scripts.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "formats/corvex_file.h"
#include "formats/residue_sequence.h"
#include "model/measure_geometry.h"
#include "model/project.h"
#include "simulation/project.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

namespace CX
{

namespace
{

// What the sequence objects share: the folder of the chain types, the chain type and the
// conformational type chosen.
struct Sequence_settings {
    QString folder;
    QString chain_type;
    QString conformational_type;
    // The conformation the next residue takes.
    int conformation = 0;
};

Sequence_settings& sequence_settings()
{
    static Sequence_settings settings{repository_folder().to_QString(), "- Amino Acids", ""};
    return settings;
}

// The folder of the chosen chain type (the library folder itself without one).
QString chain_folder()
{
    const Sequence_settings& settings = sequence_settings();
    QDir folder(settings.folder);
    // A failed cd leaves the QDir where it was, so a chain type whose folder has vanished gives
    // the library folder.
    if (!settings.chain_type.isEmpty())
        folder.cd(settings.chain_type);
    return folder.absolutePath() + "/";
}

// The names of the folder's entries that match the filter, in name order.
QStringList entries(const QString& folder, const QStringList& filter, QDir::Filters kind)
{
    return QDir(folder).entryList(filter, kind | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

namespace
{

// The conformations of the chosen conformational type (or the chain type's default), read anew.
struct Conformations {
    // Declared before file, which is given its address: members are built in this order and
    // destroyed in reverse, so the model outlives its reader.
    std::unique_ptr<Model> model{prototype<Model>().clone()};
    Corvex_file file{model.get()};
    Torsion_list torsions;

    Conformations()
    {
        const Sequence_settings& settings = sequence_settings();
        const QString name = settings.conformational_type.isEmpty() ? "- default -" : settings.conformational_type;
        const QString path = chain_folder() + name + ".conf";
        if (QFileInfo::exists(path)) {
            file.read(Text(path));
            torsions = file.torsions();
        }
    }
};

} // namespace

// Sequence_script

Sequence_script::Sequence_script(const Model_link& model) : model_(model) { setObjectName("sequence"); }

void Sequence_script::change_repository(const QString& folder)
{
    script_call([&] {
        Sequence_settings& settings = sequence_settings();
        QDir present(settings.folder);
        // QDir::cd changes nothing on failure, so the choices made under the old folder are
        // dropped only once the new one is entered.
        if (present.cd(folder)) {
            settings.folder = present.absolutePath();
            settings.chain_type.clear();
            settings.conformational_type.clear();
        }
    });
}

void Sequence_script::set_chain_type(const QString& name)
{
    script_call([&] {
        Sequence_settings& settings = sequence_settings();
        // The name must equal a listed entry, so a path such as "a/b" or ".." is passed over
        // without a message and the former choice stays.
        if (entries(settings.folder, {}, QDir::Dirs).count(name) == 1) {
            settings.chain_type = name;
            settings.conformational_type.clear();
            settings.conformation = 0;
        }
    });
}

void Sequence_script::set_conformational_type(const QString& name)
{
    script_call([&] {
        // The name also serves as a wildcard filter, hence the exact count: "*" lists every .conf
        // file but matches only one really called "*.conf".
        if (entries(chain_folder(), {name + ".conf"}, QDir::Files).count(name + ".conf") == 1) {
            sequence_settings().conformational_type = name;
            sequence_settings().conformation = 0;
        }
    });
}

void Sequence_script::build(const QString& sequence)
{
    script_call([&] {
        Model& model = model_.model();
        prototype<Project>().set_current_model(&model);
        const std::vector<Text> files = parse_sequence(Text(sequence), residue_files(Text(chain_folder())), false);
        Conformations conformations;
        // The cycle points at conformations.torsions, so conformations must live until grow_chain
        // returns. It starts where the last build ended: if that left next at 2, the first new
        // residue takes conformation 2.
        Conformation_cycle cycle{&conformations.torsions, sequence_settings().conformation};
        grow_chain(model, files, cycle);
        // Stored only after the chain has grown; an exception earlier leaves the position as it
        // was.
        sequence_settings().conformation = cycle.next;
        model.kit().views().fit_to_screen();
        user().status(chain_grown_status(int(files.size()), Text(QDir(chain_folder()).dirName())));
    });
}

// Geometry_script

Geometry_script::Geometry_script(const Model_link& model) : model_(model) { setObjectName("geometry"); }

// Expects two to four atoms and puts them in the last of four records: for {5, 9} unused is 2, the
// records hold 0, 0, 5, 9 and only the last two are active. The indices are checked before the
// project is touched, so a bad one leaves the current model and the tool alone.
Measure_geometry& Geometry_script::measure(const std::vector<int>& atoms)
{
    Model& model = model_.model();
    for (const int atom : atoms)
        if (atom < 0 || atom >= model.atom_count())
            throw Script_error{"The model has no atom " + Text(atom) + "."};
    prototype<Project>().set_current_model(&model);
    Measure_geometry& tool = prototype<Project>().resources().measure_geometry();
    const int unused = 4 - int(atoms.size());
    for (int i = 0; i < 4; ++i)
        tool.set_atom(i, i < unused ? 0 : atoms[i - unused]);
    for (int i = 0; i < 4; ++i)
        tool.set_active(i, i >= unused);
    return tool;
}

double Geometry_script::measured(const std::vector<int>& atoms)
{
    return script_call([&] {
        Measure_geometry& tool = measure(atoms);
        Text report;
        tool.report(report);
        const Unit& unit = tool.current_unit();
        return unit.value(unit.current_unit);
    });
}

double Geometry_script::distance(int a, int b) { return measured({a, b}); }

void Geometry_script::set_distance(int a, int b, double value)
{
    script_call([&] { measure({a, b}).set_value(value); });
}

void Geometry_script::add_distance(int a, int b, double value)
{
    script_call([&] { measure({a, b}).change_by(value); });
}

double Geometry_script::angle(int a, int b, int c) { return measured({a, b, c}); }

void Geometry_script::set_angle(int a, int b, int c, double value)
{
    script_call([&] { measure({a, b, c}).set_value(value); });
}

void Geometry_script::add_angle(int a, int b, int c, double value)
{
    script_call([&] { measure({a, b, c}).change_by(value); });
}

double Geometry_script::dihedral_angle(int a, int b, int c, int d) { return measured({a, b, c, d}); }

void Geometry_script::set_dihedral_angle(int a, int b, int c, int d, double value)
{
    script_call([&] { measure({a, b, c, d}).set_value(value); });
}

void Geometry_script::add_dihedral_angle(int a, int b, int c, int d, double value)
{
    script_call([&] { measure({a, b, c, d}).change_by(value); });
}

} // namespace CX
