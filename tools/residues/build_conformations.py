#!/usr/bin/env python3
"""Write the conformation files of the amino-acid residue library.

Usage: python3 tools/residues/build_conformations.py [--data data]

Writes data/Repository/- Amino Acids/<Res>.conf for every residue file <Res>.cxm: a native
model file without atoms whose "Torsion_types" table names the residue's backbone and
side-chain torsions by atom name and whose "Torsions" table lists the conformations. The entries
with Residue_ID k form conformation k (1, 2, ...): one backbone set combined with one side-chain
rotamer, in the order (backbone set, rotamer).

Sources (typed in below, no files are read):
  Backbone: right-handed alpha helix phi -57, psi -47 and antiparallel beta strand
    phi -139, psi 135 (IUPAC-IUB Commission on Biochemical Nomenclature, "Abbreviations and
    symbols for the description of the conformation of polypeptide chains", Biochemistry 9,
    3471 (1970); the residue files are built in the same strand).
  Side chains: modal chi values of the "penultimate rotamer library",
    S. C. Lovell, J. M. Word, J. S. Richardson, D. C. Richardson, Proteins 40, 389-408 (2000),
    Table II; rotamers named as there (p = +60, t = 180, m = -60, and chi2/3/4 values for the
    planar or terminal groups).

Torsion types are named <Res>_chi<n> (phi and psi for the backbone), because the torsion-type
registry is shared by all files that a run reads and chi1 means other atoms in other residues.
The atom names are those of the "Name" convention of FineType.cxm (the AMBER94 atom names):
phi is C(previous)-N-CA-C, psi N-CA-C-N(next); both neighbours exist in a residue file (the caps)
and in a chain. The proline ring fixes phi and the ring torsions, so proline gets psi only.
"""

import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))

BACKBONE = [("alpha-helix", -57.0, -47.0), ("beta-strand", -139.0, 135.0)]
BACKBONE_TYPES = [("phi", ("C", "N", "CA", "C")), ("psi", ("N", "CA", "C", "N"))]

# residue file -> (chi atom quadruples, [(rotamer name, chi values)]); Lovell et al. 2000
CHI = {
    "Arg+": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "NE"),
              ("CG", "CD", "NE", "CZ")],
             [("ptp85", (62, 180, 65, 85)), ("ptp180", (62, 180, 65, -175)),
              ("ptt85", (62, 180, 180, 85)), ("ptt180", (62, 180, 180, 180)),
              ("ptt-85", (62, 180, 180, -85)), ("ptm180", (62, 180, -65, 175)),
              ("ptm-85", (62, 180, -65, -85)), ("tpp85", (-177, 65, 65, 85)),
              ("tpp180", (-177, 65, 65, -175)), ("tpt85", (-177, 65, 180, 85)),
              ("tpt180", (-177, 65, 180, 180)), ("ttp85", (-177, 180, 65, 85)),
              ("ttp180", (-177, 180, 65, -175)), ("ttp-105", (-177, 180, 65, -105)),
              ("ttt85", (-177, 180, 180, 85)), ("ttt180", (-177, 180, 180, 180)),
              ("ttt-85", (-177, 180, 180, -85)), ("ttm105", (-177, 180, -65, 105)),
              ("ttm180", (-177, 180, -65, 175)), ("ttm-85", (-177, 180, -65, -85)),
              ("mtp85", (-67, 180, 65, 85)), ("mtp180", (-67, 180, 65, -175)),
              ("mtp-105", (-67, 180, 65, -105)), ("mtt85", (-67, 180, 180, 85)),
              ("mtt180", (-67, 180, 180, 180)), ("mtt-85", (-67, 180, 180, -85)),
              ("mtm105", (-67, 180, -65, 105)), ("mtm180", (-67, 180, -65, 175)),
              ("mtm-85", (-67, 180, -65, -85)), ("mmt85", (-62, -68, 180, 85)),
              ("mmt180", (-62, -68, 180, 180)), ("mmt-85", (-62, -68, 180, -85)),
              ("mmm180", (-62, -68, -65, 175)), ("mmm-85", (-62, -68, -65, -85))]),
    "Asn": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "OD1")],
            [("p-10", (62, -10)), ("p30", (62, 30)), ("t-20", (-174, -20)), ("t30", (-177, 30)),
             ("m-20", (-65, -20)), ("m-80", (-65, -75)), ("m120", (-65, 120))]),
    "Asp-": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "OD1")],
             [("p0", (62, 10)), ("t0", (-177, 0)), ("m-20", (-70, -15))]),
    "Cys": ([("N", "CA", "CB", "SG")],
            [("p", (62,)), ("t", (-177,)), ("m", (-65,))]),
    "Gln": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "OE1")],
            [("pt20", (62, 180, 20)), ("pm0", (70, -75, 0)), ("tp-100", (-177, 65, -100)),
             ("tp60", (-177, 65, 60)), ("tt0", (-177, 180, 0)), ("mp0", (-65, 85, 0)),
             ("mt-30", (-67, 180, -25)), ("mm-40", (-65, -65, -40)),
             ("mm100", (-65, -65, 100))]),
    "Glu-": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "OE1")],
             [("pt-20", (62, 180, -20)), ("pm0", (70, -80, 0)), ("tp10", (-177, 65, 10)),
              ("tt0", (-177, 180, 0)), ("tm-20", (-177, -80, -25)), ("mp0", (-65, 85, 0)),
              ("mt-10", (-67, 180, -10)), ("mm-40", (-65, -65, -40))]),
    "His+": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "ND1")],
             [("p-80", (62, -75)), ("p80", (62, 80)), ("t-160", (-177, -165)),
              ("t-80", (-177, -80)), ("t60", (-177, 60)), ("m-70", (-65, -70)),
              ("m170", (-65, 165)), ("m80", (-65, 80))]),
    "Ile": ([("N", "CA", "CB", "CG1"), ("CA", "CB", "CG1", "CD")],
            [("pp", (62, 100)), ("pt", (62, 170)), ("tp", (-177, 66)), ("tt", (-177, 165)),
             ("mp", (-65, 100)), ("mt", (-65, 170)), ("mm", (-57, -60))]),
    "Leu": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
            [("pp", (62, 80)), ("tp", (-177, 65)), ("tt", (-172, 145)), ("mp", (-85, 65)),
             ("mt", (-65, 175))]),
    "Lys+": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "CE"),
              ("CG", "CD", "CE", "NZ")],
             [("ptpt", (62, 180, 68, 180)), ("pttp", (62, 180, 180, 65)),
              ("pttt", (62, 180, 180, 180)), ("pttm", (62, 180, 180, -65)),
              ("ptmt", (62, 180, -68, 180)), ("tptp", (-177, 68, 180, 65)),
              ("tptt", (-177, 68, 180, 180)), ("tptm", (-177, 68, 180, -65)),
              ("ttpp", (-177, 180, 68, 65)), ("ttpt", (-177, 180, 68, 180)),
              ("tttp", (-177, 180, 180, 65)), ("tttt", (-177, 180, 180, 180)),
              ("tttm", (-177, 180, 180, -65)), ("ttmt", (-177, 180, -68, 180)),
              ("ttmm", (-177, 180, -68, -65)), ("mptt", (-90, 68, 180, 180)),
              ("mttp", (-67, 180, 180, 65)), ("mttt", (-67, 180, 180, 180)),
              ("mttm", (-67, 180, 180, -65)), ("mtmt", (-67, 180, -68, 180)),
              ("mtmm", (-67, 180, -68, -65)), ("mmtp", (-62, -68, 180, 65)),
              ("mmtt", (-62, -68, 180, 180)), ("mmtm", (-62, -68, 180, -65)),
              ("mmmt", (-62, -68, -68, 180))]),
    "Met": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "SD"), ("CB", "CG", "SD", "CE")],
            [("ptp", (62, 180, 75)), ("ptm", (62, 180, -75)), ("tpp", (-177, 65, 75)),
             ("tpt", (-177, 65, 180)), ("ttp", (-177, 180, 75)), ("ttt", (-177, 180, 180)),
             ("ttm", (-177, 180, -75)), ("mtp", (-67, 180, 75)), ("mtt", (-67, 180, 180)),
             ("mtm", (-67, 180, -75)), ("mmp", (-65, -65, 103)), ("mmt", (-65, -65, 180)),
             ("mmm", (-65, -65, -70))]),
    "Phe": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
            [("p90", (62, 90)), ("t80", (-177, 80)), ("m-85", (-65, -85)),
             ("m-30", (-65, -30))]),
    "Ser": ([("N", "CA", "CB", "OG")],
            [("p", (62,)), ("t", (-177,)), ("m", (-65,))]),
    "Thr": ([("N", "CA", "CB", "OG1")],
            [("p", (59,)), ("t", (-171,)), ("m", (-61,))]),
    "Trp": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
            [("p-90", (62, -90)), ("p90", (62, 90)), ("t-105", (-177, -105)),
             ("t90", (-177, 90)), ("m-90", (-65, -90)), ("m0", (-65, -5)),
             ("m95", (-65, 95))]),
    "Tyr": ([("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
            [("p90", (62, 90)), ("t80", (-177, 80)), ("m-85", (-65, -85)),
             ("m-30", (-65, -30))]),
    "Val": ([("N", "CA", "CB", "CG1")],
            [("p", (63,)), ("t", (175,)), ("m", (-60,))]),
}
RESIDUES = ["Ala", "Arg+", "Asn", "Asp-", "Cys", "Gln", "Glu-", "Gly", "His+", "Ile", "Leu",
            "Lys+", "Met", "Phe", "Pro", "Ser", "Thr", "Trp", "Tyr", "Val"]
NO_PHI = {"Pro"}   # phi lies in the pyrrolidine ring


def conformations(res):
    """Torsion types [(name, atoms)] and conformations [(comment, [(type, value)])]."""
    types = [t for t in BACKBONE_TYPES if not (res in NO_PHI and t[0] == "phi")]
    quads, rotamers = CHI.get(res, ([], [("-", ())]))
    chi_types = [("%s_chi%d" % (res.rstrip("+-"), i + 1), q) for i, q in enumerate(quads)]
    confs = []
    for bb, phi, psi in BACKBONE:
        for rot, chis in rotamers:
            entries = [(n, {"phi": phi, "psi": psi}[n]) for n, _ in types]
            entries += [(chi_types[i][0], float(v)) for i, v in enumerate(chis)]
            confs.append((bb if rot == "-" else "%s/%s" % (bb, rot), entries))
    return types + chi_types, confs


def write_conf(path, res):
    types, confs = conformations(res)
    with open(path, "w", newline="\n") as f:
        f.write("# Corvex format (*.cxm).\n")
        f.write("# Conformations of %s: backbone alpha-helix (phi -57, psi -47) and beta-strand\n"
                "# (phi -139, psi 135) after IUPAC-IUB, Biochemistry 9, 3471 (1970)" % res)
        if res in NO_PHI:
            f.write(";\n# psi only, the ring fixes phi")
        if res in CHI:
            f.write(", each with the\n# side-chain rotamers of the penultimate rotamer library, "
                    "Lovell et al.,\n# Proteins 40, 389-408 (2000)")
        f.write(".\n# Residue_ID k is conformation k; angles in degrees.\n\n")
        f.write("@Comment_line %s conformations\n\n" % res)
        f.write("@Table Torsion_types  %d\n" % len(types))
        f.write("str          str        str        str        str        str\n")
        f.write("Torsion_type Fine_type1 Fine_type2 Fine_type3 Fine_type4 Comment\n")
        for name, (a1, a2, a3, a4) in types:
            f.write(("%-12s %-10s %-10s %-10s %s" % (name, a1, a2, a3, a4)).rstrip() + "\n")
        f.write("\n")
        rows = sum(len(e) for _, e in confs)
        f.write("@Table Torsions  %d\n" % rows)
        f.write("str          double    str        str\n")
        f.write("Torsion_type Value     Residue_ID Comment\n")
        for k, (comment, entries) in enumerate(confs, 1):
            for name, value in entries:
                f.write("%-12s %9.1f %-10d %s\n" % (name, value, k, comment))
        f.write("\n@End\n")


def generate(data):
    folder = os.path.join(data, "Repository", "- Amino Acids")
    os.makedirs(folder, exist_ok=True)
    for res in RESIDUES:
        write_conf(os.path.join(folder, res + ".conf"), res)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--data", default=os.path.join(HERE, "..", "..", "data"))
    generate(p.parse_args().data)


if __name__ == "__main__":
    main()
