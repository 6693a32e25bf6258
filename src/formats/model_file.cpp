/*
 * Holds what the formats share: a registry of prototypes, and the services a format object uses
 * while it reads or writes one model. A prototype has no model and only describes its format;
 * create() gives an object bound to a model, and that object also needs a builder before its add_
 * methods can make atoms, bonds and the rest. Input errors are thrown as Text, while wrong use by
 * the program goes through CX_REQUIRE or CX_FLAW. Settings such as the force field are held back
 * during a read and reach the target model in finish_transfer.
 */
#include "formats/model_file.h"

#include "core/user.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

namespace CX
{

namespace
{

// The map is a local static, so it exists as soon as the first prototype registers itself,
// whichever source file's static objects are constructed first. Its keys are the positions, which
// makes iteration follow them and not the order of registration. The pointers do not own the
// prototypes.
std::map<int, const Model_file*>& file_types()
{
    static std::map<int, const Model_file*> registry;
    return registry;
}

// Levenshtein distance of the lower-case forms: "xyz" is close to "XYZ", "PDB" to "Protein Data Bank" is not.
int distance(const Text& a, const Text& b)
{
    const std::string x = a.lower().c_str(), y = b.lower().c_str();
    // One row of the usual table is enough: after step i, row[j] is the distance between the first
    // i letters of x and the first j of y. For "xzy" and "xyz" the row goes 0 1 2 3, 1 0 1 2, 2 1
    // 1 1, 3 2 1 2, so the distance is 2.
    std::vector<int> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j)
        row[j] = int(j);
    for (std::size_t i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (std::size_t j = 1; j <= y.size(); ++j) {
            // The old value is saved before it is overwritten, because the next column needs it as
            // its diagonal.
            int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

} // namespace

Model_file::Model_file(Model* model) : model_(model) {}

Model_file::~Model_file() = default;

bool Model_file::name_fits() const
{
    for (const Text& extension : extensions_)
        if (std::string(file_name().c_str()).find(std::string(".") + extension.c_str()) != std::string::npos)
            return true;
    return false;
}

// Compares the bits of stored() with what the model really has, so a format is not blamed for
// things the model lacks. Velocities count only when some atom has one other than zero, and the
// first such atom settles it.
std::vector<Text> Model_file::left_out() const
{
    const Model& model = this->model();
    std::vector<Text> lost;
    if (!(stored() & box) && model.kit().boundary_conditions().is_box())
        lost.push_back("the periodic box");
    if (!(stored() & residues) && model.residue_count() > 0)
        lost.push_back("the residues");
    if (!(stored() & velocities))
        for (int i = 0; i < model.atom_count(); ++i)
            if (model.atom(i).kit().velocity().squared_length() > 0) {
                lost.push_back("the atoms' velocities");
                break;
            }
    return lost;
}

void Model_file::check_file_name() const
{
    if (!name_fits())
        CX_FLAW(file_name() + " is a wrong file name.\nCheck file name extension.");
}

// Without a force field named by the file, the target keeps its own. A target whose kit has no
// parts gets a warning instead of an error, so the atoms already read are not lost over it.
void Model_file::finish_transfer(Model& target, int)
{
    if (!force_field_name)
        return;
    if (target.kit().has_parts())
        target.kit().set_force_field(*force_field_name);
    else
        user().warning(Text("The force field ") + *force_field_name + " is not loaded: the model has no force field.");
}

Atom* Model_file::add_atom(Element element) { return builder().add_atom(model(), element); }

// Both refusals come before the builder is called, so a bad bond leaves nothing behind. The second
// one holds whatever order the earlier bond had.
Bond* Model_file::add_bond(Atom& a, Atom& b, const Order& order)
{
    if (&a == &b)
        throw Text("A bond cannot join an atom with itself.");
    if (a.bound_with(b, nullptr))
        throw Text("The two atoms are bonded already: a bond is listed twice.");
    return builder().add_bond(model(), a, b, order);
}

void Model_file::set_box(double a, double b, double c)
{
    // Written as a negation so that NaN is refused too, since every comparison with NaN is false.
    if (!(a > 0 && b > 0 && c > 0))
        throw Text("The edges of a box should be above 0 A: ") + Text(a) + " " + Text(b) + " " + Text(c) + ".";
    // Finite edges can still have an infinite product: 1e200 three times overflows a double. Both
    // checks stand before the first change, so a refused box leaves the boundary as it was.
    if (!std::isfinite(a * b * c))
        throw Text("The box ") + Text(a) + " " + Text(b) + " " + Text(c) + " is too large: its volume is out of range.";
    Boundary_conditions& conditions = model().kit().boundary_conditions();
    conditions.set_type("Box");
    conditions.box().set_lengths(a, b, c);
}

Distance_restraint* Model_file::add_distance_restraint(Atom& a, Atom& b, const Text& label, double length,
                                                       double force_constant)
{
    return builder().add_distance_restraint(model(), a, b, label, length, force_constant);
}

Monitor* Model_file::add_distance_monitor(Atom& a1, Atom& a2)
{
    return builder().make_distance_monitor(model(), a1, a2);
}

Monitor* Model_file::add_angle_monitor(Atom& a1, Atom& a2, Atom& a3)
{
    return builder().make_angle_monitor(model(), a1, a2, a3);
}

Monitor* Model_file::add_torsion_monitor(Atom& a1, Atom& a2, Atom& a3, Atom& a4)
{
    return builder().make_torsion_monitor(model(), a1, a2, a3, a4);
}

Molecule* Model_file::add_molecule() { return builder().add_molecule(model()); }

Residue* Model_file::add_residue() { return builder().add_residue(model()); }

Joint* Model_file::add_joint(Atom& a1, Atom& a2, Atom& a3) { return builder().add_joint(model(), a1, a2, a3); }

const Text& Model_file::file_name() const { return model().kit().file_name(); }

Model& Model_file::model() const
{
    CX_REQUIRE(model_ != nullptr, "A prototype file type has no model.");
    return *model_;
}

// Null is allowed and leaves the object without a builder; the add_ methods then fail in builder()
// until another is set.
void Model_file::set_builder(Builder* builder) { builder_ = builder ? Own<Builder>(builder) : Own<Builder>(); }

Builder& Model_file::builder()
{
    CX_REQUIRE(builder_.is_valid(), "The file object has no builder.");
    return builder_();
}

// Tries the orders from -1 to 11 and takes the first that fits. A single letter matches in either
// case, but a word must match exactly. When nothing fits, the caller's order is left unchanged.
bool order_of(std::string_view text, Order& order)
{
    for (int value = -1; value <= 11; ++value) {
        const Order candidate(value);
        const bool letter = text.size() == 1 && std::tolower(static_cast<unsigned char>(text[0])) == candidate.letter();
        if (letter || text == candidate.name()) {
            order = candidate;
            return true;
        }
    }
    return false;
}

int file_type_count() { return int(file_types().size()); }

// The index is the rank in the registry, not the position given at registration: with positions 10
// and 20 taken, the valid indices are 0 and 1.
const Model_file& file_type(int i)
{
    CX_REQUIRE(i >= 0 && i < file_type_count(), "No such file type.");
    return *std::next(file_types().begin(), i)->second;
}

const Model_file& find_file_type(const Text& name)
{
    Text close;
    for (const auto& [position, prototype] : file_types()) {
        if (prototype->format_name() == name)
            return *prototype;
        // Up to two edits count as close, and case costs nothing. The quote opened here is closed
        // in the final message, so two candidates read "Did you mean 'A' or 'B'?".
        if (distance(prototype->format_name(), name) <= 2)
            close += Text(close.size() == 0 ? " Did you mean '" : "' or '") + prototype->format_name();
    }
    CX_FLAW(Text("No file type '") + name + "'." + (close.size() == 0 ? Text() : close + "'?"));
}

// Every check runs before the insertion, so a refused prototype leaves the registry unchanged.
// Only the address is stored: the prototype must outlive its use, and must have its extensions by
// now, as later ones are not compared.
void register_file_type(const Model_file& prototype, int position)
{
    for (const auto& [other_position, other] : file_types()) {
        CX_REQUIRE(other_position != position && other->format_name() != prototype.format_name(),
                   Text("The file type '") + prototype.format_name() + "' is registered twice.");
        for (int i = 0; i < other->extension_count(); ++i)
            for (int k = 0; k < prototype.extension_count(); ++k)
                CX_REQUIRE(other->extension(i) != prototype.extension(k),
                           Text("The extension '") + prototype.extension(k) + "' of '" + prototype.format_name() +
                               "' belongs to '" + other->format_name() + "' already.");
    }
    file_types()[position] = &prototype;
}

} // namespace CX
