// The sequence editor: grows residue chains of a model by loading residue files (a cap, the
// residue, a cap) and joining the residue to a chain through the residues' joints, removing the
// caps that the joining replaces.
#pragma once

#include "core/array.h"
#include "core/command.h"
#include "core/dbc.h"
#include "core/editor.h"
#include "model/model_event.h"

namespace CX
{

class Model;
class Molecule;
class Residue;

class Sequence_editor : public DbC, public Editor
{
public:
    // Follows the model's structure changes for its whole life.
    explicit Sequence_editor(Model& model);
    Sequence_editor(const Sequence_editor&) = delete;
    Sequence_editor& operator=(const Sequence_editor&) = delete;
    ~Sequence_editor() override;

    // On a structure change: the chains are the model's molecules that have residues.
    void renew(Model_event::Hint hint);
    // Adds the file's residues as the start of a new chain.
    void add_file(const Text& file);
    // Adds the file's middle residue to the chain after the residue at position (the chain's
    // last residue when that is a terminal cap: the residue is appended); returns the number of
    // residues the model gained. A chain index beyond the last chain means the last chain.
    int append_residue(int chain, int position, const Text& file);

    int chain_count() const { return chains_.size(); }
    Molecule& chain(int i) { return chains_.at(i); }
    int longest_chain() const { return longest_chain_; }

    Text name() const override { return "Sequence editor"; }
    void finish() override {}
    void cancel() override {}

private:
    // Lines R's first joint up with L's last one at bond length d, bonds the two terminal atoms
    // and makes each joint name the partner's terminal atom as its stub.
    void join(Residue& left, Residue& right, double d);

    Model* model_;
    Array_of_ref<Molecule> chains_;
    int longest_chain_ = 0;
    Command_1<Model_event::Hint>* renew_command_;
};

} // namespace CX
