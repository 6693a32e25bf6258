#include "scripting/sequence_scripts.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/measure_geometry.h"
#include "model/project.h"
#include "model/sequence_editor.h"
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

std::vector<Residue_file> residue_files(const Text& folder)
{
    std::vector<Residue_file> files;
    for (const QString& name : entries(folder.to_QString(), {"*.cxm"}, QDir::Files)) {
        const Text path = folder + Text(name);
        std::unique_ptr<Model> residue(prototype<Model>().clone());
        residue->load(path, "auto detect");
        QString alias = residue->kit().alias().to_QString().trimmed();
        if (alias.isEmpty())
            alias = residue->kit().short_alias().to_QString().trimmed();
        if (alias.isEmpty())
            alias = QFileInfo(name).completeBaseName();
        files.push_back({path, alias});
    }
    return files;
}

std::vector<Text> parse_sequence(const QString& sequence, const std::vector<Residue_file>& residues)
{
    std::vector<Text> files;
    int position = 0;
    while (position < sequence.size()) {
        if (sequence[position] == ' ' || sequence[position] == '\n') {
            ++position;
            continue;
        }
        bool matched = false;
        for (const Residue_file& residue : residues)
            if (sequence.indexOf(residue.alias, position, Qt::CaseInsensitive) == position) {
                files.push_back(residue.path);
                position += residue.alias.size();
                matched = true;
                break;
            }
        if (!matched)
            throw Text("Alias for '") + Text(sequence.mid(position)) + "' was not found.";
    }
    return files;
}

void build_chain(Model& model, const std::vector<Text>& files)
{
    Sequence_editor& editor = model.kit().sequence_editor();
    for (const Text& file : files) {
        const int chain = editor.chain_count() - 1;
        if (chain < 0)
            editor.add_file(file);
        else
            editor.append_residue(chain, editor.chain(chain).residue_count() - 1, file);
    }
    model.kit().views().fit_to_screen();
}

// Sequence_script

Sequence_script::Sequence_script(const Model_link& model) : model_(model) { setObjectName("sequence"); }

void Sequence_script::change_repository(const QString& folder)
{
    Sequence_settings& settings = sequence_settings();
    QDir present(settings.folder);
    if (present.cd(folder)) {
        settings.folder = present.absolutePath();
        settings.chain_type.clear();
        settings.conformational_type.clear();
    }
}

void Sequence_script::set_chain_type(const QString& name)
{
    Sequence_settings& settings = sequence_settings();
    if (entries(settings.folder, {}, QDir::Dirs).count(name) == 1) {
        settings.chain_type = name;
        settings.conformational_type.clear();
    }
}

void Sequence_script::set_conformational_type(const QString& name)
{
    if (entries(chain_folder(), {name + ".conf"}, QDir::Files).count(name + ".conf") == 1)
        sequence_settings().conformational_type = name;
}

void Sequence_script::build(const QString& sequence)
{
    script_call([&] {
        Model& model = model_.model();
        prototype<Project>().set_current_model(&model);
        const Text folder = Text(chain_folder());
        build_chain(model, parse_sequence(sequence, residue_files(folder)));
        user().status(Text(QDir(chain_folder()).dirName()));
    });
}

// Geometry_script

Geometry_script::Geometry_script(const Model_link& model) : model_(model) { setObjectName("geometry"); }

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
