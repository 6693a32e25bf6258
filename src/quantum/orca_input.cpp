// The ORCA input writer.
#include "quantum/orca_input.h"

#include "model/model.h"
#include "quantum/quantum_model.h"
#include "quantum/quantum_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace CX
{

namespace
{

// The coupled-pair and coupled-cluster methods with their %mdci block; the first 19 also cut
// weak pairs.
const char* const coupled_methods[] = {"LPNO-pCCSD/1a",
                                       "LPNO-pCCSD/1b",
                                       "LPNO-pCCSD/2a",
                                       "LPNO-pCCSD/2b",
                                       "LPNO-pCCSD/1a RI-JK",
                                       "LPNO-pCCSD/1b RI-JK",
                                       "LPNO-pCCSD/2a RI-JK",
                                       "LPNO-pCCSD/2b RI-JK",
                                       "RI-CEPA/1-F12",
                                       "LPNO-CEPA/1",
                                       "LPNO-CEPA/1 AutoAux",
                                       "LPNO-CEPA/1 RI-JK AutoAux",
                                       "LPNO-CEPA/1 RIJCOSX AutoAux",
                                       "LPNO-NCPF/1",
                                       "LPNO-NCPF/1 AutoAux",
                                       "LPNO-NCPF/1 RI-JK AutoAux",
                                       "LPNO-CCSD",
                                       "DLPNO-CCSD(T)",
                                       "DLPNO-CCSD",
                                       "F12/RI-CCSD(T)",
                                       "F12-CCSD(T)",
                                       "F12/RI-CCSD",
                                       "F12-CCSD",
                                       "CCSD(T)"};
// DLPNO-CCSD is the nineteenth entry and the last to get TCutPairs; F12/RI-CCSD(T), right after
// it, gets the block without that line. An entry added above this border must raise the count with
// it.
constexpr int pair_cut_count = 19;
// Besides the coupled methods, these have no analytic gradient.
const char* const numerical_gradient_methods[] = {"CEPA/1", "SCS-MP3", "SCS-MP3 RIJCOSX"};

// Erases each occurrence and searches again from the start, so a match formed by an earlier cut
// goes too. part must not be empty: an empty string is found every time and the loop would not
// end.
std::string without(std::string text, const std::string& part)
{
    for (std::size_t at; (at = text.find(part)) != std::string::npos;)
        text.erase(at, part.size());
    return text;
}

// A basis whose name holds the text in contained gets the pieces JK and C. Both end in a space, so
// they can be joined to the keyword line as they are.
struct Basis_pieces {
    const char* contained;
    const char* JK;
    const char* C;
};

// The auxiliary sets of the pCCSD methods, tested from the top.
const Basis_pieces pCCSD_auxiliaries[] = {
    {"Def2-aug-TZVPP", "Def2-QZVPP/JK ", "Def2-QZVPP/C "}, {"aug-cc-pVDZ", "Def2-TZVPP/JK ", "aug-cc-pVDZ/C "},
    {"aug-cc-pVTZ", "Def2-QZVPP/JK ", "aug-cc-pVTZ/C "},   {"aug-cc-pVQZ", "Def2-QZVPP/JK ", "cc-pV5Z/C "},
    {"aug-cc-pV5Z", "Def2-QZVPP/JK ", "cc-pV6Z/C "},       {"aug-cc-pV6Z", "Def2-QZVPP/JK ", "cc-pV6Z/C "},
    {"cc-pVDZ", "Def2-TZVPP/JK ", "cc-pVDZ/C "},           {"cc-pVTZ", "Def2-TZVPP/JK ", "cc-pVTZ/C "},
    {"cc-pVQZ", "Def2-QZVPP/JK ", "cc-pVQZ/C "},           {"cc-pV5Z", "Def2-QZVPP/JK ", "cc-pV5Z/C "},
    {"cc-pV6Z", "Def2-QZVPP/JK ", "cc-pV6Z/C "},           {"Def2-SVP", "Def2-SVP/JK ", "Def2-SVP/C "},
    {"-TZVPP", "Def2-TZVPP/JK ", "Def2-TZVPP/C "},         {"-QZVPP", "Def2-QZVPP/JK ", "Def2-QZVPP/C "}};

// The correlation sets of the F12 methods, one size up, by exact name.
const char* const F12_auxiliaries[][2] = {{"cc-pVDZ", "cc-pVTZ/C "},         {"cc-pVTZ", "cc-pVQZ/C "},
                                          {"cc-pVQZ", "cc-pV5Z/C "},         {"aug-cc-pVDZ", "aug-cc-pVTZ/C "},
                                          {"aug-cc-pVTZ", "aug-cc-pVQZ/C "}, {"aug-cc-pVQZ", "aug-cc-pV5Z/C "},
                                          {"aug-cc-pV5Z", "aug-cc-pV6Z/C "}, {"cc-pCVDZ", "cc-pVTZ/C "},
                                          {"cc-pCVTZ", "cc-pVQZ/C "},        {"cc-pCVQZ", "cc-pV5Z/C "}};

// Builds the input by appending to out_ from top to bottom, so the order of steps in text() is the
// order of the file. Many choices rest on finding a part such as LPNO-, RI-, F12 or AutoAux within
// a name, with case counting, so respelling an option can change which sets are written. The
// writer keeps references to the model and the options, which must outlive it.
class Orca_writer
{
public:
    // The names pass through input_safe before they are stored, so the tests on these members see
    // the same text that is written. method_ is the functional for DFT and the method itself
    // otherwise.
    Orca_writer(const Model& model, const Orca_options& options)
        : model_(model), options_(options), task_(input_safe(options.method).c_str()),
          functional_(input_safe(options.functional).c_str()), method_(task_ == "DFT" ? functional_ : task_),
          basis_(input_safe(options.basis).c_str())
    {
    }

    std::string text()
    {
        // Outside an optimisation the list stays empty, which leaves out the constraints block
        // further down.
        const std::vector<int> frozen = options_.run_type == "Optimize" ? frozen_atoms(model_) : std::vector<int>();
        out_ = "# " + std::string(input_safe(model_.kit().file_name()).c_str()) + " " + basis_ + " " +
               input_safe(options_.page).c_str() + "\n";
        out_ += "! NoMOPrint PrintBasis  # MINIPRINT SMALLPRINT LARGEPRINT\n! ALLPOP XYZFILE \n\n";
        keyword_line();
        out_ += "#! PrintBasis \n";
        // A leading # makes the line a comment for ORCA, so a keyword that is switched off still
        // shows in the file.
        out_ += std::string(options_.KDIIS ? "" : "#") + "! KDIIS \n";
        // very_slow_convergence wins when both flags are set. None of the three texts ends its
        // line; the %maxcore text begins with the line break.
        out_ += options_.very_slow_convergence ? "! VerySlowConv"
                : options_.slow_convergence    ? "! SlowConv"
                                               : "#! VerySlowConv ";
        out_ += "\n %maxcore " + number(options_.memory) + " \n";
        out_ += " %scf  maxiter   " + std::to_string(options_.max_iterations) + "  end \n";
        coupled_method_block();
        if (has(task_, "MP2"))
            out_ += "# %mp2 Density relaxed  end \n";
        if (options_.run_type == "Optimize")
            optimisation();
        out_ += "\n";
        F12_basis_blocks();
        if (!frozen.empty()) {
            out_ += "%geom Constraints \n";
            // ORCA counts atoms from 0, as i does, so the index goes out unchanged: 4 gives { C 4
            // C }, which holds that atom's Cartesian position.
            for (int i : frozen)
                out_ += " { C " + std::to_string(i) + " C }\n";
            out_ += " end\nend\n\n";
        }
        // One process leaves PAL in a comment; 8 processes give ! PAL8.
        out_ += options_.processes == 1 ? "\n#! PAL4" : "\n! PAL" + std::to_string(options_.processes);
        // The second number is the spin multiplicity, one more than open: 0 gives 1, a singlet,
        // and 2 gives 3, a triplet.
        out_ += "\n\n* xyz " + std::to_string(options_.charge) + "   " + std::to_string(options_.open + 1) + "\n";
        out_ += orca_geometry_text(model_).c_str();
        out_ += "* \n\n";
        return out_;
    }

private:
    static bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
    static std::string number(double value) { return Text(value).c_str(); }

    bool auto_aux() const { return has(task_, "AutoAux"); }
    bool F12() const { return has(task_, "F12"); }
    // DLPNO- names match as well, since they contain LPNO-. The hyphen in RI- keeps RIJCOSX out:
    // SCS-MP3 RIJCOSX gives false here but true in RIJ().
    bool local_or_RI() const { return has(task_, "LPNO-") || has(task_, "RI-"); }
    bool DFT_with_RI() const { return task_ == "DFT" && has(functional_, "RI-"); }
    bool aug_def2() const { return has(basis_, "Def2-aug-TZVPP"); }
    // The functional counts for DFT alone, so one still held in the options has no effect on
    // another method.
    bool RIJ() const
    {
        return has(task_, "RIJCOSX") || has(task_, "RIJONX") ||
               (task_ == "DFT" && (has(functional_, "RIJCOSX") || has(functional_, "RIJONX")));
    }

    void keyword_line()
    {
        out_ += "! ";
        if (options_.UHF)
            out_ += "UHF ";
        out_ += method_ + " ";
        if (method_ == "BP86")
            out_ += "RI ";
        if (options_.D3 && task_ == "DFT" && orca_D3_applicable(options_.functional))
            out_ += options_.BJ ? "D3BJ " : "D3ZERO ";
        // These functionals name their basis themselves, as PBE0 def2-TZVP GCP(DFT/TZ) does, so
        // neither basis_ nor its auxiliary sets and core potentials are added.
        if (method_ != "B3LYP-gCP-D3/6-31G*" && !has(method_, "def2-"))
            basis_pieces();
        if (options_.COSMO)
            out_ += "COSMO(" + std::string(input_safe(options_.solvent).c_str()) + ") ";
        const bool fast = options_.accuracy == "Fast", normal = options_.accuracy == "Normal";
        // An accuracy other than Fast or Normal falls through to the tightest convergence and the
        // finest grids.
        out_ += fast ? "LooseSCF " : normal ? "TightSCF " : "VeryTightSCF ";
        out_ += fast ? "Grid2 " : normal ? "Grid4 GridX5 " : "Grid6 GridX7 ";
        out_ += "PModel  #DecontractAux \n";
    }

    void basis_pieces()
    {
        if (options_.Stuttgart_Dresden && !F12())
            core_potential_group();
        const bool core_valence = has(basis_, "-pCV");
        // No space follows yet, because an F12 method may still complete the name: cc-pVTZ and
        // then -F12 cc-pVTZ-F12-CABS read as cc-pVTZ-F12 cc-pVTZ-F12-CABS.
        if (!core_valence)
            out_ += basis_;
        if (!F12())
            out_ += " ";
        else if (core_valence)
            out_ += " ";
        else if (has(basis_, "aug-"))
            out_ += " cc-pVQZ-F12-CABS ";
        else
            out_ += "-F12 " + basis_ + "-F12-CABS ";
        if (method_ == "BP86")
            out_ += basis_ + "/J ";
        // AutoAux lets ORCA generate the auxiliary sets, so none is named beside it.
        // Def2-aug-TZVPP takes the def2-QZVPP set in place of one under its own name.
        if (RIJ() && !auto_aux())
            out_ += aug_def2() ? "def2-QZVPP/J " : basis_ + "/J ";
        if (local_or_RI())
            correlation_auxiliary();
        // task_ is plain DFT here, so local_or_RI() was false and no second /C set is written.
        if (DFT_with_RI())
            out_ += basis_ + "/C ";
    }

    // Puts the potential and its fitting sets into one pair of braces. RI-MP2 with Def2-TZVPP
    // gives ECP{Def2-TZVPP,Def2-TZVPP/C}.
    void core_potential_group()
    {
        std::string ecp = basis_;
        if (has(basis_, "aug-"))
            ecp = without(basis_, "aug-");
        if (has(basis_, "ZVPPD"))
            ecp = without(basis_, "PD");
        out_ += "ECP{" + ecp;
        if (method_ == "BP86")
            out_ += "," + ecp + "/J";
        if (RIJ() && !auto_aux())
            out_ += aug_def2() ? ",def2-QZVPP/J" : "," + ecp + "/J";
        // For Def2-aug-TZVPP the potential has become Def2-TZVPP by now, while its fitting sets
        // come from def2-QZVPP.
        const std::string auxiliary = aug_def2() ? "def2-QZVPP" : ecp;
        if (!auto_aux()) {
            if (has(task_, "RI-JK"))
                out_ += "," + auxiliary + "/JK";
            if (local_or_RI())
                out_ += "," + auxiliary + "/C";
        }
        if (DFT_with_RI())
            out_ += "," + auxiliary + "/C";
        out_ += "} ";
    }

    // F12 is tested first because its sets are one size up: F12/RI-CCSD with cc-pVTZ gets
    // cc-pVQZ/C. A basis that has no row in the table used adds nothing.
    void correlation_auxiliary()
    {
        if (F12()) {
            for (const auto& [name, piece] : F12_auxiliaries)
                if (basis_ == name) {
                    out_ += piece;
                    break;
                }
        } else if (has(task_, "pCCSD")) {
            // The first hit wins, so the order of the rows matters: aug-cc-pVDZ also contains
            // cc-pVDZ, and Def2-aug-TZVPP also contains -TZVPP, and each must meet its own row
            // first. Def2-TZVPPD has no row of its own and is served by -TZVPP.
            const auto row = std::find_if(std::begin(pCCSD_auxiliaries), std::end(pCCSD_auxiliaries),
                                          [&](const Basis_pieces& p) { return has(basis_, p.contained); });
            if (row != std::end(pCCSD_auxiliaries))
                out_ += std::string(has(task_, "RI-JK") ? row->JK : "") + row->C;
        } else if (!auto_aux())
            out_ += aug_def2() ? "def2-QZVPP/C " : basis_ + "/C ";
    }

    void coupled_method_block()
    {
        const Text method = method_.c_str();
        if (!is_one_of(method, coupled_methods))
            return;
        out_ += "\n %mdci \n  maxiter " + std::to_string(options_.max_iterations);
        if (is_one_of(method, coupled_methods, pair_cut_count))
            out_ += "\n  TCutPairs 5e-6";
        out_ += "\n#  STol  1e-8\n  LShift 1.0\n#  MaxDIIS 20\n end ";
    }

    void optimisation()
    {
        const Text method = method_.c_str();
        out_ += "\n! Opt  ";
        // Without an analytic gradient the optimiser needs forces from finite differences, which
        // NUMGRAD asks for.
        if (is_one_of(method, coupled_methods) || is_one_of(method, numerical_gradient_methods)) {
            out_ += " NUMGRAD \n";
            // Only an accurate run sets the displacement itself; otherwise ORCA's default step
            // applies.
            if (options_.accuracy == "Accurate")
                out_ += " %numgrad \n  DX 0.0005 \n end \n";
        }
        out_ += "\n %geom MaxIter " + std::to_string(options_.max_steps) + "  TolRMSG " +
                number_characters(options_.gradient).c_str() + " end \n";
    }

    void F12_basis_blocks()
    {
        if (!F12())
            return;
        // The keyword line already names the orbital basis, so GTOName stays a comment and only
        // the complementary set is read from a file, such as aug-cc-pVTZ_OPTRI.bas.
        if (has(basis_, "aug-"))
            out_ += "\n %basis \n#  GTOName =    \"" + basis_ + ".bas\"\n  GTOCabsName= \"" + basis_ +
                    "_OPTRI.bas\"\n end \n";
        // basis_pieces() leaves a -pCV name off the keyword line, so both sets must come from
        // files: cc-pCVTZ gives cc-pCVTZ-F12.bas and cc-pCVTZ-F12_OPTRI.bas.
        if (has(basis_, "-pCV"))
            out_ += "\n %basis \n  GTOName =    \"" + basis_ + "-F12.bas\"\n  GTOCabsName= \"" + basis_ +
                    "-F12_OPTRI.bas\"\n end \n";
    }

    const Model& model_;
    const Orca_options& options_;
    // Members are initialised in the order they stand here. method_ is made from task_ and
    // functional_, so it must stay below both.
    const std::string task_;
    const std::string functional_;
    const std::string method_;
    const std::string basis_;
    std::string out_;
};

} // namespace

Text orca_geometry_text(const Model& model) { return atom_lines(model, 0); }

// The writer lives for this one expression, so the references it keeps to model and options stay
// valid.
Text orca_input(const Model& model, const Orca_options& options) { return Orca_writer(model, options).text().c_str(); }

} // namespace CX
