/*
 * Loads, saves and pulls on files for one model, while file_ holds the reader or writer whose
 * format a plain save uses. Reading goes first into a separate model in read_apart, so a file
 * refused there leaves the program's model alone; load_file then moves the result over with
 * transfer, while pull_on sets positions and bond orders on atoms already present. For saving,
 * save_as finds the format, puts the new name and writer in place and hands over to save.
 * save_model does similar work without a Storable and throws where the class reports to the user.
 */
#include "formats/storable.h"

#include "formats/file_front.h"
#include "formats/pull_on_builder.h"

#include "core/paths.h"
#include "core/user.h"
#include "formats/text_lines.h"
#include "interactions/composite_interaction.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/bond_detector.h"
#include "model/model.h"
#include "model/molecular_detector.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace CX
{

bool write_with_comments = false;

namespace
{

const char* const auto_detect = "auto detect";
const char* const unknown = "unknown";
const char* const new_model_name = "New.cxm";

class Stopwatch
{
public:
    // Seconds since the last lap, as the report prints them ("%.2lg").
    Text lap()
    {
        auto now = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(now - mark_).count();
        // The next lap starts where this one ended, so the times in a report do not overlap.
        mark_ = now;
        return general(seconds, 2);
    }

private:
    std::chrono::steady_clock::time_point mark_ = std::chrono::steady_clock::now();
};

// The last component of a path: extensions are never taken from folder names.
std::string name_part(const Text& path)
{
    std::string name = path.c_str();
    std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The file name with its extension replaced by the given one (with its dot).
Text with_extension(const Text& file, const Text& extension)
{
    std::string path = file.c_str();
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: "a.b/c" keeps its whole path, while "a.b/c.txt"
    // loses ".txt".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return Text(path.c_str()) + extension;
}

// The atoms pulled on, in order: the kit's arbitrary atom group when it holds atoms.
Atom_group& pulled_atoms(Model& model)
{
    Atom_group& group = model.kit().arbitrary_atom_group();
    return group.atom_count() > 0 ? group : model;
}

// Restraints and monitors refer to atoms: they go with the atoms a reopen replaces.
void clear_kit_objects(Model_kit& kit)
{
    kit.monitors().clear();
    if (kit.has_parts())
        kit.interaction().clear_restraints();
}

// Restraints and monitors of the atoms read move with them to the target.
void move_kit_objects(Model_kit& source, Model_kit& target)
{
    target.monitors().take_all(source.monitors());
    if (source.has_parts() && target.has_parts())
        target.interaction().additional().take_all(source.interaction().additional());
}

// Every reader refuses what is not a number where it reads one; this catches what a reader
// takes in any other way, so no model of the program holds a position or charge that is not.
void check_read(const Model& model, const Model_file& format, const Text& file)
{
    // Native files of type tables and conformations hold no atoms; their reader checks the end.
    if (model.atom_count() == 0 && format.format_name() != "Corvex")
        throw Text("File ") + file + " holds no atoms.";
    // isfinite turns down infinities as well as NaN. The message counts atoms from 1, the loop
    // from 0.
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        if (!std::isfinite(atom.x()) || !std::isfinite(atom.y()) || !std::isfinite(atom.z()) ||
            !std::isfinite(atom.own_charge()))
            throw Text("File ") + file + ": atom " + Text(i + 1) + " has a position or charge that is not a number.";
    }
}

// A save that keeps less than the model holds says what it leaves out.
void write_keeping_what_fits(Model_file& writer, bool with_comments)
{
    writer.write(with_comments);
    const std::vector<Text> lost = writer.left_out();
    if (lost.empty())
        return;
    Text listed;
    // Joins the items as a sentence would: three give "a, b and c", two give "a and b".
    for (std::size_t i = 0; i < lost.size(); ++i)
        listed += Text(i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
    user().warning(writer.file_name() + " is saved without " + listed + ": the " + writer.format_name() +
                   " format cannot hold " + (lost.size() > 1 ? "them." : "it."));
}

void write_report(const Text& report)
{
    // Opened with trunc, so the file holds the report of the latest load only.
    std::ofstream out((report_prefix() + "Storable.txt").c_str(), std::ios::trunc);
    out << report.c_str() << '\n';
}

} // namespace

// Starting with a Corvex writer gives file_ a format before anything has been loaded.
Storable::Storable(Model& model) : model_(&model), file_(find_file_type("Corvex").create(model)) {}

Storable::~Storable() = default;

Text Storable::file_name() const { return model_->kit().file_name(); }

bool Storable::is_named(const Text& file_name) { return file_name != new_model_name; }

Text Storable::file_type_of(const Text& name, Text* extension)
{
    // Only the name is lowered, not the registered extensions, so an extension has to be
    // registered in lower case to be found.
    const std::string lower = name_part(Text(name.c_str()).lower());
    for (int i = 0; i < file_type_count(); ++i) {
        const Model_file& format = file_type(i);
        for (int k = 0; k < format.extension_count(); ++k) {
            const std::string dotted = std::string(".") + format.extension(k).c_str();
            // The extension may stand anywhere in the last path component, not just at its end.
            // name_to_write relies on this when it passes a type text such as "Model (*.cxm)". The
            // first registered format that matches wins.
            if (lower.rfind(dotted) != std::string::npos) {
                if (extension != nullptr)
                    *extension = dotted.c_str();
                return format.format_name();
            }
        }
    }
    return unknown;
}

// An empty result means failure, already reported to the user; load_file and pull_on then just
// return false.
Text Storable::resolve_type(const Text& file, const Text& type)
{
    Text resolved = type == auto_detect ? file_type_of(file) : type;
    if (resolved == unknown) {
        user().error(Text("Can not detect format of file '") + file + "'.");
        return "";
    }
    return resolved;
}

bool Storable::save(bool with_comments)
{
    const Text name = file_name();
    if (!file_.is_valid() || !file_().can_write()) {
        Text format = file_.is_valid() ? file_().format_name() : Text("none");
        user().error(Text("Can not save file ") + name + ".\nThe format " + format +
                     " cannot be written; use Save as.");
        return false;
    }
    try {
        write_keeping_what_fits(file_(), with_comments);
        // Reached only when the write did not throw, so a failed save does not mark the model as
        // saved.
        model_->kit().mark_saved();
        return true;
    } catch (const Text& text) {
        user().error(text);
    } catch (const Flaw& flaw) {
        user().error(Text("Can not save file ") + name + ".\n" + flaw.text());
    }
    return false;
}

// A type text that names a format overrules the extension of the file: "out.txt" with a type
// containing ".cxm" becomes "out.cxm". With "auto detect", or a type text that names no format,
// the name stays as given and its own extension decides.
Text Storable::name_to_write(const Text& file, const Text& type, Text* format)
{
    Text extension;
    const Text named = type == auto_detect ? Text(unknown) : file_type_of(type, &extension);
    const Text name = named == unknown ? file : with_extension(file, extension);
    if (format != nullptr)
        *format = named == unknown ? file_type_of(file) : named;
    return name;
}

bool Storable::save_as(const Text& file, const Text& type, Text* written, bool with_comments)
{
    Text detected;
    const Text name = name_to_write(file, type, &detected);
    if (detected == unknown) {
        user().error(Text("Can not detect type of file ") + file + ".\n" + "File does not saved" + ".");
        return false;
    }
    const Model_file& format = find_file_type(detected);
    if (!format.can_write()) {
        user().error(Text("Can not save file ") + file + ".\n" + "File type - " + detected + " cannot be written.");
        return false;
    }
    // A failed write leaves the model under its former name and format, so that Save goes on
    // writing the file it was read from.
    const Text former_name = file_name();
    Own<Model_file> former_file = std::move(file_);
    // The name must be set before save runs, since the write takes no file name of its own.
    model_->kit().set_file_name(name);
    file_ = Own<Model_file>(format.create(*model_));
    // save has already told the user what went wrong, so only the former state is put back here.
    if (!save(with_comments)) {
        model_->kit().set_file_name(former_name);
        file_ = std::move(former_file);
        return false;
    }
    if (written != nullptr)
        *written = name;
    return true;
}

void save_model(Model& model, const Text& file, bool with_comments)
{
    const Text detected = Storable::file_type_of(file);
    if (detected == unknown)
        throw Text("Can not save file ") + file + ": its extension names no model-file format.";
    const Model_file& format = find_file_type(detected);
    if (!format.can_write())
        throw Text("Can not save file ") + file + ": the format " + detected + " cannot be written.";
    Own<Model_file> writer(format.create(model));
    const Text previous = model.kit().file_name();
    // The model takes the new name for the write and keeps it on success; both handlers put the
    // previous one back.
    model.kit().set_file_name(file);
    try {
        write_keeping_what_fits(writer(), with_comments);
        model.kit().mark_saved();
    } catch (const Text&) {
        model.kit().set_file_name(previous);
        throw;
    } catch (const Flaw& flaw) {
        // A Flaw is turned into a Text, so a caller has one type to catch for a write that fails
        // in either way.
        model.kit().set_file_name(previous);
        throw Text("Can not save file ") + file + ": " + flaw.text();
    }
}

bool Storable::reopen(const Text& file, const Text& type) { return load_file(file, type, true, true); }

bool Storable::load(const Text& file, const Text& type, bool keep) { return load_file(file, type, keep, false); }

std::unique_ptr<Model> Storable::read_apart(const Text& file, const Model_file& format, Own<Model_file>& reader,
                                            Builder* builder, bool detect)
{
    auto model = std::make_unique<Model_impl>();
    // The reader is handed out through the parameter because callers still need it after the read,
    // for has_bonds and finish_transfer. It refers to this scratch model until transfer points it
    // elsewhere.
    reader = Own<Model_file>(format.create(*model));
    reader().set_builder(builder);
    Stopwatch watch;
    Text report = file + "     ";
    try {
        reader().read(file);
        check_read(*model, format, file);
    } catch (const Text& text) {
        user().error(text);
        return nullptr;
    }
    report += watch.lap() + " sec, ";
    // Detection fills in only what the file did not bring. pull_on switches it off here and runs
    // the detectors on the real model once the atoms have moved.
    if (detect && !reader().has_bonds())
        Bond_detector(*model).detect();
    report += Text("bonds ") + watch.lap() + " sec, ";
    if (detect && !reader().has_molecules())
        Molecular_detector(*model).detect();
    report += Text("molecules ") + watch.lap() + " sec.\n";
    if (detect)
        write_report(report);
    return model;
}

void Storable::transfer(Model& source, Model_file& reader, bool replace)
{
    Model& target = *model_;
    Model_kit& kit = target.kit();
    if (replace) {
        // Has to come before target.clear(), while the atoms that monitors and restraints refer to
        // still exist.
        clear_kit_objects(kit);
        target.clear();
    }
    target.clear_comments();
    const Model_kit& read = source.kit();
    // A blank alias or comment line in the file leaves the target's own value standing, which
    // matters when a load adds to a model.
    if (read.alias().size() > 0)
        kit.set_alias(read.alias());
    if (read.short_alias().size() > 0)
        kit.set_short_alias(read.short_alias());
    if (read.comment_line().size() > 0)
        kit.set_comment_line(read.comment_line());
    if (read.boundary_conditions().is_box()) {
        const Box& box = read.boundary_conditions().box();
        kit.boundary_conditions().set_type("Box");
        kit.boundary_conditions().box().set_lengths(box.a_length(), box.b_length(), box.c_length());
    }
    // Taken before the add, so that finish_transfer can tell where the new atoms begin: loading
    // into a model of 10 atoms gives 10.
    const int first_atom = target.atom_count();
    target.add(source);
    move_kit_objects(source.kit(), kit);
    // The scratch model dies when load_file returns, but the reader may live on in file_, so it
    // has to be turned to the target.
    reader.set_model(target);
    reader.finish_transfer(target, first_atom);
    for (int i = 0; i < target.atom_count(); ++i)
        target.atom(i).kit().set_number(-1);
}

bool Storable::load_file(const Text& file, const Text& type, bool keep, bool replace)
{
    const Text format_name = resolve_type(file, type);
    if (format_name.size() == 0)
        return false;
    const Model_file& format = find_file_type(format_name);
    Own<Model_file> reader;
    std::unique_ptr<Model> read = read_apart(file, format, reader, new Default_builder, true);
    if (!read)
        return false;
    // From here on the model changes; the failures that return false all lie above.
    transfer(*read, reader(), replace);
    // A kept reader makes later saves use the format just read. Without keep, file_ and its format
    // stay as they were.
    if (keep)
        file_ = reader;
    Model& model = *model_;
    // A box that came with the file, or was already set, is left alone; fitting is for a model
    // that has atoms but no box.
    if (model.atom_count() > 0 && !model.kit().boundary_conditions().is_box())
        model.kit().box().fit_to_model(model, true, 1.5);
    model.kit().views().renew();
    return true;
}

bool Storable::pull_on(const Text& file, const Text& type)
{
    const Text format_name = resolve_type(file, type);
    if (format_name.size() == 0)
        return false;
    const Model_file& format = find_file_type(format_name);
    Own<Model_file> reader;
    // The same group serves the builder's check and the loops below, so index i means the same
    // atom in both.
    Atom_group& atoms = pulled_atoms(*model_);
    // The builder checks the file's atoms against the model's as they are read: a file that
    // does not fit stops here, with no atom of the model moved.
    std::unique_ptr<Model> read = read_apart(file, format, reader, new Pull_on_builder(atoms), false);
    if (!read)
        return false;
    // The builder lets a file hold fewer atoms than the group; those past the end of the file keep
    // their positions.
    for (int i = 0; i < read->atom_count(); ++i)
        atoms.atom(i).set_position(read->atom(i).position(), false);
    // The bond loop uses these numbers as indices into the target atoms, so the scratch atoms must
    // be numbered before it starts.
    Atom_numerator numbered(*read);
    for (int i = 0; reader().has_bonds() && i < read->bond_count(); ++i) {
        Bond& bond = read->bond(i);
        Atom& a = atoms.atom(bond.atom(0).kit().number());
        Atom& b = atoms.atom(bond.atom(1).kit().number());
        int k = -1;
        // A bond already present only takes the file's order, and a missing one is added. Bonds
        // the model has but the file lacks are not removed by this loop.
        if (a.bound_with(b, &k))
            a.bond(k).set_order(bond.order());
        else
            model_->add_bond(model_->bond_prototype().clone(a, b, bond.order()));
    }
    // Runs after the positions are set, so the detectors see the model with its new coordinates.
    if (!reader().has_bonds())
        Bond_detector(*model_).detect();
    if (!reader().has_molecules())
        Molecular_detector(*model_).detect();
    return true;
}

} // namespace CX
