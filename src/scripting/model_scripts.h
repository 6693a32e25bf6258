// The script objects of the project, its models and their parts: "project" leads to the open
// models; a model object is the door to its atoms, bonds, residues and molecules, to erasing
// and building them, and to the interaction, simulation, monitor, sequence and geometry objects.
// Every object returned is new (the script engine owns and collects it); an index out of range
// gives null; a part or model that is gone gives a script error. Lengths in ångström, angles of
// rotations in radians, charges in electron charges, masses in amu.
#pragma once

#include "scripting/part_link.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace CX
{

class Project_script : public QObject
{
    Q_OBJECT

public:
    Project_script();

public slots:
    virtual int model_count();
    // The model with the index, or null.
    virtual QObject* model(int i);
    // The current model; a new empty one when none is open.
    virtual QObject* current_model();
};

// What the erase objects of one model object have listed and not yet erased.
struct Erase_list {
    std::vector<Part_link<Atom>> atoms;
    std::vector<Part_link<Bond>> bonds;
    std::vector<Part_link<Molecule>> molecules;
    std::vector<Part_link<Residue>> residues;
};

class Model_script : public QObject
{
    Q_OBJECT

public:
    explicit Model_script(Model& model);
    Model& model() const { return link_.model(); }
    const Model_link& link() const { return link_; }

public slots:
    // A new erase object sharing this object's list.
    virtual QObject* erase();
    virtual void invert_selection();
    virtual void clear_selection();
    virtual int atom_count();
    virtual QObject* atom(int i);
    virtual int bond_count();
    virtual QObject* bond(int i);
    virtual int residue_count();
    virtual QObject* residue(int i);
    virtual int molecule_count();
    virtual QObject* molecule(int i);
    virtual void move(double x, double y, double z);
    // About the axis (ax, ay, az) through the point (px, py, pz), by the angle in radians.
    virtual void rotate(double ax, double ay, double az, double px, double py, double pz, double angle);
    // The file name without folder and without anything from its first dot.
    virtual QString name();
    // Files are named relative to the Work folder; a name that leaves it, and a file that cannot
    // be read, are script errors.
    virtual bool save_as(const QString& name);
    virtual void load(const QString& name);
    virtual void add(const QString& name);
    virtual void pull_on(const QString& name);
    // After erasing the dummy atoms and bonds silently.
    virtual QObject* interaction();
    virtual void set_force_field(const QString& name);
    // Makes a model read from a PDB file ready to run, as a run without the window does: types
    // it by the residue templates, adds the hydrogens, applies the force field; returns what
    // was done. Names no template knows, incomplete residues and a net charge that is not whole
    // are a script error that names them; no atom is removed.
    virtual QString match_pdb();
    virtual QObject* MD();
    virtual QObject* optimize();
    virtual QObject* REMD();
    // The monitor with the title, among those of the current simulator, then of the model.
    virtual QObject* monitor(const QString& title);
    // A new monitor of the kind word (as the monitor panel lists them) on the current model;
    // an object without monitor when the kind needs atoms picked first.
    virtual QObject* make_monitor(const QString& kind);
    virtual QObject* sequence();
    virtual QObject* geometry();
    virtual QObject* build();
    virtual void fit_to_screen();

private:
    // Makes the model the project's current model and returns it.
    Model& made_current();

    Model_link link_;
    std::shared_ptr<Erase_list> erase_list_;
};

class Atom_script : public QObject
{
    Q_OBJECT

public:
    explicit Atom_script(const Part_link<Atom>& link);
    const Part_link<Atom>& link() const { return link_; }

public slots:
    virtual bool is(QObject* other);
    virtual bool is_backbone();
    virtual bool is_selected();
    virtual bool is_picked();
    virtual bool is_frozen();
    virtual void select(bool on);
    virtual int part();
    virtual void set_part(int part);
    virtual bool has_mm_type();
    virtual QString mm_type();
    virtual void set_mm_type(const QString& type);
    virtual bool has_fine_type();
    virtual QString fine_type();
    virtual void set_fine_type(const QString& type);
    // The fine type's name in the naming convention "Name"; empty without one.
    virtual QString name();
    virtual double charge();
    virtual void set_charge(double charge);
    virtual QString element();
    virtual void set_element(const QString& symbol);
    virtual double x();
    virtual double y();
    virtual double z();
    virtual double velocity_x();
    virtual double velocity_y();
    virtual double velocity_z();
    virtual void set_x(double x);
    virtual void set_y(double y);
    virtual void set_z(double z);
    virtual void set_color(int r, int g, int b);
    // "CPK", "stick", "ball_and_stick", "wireframe" or "wireframe_CPK"; other names do nothing.
    virtual void set_style(const QString& style);
    virtual QObject* bound_atom(int i);
    virtual QObject* bond(int i);
    virtual int bound_count();
    virtual bool bound_with(QObject* other);

private:
    Atom& atom() const { return link_.part(); }

    Part_link<Atom> link_;
};

class Bond_script : public QObject
{
    Q_OBJECT

public:
    explicit Bond_script(const Part_link<Bond>& link);
    const Part_link<Bond>& link() const { return link_; }

public slots:
    virtual bool is(QObject* other);
    virtual int atom_count();
    virtual QObject* atom(int i);
    virtual void set_color(int r, int g, int b);
    virtual void set_style(const QString& style);

private:
    Part_link<Bond> link_;
};

class Residue_script : public QObject
{
    Q_OBJECT

public:
    explicit Residue_script(const Part_link<Residue>& link);
    const Part_link<Residue>& link() const { return link_; }

public slots:
    QString name();
    QString short_alias();
    QString alias();
    QString comment_line();
    virtual int atom_count();
    virtual QObject* atom(int i);

private:
    Part_link<Residue> link_;
};

class Molecule_script : public QObject
{
    Q_OBJECT

public:
    explicit Molecule_script(const Part_link<Molecule>& link);
    const Part_link<Molecule>& link() const { return link_; }

public slots:
    int atom_count();
    QObject* atom(int i);
    double mass();
    double charge();
    // The HTML form (counts as subscripts) for "HTML", else the plain form such as C20H42.
    QString molecular_formula(const QString& format);
    QString molecular_formula();
    void move(double x, double y, double z);
    void rotate(double ax, double ay, double az, double px, double py, double pz, double angle);
    // A random rotation about the molecule's centre.
    void disorient();

private:
    Part_link<Molecule> link_;
};

class Erase_script : public QObject
{
    Q_OBJECT

public:
    Erase_script(const Model_link& model, std::shared_ptr<Erase_list> list);

public slots:
    // Lists the atom, bond, molecule or residue of the argument for erasing; anything else (the
    // interaction set among them), or a part of another model, is a script error.
    void add(QObject* object);
    // Erases everything listed (still in the model) together and empties the list.
    void execute();

private:
    Model_link model_;
    std::shared_ptr<Erase_list> list_;
};

class Build_script : public QObject
{
    Q_OBJECT

public:
    explicit Build_script(const Model_link& model);

public slots:
    // A new atom of the element with the chemical symbol.
    virtual QObject* new_atom(const QString& symbol);
    // A new bond between the atoms of two atom objects, of the order named by a word
    // ("Single", "Double", "Aromatic" ...) or a one-letter code.
    virtual QObject* new_bond(QObject* first, QObject* second, const QString& order);

private:
    Model_link model_;
};

// A new atom object for the atom of the model (the index is where it stands now).
QObject* new_atom_script(const Model_link& model, Atom& atom);

} // namespace CX
