// Links from script objects to the program objects they stand for. A script may keep an object
// after its model was closed or its atom erased: the link then refuses with a script error
// instead of touching freed memory. A part is looked up in its model's list (at the index where
// it was last found, else by a search), so a link never follows a pointer the model no longer holds.
#pragma once

#include "core/text.h"
#include "model/atom.h"
#include "model/bond.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "quantum/model_watch.h"
#include "scripting/script_call.h"

#include <memory>

namespace CX
{

// A model that may be closed while a script holds it.
class Model_link
{
public:
    explicit Model_link(Model& model) : watch_(std::make_shared<Model_watch>()) { watch_->watch(&model); }
    // The model; Script_error once it has been closed.
    Model& model() const
    {
        if (watch_->model() == nullptr)
            throw Script_error{"The model of this script object has been closed."};
        return *watch_->model();
    }
    bool is_open() const { return watch_->model() != nullptr; }

private:
    // Shared by the links copied from one another.
    std::shared_ptr<Model_watch> watch_;
};

// How a model lists each kind of part.
template <class T>
struct Part_list;
template <>
struct Part_list<Atom> {
    static int count(Model& m) { return m.atom_count(); }
    static Atom& at(Model& m, int i) { return m.atom(i); }
    static constexpr const char* kind = "atom";
};
template <>
struct Part_list<Bond> {
    static int count(Model& m) { return m.bond_count(); }
    static Bond& at(Model& m, int i) { return m.bond(i); }
    static constexpr const char* kind = "bond";
};
template <>
struct Part_list<Residue> {
    static int count(Model& m) { return m.residue_count(); }
    static Residue& at(Model& m, int i) { return m.residue(i); }
    static constexpr const char* kind = "residue";
};
template <>
struct Part_list<Molecule> {
    static int count(Model& m) { return m.molecule_count(); }
    static Molecule& at(Model& m, int i) { return m.molecule(i); }
    static constexpr const char* kind = "molecule";
};

template <class T>
class Part_link
{
public:
    Part_link(const Model_link& model, T& part, int index) : model_(model), part_(&part), index_(index) {}

    // The part; Script_error when its model is closed or it is no longer in the model.
    T& part() const
    {
        Model& model = model_.model();
        const int count = Part_list<T>::count(model);
        if (index_ >= 0 && index_ < count && &Part_list<T>::at(model, index_) == part_)
            return *part_;
        for (int i = 0; i < count; ++i)
            if (&Part_list<T>::at(model, i) == part_) {
                index_ = i;
                return *part_;
            }
        throw Script_error{Text("This ") + Part_list<T>::kind + " is no longer in its model."};
    }
    const Model_link& model() const { return model_; }
    // The same part, without looking it up.
    bool same(const Part_link& other) const { return part_ == other.part_; }

private:
    Model_link model_;
    T* part_;
    mutable int index_;
};

} // namespace CX
