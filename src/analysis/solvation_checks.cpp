// The solvation checks and their two tables.
#include "analysis/solvation_checks.h"

#include "core/dbc.h"
#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "forcefield/fine_type.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "interactions/lock.h"
#include "model/model.h"
#include "model/model_kit.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <locale>
#include <optional>
#include <string>

namespace CX
{

namespace
{

// Measured transfer free energies of the side chains (kcal/mol) and the solvation energy of
// each residue computed with OPLS and AMBER for reference.
struct Reference {
    const char* name;
    // The table below fills these by position: Ala's 0.87, 0.6293, 0.8151 and -0.45 are
    // cyclohexane-water, OPLS, AMBER and vapour-water.
    double cyclohexane_water, OPLS, AMBER, vapour_water;
};

// The residue table's row: the residue file, its label and the separators after the
// cyclohexane-water value, the computed difference, the OPLS and the AMBER value.
struct Residue_row {
    const char* file;
    const char* label;
    Reference reference;
    // Give all four or none: only the first is tested for null, and a row left as {} is written
    // with the separators of plain.
    const char* separators[4];
};

constexpr const char* plain[4] = {"   \t", "\t ", " \t ", "   \t "};

// Rows are written in this order. The label holds one tab and each separator one, so a line has
// five tabs and six columns; a changed string must keep its tab.
const Residue_row residue_rows[] = {
    {"Ala.cxm", "Ala   \t  ", {"Ala", 0.87, 0.6293, 0.8151, -0.45}, {"   \t", "\t ", " \t ", "   \t  "}},
    {"Arg+.cxm", "Arg+  \t ", {"Arg+", -15.86, -66.7925, -62.3861, -22.31}, {"  \t", "\t ", " \t ", "  \t "}},
    {"Asn.cxm", "Asn   \t ", {"Asn", -7.58, -14.743, -14.1676, -12.07}, {}},
    {"Asp-.cxm", "Asp-  \t ", {"Asp-", -9.66, -70.9771, -66.509, -13.34}, {}},
    {"Cys.cxm", "Cys    \t  ", {"Cys", 0.34, -1.5647, -0.2407, -3.63}, {"  \t", "\t ", " \t ", "  \t "}},
    {"Gln.cxm", "Gln   \t ", {"Gln", -6.48, -10.6776, -11.7885, -11.77}, {}},
    {"Glu-.cxm", "Glu-  \t ", {"Glu-", -7.75, -80.88, -74.9815, -12.63}, {"  \t", "\t ", " \t ", "   \t  "}},
    {"Gly.cxm", "Gly   \t  ", {"Gly", 0, 0, 0, 0}, {"       \t", "       \t ", "       \t ", "       \t  "}},
    {"His+.cxm", "His+  \t ", {"His+", -5.6, -62.9354, -61.2477, -12.66}, {}},
    {"Ile.cxm", "Ile   \t  ", {"Ile", 3.98, 1.7079, 2.2115, -0.24}, {"   \t", "\t ", " \t ", "   \t  "}},
    {"Leu.cxm", "Leu   \t  ", {"Leu", 3.98, 1.8442, 2.4631, -0.11}, {"   \t", "\t ", " \t ", "   \t  "}},
    {"Lys+.cxm", "Lys+  \t ", {"Lys+", -6.49, -82.0909, -71.248, -11.91}, {}},
    {"Met.cxm", "Met   \t  ", {"Met", 1.41, -4.1124, -0.9023, -3.87}, {}},
    {"Phe.cxm", "Phe   \t  ", {"Phe", 2.04, 1.8967, 1.7655, -3.15}, {}},
    {"Ser.cxm", "Ser   \t ", {"Ser", -4.34, -3.9873, -3.68, -7.45}, {}},
    {"Thr.cxm", "Thr   \t ", {"Thr", -3.51, -2.775, -1.8139, -7.27}, {}},
    {"Trp.cxm", "Trp   \t  ", {"Trp", 1.39, -1.859, -1.6524, -8.27}, {}},
    {"Tyr.cxm", "Tyr   \t ", {"Tyr", -1.08, -3.8232, -3.0225, -8.5}, {}},
    {"Val.cxm", "Val   \t  ", {"Val", 3.1, 1.1892, 1.4973, -0.4}, {"   \t", "\t ", " \t ", "   \t  "}},
};

// The residues whose side-chain analogues the AARes folder holds.
const char* const side_chain_residues[] = {"Ala", "Asn", "Cys", "Gln", "Ile", "Leu", "Met",
                                           "Phe", "Ser", "Thr", "Trp", "Tyr", "Val"};

// Finds the row by the exact name, charge sign included: "Arg+" is found, "Arg" is not. The result
// refers to the static table and stays valid.
const Reference& reference_of(const char* residue)
{
    for (const Residue_row& row : residue_rows)
        if (std::strcmp(row.reference.name, residue) == 0)
            return row.reference;
    CX_FLAW("no reference values for " + Text(residue));
}

// The check's own model, made from the registered model prototype and deleted with it.
class Check_model
{
public:
    // The residue files name fine types: a run without the installation's table (a console run)
    // reads it first.
    Check_model(const Text& force_field, const Solvation_settings& settings)
        : model_(prototype<Model>().clone()), force_field_(force_field), settings_(settings)
    {
        // ALA_CA serves as the probe for the whole table: when that type exists, nothing is read.
        const Text table = force_field_folder() + "FineType.cxm";
        if (!Fine_type::exists("ALA_CA") && !model_().load(table, "auto detect"))
            throw Text("The fine atom types could not be read from ") + table + ": the residues cannot be typed.";
    }

    // The solvation energy of the file's model (kcal/mol), or none when the file cannot be read.
    std::optional<double> solvation_energy(const Text& file_name)
    {
        // A missing file is ruled out before the loader is asked, and both failures give the same
        // empty result, which becomes a "failed" row instead of ending the check.
        if (!QFileInfo(file_name.to_QString()).isFile() || !model_().load(file_name, "auto detect"))
            return std::nullopt;
        // The settings are put in after the load and before the evaluation, so that the energy of
        // each file is computed with the caller's settings.
        if (List_interactions* set = list_interactions_of(model_()))
            set->solvation_settings = settings_;
        calculate_energy_terms(model_(), force_field_);
        return model_().kit().interaction().main()->solvation_energy();
    }

private:
    // One model serves the reference and all the rows of a check, loaded anew for each file.
    Own<Model> model_;
    Text force_field_;
    Solvation_settings settings_;
};

// Opens the table for writing and empties one left by an earlier run, so a second check replaces
// the first. Throws Text when the file cannot be opened.
std::ofstream open_table(const Text& file_name)
{
    std::ofstream out(file_name.c_str(), std::ios::trunc);
    if (!out)
        throw Text("Cannot write file ") + file_name + ": check that the report folder is writable.";
    // A new stream takes the global locale, which may write a decimal comma or group digits; the
    // classic one keeps 0.87 as 0.87 everywhere.
    out.imbue(std::locale::classic());
    return out;
}

// Closing flushes what is still buffered, and a stream that failed at an earlier write stays
// failed, so this one test covers the whole table.
void close_table(std::ofstream& out, const Text& file_name)
{
    out.close();
    if (!out)
        throw Text("Cannot write file ") + file_name + ": the disk may be full.";
}

// The rows that could not be computed, told to the user in one warning when the table is done.
class Failed_rows
{
public:
    // The energy of the file relative to the reference, or none with the reason kept.
    std::optional<double> relative_energy(Check_model& model, const Text& file_name, std::optional<double> reference)
    {
        // The first problem that applies is the one reported. With Gly.cxm unreadable, for
        // example, the Gly row says it cannot be read, the others that they have no reference, and
        // all 19 rows fail.
        const std::optional<double> energy = model.solvation_energy(file_name);
        Text problem;
        if (!energy)
            problem = " cannot be read";
        else if (!std::isfinite(*energy))
            problem = " gives no finite solvation energy";
        else if (!reference || !std::isfinite(*reference))
            problem = " has no reference energy";
        // No problem means that both energies are present and finite, so both can be dereferenced.
        // An energy of -9.4 against a reference of -10 gives 0.6.
        if (problem.size() == 0)
            return *energy - *reference;
        // Each reason starts with a line break, which puts every failed file on its own line of
        // the warning.
        reasons_ += "\n" + file_name + problem;
        ++count_;
        return std::nullopt;
    }

    int count() const { return count_; }

    void report(const Text& table) const
    {
        if (count_ > 0)
            user().warning("Solvation check: " + Text(count_) + " rows of " + table + " say \"failed\":" + reasons_);
    }

private:
    Text reasons_;
    int count_ = 0;
};

} // namespace

// The force field is set before the stripping, because the stripping goes by its types. The model
// is changed for good: it keeps the new force field and loses the atoms without a type.
void calculate_energy_terms(Model& model, const Text& force_field)
{
    model.kit().set_force_field(force_field);
    model.kit().strip(true);
    Composite_interaction& interaction = model.kit().interaction();
    // Declared before start(), so the lock is released only after finish(), on the normal path and
    // on an exception alike.
    Lock<Interaction> hold(&interaction);
    interaction.start();
    // The value of potential() is dropped, since the call is made for the energy terms it leaves
    // behind. start() stands outside the try, so finish() follows only a start that succeeded, and
    // it then runs exactly once.
    try {
        if (Common_interactions* main = interaction.main())
            main->potential();
    } catch (...) {
        interaction.finish();
        throw;
    }
    interaction.finish();
}

int check_residue_solvation(const Text& force_field, const Solvation_settings& settings)
{
    Check_model model(force_field, settings);
    const Text folder = amino_acids_folder();
    // Gly is computed here as the reference and again as a row of the table, where its difference
    // comes out as 0. A failure here does not throw; it shows up in the rows.
    const std::optional<double> reference = model.solvation_energy(folder + "Gly.cxm");
    const Text file_name = report_prefix() + "check_" + force_field + ".xls";
    std::ofstream out = open_table(file_name);
    out << "res   \t chx-wat \t me   \t OPLS     \t AMBER \t vap-wat  \n";
    Failed_rows failed;
    for (const Residue_row& row : residue_rows) {
        const char* const* separators = row.separators[0] ? row.separators : plain;
        const std::optional<double> d = failed.relative_energy(model, folder + row.file, reference);
        out << row.label << row.reference.cyclohexane_water << separators[0];
        if (d)
            out << *d;
        else
            out << "failed";
        out << separators[1] << row.reference.OPLS << separators[2] << row.reference.AMBER << separators[3]
            << row.reference.vapour_water << '\n';
    }
    // The table is closed before the warning is given, so a failed write throws first and the user
    // is not referred to an incomplete table.
    close_table(out, file_name);
    failed.report(file_name);
    return failed.count();
}

// Works like the residue check, but takes the difference to H2, puts the computed value in the
// second column and looks the measured values up by residue name.
int check_side_chain_solvation(const Text& force_field, const Solvation_settings& settings)
{
    Check_model model(force_field, settings);
    const Text folder = tests_aares_folder();
    const std::optional<double> reference = model.solvation_energy(folder + "H2.cxm");
    const Text file_name = report_prefix() + "check_AARes_" + force_field + ".xls";
    std::ofstream out = open_table(file_name);
    out << "res   \t" << force_field.c_str() << " \t chx-wat \t vap-wat  \n";
    Failed_rows failed;
    for (const char* residue : side_chain_residues) {
        const Reference& values = reference_of(residue);
        const std::optional<double> d = failed.relative_energy(model, folder + residue + ".cxm", reference);
        // The width of 8 holds for the next output only, be it the number or "failed". The fixed
        // four decimals stay in force, so the measured values are written with them too: 0.87
        // appears as 0.8700.
        out << residue << "   \t" << std::fixed << std::setprecision(4) << std::right << std::setw(8);
        if (d)
            out << *d;
        else
            out << "failed";
        // Ile and Val get one more space before the vapour-water value; only the padding differs,
        // not the number of tabs.
        const bool wide = std::strcmp(residue, "Ile") == 0 || std::strcmp(residue, "Val") == 0;
        out << "\t " << values.cyclohexane_water << (wide ? "  \t  " : "  \t ") << values.vapour_water << '\n';
    }
    close_table(out, file_name);
    failed.report(file_name);
    return failed.count();
}

} // namespace CX
