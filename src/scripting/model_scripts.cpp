/*
 * Answers script calls on the project, its models and their parts by handing out small script
 * objects that hold links instead of the parts themselves. A slot resolves its link when it is
 * called, inside script_call, so a part that has gone since is met as a Script_error. Lookups by
 * index make a new script object each time, or give null when the index is out of range. Calls
 * that open a simulator, optimiser, monitor or sequence object first make the model the project's
 * current one. Erasing takes two steps: parts are collected in a list that belongs to the
 * Model_script, and execute() then passes those still alive to a Cleaner.
 */
#include "scripting/model_scripts.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/atom_matching.h"
#include "forcefield/fine_type.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/cleaner.h"
#include "model/element.h"
#include "model/order.h"
#include "model/project.h"
#include "model/visual_style.h"
#include "monitors/monitor.h"
#include "monitors/monitor_kinds.h"
#include "scripting/sequence_scripts.h"
#include "scripting/simulation_scripts.h"
#include "shell/panel.h"

#include <QMetaObject>
#include <algorithm>

namespace CX
{

namespace
{

// The object for index i of a list of count elements, or null.
template <class Make>
QObject* indexed(int i, int count, Make make)
{
    // make runs only for a valid index, so a script that walks past the end gets null and no
    // element is touched. With a count of 3, indices 0 to 2 make an object, while -1 and 3 give
    // null.
    return i >= 0 && i < count ? make() : nullptr;
}

// Has no body on purpose: each kind of part needs a specialisation such as those below, and a kind
// without one fails to link. The index is the part's place in the model's own list, or -1 when the
// caller does not know it.
template <class T>
QObject* new_part_script(const Model_link& model, T& part, int index);

template <>
QObject* new_part_script(const Model_link& model, Atom& atom, int index)
{
    return new Atom_script(Part_link<Atom>(model, atom, index));
}
template <>
QObject* new_part_script(const Model_link& model, Bond& bond, int index)
{
    return new Bond_script(Part_link<Bond>(model, bond, index));
}
template <>
QObject* new_part_script(const Model_link& model, Residue& residue, int index)
{
    return new Residue_script(Part_link<Residue>(model, residue, index));
}
template <>
QObject* new_part_script(const Model_link& model, Molecule& molecule, int index)
{
    return new Molecule_script(Part_link<Molecule>(model, molecule, index));
}

// The model's part i as a new script object, or null.
template <class T>
QObject* model_part(const Model_link& link, int i)
{
    // Part_list<T> picks the list of the kind, so atoms, bonds, residues and molecules share this
    // one range check. Here i is the place in the model's list and goes into the link with the
    // part.
    return script_call([&]() -> QObject* {
        Model& model = link.model();
        return indexed(i, Part_list<T>::count(model),
                       [&] { return new_part_script(link, Part_list<T>::at(model, i), i); });
    });
}

// Atom i of the group (a bond's, residue's or molecule's atoms) as a new script object, or null.
QObject* group_atom(const Model_link& model, Atom_group& group, int i)
{
    // The link gets -1 because i counts within the group, not within the model: atom 0 of a
    // residue may be atom 57 of the model.
    return indexed(i, group.atom_count(), [&] { return new_part_script(model, group.atom(i), -1); });
}

// The style of the name, or -1.
int style_kind(const QString& name)
{
    // The position in this table is the number that callers cast to Visual_style, so the order
    // must stay in step with that type: "stick" gives 1. The comparison is exact, and "cpk" gives
    // -1.
    static const char* const names[] = {"CPK", "stick", "ball_and_stick", "wireframe", "wireframe_CPK"};
    for (int kind = 0; kind < 5; ++kind)
        if (name == names[kind])
            return kind;
    return -1;
}

// The base name of a file name: no folder, nothing from the first dot on.
QString base_name(const Text& file_name)
{
    // "C:\runs\box.v2.cxm" becomes "C:/runs/box.v2.cxm", then "box.v2.cxm", then "box". Without a
    // slash lastIndexOf gives -1 and mid(0) keeps the whole name; without a dot left(-1) keeps it
    // too.
    QString name = file_name.to_QString().replace('\\', '/');
    name = name.mid(name.lastIndexOf('/') + 1);
    return name.left(name.indexOf('.'));
}

// Makes the model the project's current one and hands the same model back, so that a caller can
// resolve and switch in one expression.
Model& project_current(Model& model)
{
    prototype<Project>().set_current_model(&model);
    return model;
}

} // namespace

// The caller gives only the atom, so its place in the model is passed as unknown.
QObject* new_atom_script(const Model_link& model, Atom& atom) { return new_part_script(model, atom, -1); }

// Project_script

Project_script::Project_script() { setObjectName("project"); }

int Project_script::model_count()
{
    return script_call([] { return prototype<Project>().model_count(); });
}

QObject* Project_script::model(int i)
{
    return script_call([&]() -> QObject* {
        Project& project = prototype<Project>();
        return indexed(i, project.model_count(), [&] { return new Model_script(project.model(i)); });
    });
}

QObject* Project_script::current_model()
{
    return script_call([]() -> QObject* { return new Model_script(prototype<Project>().current_model()); });
}

// Model_script

Model_script::Model_script(Model& model) : link_(model), erase_list_(std::make_shared<Erase_list>())
{
    // The erase list made with this object is shared by the Erase_scripts that its erase()
    // returns. Another Model_script for the same model has a list of its own and does not see the
    // parts listed here.
    setObjectName("model");
}

Model& Model_script::made_current() { return project_current(model()); }

// Each call makes a new Erase_script on the same list, so a script may add a part through one and
// execute through another: model.erase().add(a) followed by model.erase().execute() erases a.
QObject* Model_script::erase()
{
    return script_call([&]() -> QObject* {
        // Called only to resolve the link now, so that an error in doing so comes from erase() and
        // not from a later use of the object.
        model();
        return new Erase_script(link_, erase_list_);
    });
}

void Model_script::invert_selection()
{
    script_call([&] { model().kit().selection().invert(); });
}

void Model_script::clear_selection()
{
    script_call([&] { model().kit().selection().clear(); });
}

int Model_script::atom_count()
{
    return script_call([&] { return model().atom_count(); });
}

QObject* Model_script::atom(int i) { return model_part<Atom>(link_, i); }

int Model_script::bond_count()
{
    return script_call([&] { return model().bond_count(); });
}

QObject* Model_script::bond(int i) { return model_part<Bond>(link_, i); }

int Model_script::residue_count()
{
    return script_call([&] { return model().residue_count(); });
}

QObject* Model_script::residue(int i) { return model_part<Residue>(link_, i); }

int Model_script::molecule_count()
{
    return script_call([&] { return model().molecule_count(); });
}

QObject* Model_script::molecule(int i) { return model_part<Molecule>(link_, i); }

void Model_script::move(double x, double y, double z)
{
    script_call([&] { model().move(Vector_3D_impl(x, y, z)); });
}

void Model_script::rotate(double ax, double ay, double az, double px, double py, double pz, double angle)
{
    script_call([&] { model().rotate(Vector_3D_impl(ax, ay, az), Point_3D_impl(px, py, pz), angle); });
}

QString Model_script::name()
{
    return script_call([&] { return base_name(model().kit().file_name()); });
}

// A save that fails is told by the returned bool, whereas load, add and pull_on turn a failed read
// into a script error. The name is taken relative to the work folder, and one that leads out of it
// is a script error.
bool Model_script::save_as(const QString& name)
{
    return script_call([&] { return model().save_as(path_inside(work_folder(), name), "auto detect"); });
}

namespace
{

// A file the reader refused (and told the user why) is a script error, which the script may catch.
void read_or_fail(bool read, const QString& name)
{
    if (!read)
        throw Script_error{"The model file " + Text(name) + " was not read."};
}

} // namespace

void Model_script::load(const QString& name)
{
    script_call([&] { read_or_fail(model().load(path_inside(work_folder(), name), "auto detect"), name); });
}

void Model_script::add(const QString& name)
{
    script_call([&] { read_or_fail(model().add_file(path_inside(work_folder(), name), "auto detect"), name); });
}

void Model_script::pull_on(const QString& name)
{
    script_call([&] { read_or_fail(model().pull_on(path_inside(work_folder(), name), "auto detect"), name); });
}

QObject* Model_script::interaction()
{
    return script_call([&]() -> QObject* {
        model().kit().strip(true);
        return new Interaction_script(link_);
    });
}

void Model_script::set_force_field(const QString& name)
{
    script_call([&] { model().kit().set_force_field(Text(name)); });
}

QString Model_script::match_pdb()
{
    return script_call([&] {
        // Names the model in what prepare_for_run reports: a file box.cxm gives "The model box".
        const Text what = "The model " + base_name(model().kit().file_name());
        return Atom_matching::prepare_for_run(model(), what).text().to_QString();
    });
}

QObject* Model_script::MD()
{
    return script_call([&]() -> QObject* {
        // Comes before the script object is made, so code that asks the project for its current
        // model finds this one. The optimize, REMD, monitor and sequence calls keep the same
        // order.
        made_current();
        return new MD_simulator_script(link_);
    });
}

QObject* Model_script::optimize()
{
    return script_call([&]() -> QObject* {
        made_current();
        return new Optimize_script(link_);
    });
}

QObject* Model_script::REMD()
{
    return script_call([&]() -> QObject* {
        made_current();
        return new REMD_script(link_);
    });
}

QObject* Model_script::monitor(const QString& title)
{
    return script_call([&]() -> QObject* {
        made_current();
        return new Monitor_script(link_, Text(title));
    });
}

QObject* Model_script::make_monitor(const QString& kind)
{
    return script_call([&]() -> QObject* {
        const std::vector<Text>& kinds = monitor_kind_words();
        // The word is checked before any monitor is made, so a misspelt kind changes nothing and
        // the error lists the words that would have worked.
        if (std::find(kinds.begin(), kinds.end(), Text(kind)) == kinds.end()) {
            Text known;
            // The comma goes before each word except the first: kinds a and b give "a, b".
            for (const Text& word : kinds)
                known += (known.size() > 0 ? ", " : "") + word;
            throw Script_error{"No monitor kind is named " + Text(kind) + "; the kinds are " + known + "."};
        }
        Model& target = current_model();
        // The link is built from target and not copied from link_, so the script object points at
        // the very model that the monitor was made for.
        return new Monitor_script(Model_link(target), make_monitor_of_kind(target, Text(kind), false, nullptr));
    });
}

QObject* Model_script::sequence()
{
    return script_call([&]() -> QObject* {
        made_current();
        return new Sequence_script(link_);
    });
}

QObject* Model_script::geometry()
{
    return script_call([&]() -> QObject* {
        // Resolves the link without making the model current; build() does the same.
        model();
        return new Geometry_script(link_);
    });
}

QObject* Model_script::build()
{
    return script_call([&]() -> QObject* {
        model();
        return new Build_script(link_);
    });
}

void Model_script::fit_to_screen()
{
    script_call([&] { model().kit().views().fit_to_screen(); });
}

// Atom_script

Atom_script::Atom_script(const Part_link<Atom>& link) : link_(link) { setObjectName("atom"); }

// Two lookups of one atom give two different script objects, so comparing the objects would not do
// and their links are compared.
bool Atom_script::is(QObject* other)
{
    return script_call([&] {
        // The cast gives null for a null argument and for an object of another kind, so comparing
        // an atom with a bond is false and not an error.
        const auto* atom = qobject_cast<Atom_script*>(other);
        return atom != nullptr && atom->link_.same(link_);
    });
}

bool Atom_script::is_backbone()
{
    return script_call([&] { return atom().is_backbone(); });
}

bool Atom_script::is_selected()
{
    return script_call([&] { return atom().kit().is_selected(); });
}

bool Atom_script::is_picked()
{
    return script_call([&] { return atom().kit().is_picked(); });
}

bool Atom_script::is_frozen()
{
    return script_call([&] { return atom().kit().is_frozen(); });
}

void Atom_script::select(bool on)
{
    script_call([&] { atom().kit().select(on); });
}

int Atom_script::part()
{
    return script_call([&] { return atom().kit().part(); });
}

void Atom_script::set_part(int part)
{
    script_call([&] { atom().kit().set_part(part); });
}

bool Atom_script::has_mm_type()
{
    return script_call([&] { return atom().kit().has_mm_type(); });
}

QString Atom_script::mm_type()
{
    return script_call([&] { return atom().kit().mm_type().to_QString(); });
}

void Atom_script::set_mm_type(const QString& type)
{
    // The pointer comes from a temporary Text that lives until the end of this statement, so it is
    // good only while the call runs. The same holds for set_fine_type and set_element.
    script_call([&] { atom().kit().set_mm_type(Text(type).c_str()); });
}

bool Atom_script::has_fine_type()
{
    return script_call([&] { return atom().kit().has_fine_type(); });
}

QString Atom_script::fine_type()
{
    return script_call([&] { return QString::fromLocal8Bit(atom().kit().fine_type()); });
}

void Atom_script::set_fine_type(const QString& type)
{
    script_call([&] { atom().kit().set_fine_type(Text(type).c_str()); });
}

QString Atom_script::name()
{
    return script_call([&] {
        const char* name = Fine_type::name_in(atom().kit().fine_type(), "Name", nullptr);
        // An atom whose fine type yields no "Name" gives an empty string, not a script error.
        return name == nullptr ? QString() : QString::fromLocal8Bit(name);
    });
}

double Atom_script::charge()
{
    // The charge is worked out with the model's atom settings, so this call needs the model as
    // well as the atom; set_charge needs the atom alone.
    return script_call([&] { return atom().charge(link_.model().model().kit().atom_settings); });
}

void Atom_script::set_charge(double charge)
{
    script_call([&] { atom().set_charge(charge); });
}

QString Atom_script::element()
{
    return script_call([&] { return QString::fromLocal8Bit(atom().element().symbol()); });
}

void Atom_script::set_element(const QString& symbol)
{
    script_call([&] { atom().set_element(Element(Text(symbol).c_str())); });
}

// Each coordinate is a call of its own, so x, y and z read one after another may belong to
// different moments if the atom moves in between.
double Atom_script::x()
{
    return script_call([&] { return atom().x(); });
}

double Atom_script::y()
{
    return script_call([&] { return atom().y(); });
}

double Atom_script::z()
{
    return script_call([&] { return atom().z(); });
}

double Atom_script::velocity_x()
{
    return script_call([&] { return atom().kit().velocity().x(); });
}

double Atom_script::velocity_y()
{
    return script_call([&] { return atom().kit().velocity().y(); });
}

double Atom_script::velocity_z()
{
    return script_call([&] { return atom().kit().velocity().z(); });
}

void Atom_script::set_x(double x)
{
    script_call([&] { atom().set_x(x); });
}

void Atom_script::set_y(double y)
{
    script_call([&] { atom().set_y(y); });
}

void Atom_script::set_z(double z)
{
    script_call([&] { atom().set_z(z); });
}

void Atom_script::set_color(int r, int g, int b)
{
    script_call([&] { atom().kit().visual_atoms().set_color(r, g, b); });
}

void Atom_script::set_style(const QString& style)
{
    script_call([&] {
        // A name that style_kind does not know leaves the style as it was, without a script error.
        if (const int kind = style_kind(style); kind >= 0)
            atom().kit().visual_atoms().set_type(Visual_style(kind));
    });
}

QObject* Atom_script::bound_atom(int i)
{
    return script_call([&]() -> QObject* {
        Atom& a = atom();
        // Here i counts the atom's own partners, from 0 to bound_count() - 1, and so the link gets
        // -1 as its place in the model.
        return indexed(i, a.bound_count(), [&] { return new_part_script(link_.model(), a.bound(i), -1); });
    });
}

QObject* Atom_script::bond(int i)
{
    return script_call([&]() -> QObject* {
        Atom& a = atom();
        // The number of partners is the limit for bonds too, so a script can use bound_count() to
        // walk both lists.
        return indexed(i, a.bound_count(), [&] { return new_part_script(link_.model(), a.bond(i), -1); });
    });
}

int Atom_script::bound_count()
{
    return script_call([&] { return atom().bound_count(); });
}

bool Atom_script::bound_with(QObject* other)
{
    return script_call([&] {
        const auto* partner = qobject_cast<Atom_script*>(other);
        // An argument that is no atom object gives false. For an atom object the partner's link is
        // resolved as well, so a partner that is gone is an error and not a plain false.
        return partner != nullptr && atom().bound_with(partner->atom(), nullptr);
    });
}

// Bond_script

Bond_script::Bond_script(const Part_link<Bond>& link) : link_(link) { setObjectName("bond"); }

bool Bond_script::is(QObject* other)
{
    return script_call([&] {
        // As for atoms, null or an object of another kind compares as false, and two objects made
        // for one bond compare as the same.
        const auto* bond = qobject_cast<Bond_script*>(other);
        return bond != nullptr && bond->link_.same(link_);
    });
}

int Bond_script::atom_count()
{
    return script_call([&] { return link_.part().atom_count(); });
}

QObject* Bond_script::atom(int i)
{
    return script_call([&] { return group_atom(link_.model(), link_.part(), i); });
}

void Bond_script::set_color(int r, int g, int b)
{
    script_call([&] { link_.part().kit().visual_bonds().set_color(r, g, b); });
}

void Bond_script::set_style(const QString& style)
{
    script_call([&] {
        // An unknown name is passed over here as it is for atoms, and the bond keeps its style.
        if (const int kind = style_kind(style); kind >= 0)
            link_.part().kit().visual_bonds().set_type(Visual_style(kind));
    });
}

// Residue_script

Residue_script::Residue_script(const Part_link<Residue>& link) : link_(link) { setObjectName("residue"); }

QString Residue_script::name()
{
    return script_call([&] { return link_.part().name().to_QString(); });
}

QString Residue_script::short_alias()
{
    return script_call([&] { return link_.part().short_alias().to_QString(); });
}

QString Residue_script::alias()
{
    return script_call([&] { return link_.part().alias().to_QString(); });
}

QString Residue_script::comment_line()
{
    return script_call([&] { return link_.part().comment_line().to_QString(); });
}

int Residue_script::atom_count()
{
    return script_call([&] { return link_.part().atom_count(); });
}

QObject* Residue_script::atom(int i)
{
    return script_call([&] { return group_atom(link_.model(), link_.part(), i); });
}

// Molecule_script

Molecule_script::Molecule_script(const Part_link<Molecule>& link) : link_(link) { setObjectName("molecule"); }

int Molecule_script::atom_count()
{
    return script_call([&] { return link_.part().atom_count(); });
}

QObject* Molecule_script::atom(int i)
{
    return script_call([&] { return group_atom(link_.model(), link_.part(), i); });
}

double Molecule_script::mass()
{
    return script_call([&] { return link_.part().mass(link_.model().model().kit().atom_settings); });
}

double Molecule_script::charge()
{
    return script_call([&] { return link_.part().charge(link_.model().model().kit().atom_settings); });
}

QString Molecule_script::molecular_formula(const QString& format)
{
    // Only the exact word "HTML" passes true. Any other word, "html" included, takes the same way
    // as the "ASCII" of the overload without an argument.
    return script_call([&] { return link_.part().molecular_formula(format == "HTML").to_QString(); });
}

QString Molecule_script::molecular_formula() { return molecular_formula("ASCII"); }

void Molecule_script::move(double x, double y, double z)
{
    script_call([&] {
        Molecule& molecule = link_.part();
        // Each atom is shifted by the same vector, which keeps the shape of the molecule.
        for (int i = 0; i < molecule.atom_count(); ++i)
            molecule.atom(i).shift(Vector_3D_impl(x, y, z), false);
    });
}

void Molecule_script::rotate(double ax, double ay, double az, double px, double py, double pz, double angle)
{
    script_call([&] {
        Molecule& molecule = link_.part();
        // The atoms share one axis and one point, so the molecule turns as a rigid body about that
        // point and keeps its inner distances.
        for (int i = 0; i < molecule.atom_count(); ++i)
            molecule.atom(i).rotate(Vector_3D_impl(ax, ay, az), Point_3D_impl(px, py, pz), angle, false);
    });
}

void Molecule_script::disorient()
{
    script_call([&] { link_.part().disorient(link_.model().model().kit().atom_settings, false); });
}

// Erase_script

Erase_script::Erase_script(const Model_link& model, std::shared_ptr<Erase_list> list)
    : model_(model), list_(std::move(list))
{
    // The list is held jointly with the Model_script, so what was added stays listed after this
    // object is gone.
    setObjectName("erase");
}

namespace
{

// Lists the part of the script object when it is of the kind T; false otherwise.
template <class Script, class T>
bool list_part(QObject* object, const Model_link& model, std::vector<Part_link<T>>& list)
{
    // A null object or one of another kind gives false, which lets add() try the next kind.
    const auto* script = qobject_cast<Script*>(object);
    if (script == nullptr)
        return false;
    // The addresses are compared, so two models read from the same file still count as different.
    // The cleaner works on one model and must not be given parts of another.
    if (&script->link().model().model() != &model.model())
        throw Script_error{"Erase_script::add: the object belongs to another model."};
    // The result is dropped: the call throws when the part is already gone, so the script hears of
    // it at add(), whereas execute() passes over such parts without a word.
    script->link().part();
    // The link is stored and not the part's address, because the part may vanish before execute()
    // runs.
    list.push_back(script->link());
    return true;
}

// Passes the parts that are still there to the cleaner's list and empties the script's list. The
// try stands inside the loop, so one dead link does not stop the rest: of three links with the
// second one gone, the first and third are listed.
template <class T>
void move_living(std::vector<Part_link<T>>& links, Array_of_ref<T>& listed)
{
    for (const Part_link<T>& link : links)
        try {
            // The link is resolved before add() is entered, so a link that throws leaves no entry
            // behind.
            listed.add(&link.part());
        } catch (const Script_error&) {
            // Gone meanwhile: nothing left to erase.
        }
    // Without this a second execute() would go through the old links again.
    links.clear();
}

} // namespace

void Erase_script::add(QObject* object)
{
    script_call([&] {
        Erase_list& list = *list_;
        // The kinds are tried in turn until one takes the object, so the errors below are reached
        // only when all four have refused it. A part of another model, or one that is gone, throws
        // from within list_part and does not fall through to the next kind.
        if (!list_part<Atom_script>(object, model_, list.atoms) &&
            !list_part<Bond_script>(object, model_, list.bonds) &&
            !list_part<Molecule_script>(object, model_, list.molecules) &&
            !list_part<Residue_script>(object, model_, list.residues)) {
            // The set belongs to the model for its whole life: erasing it would leave the model without one.
            if (qobject_cast<Interaction_script*>(object) != nullptr)
                throw Script_error{"The interaction set of a model cannot be erased."};
            throw Script_error{"Unknown argument in Erase_script::add (arg);"};
        }
    });
}

void Erase_script::execute()
{
    script_call([&] {
        // The four lists are filled before anything is erased, so each address is taken while its
        // part still exists. If a bond is listed along with one of its atoms, cleaning after each
        // kind could remove the bond before its link was resolved.
        Cleaner cleaner(model_.model());
        move_living(list_->atoms, cleaner.atoms);
        move_living(list_->bonds, cleaner.bonds);
        move_living(list_->molecules, cleaner.molecules);
        move_living(list_->residues, cleaner.residues);
        // Comes last, when the shared list is already empty, so the next add() begins a new
        // selection whatever happens here.
        cleaner.clean();
    });
}

// Build_script

Build_script::Build_script(const Model_link& model) : model_(model) { setObjectName("build"); }

QObject* Build_script::new_atom(const QString& symbol)
{
    return script_call([&]() -> QObject* {
        const Element element(Text(symbol).c_str());
        Atom* atom = Default_builder().add_atom(model_.model(), element);
        // Relies on the builder adding the atom at the end of the model's list: with 5 atoms
        // before, the count is now 6 and the index 5.
        return new_part_script(model_, *atom, model_.model().atom_count() - 1);
    });
}

QObject* Build_script::new_bond(QObject* first, QObject* second, const QString& order)
{
    return script_call([&]() -> QObject* {
        const auto* a = qobject_cast<Atom_script*>(first);
        const auto* b = qobject_cast<Atom_script*>(second);
        // The casts give null for null arguments and for objects of other kinds, so both are
        // refused before the model is touched.
        if (a == nullptr || b == nullptr)
            throw Script_error{"Build_script::new_bond takes two atom objects."};
        Model& model = model_.model();
        // Both ends must lie in the model that gets the bond, since the bond joins that model's
        // list and its atoms must be there too.
        if (&a->link().model().model() != &model || &b->link().model().model() != &model)
            throw Script_error{"Build_script::new_bond: the atoms belong to another model."};
        // Both links are resolved before add_bond is entered, so an atom that is gone ends the
        // call with no bond made.
        Bond* bond = Default_builder().add_bond(model, a->link().part(), b->link().part(), Order(Text(order).c_str()));
        // The new bond is taken to be the last of the model's list, as new_atom does for atoms.
        return new_part_script(model_, *bond, model.bond_count() - 1);
    });
}

} // namespace CX
