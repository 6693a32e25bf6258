// The script objects that build chains from sequences of residues and reshape a model by its
// distances, angles and dihedral angles. Distances in ångström, angles in degrees (the units
// the project's geometry tool shows).
#pragma once

#include "scripting/part_link.h"

#include <QObject>
#include <QString>
#include <vector>

namespace CX
{

// Builds chains from the residue files of the residue library's chain types (sub-folders). The
// folder, chain type and conformational type are shared by every sequence object.
class Sequence_script : public QObject
{
    Q_OBJECT

public:
    explicit Sequence_script(const Model_link& model);

public slots:
    // Enters the sub-folder (relative to the present folder, or absolute) whose sub-folders are
    // the chain types; a folder that does not exist leaves the present one.
    void change_repository(const QString& folder);
    // The chain type (sub-folder) of exactly that name, when there is one.
    void set_chain_type(const QString& name);
    // The conformation file (without ".conf") of exactly that name in the chain type, when there
    // is one. The residues built take its conformations in turn, from the first; without one,
    // the chain type's "- default -.conf" when it has it.
    void set_conformational_type(const QString& name);
    // Appends the residues of the sequence (their aliases, written together or apart, letter
    // case aside) to the model's last chain, or starts a chain.
    void build(const QString& sequence);

private:
    Model_link model_;
};

class Geometry_script : public QObject
{
    Q_OBJECT

public:
    explicit Geometry_script(const Model_link& model);

public slots:
    double distance(int a, int b);
    void set_distance(int a, int b, double value);
    void add_distance(int a, int b, double value);
    // b is the vertex.
    double angle(int a, int b, int c);
    void set_angle(int a, int b, int c, double value);
    void add_angle(int a, int b, int c, double value);
    // b-c is the central bond.
    double dihedral_angle(int a, int b, int c, int d);
    void set_dihedral_angle(int a, int b, int c, int d, double value);
    void add_dihedral_angle(int a, int b, int c, int d, double value);

private:
    // Makes the model current and points the geometry tool's last records at the atoms (the
    // records before them inactive); Script_error for an index that names no atom.
    class Measure_geometry& measure(const std::vector<int>& atoms);
    double measured(const std::vector<int>& atoms);

    Model_link model_;
};

} // namespace CX
