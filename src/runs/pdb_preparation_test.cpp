// Real PDB files through the command-line protocol run: a solvated peptide with ions runs with
// every atom kept and typed; ligands, incomplete residues and ions without a template stop the
// run with every such residue named, and no atom is removed.
#include "forcefield/atom_matching.h"
#include "formats/test_support/pdb_fixtures.h"
#include "interactions/main_interactions.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule.h"
#include "runs/test_support/protocol_run_support.h"
#include "testing/test.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace CX
{

using namespace file_test;
using namespace pdb_fixtures;

namespace
{

const char* const five_steps = "Equilibration MD 5steps 300K 1atm Berendsen coupling\n";

bool told(const Text& text, const char* fragment)
{
    return std::string(text.c_str()).find(fragment) != std::string::npos;
}

} // namespace

class Pdb_preparation_test : public Test
{
public:
    Pdb_preparation_test() : Test("correctness") {}

    void run() override
    {
        Test_file_models models;
        solvated_peptide();
        end_sub_test();
        refusals();
        end_sub_test();
        dna();
        end_sub_test();
        cap_removal();
        end_sub_test();
        force_field_lacks();
        end_sub_test();
        names_as_tools_write_them();
        end_sub_test();
        cell_of_a_vacuum_model();
        end_sub_test();
    }

private:
    // Every atom of the file is kept and typed: the peptide with its charged ends (the N
    // terminus named H, H2, H3), the waters as three-atom molecules, the ions bonded to nothing,
    // in the periodic cell of the file.
    void solvated_peptide()
    {
        const Text protocol = write_file("protocol.txt", five_steps);
        int atoms = 0, untyped = 0, waters = 0, lone = 0;
        double edge = 0;
        const Run run = run_protocol(protocol, write_file("solvated.pdb", solvated_tripeptide), [&](Model& model) {
            atoms = model.atom_count();
            for (int i = 0; i < atoms; ++i)
                untyped += !model.atom(i).kit().has_mm_type();
            for (int i = 0; i < model.molecule_count(); ++i) {
                waters += model.molecule(i).atom_count() == 3;
                lone += model.molecule(i).atom_count() == 1;
            }
            if (model.kit().boundary_conditions().is_box())
                edge = model.kit().boundary_conditions().box().a_length();
        });
        CX_CHECK_MSG(Text(run.error.c_str()), run.outcome.done);
        CX_CHECK_MSG(Text(run.outcome.messages.c_str()),
                     run.outcome.told("(1 chain start, 1 chain end, 3 waters, 2 ions)"));
        CX_CHECK_MSG(Text(atoms) + " atoms, " + Text(untyped) + " untyped", atoms == 53 && untyped == 0);
        CX_CHECK_MSG(Text(waters) + " waters, " + Text(lone) + " lone atoms", waters == 3 && lone == 2);
        // The barostat may have scaled the cell a little in its five steps.
        CX_CHECK_EQUAL(edge, 22.0, 0.05);
    }

    // Both strands of a duplex typed with their 5' and 3' ends, completed with hydrogens, whole
    // in charge (-1 for each phosphate).
    void dna()
    {
        int atoms = 0, untyped = 0;
        double charge = 0;
        const Run run = run_protocol(write_file("protocol.txt", five_steps), write_file("duplex.pdb", dna_duplex),
                                     [&](Model& model) {
                                         atoms = model.atom_count();
                                         for (int i = 0; i < atoms; ++i) {
                                             untyped += !model.atom(i).kit().has_mm_type();
                                             charge += model.atom(i).own_charge();
                                         }
                                     });
        CX_CHECK_MSG(Text(run.error.c_str()), run.outcome.done);
        CX_CHECK_MSG(Text(run.outcome.messages.c_str()), run.outcome.told("4 nucleotides"));
        CX_CHECK_MSG(Text(atoms) + " atoms, " + Text(untyped) + " untyped", atoms == 76 + 50 && untyped == 0);
        CX_CHECK_EQUAL(charge, -2.0, 1e-4);
    }

    // "Remove unknowns" on a peptide whose C terminus is capped by an NH2 no template knows:
    // the cap goes and the cysteine before it becomes a C terminus with an OXT, every atom typed
    // and the charge whole. A strand whose 5' nucleotide is unknown keeps it: the next one would
    // start with a phosphate, which has no template.
    void cap_removal()
    {
        // The NH2 stands where the OXT stood, 1.25 Å from the carbonyl C.
        std::string capped = without(solvated_tripeptide, [](const std::string& line) {
            return line.find("HOH") != std::string::npos || line.find(" NA ") != std::string::npos ||
                   line.find(" CL ") != std::string::npos || atom_name(line) == "OXT";
        });
        capped.insert(capped.find("END"),
                      "HETATM   42  N   NH2 A   4      12.006   9.349  10.891  1.00  0.00           N\n");
        Own<Model> model = new_model();
        CX_CHECK(load(model(), write_file("capped.pdb", capped)).done);
        const int atoms = model().atom_count();
        Atom_matching::fill_tables();
        const Matching_report report = Atom_matching::pdb_types(model());
        CX_CHECK_MSG(report.text(), report.unknown.size() == 1 && report.C_termini == 0);
        const Removal removal = Atom_matching::removal_of(model());
        CX_CHECK_MSG(removal.text(), removal.atoms == 1 && removal.refused.empty() &&
                                         told(removal.text(), "CYS A 3 becomes a chain end (CCYS"));
        CX_CHECK(Atom_matching::remove_unknowns(model()) == 1 && model().atom_count() == atoms);
        Atom_matching::add_hydrogens(model());
        int untyped = 0, carboxyl = 0;
        double charge = 0;
        for (int i = 0; i < model().atom_count(); ++i) {
            const Atom& atom = model().atom(i);
            untyped += !atom.kit().has_fine_type();
            charge += atom.own_charge();
            carboxyl += atom.kit().has_fine_type() && std::string(atom.kit().fine_type()).rfind("CCYS_OC", 0) == 0;
        }
        CX_CHECK_MSG(Text(untyped) + " untyped, " + Text(carboxyl) + " carboxylate oxygens",
                     untyped == 0 && carboxyl == 2);
        CX_CHECK_EQUAL(charge, 0.0, 1e-4);

        std::string modified = dna_duplex;
        for (std::size_t at = modified.find(" DA A   1"); at != std::string::npos; at = modified.find(" DA A   1"))
            modified.replace(at, 9, "MDA A   1");
        Own<Model> strand = new_model();
        CX_CHECK(load(strand(), write_file("modified.pdb", modified)).done);
        Atom_matching::pdb_types(strand());
        const int before = strand().atom_count();
        const Removal refused = Atom_matching::removal_of(strand());
        CX_CHECK_MSG(refused.text(), refused.refused.size() == 1 &&
                                         told(refused.text(), "DA A 2 would have no form of its own without them"));
        bool thrown = false;
        try {
            Atom_matching::remove_unknowns(strand());
        } catch (const Text& text) {
            thrown = std::string(text.c_str()).find("No atom was removed") != std::string::npos;
        }
        CX_CHECK(thrown && strand().atom_count() == before);
    }

    // Typed by the templates but without a type of the model's force field: OPLS-AA has no
    // zinc ion and no nucleic acids. Named, and refused.
    void force_field_lacks()
    {
        std::string zinc = solvated_tripeptide;
        zinc.insert(zinc.find("END"),
                    "HETATM   54 ZN    ZN C   3       2.000   2.000   2.000  1.00  0.00          ZN\n");
        const struct {
            std::string file;
            const char* told;
        } cases[] = {{zinc, "ZN of ZN C 3 (ion_Zn)"}, {dna_duplex, "O5' of DA A 1 (DA5_O5')"}};
        for (const auto& c : cases) {
            Own<Model> model = new_model();
            model().kit().set_force_field("OPLS");
            CX_CHECK(load(model(), write_file("lacking.pdb", c.file)).done);
            std::string refused;
            try {
                Atom_matching::prepare_for_run(model(), "The model");
            } catch (const Text& text) {
                refused = text.c_str();
            }
            CX_CHECK_MSG(Text(refused.c_str()),
                         refused.find("the force field OPLS has no type for") != std::string::npos &&
                             refused.find(c.told) != std::string::npos);
        }
    }

    // The tripeptide as CHARMM and NAMD write it: no chain letters and no element columns, the
    // segments PROA, SOLV and IONS (PROB for a copy shifted by `shift` Å along x), HT1-3 on the N
    // terminus, HN, OT1 and OT2, cysteine's HG1, TIP3 waters with OH2, SOD and CLA ions.
    static std::string charmm_style(const std::string& file, double shift = 0)
    {
        std::istringstream in(file);
        std::string out, line;
        while (std::getline(in, line)) {
            if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) {
                out += line + "\n";
                continue;
            }
            const std::string residue = line.substr(17, 3);
            std::string name = atom_name(line), segment = shift != 0 ? "PROB" : "PROA", renamed = residue;
            const int number = residue_number(line);
            if (residue == "HOH") {
                renamed = "TIP3";
                segment = "SOLV";
                name = name == "O" ? "OH2" : name;
            } else if (residue == "NA " || residue == "CL ") {
                renamed = name = residue == "NA " ? "SOD" : "CLA";
                segment = "IONS";
            } else {
                const std::map<std::string, std::string> start = {{"H", "HT1"}, {"H2", "HT2"}, {"H3", "HT3"}},
                                                         end = {{"O", "OT1"}, {"OXT", "OT2"}, {"HG", "HG1"}};
                const auto& names = number == 1 ? start : end;
                if (const auto found = names.find(name); number != 2 && found != names.end())
                    name = found->second;
                else if (name == "H")
                    name = "HN";
            }
            if (shift != 0 && segment != "PROB")
                continue;
            char place[80];
            std::snprintf(place, sizeof place, "%-6s%5d %-4s %-4s %4d    %8.3f%8.3f%8.3f  1.00  0.00      %-4s",
                          line.substr(0, 6).c_str(), std::stoi(line.substr(6, 5)),
                          (name.size() < 4 ? " " + name : name).c_str(), renamed.c_str(), number,
                          std::stod(line.substr(30, 8)) + shift, std::stod(line.substr(38, 8)),
                          std::stod(line.substr(46, 8)), segment.c_str());
            out += std::string(place) + "\n";
        }
        return out;
    }

    // Names as preparation tools write them are typed whole: ions without element columns named
    // as elements one column in, CHARMM's and NAMD's names; two chains told apart by their
    // segments alone are named apart, and an atom no template knows is named by its own name,
    // residue and segment.
    void names_as_tools_write_them()
    {
        std::string bare;
        {
            std::istringstream in(solvated_tripeptide);
            for (std::string line; std::getline(in, line);) {
                if (line.find("HETATM   52") == 0)
                    line = "HETATM   52  Na   Na C   1      20.000  16.000   8.000  1.00  0.00";
                else if (line.find("HETATM   53") == 0)
                    line = "HETATM   53  Cl   Cl C   2       8.000   8.000  14.000  1.00  0.00";
                bare += line.substr(0, std::min<std::size_t>(line.size(), 76)) + "\n";
            }
        }
        const std::string charmm = charmm_style(solvated_tripeptide);
        std::string two_segments = charmm;
        two_segments.insert(two_segments.find("END"), charmm_style(solvated_tripeptide, -10.0));
        std::string unknown_atom = two_segments;
        unknown_atom.insert(unknown_atom.find("END"),
                            "ATOM     99  HXT THR     1       6.000  13.000   3.000  1.00  0.00      PROB\n");
        struct Case {
            const char* what;
            std::string file;
            int atoms;        // after the hydrogens were completed; 0: refused
            const char* told; // in the report, or in the refusal
        } cases[] = {
            {"element columns empty", bare, 53, "(1 chain start, 1 chain end, 3 waters, 2 ions)"},
            {"CHARMM names", charmm, 53, "(1 chain start, 1 chain end, 3 waters, 2 ions)"},
            {"two segments", two_segments, 95, "(2 chain starts, 2 chain ends, 3 waters, 2 ions)"},
            {"an atom no template knows", unknown_atom, 0, "atom HXT of THR 1 PROB: not in the template NTHR"},
        };
        for (const Case& c : cases) {
            Own<Model> model = new_model();
            model().kit().set_force_field("AMBER94");
            CX_CHECK(load(model(), write_file("named.pdb", c.file)).done);
            Text said;
            try {
                said = Atom_matching::prepare_for_run(model(), "The model").text();
            } catch (const Text& text) {
                said = text;
            }
            int untyped = 0;
            for (int i = 0; i < model().atom_count(); ++i)
                untyped += !model().atom(i).kit().has_mm_type();
            const bool typed = c.atoms > 0 ? model().atom_count() == c.atoms && untyped == 0 : true;
            CX_CHECK_MSG(Text(c.what) + ": " + Text(model().atom_count()) + " atoms, " + Text(untyped) +
                             " untyped: " + said,
                         typed && told(said, c.told));
        }
    }

    // A vacuum peptide in the bounding box of its atoms, which a preparation tool wrote as its
    // cell, has its energy without a box.
    void cell_of_a_vacuum_model()
    {
        const std::string in_bounds = capped_alanine_in_its_bounds;
        const std::string free = in_bounds.substr(in_bounds.find('\n') + 1);
        double energy[2] = {};
        bool boxed[2] = {};
        for (int k = 0; k < 2; ++k) {
            Own<Model> model = new_model();
            model().kit().set_force_field("AMBER94");
            CX_CHECK(load(model(), write_file("capped.pdb", k == 0 ? in_bounds : free)).done);
            Atom_matching::prepare_for_run(model(), "The model");
            boxed[k] = model().kit().boundary_conditions().is_box();
            Solvation_interactions set(&model());
            energy[k] = set.potential();
        }
        CX_CHECK_MSG(Text(energy[0], 12) + " against " + Text(energy[1], 12),
                     !boxed[0] && !boxed[1] && energy[0] == energy[1] && std::isfinite(energy[0]));
    }

    // Each file is refused with a non-zero status and a message that names what is wrong.
    void refusals()
    {
        const std::string peptide = solvated_tripeptide;
        const std::string ligand =
            std::string(solvated_tripeptide)
                .insert(std::string(solvated_tripeptide).find("END"),
                        "HETATM   54  C1  LIG D   1       5.000   5.000   5.000  1.00  0.00           C\n"
                        "HETATM   55  O1  LIG D   1       6.200   5.000   5.000  1.00  0.00           O\n");
        struct Case {
            const char* what;
            std::string file;
            std::vector<std::string> told;
        };
        const Case cases[] = {
            {"ligand", ligand, {"residue LIG D 1: not in the templates", "no atom was removed"}},
            {"side chain missing",
             without(peptide,
                     [](const std::string& line) {
                         const std::string name = atom_name(line);
                         return residue_number(line) == 2 && line.find("HOH") == std::string::npos &&
                                (name.find("G") != std::string::npos);
                     }),
             {"THR A 2: CG2, OG1 missing"}},
            {"OXT missing",
             without(peptide, [](const std::string& line) { return atom_name(line) == "OXT"; }),
             {"CYS A 3: OXT missing (a chain end"}},
            {"CA-only trace",
             without(peptide,
                     [&](const std::string& line) {
                         return line.find("HOH") == std::string::npos && line.find(" NA ") == std::string::npos &&
                                line.find(" CL ") == std::string::npos && atom_name(line) != "CA";
                     }),
             {"3 residues lack heavy atoms", "THR A 1: N, CB, CG2, OG1, C, O missing"}},
            {"no ion template",
             std::string(solvated_tripeptide)
                 .insert(std::string(solvated_tripeptide).find("END"),
                         "HETATM   54 CD    CD C   3       2.000   2.000   2.000  1.00  0.00          CD\n"),
             {"residue CD C 3: not in the templates"}},
            {"atom unknown to its template",
             std::string(solvated_tripeptide)
                 .insert(std::string(solvated_tripeptide).find("ATOM      5"),
                         "ATOM      4  HXT THR A   1      16.000  13.000   3.000  1.00  0.00           H\n"),
             {"atom HXT of THR A 1: not in the template NTHR"}},
        };
        const Text protocol = write_file("protocol.txt", five_steps);
        for (const Case& c : cases) {
            const Run run = run_protocol(protocol, write_file("refused.pdb", c.file));
            bool named = !run.error.empty();
            for (const std::string& fragment : c.told)
                named = named && run.error.find(fragment) != std::string::npos;
            CX_CHECK_MSG(Text(c.what) + ": " + run.error.c_str(), named && !run.outcome.done);
        }
    }
};

namespace
{
Pdb_preparation_test pdb_preparation_test;
} // namespace

} // namespace CX
