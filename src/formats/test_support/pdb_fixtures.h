// Small PDB files as preparation tools write them, for the tests of reading and matching real
// structures: a tripeptide with its hydrogens (PDB version 3 names, H/H2/H3 on the N terminus,
// OXT on the C terminus) in a few waters with a sodium and a chloride ion, in a periodic cell,
// and a short DNA duplex without hydrogens.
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

// The two base pairs d(AA)·d(TT) from the test data's B-DNA duplex, heavy atoms only, each strand
// starting at its 5' O5' (no phosphate) and ending at its free O3'; strand A with the current
// names (OP1, C5'), strand B with the older asterisks (C5*). The data file puts DA 2's OP1 0.4 Å
// from the O3' before it; here OP1 takes the phosphate's fourth tetrahedral place.
inline const char* const dna_duplex = "ATOM      1  O5'  DA A   1       2.057  -2.670   0.231  1.00  0.00           O\n"
                                      "ATOM      2  C5'  DA A   1       1.984  -2.545   1.646  1.00  0.00           C\n"
                                      "ATOM      3  C4'  DA A   1       0.732  -1.793   2.062  1.00  0.00           C\n"
                                      "ATOM      4  O4'  DA A   1       0.860  -0.386   1.748  1.00  0.00           O\n"
                                      "ATOM      5  C1'  DA A   1      -0.430   0.158   1.535  1.00  0.00           C\n"
                                      "ATOM      6  N9   DA A   1      -0.431   0.892   0.273  1.00  0.00           N\n"
                                      "ATOM      7  C8   DA A   1       0.420   0.716  -0.781  1.00  0.00           C\n"
                                      "ATOM      8  N7   DA A   1       0.190   1.518  -1.793  1.00  0.00           N\n"
                                      "ATOM      9  C5   DA A   1      -0.891   2.276  -1.375  1.00  0.00           C\n"
                                      "ATOM     10  C6   DA A   1      -1.617   3.311  -1.997  1.00  0.00           C\n"
                                      "ATOM     11  N6   DA A   1      -1.340   3.769  -3.223  1.00  0.00           N\n"
                                      "ATOM     12  N1   DA A   1      -2.641   3.854  -1.304  1.00  0.00           N\n"
                                      "ATOM     13  C2   DA A   1      -2.916   3.391  -0.077  1.00  0.00           C\n"
                                      "ATOM     14  N3   DA A   1      -2.303   2.427   0.609  1.00  0.00           N\n"
                                      "ATOM     15  C4   DA A   1      -1.289   1.903  -0.103  1.00  0.00           C\n"
                                      "ATOM     16  C3'  DA A   1      -0.540  -2.217   1.345  1.00  0.00           C\n"
                                      "ATOM     17  C2'  DA A   1      -1.428  -0.996   1.557  1.00  0.00           C\n"
                                      "ATOM     18  O3'  DA A   1      -1.083  -3.380   1.961  1.00  0.00           O\n"
                                      "ATOM     19  P    DA A   2      -1.918  -4.422   1.062  1.00  0.00           P\n"
                                      "ATOM     20  OP1  DA A   2      -1.250  -5.741   0.996  1.00  0.00           O\n"
                                      "ATOM     21  OP2  DA A   2      -2.074  -3.920  -0.323  1.00  0.00           O\n"
                                      "ATOM     22  O5'  DA A   2      -3.365  -4.447   1.741  1.00  0.00           O\n"
                                      "ATOM     23  C5'  DA A   2      -4.376  -5.281   1.189  1.00  0.00           C\n"
                                      "ATOM     24  C4'  DA A   2      -5.509  -5.491   2.178  1.00  0.00           C\n"
                                      "ATOM     25  O4'  DA A   2      -5.089  -6.373   3.246  1.00  0.00           O\n"
                                      "ATOM     26  C1'  DA A   2      -5.835  -6.074   4.412  1.00  0.00           C\n"
                                      "ATOM     27  N9   DA A   2      -4.914  -5.900   5.531  1.00  0.00           N\n"
                                      "ATOM     28  C8   DA A   2      -3.590  -5.571   5.463  1.00  0.00           C\n"
                                      "ATOM     29  N7   DA A   2      -3.001  -5.482   6.631  1.00  0.00           N\n"
                                      "ATOM     30  C5   DA A   2      -4.010  -5.773   7.534  1.00  0.00           C\n"
                                      "ATOM     31  C6   DA A   2      -4.029  -5.845   8.941  1.00  0.00           C\n"
                                      "ATOM     32  N6   DA A   2      -2.953  -5.619   9.702  1.00  0.00           N\n"
                                      "ATOM     33  N1   DA A   2      -5.202  -6.160   9.531  1.00  0.00           N\n"
                                      "ATOM     34  C2   DA A   2      -6.278  -6.385   8.764  1.00  0.00           C\n"
                                      "ATOM     35  N3   DA A   2      -6.379  -6.349   7.436  1.00  0.00           N\n"
                                      "ATOM     36  C4   DA A   2      -5.199  -6.032   6.873  1.00  0.00           C\n"
                                      "ATOM     37  C3'  DA A   2      -5.974  -4.236   2.898  1.00  0.00           C\n"
                                      "ATOM     38  C2'  DA A   2      -6.666  -4.827   4.121  1.00  0.00           C\n"
                                      "ATOM     39  O3'  DA A   2      -6.882  -3.510   2.076  1.00  0.00           O\n"
                                      "TER\n"
                                      "ATOM     40  O5*  DT B   1      -6.618   9.286   6.605  1.00  0.00           O\n"
                                      "ATOM     41  C5*  DT B   1      -5.302   9.843   6.479  1.00  0.00           C\n"
                                      "ATOM     42  C4*  DT B   1      -4.543   9.238   5.302  1.00  0.00           C\n"
                                      "ATOM     43  O4*  DT B   1      -5.212   9.548   4.051  1.00  0.00           O\n"
                                      "ATOM     44  C1*  DT B   1      -4.253   9.961   3.099  1.00  0.00           C\n"
                                      "ATOM     45  N1   DT B   1      -4.933  10.803   2.051  1.00  0.00           N\n"
                                      "ATOM     46  C6   DT B   1      -6.060  11.533   2.380  1.00  0.00           C\n"
                                      "ATOM     47  C5   DT B   1      -6.735  12.305   1.512  1.00  0.00           C\n"
                                      "ATOM     48  C7   DT B   1      -7.953  13.083   1.919  1.00  0.00           C\n"
                                      "ATOM     49  C4   DT B   1      -6.259  12.373   0.152  1.00  0.00           C\n"
                                      "ATOM     50  O4   DT B   1      -6.814  13.053  -0.709  1.00  0.00           O\n"
                                      "ATOM     51  N3   DT B   1      -5.130  11.617  -0.115  1.00  0.00           N\n"
                                      "ATOM     52  C2   DT B   1      -4.429  10.823   0.763  1.00  0.00           C\n"
                                      "ATOM     53  O2   DT B   1      -3.440  10.197   0.419  1.00  0.00           O\n"
                                      "ATOM     54  C3*  DT B   1      -3.100   9.706   5.122  1.00  0.00           C\n"
                                      "ATOM     55  C2*  DT B   1      -3.172  10.649   3.922  1.00  0.00           C\n"
                                      "ATOM     56  O3*  DT B   1      -2.262   8.584   4.858  1.00  0.00           O\n"
                                      "ATOM     57  P    DT B   2      -0.724   8.630   5.332  1.00  0.00           P\n"
                                      "ATOM     58  OP1  DT B   2      -0.689   7.349   6.076  1.00  0.00           O\n"
                                      "ATOM     59  OP2  DT B   2      -0.264   9.867   6.001  1.00  0.00           O\n"
                                      "ATOM     60  O5*  DT B   2       0.108   8.468   3.967  1.00  0.00           O\n"
                                      "ATOM     61  C5*  DT B   2       1.543   8.456   3.935  1.00  0.00           C\n"
                                      "ATOM     62  C4*  DT B   2       2.073   8.049   2.564  1.00  0.00           C\n"
                                      "ATOM     63  O4*  DT B   2       1.676   9.017   1.557  1.00  0.00           O\n"
                                      "ATOM     64  C1*  DT B   2       2.784   9.315   0.732  1.00  0.00           C\n"
                                      "ATOM     65  N1   DT B   2       2.577  10.666   0.100  1.00  0.00           N\n"
                                      "ATOM     66  C6   DT B   2       1.819  11.622   0.753  1.00  0.00           C\n"
                                      "ATOM     67  C5   DT B   2       1.575  12.850   0.264  1.00  0.00           C\n"
                                      "ATOM     68  C7   DT B   2       0.750  13.855   1.014  1.00  0.00           C\n"
                                      "ATOM     69  C4   DT B   2       2.132  13.191  -1.022  1.00  0.00           C\n"
                                      "ATOM     70  O4   DT B   2       1.961  14.290  -1.545  1.00  0.00           O\n"
                                      "ATOM     71  N3   DT B   2       2.876  12.191  -1.626  1.00  0.00           N\n"
                                      "ATOM     72  C2   DT B   2       3.134  10.931  -1.137  1.00  0.00           C\n"
                                      "ATOM     73  O2   DT B   2       3.808  10.124  -1.757  1.00  0.00           O\n"
                                      "ATOM     74  C3*  DT B   2       3.591   7.930   2.440  1.00  0.00           C\n"
                                      "ATOM     75  C2*  DT B   2       3.990   9.177   1.651  1.00  0.00           C\n"
                                      "ATOM     76  O3*  DT B   2       3.922   6.736   1.736  1.00  0.00           O\n"
                                      "TER\n"
                                      "END\n";

// ACE-ALA-NME as Open Babel builds it (--gen3d), in the bounding box of its atoms that a
// preparation tool writes as its CRYST1 cell.
inline const char* const capped_alanine_in_its_bounds =
    "CRYST1    7.078    5.166    4.950  90.00  90.00  90.00 P 1           1\n"
    "ATOM      1  CH3 ACE A   1       1.082  -0.179   0.476  1.00  0.00           C\n"
    "ATOM      2  C   ACE A   1       2.578  -0.338   0.487  1.00  0.00           C\n"
    "ATOM      3  O   ACE A   1       3.131  -1.406   0.260  1.00  0.00           O\n"
    "ATOM      4 HH31 ACE A   1       0.621  -1.094   0.092  1.00  0.00           H\n"
    "ATOM      5 HH32 ACE A   1       0.798   0.651  -0.177  1.00  0.00           H\n"
    "ATOM      6 HH33 ACE A   1       0.717   0.004   1.490  1.00  0.00           H\n"
    "ATOM      7  N   ALA A   2       3.255   0.823   0.767  1.00  0.00           N\n"
    "ATOM      8  CA  ALA A   2       4.713   0.884   0.832  1.00  0.00           C\n"
    "ATOM      9  CB  ALA A   2       5.286   1.211  -0.543  1.00  0.00           C\n"
    "ATOM     10  C   ALA A   2       5.118   1.951   1.872  1.00  0.00           C\n"
    "ATOM     11  O   ALA A   2       4.284   2.605   2.496  1.00  0.00           O\n"
    "ATOM     12  H   ALA A   2       2.750   1.638   1.102  1.00  0.00           H\n"
    "ATOM     13  HA  ALA A   2       5.091  -0.086   1.177  1.00  0.00           H\n"
    "ATOM     14  HB1 ALA A   2       4.941   2.193  -0.885  1.00  0.00           H\n"
    "ATOM     15  HB2 ALA A   2       4.978   0.470  -1.287  1.00  0.00           H\n"
    "ATOM     16  HB3 ALA A   2       6.381   1.233  -0.530  1.00  0.00           H\n"
    "ATOM     17  N   NME A   3       6.480   2.100   2.047  1.00  0.00           N\n"
    "ATOM     18  CH3 NME A   3       7.048   3.044   2.978  1.00  0.00           C\n"
    "ATOM     19  H   NME A   3       7.118   1.536   1.500  1.00  0.00           H\n"
    "ATOM     20 HH31 NME A   3       6.280   3.574   3.544  1.00  0.00           H\n"
    "ATOM     21 HH32 NME A   3       7.650   3.760   2.412  1.00  0.00           H\n"
    "ATOM     22 HH33 NME A   3       7.699   2.494   3.663  1.00  0.00           H\n"
    "END\n";

// The file without the records for which drop holds (given each ATOM/HETATM line).
inline std::string without(const std::string& file, const std::function<bool(const std::string&)>& drop)
{
    // The stream holds its own copy of the text, so the fixtures, which are plain character
    // constants, can be passed directly: the temporary string made from one need only last for the
    // call.
    std::istringstream in(file);
    // Starting from an empty result, an empty file gives an empty string. The variable line is
    // reused for every record and drop sees it by reference, so a predicate that wants to remember
    // a record must copy it.
    std::string out, line;
    // A record is left out only if it starts with ATOM or HETATM and drop then returns true. The
    // order of the tests matters: drop is not called for CRYST1, TER or END lines, so it may use
    // atom_name and residue_number, which would throw on a line as short as "TER". Calling rfind
    // with position 0 looks at the start of the line only. The line break that getline removes is
    // put back, so a last line without one gains it.
    while (std::getline(in, line))
        if (!((line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) && drop(line)))
            out += line + "\n";
    // The result is a complete file text and can be passed to this function again to combine
    // filters. Serial numbers are not renewed and the cell record is kept as it was. For example,
    // dropping residue numbers above 10 from solvated_tripeptide removes the nine water atoms, and
    // serial 42 is then followed by 52. Dropping the names that begin with H leaves 26 of its 53
    // atoms: 21 of the peptide, three water oxygens and two ions.
    return out;
}

// The atom name (columns 13-16, trimmed) and residue number of an atom record.
inline std::string atom_name(const std::string& line)
{
    // PDB columns count from 1 and string positions from 0, so column 13 is position 12. The name
    // is cut out by column and not by splitting at spaces, because a four-letter name such as HG21
    // fills the whole field. A line shorter than 12 characters makes substr throw
    // std::out_of_range, so pass atom records only.
    const std::string field = line.substr(12, 4);
    // Names may have blanks on either side: " CA " gives first 1 and last 2, "HG21" gives 0 and 3,
    // and the sodium's "NA  " gives 0 and 1. In a field of blanks both searches return npos.
    const auto first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
    // The blank case needs its own branch, since substr would throw when asked to start at npos.
    // Otherwise the length is last - first + 1, so " CA " yields two characters. Trimming discards
    // the column in which the name began, which in PDB files separates an alpha carbon " CA " from
    // a calcium "CA  "; both come out as "CA". Primes and asterisks are kept, so the same sugar
    // atom is "C5'" in strand A of dna_duplex and "C5*" in strand B, and a predicate for both
    // strands must test both spellings.
    return first == std::string::npos ? "" : field.substr(first, last - first + 1);
}

// Reads columns 23-26; std::stoi skips the leading blanks, so "  11" gives 11, and it throws
// std::invalid_argument if the field is blank. The chain letter in column 22 is not considered, so
// a number alone may select more than one residue. In solvated_tripeptide, 2 is both the second
// threonine of chain A and the chloride of chain C; in dna_duplex, 1 selects 18 atoms of strand A
// and 17 of strand B. A predicate meant for a single residue must also compare line[21]. An
// insertion code in column 27 is likewise left out.
inline int residue_number(const std::string& line) { return std::stoi(line.substr(22, 4)); }

} // namespace CX::pdb_fixtures
