#!/usr/bin/env python3
"""Write the side-chain analogues that the implicit-water panel's solvation check reads.

Usage: python3 tools/residues/build_side_chains.py [--data data]

Writes data/Tests/AARes/<Res>.cxm for Ala, Asn, Cys, Gln, Ile, Leu, Met, Phe, Ser, Thr, Trp,
Tyr and Val, and the reference data/Tests/AARes/H2.cxm.

Each analogue is the residue's side chain with the alpha carbon replaced by a hydrogen
(Ala -> methane, Asn -> acetamide, Cys -> methanethiol, Gln -> propionamide, Ile -> butane,
Leu -> isobutane, Met -> methyl ethyl sulfide, Phe -> toluene, Ser -> methanol,
Thr -> ethanol, Trp -> 3-methylindole, Tyr -> p-cresol, Val -> propane). Atoms, coordinates,
bonds and fine types come from the residue files data/Repository/- Amino Acids/<Res>.cxm
(made by build_residues.py); the new hydrogen sits 1.09 A from CB along the old CB-CA
direction. Its fine type <RES>_HCA is written into the file's own MM_types table: the
force-field types of the residue's first beta hydrogen, and per force field the charge that
makes the molecule neutral, i.e. minus the sum of the side chain's charges in
data/ForceField/FineType.cxm (the backbone's share of the residue's charge moves onto it).
H2 is a hydrogen molecule at 0.74 A (its experimental bond length), uncharged.
"""

import argparse
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

RESIDUES = ["Ala", "Asn", "Cys", "Gln", "Ile", "Leu", "Met", "Phe", "Ser", "Thr", "Trp", "Tyr",
            "Val"]
ANALOGUE = {"Ala": "methane", "Asn": "acetamide", "Cys": "methanethiol", "Gln": "propionamide",
            "Ile": "butane", "Leu": "isobutane", "Met": "methyl ethyl sulfide", "Phe": "toluene",
            "Ser": "methanol", "Thr": "ethanol", "Trp": "3-methylindole", "Tyr": "p-cresol",
            "Val": "propane"}
BACKBONE = {"N", "H", "CA", "HA", "C", "O"}
CH = 1.09           # C(sp3)-H, the length the residue tools give every aliphatic hydrogen
HH = 0.74           # the hydrogen molecule's bond length
FORCE_FIELDS = ["AMBER94", "OPLS"]


def tables(path):
    """The tables of a native model file: name -> (column names, rows of words)."""
    result, name, header = {}, None, 0
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if line.startswith("@Table"):
                name, header = line.split()[1], 2
                result[name] = (None, [])
            elif line.startswith("@"):
                name = None
            elif header:
                header -= 1
                if header == 0:
                    result[name] = (line.split(), [])
            elif name:
                result[name][1].append(line.split())
    return result


def fine_types(data):
    """Fine type -> {force field: (type, charge)} from FineType.cxm."""
    columns, rows = tables(os.path.join(data, "ForceField", "FineType.cxm"))["MM_types"]
    schemes = columns[1:]
    table = {}
    for w in rows:
        pairs = dict(zip(schemes, zip(w[1::2], w[2::2])))
        table[w[0]] = {ff: (pairs[ff][0], float(pairs[ff][1])) for ff in FORCE_FIELDS if ff in pairs}
    return table


def side_chain(data, res):
    """The residue's side-chain atoms (dicts) and bonds (index pairs), and its CA position."""
    path = os.path.join(data, "Repository", "- Amino Acids", res + ".cxm")
    t = tables(path)
    atoms, ca = {}, None
    for w in t["Atoms"][1]:
        if w[8] != "2":
            continue
        name = w[14]
        xyz = tuple(float(x) for x in w[2:5])
        if name == "CA":
            ca = xyz
        elif name not in BACKBONE:
            atoms[w[0]] = {"el": w[1], "xyz": xyz, "type": w[6], "name": name}
    bonds = [(a, b, o) for a, b, o, *_ in t["Bonds"][1] if a in atoms and b in atoms]
    return atoms, bonds, ca


def new_hydrogen(res, atoms, bonds, ca, fine):
    """The hydrogen in the place of CA, with its fine type's force-field types and charges."""
    cb = next(a for a in atoms.values() if a["name"] == "CB")
    d = [ca[i] - cb["xyz"][i] for i in range(3)]
    n = math.sqrt(sum(x * x for x in d))
    xyz = tuple(cb["xyz"][i] + CH * d[i] / n for i in range(3))
    hb = next(a for a in atoms.values() if a["name"] in ("HB", "HB1", "HB2"))
    mapping = {}
    for ff in FORCE_FIELDS:
        q = sum(fine[a["type"]][ff][1] for a in atoms.values())
        mapping[ff] = (fine[hb["type"]][ff][0], 0.0 - round(q, 5))
    return {"el": "H", "xyz": xyz, "type": res.upper() + "_HCA", "name": "HCA"}, mapping


def write_model(path, comment, atoms, bonds, new_types, residue):
    """atoms: list of dicts with el, xyz, type, name, q; bonds: (i, j, order) by list index."""
    out = ["# Corvex format (*.cxm).", "", "@Comment_line " + comment, ""]
    out += ["@Table MM_types  %d" % len(new_types), "str       str  str  str  str   str     str",
            "Fine_type Name PDB  PDB2 SYBYL " + " ".join(FORCE_FIELDS)]
    for ft, (name, mapping) in new_types:
        row = "%-10s %-4s - %-4s - %-4s - H      -" % (ft, name, name, name)
        for ff in FORCE_FIELDS:
            row += " %-4s %8.5f" % mapping[ff]
        out.append(row)
    out += ["", "@Table Atoms  %d" % len(atoms),
            "str  str double     double     double     double str            str str double  str  "
            "double double   double str",
            "ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*"
            "     Epsilon  Mass   Comment"]
    for i, a in enumerate(atoms):
        out.append("%-4d %-4s %10.5f %10.5f %10.5f %7.4f %-16s 0   1  0.0000    -      -        -"
                   "      - %s" % (i, a["el"], *a["xyz"], a["q"], a["type"], a["name"]))
    out += ["", "@Table Bonds  %d" % len(bonds), "str  str  str   double   double   str",
            "ID1  ID2 Order R-eqv    Force    Comment"]
    out += ["%4d %4d    %s        -        -" % b for b in bonds]
    out += ["", "@Table Residues  1", "str  str   str   str       str",
            "ID   Alias Short Name      Comment", "   1   %s" % residue, "", "@End", ""]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out))


def write_analogue(data, folder, res, fine):
    atoms, bonds, ca = side_chain(data, res)
    h, mapping = new_hydrogen(res, atoms, bonds, ca, fine)
    ids = list(atoms)
    listed = [dict(atoms[i], q=fine[atoms[i]["type"]]["AMBER94"][1]) for i in ids]
    listed.append(dict(h, q=mapping["AMBER94"][1]))
    index = {old: k for k, old in enumerate(ids)}
    cb = next(k for k, a in enumerate(listed) if a["name"] == "CB")
    rows = [(index[a], index[b], o) for a, b, o in bonds] + [(cb, len(listed) - 1, "s")]
    write_model(os.path.join(folder, res + ".cxm"),
                "%s, the side chain of %s with CA replaced by H (charges: AMBER94)"
                % (ANALOGUE[res], res), listed, rows, [(h["type"], ("HCA", mapping))],
                "%s  -  %s analogue" % (res.upper(), res))


def write_hydrogen(folder):
    atoms = [{"el": "H", "xyz": (s * HH / 2, 0.0, 0.0), "type": "H2_H", "name": n, "q": 0.0}
             for s, n in ((-1, "H1"), (1, "H2"))]
    mapping = {ff: ("HC", 0.0) for ff in FORCE_FIELDS}
    write_model(os.path.join(folder, "H2.cxm"), "hydrogen molecule, the check's reference",
                atoms, [(0, 1, "s")], [("H2_H", ("H", mapping))], "H2  -  hydrogen")


def generate(data, out=None):
    folder = os.path.join(out or data, "Tests", "AARes")
    os.makedirs(folder, exist_ok=True)
    fine = fine_types(data)
    for res in RESIDUES:
        write_analogue(data, folder, res, fine)
    write_hydrogen(folder)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--data", default=os.path.join(HERE, "..", "..", "data"))
    generate(p.parse_args().data)


if __name__ == "__main__":
    main()
