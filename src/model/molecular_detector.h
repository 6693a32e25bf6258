// Molecule detection: rebuilds a model's molecules as the connected components of its bond
// graph, keeping a molecule object where it can (the molecule of a component's first atom).
#pragma once

namespace CX
{

class Atom;
class Model;

class Molecular_detector
{
public:
    explicit Molecular_detector(Model& model) : model_(&model) {}
    // Notifies structure_changed when the molecules changed.
    void detect();

private:
    // Gathers the component of `start` into its molecule; returns whether anything changed.
    bool gather_component(Atom& start);
    bool remove_empty_molecules();

    Model* model_;
};

} // namespace CX
