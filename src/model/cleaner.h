// Collects objects of one model that are to go and removes them together through the model's
// erase pass, so that everything depending on them goes too. Cleans when it goes out of scope.
#pragma once

#include "core/array.h"
#include "model/atom.h"
#include "model/bond.h"
#include "model/joint.h"
#include "model/molecule.h"
#include "model/monitor.h"
#include "model/residue.h"

namespace CX
{

class Model;

class Cleaner
{
public:
    explicit Cleaner(Model& model) : model_(&model) {}
    Cleaner(const Cleaner&) = delete;
    Cleaner& operator=(const Cleaner&) = delete;
    // Cleans; a failure of the erase pass is reported to the user, never thrown.
    ~Cleaner();

    bool is_empty() const;
    // Nothing happens when nothing is listed. Otherwise unpicks all, marks every listed object
    // erased, empties the lists and lets the model remove its erased objects (one notification).
    void clean();

    Array_of_ref<Atom> atoms;
    Array_of_ref<Bond> bonds;
    Array_of_ref<Molecule> molecules;
    Array_of_ref<Residue> residues;
    Array_of_ref<Joint> joints;
    // The interactions of the model's interaction set (a Living each).
    Array_of_ref<Living> interactions;
    Array_of_ref<Monitor> monitors;

private:
    Model* model_;
};

} // namespace CX
