// The option lists and rules of an ORCA calculation.
#include "quantum/orca_options.h"

#include "quantum/quantum_text.h"

#include <algorithm>
#include <cstring>

namespace CX
{

// Like the other lists here it is built on the first call and returned by reference, so it stays
// valid while the program runs. The input writer compares the run type with the spelling
// "Optimize", which must change in both places together.
const std::vector<const char*>& orca_run_types()
{
    static const std::vector<const char*> items = {"Energy", "Optimize"};
    return items;
}

// Each entry is the text that goes onto ORCA's keyword line, except DFT, in whose place the
// functional is written. The parts of a name also steer the basis list below and the auxiliary
// sets in the input, so LPNO-, RI-, RIJCOSX, AutoAux, pCCSD and F12 must keep their spelling.
const std::vector<const char*>& orca_methods()
{
    static const std::vector<const char*> items = {"DFT",
                                                   "F12/RI-CCSD(T)",
                                                   "F12/RI-CCSD",
                                                   "F12-CCSD(T)",
                                                   "F12-CCSD",
                                                   "LPNO-CEPA/1",
                                                   "LPNO-CEPA/1 AutoAux",
                                                   "LPNO-CEPA/1 RI-JK AutoAux",
                                                   "LPNO-CEPA/1 RIJCOSX AutoAux",
                                                   "CEPA/1",
                                                   "LPNO-NCPF/1",
                                                   "LPNO-NCPF/1 AutoAux",
                                                   "LPNO-NCPF/1 RI-JK AutoAux",
                                                   "LPNO-CCSD",
                                                   "DLPNO-CCSD(T)",
                                                   "DLPNO-CCSD",
                                                   "CCSD(T)",
                                                   "LPNO-pCCSD/1a",
                                                   "LPNO-pCCSD/1b",
                                                   "LPNO-pCCSD/2a",
                                                   "LPNO-pCCSD/2b",
                                                   "LPNO-pCCSD/1a RI-JK",
                                                   "LPNO-pCCSD/1b RI-JK",
                                                   "LPNO-pCCSD/2a RI-JK",
                                                   "LPNO-pCCSD/2b RI-JK",
                                                   "MP2",
                                                   "RI-MP2",
                                                   "RI-MP2 RIJCOSX",
                                                   "F12-MP2",
                                                   "F12-RI-MP2",
                                                   "F12-RI-MP2 RIJCOSX",
                                                   "SCS-MP2",
                                                   "RI-SCS-MP2",
                                                   "OO-RI-MP2",
                                                   "OO-RI-SCS-MP2",
                                                   "SCS-MP3",
                                                   "SCS-MP3 RIJCOSX"};
    return items;
}

// An entry may carry more than the functional. Those with def2- in them and B3LYP-gCP-D3/6-31G*
// bring their own basis, and the writer then adds none; RI- and RIJCOSX ask for auxiliary sets as
// they do in a method.
const std::vector<const char*>& orca_functionals()
{
    static const std::vector<const char*> items = {"PBE0",
                                                   "PBE0 def2-TZVP GCP(DFT/TZ)",
                                                   "PBE0 def2-SVP GCP(DFT/SVP)",
                                                   "PBE",
                                                   "RI-B2PLYP RIJONX",
                                                   "RI-B2PLYP RIJCOSX",
                                                   "RI-B2PLYP",
                                                   "B2PLYP",
                                                   "B2GP-PLYP",
                                                   "B2K-PLYP",
                                                   "B2T-PLYP",
                                                   "RI-mPW2PLYP RIJONX",
                                                   "RI-mPW2PLYP",
                                                   "mPW2PLYP",
                                                   "B3LYP-gCP-D3/6-31G*",
                                                   "B3LYP",
                                                   "TPSS0",
                                                   "TPSSh",
                                                   "TPSS",
                                                   "M06L",
                                                   "M06",
                                                   "M062X",
                                                   "BP86"};
    return items;
}

// The chosen name is placed between the brackets of COSMO( ) on the keyword line.
const std::vector<const char*>& orca_solvents()
{
    static const std::vector<const char*> items = {"Water",   "DMSO",       "DMF",     "Acetonitrile", "Methanol",
                                                   "Ethanol", "Ammonia",    "Acetone", "Pyridine",     "CH2Cl2",
                                                   "THF",     "Chloroform", "Toluene", "CCl4",         "Hexane"};
    return items;
}

// The writer tests for Fast and Normal by name and treats another value as Accurate, but the finer
// step for numerical gradients needs the exact word Accurate.
const std::vector<const char*>& orca_accuracies()
{
    static const std::vector<const char*> items = {"Normal", "Accurate", "Fast"};
    return items;
}

// Goes from the narrowest rule to the widest and returns at the first that fits, so the order of
// the tests is part of the result. F12-RI-MP2 RIJCOSX fits three of them and must stop at F12. The
// functional is looked at for DFT alone. With Stuttgart_Dresden the correlation-consistent and
// all-electron lists are left out. The result is a new vector of pointers to string literals,
// which stay valid for the whole run.
std::vector<const char*> orca_basis_sets(const Text& method, const Text& functional, bool Stuttgart_Dresden)
{
    static const std::vector<const char*> def2 = {"Def2-SVP", "Def2-TZVPP", "Def2-QZVPP", "Def2-aug-TZVPP"};
    // The five plain sets must stay in front of the five aug- sets, since the RIJCOSX case below
    // takes the first five by position.
    static const std::vector<const char*> correlation_consistent = {
        "cc-pVDZ",     "cc-pVTZ",     "cc-pVQZ",     "cc-pV5Z",     "cc-pV6Z",
        "aug-cc-pVDZ", "aug-cc-pVTZ", "aug-cc-pVQZ", "aug-cc-pV5Z", "aug-cc-pV6Z"};
    static const std::vector<const char*> auxiliary_fitting = {"Def2-TZVPPD", "Def2-QZVPPD", "ma-def2-svp",
                                                               "ma-def2-tzvpp", "ma-def2-qzvpp"};
    static const std::vector<const char*> all_electron = {
        "def2-svpd",        "def2-tzvpd",   "def2-qzvpd",    "def2-tzvppd",
        "def2-qzvppd",      "ma-def2-svp",  "ma-def2-tzvpp", "ma-def2-qzvpp",
        "cc-pVDZ",          "cc-pVTZ",      "cc-pVQZ",       "cc-pV5Z",
        "cc-pV6Z",          "aug-cc-pVDZ",  "aug-cc-pVTZ",   "aug-cc-pVQZ",
        "aug-cc-pV5Z",      "aug-cc-pV6Z",  "ano-pVDZ",      "ano-pVTZ",
        "ano-pVQZ",         "ano-pV5Z",     "aug-ano-pVDZ",  "aug-ano-pVTZ",
        "aug-ano-pVQZ",     "ROOS-ANO-DZP", "ROOS-ANO-TZP",  "NASA-AMES-ANO",
        "BAUSCHLICHER-ANO", "MINIX",        "MINIS",         "MINI",
        "STO-3G",           "6-31G*",       "6-31+G*",       "6-311++G(2d,2p)",
        "6-311++G(3df,3pd)"};

    const bool dft = method == "DFT";
    // Appends the lists in the order given and keeps duplicates. It takes pointers, so the static
    // lists are not copied on the way in.
    const auto joined = [&](std::initializer_list<const std::vector<const char*>*> parts) {
        std::vector<const char*> items;
        for (const std::vector<const char*>* part : parts)
            items.insert(items.end(), part->begin(), part->end());
        return items;
    };
    if (contains(method, "F12"))
        return {"cc-pVQZ", "cc-pVTZ", "cc-pVDZ"};
    // The functional fixes the basis, so the list has a single entry: PBE0 def2-SVP GCP(DFT/SVP)
    // offers Def2-SVP alone.
    if (dft && contains(functional, "def2-SVP"))
        return {"Def2-SVP"};
    if (dft && contains(functional, "def2-TZVP"))
        return {"Def2-TZVP"};
    // An empty list of the same type lets each part be switched off inside the calls of joined.
    const std::vector<const char*> none;
    // This must come before the RIJCOSX test: RI-MP2 RIJCOSX fits both and gets all ten
    // correlation-consistent sets here, not just five. DLPNO-CCSD fits through the LPNO- inside
    // its name.
    if (contains(method, "LPNO-") || contains(method, "RI-") || (dft && contains(functional, "RI-"))) {
        // LPNO-CCSD is offered 4 + 10 = 14 sets, and LPNO-CEPA/1 AutoAux 4 + 10 + 5 = 19; with
        // Stuttgart_Dresden these fall to 4 and 9.
        const bool auxiliary = contains(method, "AutoAux") || contains(method, "pCCSD");
        return joined(
            {&def2, Stuttgart_Dresden ? &none : &correlation_consistent, auxiliary ? &auxiliary_fitting : &none});
    }
    // BP86 belongs here although its name shows no RI part, because the writer adds RI and a /J
    // set for it. RI-B2PLYP RIJCOSX does not get this far, as its RI- was caught above.
    if (contains(method, "RIJCOSX") || contains(method, "RIJONX") ||
        (dft && (contains(functional, "RIJCOSX") || contains(functional, "RIJONX") || functional == "BP86"))) {
        // Takes cc-pVDZ to cc-pV6Z, which makes 4 + 5 = 9 sets in all, or 4 with
        // Stuttgart_Dresden.
        const std::vector<const char*> first_five(correlation_consistent.begin(), correlation_consistent.begin() + 5);
        return joined({&def2, Stuttgart_Dresden ? &none : &first_five});
    }
    // Methods without fitting sets, such as MP2, CCSD(T) or DFT with PBE0, end here with the
    // widest choice.
    return joined({&def2, Stuttgart_Dresden ? &none : &all_electron});
}

// Tells whether the writer may add D3BJ or D3ZERO to the keyword line. B3LYP-gCP-D3/6-31G* is
// turned down, since it already names D3 itself.
bool orca_D3_applicable(const Text& functional)
{
    static const char* const names[] = {"BLYP",
                                        "BP86",
                                        "PBE",
                                        "TPSS",
                                        "TPSSh",
                                        "TPSS0",
                                        "B2PLYP",
                                        "RI-B2PLYP",
                                        "RI-B2PLYP RIJONX",
                                        "RI-B2PLYP RIJCOSX",
                                        "RI-PWPB95",
                                        "PWPB95",
                                        "PBE0"};
    // The GCP( test lets in PBE0 def2-TZVP GCP(DFT/TZ) and its SVP partner, which the list of
    // names does not hold.
    return contains(functional, "GCP(") || is_one_of(functional, names);
}

} // namespace CX
