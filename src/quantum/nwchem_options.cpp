// The option lists and questions of an NWChem calculation.
#include "quantum/nwchem_options.h"

#include "quantum/quantum_text.h"

#include <algorithm>
#include <cstring>

namespace CX
{

// Holds the choice lists of the NWChem panel and turns a filled option record into words for the
// NWChem input. Plain strings link the two halves: the questions compare the record with spellings
// from the lists, so an item that is compared further down cannot be renamed in its list alone.
// The functions leave the record unchanged and can be called in any order. An unknown run type or
// accuracy yields the word "error" rather than a failure.
const std::vector<const char*>& nwchem_run_types()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const std::vector<const char*> items = {"Energy", "Electrostatics", "Optimize"};
    return items;
}

const std::vector<const char*>& nwchem_methods()
{
    static const std::vector<const char*> items = {
        "DFT",           "MP2",        "CCSD(T)", "CCSD+T(CCSD)", "CR-CCSD(T)", "CR-CCSD[T]", "LR-CCSD(T)",
        "LR-CCSD(TQ)-1", "DIRECT_MP2", "CCSD(2)", "CCSD(2)_T",    "CCSDT(2)_Q", "MP3",        "MP4",
        "CCSD",          "CCSDT",      "CC2",     "MCSCF",        "scf"};
    return items;
}

const std::vector<const char*>& nwchem_functionals()
{
    static const std::vector<const char*> items = {
        "pbe0",      "B2-PLYP",   "b3lyp",   "mpw1b95",  "mpwb1k",     "m06-2x",   "m06",       "m06-L",
        "m06-hf",    "m11",       "acm",     "ssb-d",    "beckehandh", "becke97",  "becke97-1", "becke97-2",
        "becke97-3", "becke97-d", "becke98", "hcth",     "hcth120",    "hcth147",  "hcth407",   "becke97gga1",
        "hcth407p",  "mpw91",     "mpw1k",   "xft97",    "cft97",      "ft97",     "op",        "bop",
        "pbeop",     "xpkzb99",   "cpkzb99", "xtpss03",  "ctpss03",    "xctpssh",  "b1b95",     "bb1k",
        "pw6b95",    "pwb6k",     "m05",     "m05-2x",   "vs98",       "HFexch",   "becke88",   "xperdew91",
        "xpbe96",    "gill96",    "lyp",     "perdew81", "perdew86",   "perdew91", "cpbe96",    "pw91lda",
        "slater",    "vwn_1",     "vwn_2",   "vwn_3",    "vwn_4",      "vwn_5",    "vwn_1_rpa", "xtpss03",
        "ctpss03",   "bc95",      "xpw6b95", "xpwb6k",   "xm05",       "xm05-2x",  "cpw6b95",   "cpwb6k",
        "cm05",      "cm05-2x",   "xvs98",   "cvs98",    "xm06-L",     "xm06-hf",  "xm06",      "xm06-2x",
        "cm06-L",    "cm06-hf",   "cm06",    "cm06-2x"};
    return items;
}

const std::vector<const char*>& nwchem_basis_sets()
{
    static const std::vector<const char*> items = {
        "def2-svp",      "def2-tzvp",     "def2-qzvp",     "def2-svpd",     "def2-tzvpd",      "def2-qzvpd",
        "def2-tzvpp",    "def2-qzvpp",    "def2-tzvppd",   "def2-qzvppd",   "MINI_(Scaled)",   "MINI_(Huzinaga)",
        "sto-3g",        "6-31G*",        "6-31+G*",       "6-311+G(2d,p)", "6-311++G(2d,2p)", "6-311++G(3df,3pd)",
        "cc-pvdz",       "cc-pvtz",       "cc-pvqz",       "cc-pv5z",       "cc-pv6z",         "aug-cc-pvdz",
        "aug-cc-pvtz",   "aug-cc-pvqz",   "aug-cc-pv5z",   "aug-cc-pv6z",   "d-aug-cc-pvdz",   "d-aug-cc-pvtz",
        "d-aug-cc-pvqz", "d-aug-cc-pv5z", "d-aug-cc-pv6z", "maug-cc-pvdz",  "maug-cc-pvtz",    "maug-cc-pvqz",
        "crenbl_ecp",    "wtbs",          "ugbs",          "ano-rcc",       "sbsse-1",         "sbsse-2"};
    return items;
}

const std::vector<const char*>& nwchem_accuracies()
{
    static const std::vector<const char*> items = {"Normal", "Accurate", "Fast"};
    return items;
}

Text nwchem_operation_keyword(const Nwchem_options& options)
{
    // A DFT energy run becomes a "property" task; another method, such as "MP2", gives "energy".
    if (options.run_type == "Energy")
        return options.method == "DFT" ? "property" : "energy";
    if (options.run_type == "Electrostatics")
        return "property";
    if (options.run_type == "Optimize")
        return "optimize";
    return "error";
}

Text nwchem_convergence_keyword(const Nwchem_options& options)
{
    if (options.accuracy == "Normal")
        return "DEFAULT";
    if (options.accuracy == "Accurate")
        return "TIGHT";
    if (options.accuracy == "Fast")
        return "LOOSE";
    return "error";
}

bool nwchem_D3_applicable(const Text& functional)
{
    // Kept apart from nwchem_functionals(): a functional added there counts as one without D3
    // until it is named here too. "blyp" and "tpssh" are not in that list, but a record filled by
    // a script can hold them.
    static const char* const names[] = {"pbe0",   "blyp",  "b3lyp", "becke97-d", "pwb6k", "b1b95",  "tpssh", "mpw1b95",
                                        "mpwb1k", "ssb-d", "m05",   "m05-2x",    "m06",   "m06-2x", "m06-L", "m06-hf"};
    return is_one_of(functional, names);
}

Text nwchem_basis_kind(const Text& basis)
{
    // The hyphen in "cc-" matters: "aug-cc-pvdz" and "maug-cc-pvtz" contain it and are spherical,
    // while "ano-rcc" ends in "cc" without it and is cartesian.
    return contains(basis, "cc-") || contains(basis, "sbsse-") || contains(basis, "def2-") ? "spherical" : "cartesian";
}

int nwchem_default_processes(int cores, int threads)
{
    // 8 cores with 8 threads give 7; 4 cores with 8 threads give 4 + 4 / 2 = 6. Integer division
    // drops a half: 6 cores with 9 threads give 6 + 1 = 7.
    const int processes = cores == threads ? threads - 1 : cores + (threads - cores) / 2;
    // One core with one thread comes out as 1 - 1 = 0 and is raised to 1 here.
    return std::max(1, processes);
}

} // namespace CX
