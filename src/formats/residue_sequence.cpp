/*
 * Turns a text of residue aliases into a grown chain in three steps that a caller runs in order.
 * residue_files reads the aliases of a folder, parse_sequence cuts the text into file paths by
 * them, and grow_chain joins those files to a model. The parse finishes before anything is joined,
 * so a text that cannot be read throws while the model is still as it was.
 */
#include "formats/residue_sequence.h"

#include "core/own.h"
#include "core/prototype_repository.h"
#include "forcefield/torsion_list.h"
#include "formats/corvex_file.h"
#include "model/builder.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule.h"
#include "model/sequence_editor.h"

#include <QDir>
#include <QString>

namespace CX
{

const Text& Residue_file::alias_for_parse(bool short_aliases) const
{
    return short_aliases && !short_alias.is_blank() ? short_alias : alias;
}

std::vector<Residue_file> residue_files(const Text& folder)
{
    std::vector<Residue_file> files;
    // One scratch model for every file (making a model is the slow part): only the aliases
    // matter, so a plain read without the bonds, molecules and types that a load adds.
    Own<Model> scratch(prototype<Model>().clone());
    const QDir directory(folder.to_QString());
    for (const QFileInfo& info : directory.entryInfoList({"*.cxm"}, QDir::Files, QDir::Name)) {
        // The scratch model is shared, so both aliases are blanked before each read; a file that
        // gives none would otherwise be listed under those of the file before it.
        scratch().clear();
        scratch().kit().set_alias("");
        scratch().kit().set_short_alias("");
        const Text path(info.absoluteFilePath());
        Corvex_file reader(&scratch());
        reader.set_builder(new Default_builder);
        reader.read(path);
        files.push_back({path, scratch().kit().alias(), scratch().kit().short_alias()});
    }
    return files;
}

namespace
{

// The piece of the sequence quoted when nothing matches there: up to the next blank or line end.
Text unmatched_word(const QString& sequence, int position)
{
    int end = position;
    while (end < sequence.size() && sequence[end] != ' ' && sequence[end] != '\n')
        ++end;
    return Text(sequence.mid(position, end - position));
}

} // namespace

std::vector<Text> parse_sequence(const Text& sequence, const std::vector<Residue_file>& files, bool short_aliases)
{
    const QString text = sequence.to_QString();
    std::vector<Text> parsed;
    int position = 0;
    while (position < text.size()) {
        if (text[position] == ' ' || text[position] == '\n') {
            ++position;
            continue;
        }
        const Residue_file* match = nullptr;
        for (const Residue_file& file : files) {
            const Text& alias = file.alias_for_parse(short_aliases);
            // An empty alias would match at every position and advance by nothing, so the loop
            // would never end.
            if (alias.is_blank())
                throw Text("Model '") + file.path + "' does not have alias.";
            // List order decides between aliases that begin alike: with "A" listed before "Ala",
            // the text "Ala" takes "A" and the parse goes on at "la".
            if (text.indexOf(alias.to_QString(), position, Qt::CaseInsensitive) == position) {
                match = &file;
                break;
            }
        }
        if (match == nullptr)
            throw Text("Alias for '") + unmatched_word(text, position) + "' was not found.";
        parsed.push_back(match->path);
        position += match->alias_for_parse(short_aliases).to_QString().size();
    }
    return parsed;
}

Text chain_grown_status(int residues, const Text& chain_type)
{
    return Text(residues) + (residues == 1 ? " residue of \"" : " residues of \"") + chain_type +
           "\" added to the chain.";
}

void grow_chain(Model& model, const std::vector<Text>& files, Conformation_cycle& conformations)
{
    Sequence_editor& editor = model.kit().sequence_editor();
    int chain = editor.chain_count() - 1;
    for (const Text& file : files) {
        int n;
        if (chain == -1) {
            editor.add_file(file);
            // No chain came of this file, so chain stays -1 and the next file tries to start one.
            if (editor.chain_count() == 0)
                continue;
            chain = 0;
            n = editor.chain(0).residue_count() - 1;
        } else {
            n = editor.chain(chain).residue_count() - 1;
            n += editor.append_residue(chain, n, file);
        }
        Torsion_list* list = conformations.list;
        // A chain of one residue has no residue n - 1 to turn, so it uses up no conformation.
        if (list == nullptr || list->conformation_count() == 0 || n <= 0)
            continue;
        list->apply_to_residue(editor.chain(chain), n - 1, conformations.next);
        // With 3 conformations next runs 0, 1, 2, 0. It lives in the caller's cycle, so a later
        // call goes on where this one stopped.
        conformations.next = conformations.next + 1 < list->conformation_count() ? conformations.next + 1 : 0;
    }
}

} // namespace CX
