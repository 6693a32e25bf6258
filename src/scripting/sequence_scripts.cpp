#include "scripting/sequence_scripts.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "formats/corvex_file.h"
#include "model/measure_geometry.h"
#include "model/molecule.h"
#include "model/project.h"
#include "model/sequence_editor.h"
#include "simulation/project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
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

// The alias and short alias that the records of a native model file give its model (the records
// stand before the file's first table).
std::pair<QString, QString> aliases_of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw "Cannot open file " + Text(path) + ".";
    QString alias, short_alias;
    QTextStream lines(&file);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.startsWith("@Table"))
            break;
        if (line.startsWith("@Alias "))
            alias = line.mid(7).trimmed();
        else if (line.startsWith("@Short_alias "))
            short_alias = line.mid(13).trimmed();
    }
    return {alias, short_alias};
}

} // namespace

std::vector<Residue_file> residue_files(const Text& folder)
{
    std::vector<Residue_file> files;
    for (const QString& name : entries(folder.to_QString(), {"*.cxm"}, QDir::Files)) {
        const auto [alias, short_alias] = aliases_of(folder.to_QString() + name);
        const QString chosen = !alias.isEmpty()         ? alias
                               : !short_alias.isEmpty() ? short_alias
                                                        : QFileInfo(name).completeBaseName();
        files.push_back({folder + Text(name), chosen});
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

void build_chain(Model& model, const std::vector<Text>& files,
                 const std::function<void(Molecule& chain, int residue)>& shape)
{
    Sequence_editor& editor = model.kit().sequence_editor();
    for (const Text& file : files) {
        int chain = editor.chain_count() - 1;
        int last = 0;
        if (chain < 0) {
            editor.add_file(file);
            chain = 0;
            last = editor.chain(0).residue_count() - 1;
        } else {
            last = editor.chain(chain).residue_count() - 1;
            last += editor.append_residue(chain, last, file);
        }
        if (shape && last > 0)
            shape(editor.chain(chain), last - 1);
    }
    model.kit().views().fit_to_screen();
}

namespace
{

// The conformations of the chosen conformational type (or the chain type's default), read anew.
struct Conformations {
    std::unique_ptr<Model> model{prototype<Model>().clone()};
    Corvex_file file{model.get()};
    Torsion_list torsions;
    int count = 0;

    Conformations()
    {
        const Sequence_settings& settings = sequence_settings();
        const QString name = settings.conformational_type.isEmpty() ? "- default -" : settings.conformational_type;
        const QString path = chain_folder() + name + ".conf";
        if (QFileInfo::exists(path)) {
            file.read(Text(path));
            torsions = file.torsions();
            count = torsions.conformation_count();
        }
    }
    // Gives the residue the next conformation, cycling through them.
    void shape(Molecule& chain, int residue)
    {
        int& next = sequence_settings().conformation;
        if (next >= count)
            next = 0;
        torsions.apply_to_residue(chain, residue, next);
        next = next + 1 < count ? next + 1 : 0;
    }
};

} // namespace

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
        settings.conformation = 0;
    }
}

void Sequence_script::set_conformational_type(const QString& name)
{
    if (entries(chain_folder(), {name + ".conf"}, QDir::Files).count(name + ".conf") == 1) {
        sequence_settings().conformational_type = name;
        sequence_settings().conformation = 0;
    }
}

void Sequence_script::build(const QString& sequence)
{
    script_call([&] {
        Model& model = model_.model();
        prototype<Project>().set_current_model(&model);
        const Text folder = Text(chain_folder());
        const std::vector<Text> files = parse_sequence(sequence, residue_files(folder));
        Conformations conformations;
        if (conformations.count > 0)
            build_chain(model, files, [&](Molecule& chain, int residue) { conformations.shape(chain, residue); });
        else
            build_chain(model, files);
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
