// Model_file: the base of every model-file format, and the registry of the formats' prototypes
// with their metadata (name, extensions, reading, writing, what the files hold).
#pragma once

#include "core/dbc.h"
#include "core/own.h"
#include "core/text.h"
#include "model/builder.h"

#include <optional>
#include <string_view>
#include <vector>

namespace CX
{

class Model;

class Model_file : public DbC
{
public:
    // What a format's files hold, as bits of stored().
    enum Stored : unsigned {
        atoms = 1,
        bonds = 2,
        molecules = 4,
        residues = 8,
        charges = 16,
        velocities = 32,
        box = 64,
        joints = 128,
        names = 256,
    };

    // Without a model: the format's prototype, which joins the registry through
    // File_type_registration.
    explicit Model_file(Model* model);
    Model_file(const Model_file&) = delete;
    Model_file& operator=(const Model_file&) = delete;
    ~Model_file() override;

    // A new per-model object of the same format over the model; the caller owns it.
    virtual Model_file* create(Model& model) const = 0;
    virtual const Text& format_name() const = 0;
    int extension_count() const { return int(extensions_.size()); }
    const Text& extension(int i) const { return extensions_.at(i); }
    void add_extension(const Text& extension) { extensions_.push_back(extension); }
    virtual bool can_read() const = 0;
    virtual bool can_write() const = 0;
    virtual unsigned stored() const = 0;
    // When false, loading detects bonds (molecules) from the atoms.
    bool has_bonds() const { return (stored() & bonds) != 0; }
    bool has_molecules() const { return (stored() & molecules) != 0; }

    // Writes the model to its file name; a file that cannot be written throws the Text
    // "Can not save file <name>.".
    virtual void write(bool with_comments) = 0;
    // Reads the named file into the model through the builder; throws a Text naming the file
    // and the line when the file cannot be read.
    virtual void read(const Text& file_name) = 0;
    // Flaw "<name> is a wrong file name.\nCheck file name extension." unless the model's file
    // name carries one of the format's extensions.
    virtual void check_file_name() const;
    // Whether the model's file name carries one of the format's extensions, as written.
    bool name_fits() const;
    // What the model holds that a file of this format cannot: "the periodic box", "the
    // residues", "the atoms' velocities" ...
    virtual std::vector<Text> left_out() const;

    // After the objects of a read have moved from the model read into to the target model:
    // settings that live outside the atoms (force field, rigid-body joints) are given to the
    // target, whose atoms of this read start at first_atom.
    virtual void finish_transfer(Model& target, int first_atom);

    Atom* add_atom(Element element);
    // A Text error for a bond of an atom with itself, which no structure holds.
    Bond* add_bond(Atom& a, Atom& b, const Order& order);
    // Makes the model's boundary a box of these edges (Å); a Text error unless each is above 0
    // and the volume is a number.
    void set_box(double a, double b, double c);
    Distance_restraint* add_distance_restraint(Atom& a, Atom& b, const Text& label, double length,
                                               double force_constant);
    Monitor* add_distance_monitor(Atom& a1, Atom& a2);
    Monitor* add_angle_monitor(Atom& a1, Atom& a2, Atom& a3);
    Monitor* add_torsion_monitor(Atom& a1, Atom& a2, Atom& a3, Atom& a4);
    Molecule* add_molecule();
    Residue* add_residue();
    Joint* add_joint(Atom& a1, Atom& a2, Atom& a3);

    // The model's file name, kept in its kit: writers write to it.
    const Text& file_name() const;
    Model& model() const;
    void set_model(Model& model) { model_ = &model; }
    // Takes ownership; the builder held so far is deleted.
    void set_builder(Builder* builder);

protected:
    // The force field a read names; finish_transfer loads it into the target.
    std::optional<Text> force_field_name;

private:
    Builder& builder();

    Model* model_;
    Own<Builder> builder_;
    std::vector<Text> extensions_;
};

// The order of a one-letter code (either case) or of an order's word; false for anything else.
bool order_of(std::string_view text, Order& order);

// The registry, in a fixed order whatever the order of static construction: HyperChem,
// SYBYL mol2, the native format, PDB, XYZ. Lookups never give a prototype out for writing.
int file_type_count();
const Model_file& file_type(int i);
// Flaw "No file type '<name>'." naming the close matches when there are any.
const Model_file& find_file_type(const Text& name);
// Flaw when the format name or one of its extensions is registered already.
void register_file_type(const Model_file& prototype, int position);

// The registration of one format's prototype at its place in the registry, for the formats'
// start-up table.
template <class Format>
class File_type_registration
{
public:
    explicit File_type_registration(int position) { register_file_type(prototype_, position); }

private:
    Format prototype_;
};

} // namespace CX
