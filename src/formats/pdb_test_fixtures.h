// Small PDB files as preparation tools write them, for the tests of reading and matching real
// structures: a tripeptide with its hydrogens (PDB version 3 names, H/H2/H3 on the N terminus,
// OXT on the C terminus) in a few waters with a sodium and a chloride ion, in a periodic cell.
#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace CX::pdb_fixtures
{

// Thr-Thr-Cys from crambin, hydrogens added and solvated by OpenMM's Modeller, cut down to the
// three nearest waters; the ions placed by hand 3.7 and 5.3 Å from the nearest atom.
inline const char* const solvated_tripeptide =
    "CRYST1   22.000   22.000   22.000  90.00  90.00  90.00 P 1           1\n"
    "ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00  0.00           N\n"
    "ATOM      2  H   THR A   1      17.996  14.238   3.298  1.00  0.00           H\n"
    "ATOM      3  H2  THR A   1      16.405  14.120   2.845  1.00  0.00           H\n"
    "ATOM      4  H3  THR A   1      16.801  14.836   4.275  1.00  0.00           H\n"
    "ATOM      5  CA  THR A   1      16.967  12.784   4.338  1.00  0.00           C\n"
    "ATOM      6  HA  THR A   1      17.011  11.948   3.643  1.00  0.00           H\n"
    "ATOM      7  C   THR A   1      15.685  12.755   5.133  1.00  0.00           C\n"
    "ATOM      8  O   THR A   1      15.268  13.825   5.594  1.00  0.00           O\n"
    "ATOM      9  CB  THR A   1      18.170  12.703   5.337  1.00  0.00           C\n"
    "ATOM     10  HB  THR A   1      18.149  13.607   5.945  1.00  0.00           H\n"
    "ATOM     11  OG1 THR A   1      19.334  12.829   4.463  1.00  0.00           O\n"
    "ATOM     12  HG1 THR A   1      20.127  12.694   4.999  1.00  0.00           H\n"
    "ATOM     13  CG2 THR A   1      18.150  11.546   6.304  1.00  0.00           C\n"
    "ATOM     14 HG21 THR A   1      19.082  11.534   6.870  1.00  0.00           H\n"
    "ATOM     15 HG22 THR A   1      18.055  10.604   5.762  1.00  0.00           H\n"
    "ATOM     16 HG23 THR A   1      17.327  11.646   7.015  1.00  0.00           H\n"
    "ATOM     17  N   THR A   2      15.115  11.555   5.265  1.00  0.00           N\n"
    "ATOM     18  H   THR A   2      15.509  10.696   4.906  1.00  0.00           H\n"
    "ATOM     19  CA  THR A   2      13.856  11.469   6.066  1.00  0.00           C\n"
    "ATOM     20  HA  THR A   2      13.466  12.461   6.295  1.00  0.00           H\n"
    "ATOM     21  C   THR A   2      14.164  10.785   7.379  1.00  0.00           C\n"
    "ATOM     22  O   THR A   2      14.993   9.862   7.443  1.00  0.00           O\n"
    "ATOM     23  CB  THR A   2      12.732  10.711   5.261  1.00  0.00           C\n"
    "ATOM     24  HB  THR A   2      11.814  10.606   5.840  1.00  0.00           H\n"
    "ATOM     25  OG1 THR A   2      13.308   9.439   4.926  1.00  0.00           O\n"
    "ATOM     26  HG1 THR A   2      13.457   8.952   5.747  1.00  0.00           H\n"
    "ATOM     27  CG2 THR A   2      12.484  11.442   3.895  1.00  0.00           C\n"
    "ATOM     28 HG21 THR A   2      13.383  11.438   3.280  1.00  0.00           H\n"
    "ATOM     29 HG22 THR A   2      12.161  12.466   4.084  1.00  0.00           H\n"
    "ATOM     30 HG23 THR A   2      11.692  10.922   3.355  1.00  0.00           H\n"
    "ATOM     31  N   CYS A   3      13.488  11.241   8.417  1.00  0.00           N\n"
    "ATOM     32  H   CYS A   3      12.762  11.935   8.311  1.00  0.00           H\n"
    "ATOM     33  CA  CYS A   3      13.660  10.707   9.787  1.00  0.00           C\n"
    "ATOM     34  HA  CYS A   3      14.204   9.763   9.788  1.00  0.00           H\n"
    "ATOM     35  C   CYS A   3      12.269  10.431  10.323  1.00  0.00           C\n"
    "ATOM     36  O   CYS A   3      11.393  11.308  10.185  1.00  0.00           O\n"
    "ATOM     37  CB  CYS A   3      14.368  11.748  10.691  1.00  0.00           C\n"
    "ATOM     38  HB2 CYS A   3      13.668  12.568  10.872  1.00  0.00           H\n"
    "ATOM     39  HB3 CYS A   3      14.572  11.269  11.650  1.00  0.00           H\n"
    "ATOM     40  SG  CYS A   3      15.885  12.426  10.016  1.00  0.00           S\n"
    "ATOM     41  HG  CYS A   3      16.606  12.369  11.140  1.00  0.00           H\n"
    "ATOM     42  OXT CYS A   3      12.006   9.349  10.891  1.00  0.00           O\n"
    "HETATM   43  O   HOH B  11      17.253   9.994  12.905  1.00  0.00           O\n"
    "HETATM   44  H1  HOH B  11      16.330   9.817  13.086  1.00  0.00           H\n"
    "HETATM   45  H2  HOH B  11      17.407   9.606  12.044  1.00  0.00           H\n"
    "HETATM   46  O   HOH B  27      11.943  14.968   9.536  1.00  0.00           O\n"
    "HETATM   47  H1  HOH B  27      11.220  15.579   9.673  1.00  0.00           H\n"
    "HETATM   48  H2  HOH B  27      12.549  15.148  10.256  1.00  0.00           H\n"
    "HETATM   49  O   HOH B  42      13.944  15.752   2.471  1.00  0.00           O\n"
    "HETATM   50  H1  HOH B  42      13.124  16.245   2.434  1.00  0.00           H\n"
    "HETATM   51  H2  HOH B  42      14.582  16.374   2.820  1.00  0.00           H\n"
    "HETATM   52 NA   NA  C   1      20.000  16.000   8.000  1.00  0.00          Na\n"
    "HETATM   53 CL   CL  C   2       8.000   8.000  14.000  1.00  0.00          Cl\n"
    "END\n";

// The file without the records for which drop holds (given each ATOM/HETATM line).
inline std::string without(const std::string& file, const std::function<bool(const std::string&)>& drop)
{
    // Goes through the text line by line and copies what is kept, in the old order and with the
    // old serial numbers. A gap in the numbering therefore stays: without atoms 17 to 30, atom 31
    // follows atom 16.
    std::istringstream in(file);
    std::string out, line;
    // getline removes the line end, so it is put back for each line kept; a last line without one
    // gains it, and an empty file stays empty. Calling rfind with position 0 matches only at the
    // start of the line. The test for ATOM or HETATM comes before drop, so drop never sees CRYST1
    // or END and may cut fixed columns with atom_name() or residue_number(), which would throw on
    // a line as short as END.
    while (std::getline(in, line))
        if (!((line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) && drop(line)))
            out += line + "\n";
    return out;
}

// The atom name (columns 13-16, trimmed) and residue number of an atom record.
inline std::string atom_name(const std::string& line)
{
    // Index 12 is column 13. The line must have at least 12 characters, or substr throws
    // std::out_of_range.
    const std::string field = line.substr(12, 4);
    // For " OG1" these are 1 and 3, which gives "OG1"; for "HG21" they are 0 and 3, the whole
    // field; for "NA  " 0 and 1. Trimming loses the alignment, so an alpha carbon " CA " and a
    // calcium "CA  " both come out as "CA" and cannot be told apart by this name.
    const auto first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
    // In a blank field both searches give npos, and substr from there would throw, so such a field
    // gives an empty name.
    return first == std::string::npos ? "" : field.substr(first, last - first + 1);
}

// Columns 23-26; stoi skips the blanks in front, so "  11" gives 11, and throws if the field is
// blank. Neither the chain in column 22 nor the insertion code in column 27 is looked at, so 52
// and 52A give the same number. In the tripeptide above, 2 fits the second threonine and the
// chloride of chain C alike: dropping by this number alone removes 15 records, not 14. To drop
// only the threonine, test the chain as well.
inline int residue_number(const std::string& line) { return std::stoi(line.substr(22, 4)); }

} // namespace CX::pdb_fixtures
