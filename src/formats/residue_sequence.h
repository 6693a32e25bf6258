// Chains from sequences of residue aliases: the residue files of a library folder with their
// aliases, the parse of a sequence text into those files, and the growth of a model's last chain
// residue by residue, each new residue taking the next conformation of a conformation list.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

class Model;
class Torsion_list;

// A residue file of the library and the aliases its "@Alias" and "@Short_alias" records give.
struct Residue_file {
    Text path; // absolute
    Text alias;
    Text short_alias;

    // The short alias when short ones are asked for and it is not blank, else the alias.
    const Text& alias_for_parse(bool short_aliases) const;
};

// The "*.cxm" files of the folder, sorted by name, each read into a scratch model for its aliases.
std::vector<Residue_file> residue_files(const Text& folder);

// The files whose aliases spell the sequence from its start, in order. Blanks and line feeds
// between aliases are skipped, letter case does not matter, and the first file (in list order)
// whose alias stands at a position wins. Text "Model '<path>' does not have alias." or
// "Alias for '<rest of the word>' was not found." when the sequence cannot be read so.
std::vector<Text> parse_sequence(const Text& sequence, const std::vector<Residue_file>& files, bool short_aliases);

// The conformation each new residue takes: conformation `next` of the list, then the one after,
// cycling; none when the list is null or has no conformation.
struct Conformation_cycle {
    Torsion_list* list = nullptr;
    int next = 0;
};

// Joins the residues of the files one after the other to the model's last chain (the first file
// starts a chain when the model has none), and gives each joined residue the conformation that
// the cycle hands out. Joins that fail are reported by the sequence editor and skipped.
void grow_chain(Model& model, const std::vector<Text>& files, Conformation_cycle& conformations);
// The status line after a chain grew: "3 residues of \"- Amino Acids\" added to the chain."
Text chain_grown_status(int residues, const Text& chain_type);

} // namespace CX
