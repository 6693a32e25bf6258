// Storable: a model's load-and-save front. It detects the format from the file name, reads a
// file into a model of its own first and only then changes the model, and keeps the file
// object of the format in which Save writes.
#pragma once

#include "core/dbc.h"
#include "core/own.h"
#include "core/text.h"
#include "formats/model_file.h"

#include <memory>

namespace CX
{

class Model;

class Storable : public DbC
{
public:
    // The current file object is the native format's over the model.
    explicit Storable(Model& model);
    ~Storable() override;

    // Writes the model to its file name in the current format; false, with the reason told to
    // the user, when nothing was written (no writable format, a wrong name, a write error).
    virtual bool save(bool with_comments);
    // type: "auto detect" or a text naming extensions in the dot form (a file dialog's filter).
    // The file written is name_to_write's; on success the model takes its name and written
    // receives it, on failure the model keeps its former name and format.
    virtual bool save_as(const Text& file, const Text& type, Text* written, bool with_comments);
    // Replaces the model's contents by the file's; the format read becomes current.
    virtual bool reopen(const Text& file, const Text& type);
    // Adds the file's contents to the model; with keep the format read becomes current.
    virtual bool load(const Text& file, const Text& type, bool keep);
    // Moves the model's atoms to the positions of the same atoms in the file, in order (the
    // kit's arbitrary atom group's order when it holds atoms); sets the orders of the bonds
    // the file holds and makes those the model lacks.
    virtual bool pull_on(const Text& file, const Text& type);

    Text file_name() const;
    // The model's name differs from "New.cxm", a new model's.
    bool is_named() const { return is_named(file_name()); }
    static bool is_named(const Text& file_name);
    bool has_file() const { return file_.is_valid(); }
    Model_file& file() { return file_(); }

    // The format of a file name, by the first registered extension found anywhere in the
    // name's last component (case-insensitive); "unknown" when none. The extension found,
    // with its dot, goes to extension.
    static Text file_type_of(const Text& name, Text* extension = nullptr);
    // The file that save_as writes for the name and type: the name with its extension replaced by
    // the first extension the type names ("run1.pdb" with the filter "XYZ (*.xyz *.xmol)" gives
    // "run1.xyz"), else the name itself. The format written (or "unknown") goes to format.
    static Text name_to_write(const Text& file, const Text& type, Text* format = nullptr);

private:
    // The format name of the type, or "" after telling the user it cannot be detected.
    static Text resolve_type(const Text& file, const Text& type);
    // The file read into a new model through the builder given (owned by the reader); null after
    // a failure told to the user.
    std::unique_ptr<Model> read_apart(const Text& file, const Model_file& format, Own<Model_file>& reader,
                                      Builder* builder, bool detect);
    void transfer(Model& source, Model_file& reader, bool replace);
    bool load_file(const Text& file, const Text& type, bool keep, bool replace);

    Model* model_;
    Own<Model_file> file_;
};

// Writes the model to the file in the format its name shows and names the model after it. The
// file is replaced only once the whole model is written: on any failure the file that was there
// stays as it was, the model keeps its name, and the Text "Can not save file <file>: <reason>."
// is thrown.
void save_model(Model& model, const Text& file, bool with_comments);

} // namespace CX
