// The kinds of molecules of a model: molecules that match atom by atom (elements, bound counts
// and bound positions) form one kind, in order of first appearance.
#pragma once

#include <vector>

#include "model/molecular_groups.h"

namespace CX
{

class Model;

// One kind: every molecule of the model of that kind, the first one first.
class Molecular_type : public Molecular_group
{
public:
    int molecule_count() const override { return int(molecules_.size()); }
    const Molecule& molecule(int i) const override { return *molecules_.at(i); }
    Molecule& molecule(int i) override { return *molecules_.at(i); }
    void add(Molecule& molecule) { molecules_.push_back(&molecule); }

private:
    std::vector<Molecule*> molecules_;
};

class Molecular_sequence
{
public:
    // A new sequence for the model; the caller owns it.
    static Molecular_sequence* create(Model& model);
    virtual ~Molecular_sequence() = default;
    // Groups the model's molecules into kinds, anew.
    virtual void build() = 0;
    virtual const Molecular_type& type(int i) const = 0;
    virtual Molecular_type& type(int i) = 0;
    virtual int type_count() const = 0;
};

class Molecular_sequence_impl : public Molecular_sequence
{
public:
    explicit Molecular_sequence_impl(Model& model) : model_(&model) {}
    void build() override;
    const Molecular_type& type(int i) const override { return types_.at(i); }
    Molecular_type& type(int i) override { return types_.at(i); }
    int type_count() const override { return int(types_.size()); }

private:
    Model* model_;
    std::vector<Molecular_type> types_;
};

// Whether two molecules match atom by atom; writes each atom's position within its molecule
// into the kit number of the atoms of both, and leaves it there.
bool same_molecules(Molecule& m1, Molecule& m2);

} // namespace CX
