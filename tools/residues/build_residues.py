#!/usr/bin/env python3
"""Build the amino-acid residue library, the fine-type table and the residue templates.

Usage: python3 tools/residues/build_residues.py [--top /usr/share/gromacs/top]
           [--templates /usr/lib/python3/dist-packages/pdbfixer/templates] [--data data]

Writes
  data/Repository/- Amino Acids/<Res>.cxm   ACE-residue-NME with joints, for the sequence editor
  data/ForceField/FineType.cxm              fine types with their names and force-field types
  data/ForceField/prototype.cxm             one template of every residue

Atom names, AMBER94 types and charges come from amber94.ff/aminoacids.rtp, OPLS types and
charges from oplsaa.ff/aminoacids.rtp (mapped to our OPLS type names by
data/ForceField/OPLS_type_names.xls), heavy-atom side-chain coordinates from the pdbfixer
residue templates; backbone caps and hydrogens are placed here from standard geometry.
"""

import argparse
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "forcefield"))
sys.path.insert(0, os.path.join(HERE, "..", "testfiles"))
import gmx  # noqa: E402
from make_tests import place, sub, add, mul, dot, cross, norm, TET  # noqa: E402

# file name, AMBER94 residue, OPLS residue, template, three-letter code, formal charge
RESIDUES = [
    ("Ala", "ALA", "ALA", "ALA", "Ala", 0), ("Arg+", "ARG", "ARG", "ARG", "Arg", 1),
    ("Asn", "ASN", "ASN", "ASN", "Asn", 0), ("Asp-", "ASP", "ASP", "ASP", "Asp", -1),
    ("Cys", "CYS", "CYSH", "CYS", "Cys", 0), ("Gln", "GLN", "GLN", "GLN", "Gln", 0),
    ("Glu-", "GLU", "GLU", "GLU", "Glu", -1), ("Gly", "GLY", "GLY", "GLY", "Gly", 0),
    ("His+", "HIP", "HISH", "HIS", "His", 1), ("Ile", "ILE", "ILE", "ILE", "Ile", 0),
    ("Leu", "LEU", "LEU", "LEU", "Leu", 0), ("Lys+", "LYS", "LYSH", "LYS", "Lys", 1),
    ("Met", "MET", "MET", "MET", "Met", 0), ("Phe", "PHE", "PHE", "PHE", "Phe", 0),
    ("Pro", "PRO", "PRO", "PRO", "Pro", 0), ("Ser", "SER", "SER", "SER", "Ser", 0),
    ("Thr", "THR", "THR", "THR", "Thr", 0), ("Trp", "TRP", "TRP", "TRP", "Trp", 0),
    ("Tyr", "TYR", "TYR", "TYR", "Tyr", 0), ("Val", "VAL", "VAL", "VAL", "Val", 0),
]
# Atoms that carry the residue's integer charge (Qint), shared equally.
CHARGED = {"ARG": ["CZ"], "ASP": ["OD1", "OD2"], "GLU": ["OE1", "OE2"],
           "HIP": ["ND1", "NE2"], "LYS": ["NZ"]}
ONE_LETTER = {"Ala": "A", "Arg": "R", "Asn": "N", "Asp": "D", "Cys": "C", "Gln": "Q", "Glu": "E",
              "Gly": "G", "His": "H", "Ile": "I", "Leu": "L", "Lys": "K", "Met": "M", "Phe": "F",
              "Pro": "P", "Ser": "S", "Thr": "T", "Trp": "W", "Tyr": "Y", "Val": "V"}
TEMPLATE_ALIAS = {("ILE", "CD1"): "CD"}
PHI, PSI = -139.0, 135.0          # antiparallel beta strand: chains grow straight
SP2 = {"C", "CA", "CB", "CC", "CK", "CM", "CN", "CQ", "CR", "CV", "CW", "C*", "N", "NA",
       "N2", "N*", "NB", "NC", "O", "O2"}
XH = {"C": 1.09, "N": 1.01, "O": 0.96, "S": 1.336}
SYBYL = {"CT": "C.3", "C": "C.2", "N": "N.am", "N3": "N.4", "N2": "N.pl3", "NA": "N.ar",
         "NB": "N.ar", "O": "O.2", "O2": "O.co2", "OH": "O.3", "S": "S.3", "SH": "S.3",
         "P": "P.3", "OS": "O.3", "N*": "N.ar", "NC": "N.ar"}


def sybyl(amber_type, element, res, name):
    if res == "ARG" and name == "CZ":
        return "C.cat"
    if element == "H":
        return "H"
    if amber_type in SYBYL:
        return SYBYL[amber_type]
    if element == "C":
        return "C.ar"
    return element


ION_ELEMENTS = {}


def element_of(name, res=None):
    return ION_ELEMENTS.get(res, name[0])


def read_template(path):
    pos = {}
    with open(path) as f:
        for line in f:
            if line.startswith(("ATOM", "HETATM")):
                pos[line[12:16].strip()] = (float(line[30:38]), float(line[38:46]), float(line[46:54]))
    return pos


def rtp_res(rtp, name):
    r = rtp[name]
    atoms = [(a[0], a[1], a[2]) for a in r["atoms"]]
    bonds = [(w[0], w[1]) for w in r["bonds"]]
    return atoms, bonds


def bond_graph(names, bonds):
    """The bound atoms of every atom and the heavy atom of every hydrogen, within the residue
    (links to the neighbouring residues, "-C" or "+N", left out)."""
    neighbours = {n: [] for n in names}
    heavy_of_h = {}
    for a, b in bonds:
        if a not in neighbours or b not in neighbours:
            continue
        neighbours[a].append(b)
        neighbours[b].append(a)
        if a[0] == "H" and b[0] != "H":
            heavy_of_h[a] = b
        elif b[0] == "H" and a[0] != "H":
            heavy_of_h[b] = a
    return neighbours, heavy_of_h


def add_hydrogens(pos, heavy_of_h, neighbours, types, hname_order):
    """Place every hydrogen from the heavy atom it sits on, by that atom's hybridisation."""
    by_parent = {}
    for h in hname_order:
        by_parent.setdefault(heavy_of_h[h], []).append(h)
    for parent, hs in by_parent.items():
        c = pos[parent]
        heavy = [n for n in neighbours[parent] if n in pos and n not in hs]
        el = element_of(parent)
        length = XH[el]
        sp2 = types[parent] in SP2
        k = len(hs)
        if len(heavy) >= 3 or (len(heavy) == 2 and sp2):
            d = norm(mul(add(*[norm(sub(pos[n], c)) for n in heavy[:2]]) if len(heavy) == 2
                         else add(add(norm(sub(pos[heavy[0]], c)), norm(sub(pos[heavy[1]], c))),
                                  norm(sub(pos[heavy[2]], c))), -1.0))
            pos[hs[0]] = add(c, mul(d, length))
        elif len(heavy) == 2:
            u1, u2 = norm(sub(pos[heavy[0]], c)), norm(sub(pos[heavy[1]], c))
            b = norm(mul(add(u1, u2), -1.0))
            p = norm(cross(u1, u2))
            half = math.radians(TET / 2)
            dirs = [add(mul(b, math.cos(half)), mul(p, s * math.sin(half))) for s in (1.0, -1.0)]
            for h, dvec in zip(hs, dirs):
                pos[h] = add(c, mul(dvec, length))
        elif len(heavy) == 1:
            b = heavy[0]
            others = [n for n in neighbours[b] if n in pos and n != parent]
            a = others[0]
            if sp2:
                tors = [180.0, 0.0][:k]
                ang = 120.0
            else:
                tors = [180.0, 60.0, -60.0][:k] if k != 1 else [180.0]
                ang = 96.0 if el == "S" else TET
            for h, t in zip(hs, tors):
                pos[h] = place(pos[a], pos[b], c, length, ang, t)


def build(ares, tname, amber_rtp, templates, terminus=""):
    """The parts (residue key, rtp residue, atoms, bonds, positions) of one residue between its
    caps: ACE-X-NME, or for the charged termini ("N" or "C") NX-NME and ACE-CX."""
    rname = terminus + ares
    atoms, bonds = rtp_res(amber_rtp, rname)
    tpl = read_template(os.path.join(templates, tname + ".pdb"))
    pos = {}
    for tn, p in tpl.items():
        pos[TEMPLATE_ALIAS.get((ares, tn), tn)] = p
    # caps: ACE on N (phi), NME on C (psi); the carbonyl O is rebuilt to sit trans to +N
    N, CA, C = pos["N"], pos["CA"], pos["C"]
    if ares == "PRO":
        u = norm(mul(add(norm(sub(CA, N)), norm(sub(pos["CD"], N))), -1.0))
        cp = add(N, mul(u, 1.335))
    else:
        cp = place(C, CA, N, 1.335, 121.9, PHI)
    ace = {"C": cp}
    ace["O"] = place(CA, N, cp, 1.229, 122.9, 0.0)
    ace["CH3"] = place(CA, N, cp, 1.522, 116.6, 180.0)
    nn = place(N, CA, C, 1.335, 116.2, PSI)
    pos["O"] = place(N, CA, C, 1.229, 120.5, PSI + 180.0)
    # the carboxylate of a C terminus: one oxygen where O is, one where the next N would be
    pos["OC1"] = place(N, CA, C, 1.25, 117.0, PSI + 180.0)
    pos["OC2"] = place(N, CA, C, 1.25, 117.0, PSI)
    pos = {n: pos[n] for (n, t, q) in atoms if n in pos}
    nme = {"N": nn}
    nme["CH3"] = place(CA, C, nn, 1.449, 121.9, 180.0)

    chain = [(ares, rname, pos)]
    if terminus != "N":
        chain.insert(0, ("ACE", "ACE", ace))
    if terminus != "C":
        chain.append(("NME", "NME", nme))
    parts = []   # (residue key, rtp residue, atoms, bonds, positions)
    for key, rname, given in chain:
        ratoms, rbonds = rtp_res(amber_rtp, rname)
        types = {a[0]: a[1] for a in ratoms}
        neighbours, heavy_of_h = bond_graph([a[0] for a in ratoms], rbonds)
        # links to the neighbouring residues take part in placing hydrogens
        if key == "ACE":
            neighbours["C"].append("+N")
            given = dict(given, **{"+N": N})
        elif key == "NME":
            neighbours["N"].append("-C")
            neighbours.setdefault("-C", ["N", "-CA"])
            given = dict(given, **{"-C": C, "-CA": CA})
        else:
            links = {}
            if terminus != "N":
                neighbours["N"].append("-C")
                neighbours["-C"] = ["N", "-O"]
                links.update({"-C": cp, "-O": ace["O"]})
            if terminus != "C":
                neighbours["C"].append("+N")
                neighbours["+N"] = ["C"]
                links["+N"] = nn
            given = dict(given, **links)
        hs = [a[0] for a in ratoms if a[0][0] == "H" and a[0] not in given]
        add_hydrogens(given, heavy_of_h, neighbours, types, hs)
        missing = [a[0] for a in ratoms if a[0] not in given]
        if missing:
            raise SystemExit("%s: no position for %s" % (rname, missing))
        parts.append((key, rname, ratoms, rbonds, given))
    return parts


# Heavy atoms whose PDB name differs from the force-field database's (gromacs-data xlateat.dat).
PDB_HEAVY = {("ILE", "CD"): "CD1"}


# Names that version 3 gives differently from the database: the caps' methyl groups, and the
# carboxylate oxygens of a C terminus in both conventions.
PDB_V3 = {("ACE", "HH31"): "H1", ("ACE", "HH32"): "H2", ("ACE", "HH33"): "H3", ("NME", "CH3"): "C",
          ("NME", "HH31"): "H1", ("NME", "HH32"): "H2", ("NME", "HH33"): "H3"}
PDB_BOTH = {"OC1": "O", "OC2": "OXT"}
# The hydrogens of a charged N terminus in version 3: the amide H's name, then H2 and H3; Pro,
# which has no amide H, carries H2 and H3.
PDB_V3_N_TERMINUS = {"H1": "H", "H2": "H2", "H3": "H3"}
PDB_V3_N_TERMINUS_PRO = {"H1": "H3", "H2": "H2"}


def pdb_names(rname, ratoms, rbonds, base=None, n_terminus=False):
    """PDB atom names of one residue in the current (version 3) and the older (version 2)
    convention, {atom: (pdb, pdb2)}.

    Version 3: heavy atoms as in the database but Ile CD1; a hydrogen is H + the parent's
    name without its element letter + its number among the parent's hydrogens. The database
    numbers the two hydrogens of a CH2 group 1 and 2, version 3 numbers them 2 and 3: 1 becomes
    3, 2 stays (HB1 -> HB3, HA1 of Gly -> HA3, HG11 of Ile -> HG13). Ile's HD1..HD3 follow
    the parent CD1 (HD11..HD13). NH2 groups (Arg, Asn, Gln) keep their names.
    Version 2: a hydrogen that shares its parent with others carries its number among them in
    front, without the last digit of the version 3 name (HB2 -> 1HB, HB3 -> 2HB, HD11 -> 1HD1,
    HH12 -> 2HH1, HZ3 -> 3HZ); the other names are the same as in version 3.
    The caps follow PDB_V3 in version 3; the carboxylate oxygens of a C terminus are O and OXT.
    The hydrogens of a charged N terminus are H, H2, H3 in version 3 (Pro: H3, H2 for the
    database's H1, H2) and 1H, 2H, 3H in version 2.
    base is the residue whose heavy-atom names a terminal form (NILE, CILE) shares."""
    rname = base or rname
    names = [a[0] for a in ratoms]
    parent = {}
    for a, b in rbonds:
        if a.startswith(("-", "+")) or b.startswith(("-", "+")):
            continue
        if a[0] == "H" and b[0] != "H":
            parent[a] = b
        elif b[0] == "H" and a[0] != "H":
            parent[b] = a
    pdb = {n: PDB_HEAVY.get((rname, n), n) for n in names if n[0] != "H"}
    kids = {}
    for h in names:
        if h[0] == "H":
            kids.setdefault(parent[h], []).append(h)
    for heavy, hs in kids.items():
        for h in hs:
            v3 = h
            if (rname, heavy) in PDB_HEAVY:
                v3 = "H" + pdb[heavy][1:] + h[-1]
            elif heavy[0] == "C" and len(hs) == 2 and sorted(x[-1] for x in hs) == ["1", "2"]:
                v3 = h[:-1] + {"1": "3", "2": "2"}[h[-1]]
            pdb[h] = v3
    both = {n: (pdb[n], pdb[n]) for n in names}
    for heavy, hs in kids.items():
        if len(hs) > 1:
            for rank, h in enumerate(sorted(hs, key=lambda x: pdb[x]), 1):
                both[h] = (pdb[h], str(rank) + pdb[h][:-1])
    for n in names:
        if (rname, n) in PDB_V3:
            both[n] = (PDB_V3[(rname, n)], both[n][1])
        if n_terminus and parent.get(n) == "N":
            both[n] = ((PDB_V3_N_TERMINUS_PRO if rname == "PRO" else PDB_V3_N_TERMINUS)[n], both[n][1])
        if n in PDB_BOTH:
            both[n] = (PDB_BOTH[n], PDB_BOTH[n])
    for n, (v3, v2) in both.items():
        if len(v3) > 4 or len(v2) > 4:
            raise SystemExit("%s %s: PDB names %s/%s are longer than four characters" % (rname, n, v3, v2))
    return both


def opls_types_of(opls_rtp, ores, opls_name):
    return {a[0]: (opls_name[a[1]], a[2]) for a in opls_rtp[ores]["atoms"]}


def opls_form_types(opls_rtp, termini, ores, ares, terminus, opls_name):
    """OPLS types and charges of a residue, its charged termini made as the OPLS termini database
    makes them: NH3+ (NH2+ for Pro) replaces N and CA (and CD), adds H1..H3 and deletes H; COO-
    replaces CA and C and the oxygens O, OXT (our OC1, OC2)."""
    types = {a[0]: (a[1], a[2]) for a in opls_rtp[ores]["atoms"]}
    special = ares if ares in ("GLY", "PRO") else None
    if terminus == "N":
        patch = termini["N"][{"GLY": "GLY-NH3+", "PRO": "PRO-NH2+"}.get(special, "NH3+")]
        types.update(patch["replace"])
        count, t, q = patch["add"][0]
        for k in range(1, count + 1):
            types["H%d" % k] = (t, q)
        types.pop("H", None)
    elif terminus == "C":
        patch = termini["C"][{"GLY": "GLY-COO-", "PRO": "PRO-COO-"}.get(special, "COO-")]["replace"]
        types.update({"CA": patch["CA"], "C": patch["C"], "OC1": patch["O"], "OC2": patch["OXT"]})
        types.pop("O")
    return {n: (opls_name[t], q) for n, (t, q) in types.items()}


OPLS_RES = {"ACE": "ACE", "NME": "NAC"}


# Water and monatomic ions: fine types of their own names (the water types are those of the test
# water boxes), one residue each, under their PDB residue and atom names. AMBER94 and OPLS give
# the types and charges (amber94.ff and oplsaa.ff ions.itp and tip3p.itp); an ion that one of
# them lacks (OPLS has no Zn2+) gets no type in it and is refused there.
# residue, atom, element, fine type, AMBER94 type, OPLS type, charge
SOLVENT_IONS = [("NA", "NA", "Na", "ion_Na", "Na", "Na+", 1.0), ("K", "K", "K", "ion_K", "K", "K+", 1.0),
                ("CL", "CL", "Cl", "ion_Cl", "Cl", "Cl-", -1.0), ("MG", "MG", "Mg", "ion_Mg", "MG", "Mg2+", 2.0),
                ("CA", "CA", "Ca", "ion_Ca", "C0", "Ca2+", 2.0), ("ZN", "ZN", "Zn", "ion_Zn", "Zn", None, 2.0),
                ("LI", "LI", "Li", "ion_Li", "Li", "Li+", 1.0), ("RB", "RB", "Rb", "ion_Rb", "Rb", "Rb+", 1.0),
                ("CS", "CS", "Cs", "ion_Cs", "Cs", "Cs+", 1.0)]
WATER = [("O", "O", "water_O", "OW", -0.834), ("H1", "H", "water_H", "HW", 0.417),
         ("H2", "H", "water_H", "HW", 0.417)]
FINE_NAMES = {("HOH", a[0]): a[2] for a in WATER}
FINE_NAMES.update({(i[0], i[1]): i[3] for i in SOLVENT_IONS})


def fine(res, atom):
    return FINE_NAMES.get((res, atom), res + "_" + atom)


def solvent_parts():
    """The templates of water (TIP3P geometry, 0.9572 A and 104.52 degrees) and of each ion, with
    their fine types: [(title, parts, qint)] and {fine type: row of FineType.cxm}."""
    half = math.radians(104.52 / 2)
    water = {"O": (0.0, 0.0, 0.0), "H1": (0.9572 * math.sin(half), 0.0, 0.9572 * math.cos(half)),
             "H2": (-0.9572 * math.sin(half), 0.0, 0.9572 * math.cos(half))}
    protos = [("HOH", [("HOH", "HOH", [(n, t, q) for n, _, _, t, q in WATER], [("O", "H1"), ("O", "H2")], water)])]
    rows = {}
    for name, pdb, ft, t, q in WATER:
        rows[ft] = (pdb, "O.3" if t == "OW" else "H", t, q, t, q, pdb, pdb)
    for res, atom, element, ft, amber, opls, q in SOLVENT_IONS:
        protos.append((res, [(res, res, [(atom, amber, q)], [], {atom: (0.0, 0.0, 0.0)})]))
        rows[ft] = (atom, element, amber, q, opls, q, atom, atom)
    return protos, rows


def write_residue_file(path, title, parts, code, one_letter, qint):
    ids = {}
    lines_atoms, lines_bonds = [], []
    n = 0
    for r, (key, rname, ratoms, rbonds, pos) in enumerate(parts, 1):
        for (name, t, q) in ratoms:
            ids[(r, name)] = n
            x, y, z = pos[name]
            qi = qint.get((key, name), 0.0)
            lines_atoms.append("%-4d %-2s %10.5f %10.5f %10.5f %7.4f %-14s %3d %3d %7.4f %4s %6s %8s %6s %s"
                               % (n, element_of(name), x, y, z, q, fine(rname, name), 0, r, qi,
                                  "-", "-", "-", "-", name))
            n += 1
    for r, (key, rname, ratoms, rbonds, pos) in enumerate(parts, 1):
        for a, b in rbonds:
            if a.startswith("+") or b.startswith("+"):
                continue
            ia = ids[(r - 1, a[1:])] if a.startswith("-") else ids[(r, a)]
            ib = ids[(r - 1, b[1:])] if b.startswith("-") else ids[(r, b)]
            lines_bonds.append("%4d %4d %4s %8s %8s" % (ia, ib, "s", "-", "-"))
    mid = parts[1]
    h_or_cd = "CD" if mid[0] == "PRO" else "H"
    joints = [
        (ids[(2, "N")], ids[(1, "C")], ids[(1, "O")], 1, "to_next_residue"),
        (ids[(1, "C")], ids[(2, "N")], ids[(2, h_or_cd)], 2, "to_previous_residue"),
        (ids[(3, "N")], ids[(2, "C")], ids[(2, "O")], 2, "to_next_residue"),
        (ids[(2, "C")], ids[(3, "N")], ids[(3, "H")], 3, "to_previous_residue"),
    ]
    with open(path, "w", newline="\n") as f:
        f.write("# Corvex format (*.cxm).\n\n")
        f.write("@Comment_line %s\n" % title)
        # The sequence builders find a residue file by these names.
        f.write("@Alias        %s\n@Short_alias  %s\n\n" % (code.upper(), one_letter))
        f.write("@Table Atoms  %d\n" % n)
        f.write("str  str double     double     double     double str            str str double  str  double double   double str\n")
        f.write("ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*     Epsilon  Mass   Comment\n")
        f.write("\n".join(lines_atoms) + "\n\n")
        f.write("@Table Bonds  %d\n" % len(lines_bonds))
        f.write("str  str  str   double   double   str\n")
        f.write("ID1  ID2 Order R-eqv    Force    Comment\n")
        f.write("\n".join(lines_bonds) + "\n\n")
        f.write("@Table Residues  3\n")
        f.write("str  str   str   str       str\n")
        f.write("ID   Alias Short Name      Comment\n")
        for r, (key, rname, *_rest) in enumerate(parts, 1):
            name, short = (code, one_letter) if r == 2 else (rname, "-")
            f.write("%4d %5s %5s %10s %s\n" % (r, rname, short, name, "terminal_cap" if r != 2 else "residue"))
        f.write("\n@Table Joints\n")
        f.write("str  str  str  str   str\n")
        f.write("ID1  ID2  ID3  ResID Comment\n")
        # the middle residue lists its joint to the previous residue first
        for j in (joints[0], joints[1], joints[2], joints[3]):
            f.write("%4d %4d %4d %4d %s\n" % j)
        f.write("\n@End\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--top", default=gmx.top_dir_default())
    p.add_argument("--templates", default="/usr/lib/python3/dist-packages/pdbfixer/templates")
    p.add_argument("--data", default=os.path.join(HERE, "..", "..", "data"))
    a = p.parse_args()
    generate(a.top, a.templates, a.data)


# Forms of the templates beyond the twenty of the library: histidine with H on ND1 (HID) or on NE2
# (HIE), and the cysteine of a disulfide bridge (CYX). AMBER94 name, OPLS name, template, charge.
EXTRA_FORMS = [("HID", "HISD", "HIS", 0), ("HIE", "HISE", "HIS", 0), ("CYX", "CYS2", "CYS", 0)]


def forms():
    """(AMBER94 residue, OPLS residue, template, formal charge, residue name) of every template."""
    for record in RESIDUES:
        yield record[1], record[2], record[3], record[5], record[4]
    for ares, ores, tname, charge in EXTRA_FORMS:
        yield ares, ores, tname, charge, ares


def qint_of(ares, terminus, charge):
    """Qint per (residue key, atom): the side chain's formal charge shared by its charged atoms,
    +1 on the N of an N terminus, -1/2 on each carboxylate oxygen of a C terminus."""
    qint = {}
    for atom in CHARGED.get(ares, []):
        qint[(ares, atom)] = charge / len(CHARGED[ares])
    if terminus == "N":
        qint[(ares, "N")] = qint.get((ares, "N"), 0.0) + 1.0
    elif terminus == "C":
        qint[(ares, "OC1")] = qint[(ares, "OC2")] = -0.5
    return qint


def add_fine_types(fine_types, parts, form, terminus, opls):
    """Records the fine type of every atom of the parts; checks that each residue's AMBER94 and
    OPLS charges add up to its Qint."""
    ares, ores = form[0], form[1]
    qint = qint_of(ares, terminus, form[3])
    for key, rname, ratoms, rbonds, pos in parts:
        middle = key == ares
        otypes = (opls_form_types(opls["rtp"], opls["termini"], ores, ares, terminus, opls["name"]) if middle
                  else opls_types_of(opls["rtp"], OPLS_RES[rname], opls["name"]))
        pdb = pdb_names(rname, ratoms, rbonds, ares if middle else None, middle and terminus == "N")
        formal = sum(qint.get((key, name), 0.0) for (name, t, q) in ratoms)
        for field, total in (("AMBER94", sum(q for (n, t, q) in ratoms)),
                             ("OPLS", sum(otypes[n][1] for (n, t, q) in ratoms if n in otypes))):
            if abs(total - formal) > 1e-6:
                raise SystemExit("%s: %s charges add up to %.6f, not %g" % (rname, field, total, formal))
        for (name, t, q) in ratoms:
            ot = otypes.get(name)
            if ot is None:
                raise SystemExit("%s: no OPLS type for %s %s" % (rname, ores, name))
            fine_types.setdefault(fine(rname, name),
                                  (name, sybyl(t, element_of(name), ares if middle else rname, name), t, q,
                                   ot[0], ot[1]) + pdb[name])
    return qint


def generate(top, templates, data):
    amber_rtp, _ = gmx.read_rtp(os.path.join(top, "amber94.ff", "aminoacids.rtp"))
    opls = {"rtp": gmx.read_rtp(os.path.join(top, "oplsaa.ff", "aminoacids.rtp"))[0],
            "termini": {end: gmx.read_tdb(os.path.join(top, "oplsaa.ff", "aminoacids.%s.tdb" % end.lower()))
                        for end in ("N", "C")},
            "name": {}}
    with open(os.path.join(data, "ForceField", "OPLS_type_names.xls")) as f:
        for line in list(f)[2:]:
            w = line.split()
            opls["name"][w[0]] = w[1]
    folder = os.path.join(data, "Repository", "- Amino Acids")
    os.makedirs(folder, exist_ok=True)
    fine_types = {}   # fine type -> (name, sybyl, amber type, amber q, opls type, opls q, pdb, pdb2)
    for record in RESIDUES:
        form = (record[1], record[2], record[3], record[5])
        parts = build(record[1], record[3], amber_rtp, templates)
        qint = add_fine_types(fine_types, parts, form, "", opls)
        write_residue_file(os.path.join(folder, record[0] + ".cxm"),
                           "%s between an acetyl and an N-methyl cap" % record[4], parts, record[4],
                           ONE_LETTER[record[4]], qint)
    # The templates: every form in the middle of a chain (between caps) and as either charged end.
    protos = []
    amber_rows, opls_rows = {}, {}
    for form in forms():
        for terminus in ("", "N", "C"):
            parts = build(form[0], form[2], amber_rtp, templates, terminus)
            qint = add_fine_types(fine_types, parts, form, terminus, opls)
            protos.append((form[4] if terminus == "" else terminus + form[0], form[0], parts, qint))
            amber_rows.update(improper_rows(parts, lambda rname, key: [q[:4] for q in amber_rtp[rname]["impropers"]]))
            opls_rows.update(improper_rows(
                parts, lambda rname, key: opls_impropers(opls["rtp"], OPLS_RES.get(key, form[1]),
                                                         terminus if key == form[0] else "")))
    write_improper_atoms(os.path.join(data, "ForceField", "OPLS_improper_atoms.xls"), opls_rows, "OPLS")
    for base, template in NUCLEOTIDES:
        rtp = gmx.read_rtp(os.path.join(top, "amber94.ff", "dna.rtp" if base[0] == "D" else "rna.rtp"))[0]
        for form in ("", "5", "3", "N"):
            parts = nucleotide_parts(rtp, base, template, form, templates)
            qint = nucleotide_fine_types(fine_types, parts)
            amber_rows.update(improper_rows(parts, lambda rname, key: [q[:4] for q in rtp[rname]["impropers"]]))
            inside = [(k, r, a, [b for b in bonds if not (b[0][0] in "+-" or b[1][0] in "+-")], p)
                      for k, r, a, bonds, p in parts]
            protos.append((base + form, base + form, inside, qint))
    write_improper_atoms(os.path.join(data, "ForceField", "AMBER94_improper_atoms.xls"), amber_rows, "AMBER94")
    solvent, rows = solvent_parts()
    ION_ELEMENTS.update({i[0]: i[2] for i in SOLVENT_IONS})
    protos += [(title, title, parts, {(title, a[0]): a[2] for a in parts[0][2]} if title != "HOH" else {})
               for title, parts in solvent]
    fine_types.update(rows)
    write_fine_types(os.path.join(data, "ForceField", "FineType.cxm"), fine_types)
    write_prototype(os.path.join(data, "ForceField", "prototype.cxm"), protos)


def improper_rows(parts, impropers_of):
    """Rows of an improper-atoms table for the residues of the parts: per atom with three or
    more bound atoms (the links to the neighbouring residues counted), the "Name"s of the bound
    atoms in the slots 1, 2 and 4 of each improper of the residue library (the centre third; a
    line that has it second is read backwards, which gives the same dihedral), or "- - -" for a
    centre without improper. impropers_of(rname, key) gives the library's lines."""
    rows = {}
    for key, rname, ratoms, rbonds, pos in parts:
        names = [a[0] for a in ratoms]
        bound = {n: set() for n in names}
        for a, b in rbonds:  # "-C N" links the N to the previous residue
            for x, y in ((a, b), (b, a)):
                if x in bound:
                    bound[x].add(y)
        if "C" in bound and "OC2" not in bound:  # the peptide C to the next residue
            bound["C"].add("+N")
        for name in names:
            if len(bound[name]) >= 3:
                rows.setdefault(fine(rname, name), [])
        for q in impropers_of(rname, key):
            q = q[:4]
            centre = [i for i in range(4) if q[i] in bound and all(q[j] in bound[q[i]] for j in range(4) if j != i)]
            if centre == [2]:
                order = q
            elif centre == [1]:
                order = q[::-1]
            else:
                raise SystemExit("%s: improper %s has no centre bound to the three others" % (rname, " ".join(q)))
            outer = [n.lstrip("+-") for n in (order[0], order[1], order[3])]
            rows.setdefault(fine(rname, order[2]), []).append(outer)
    return rows


def write_improper_atoms(path, rows, force_field):
    with open(path, "w", newline="\n") as f:
        f.write("string\tstring\tstring\tstring\n")
        f.write("Centre\tAtom1\tAtom2\tAtom4\n")
        for centre in sorted(rows):
            for outer in rows[centre] or [["-", "-", "-"]]:
                f.write("%s\t%s\t%s\t%s\n" % (centre, outer[0], outer[1], outer[2]))


def opls_impropers(opls_rtp, ores, terminus):
    """The OPLS residue database's impropers of a residue, its charged ends made as the termini
    database makes them: an N terminus loses the improper of the peptide N, a C terminus that of
    the peptide C and gains the carboxylate's (CA O1 C O2, our OC1 and OC2)."""
    lines = [q[:4] for q in opls_rtp[ores]["impropers"]]
    if terminus == "N":
        return [q for q in lines if "-C" not in q]
    if terminus == "C":
        return [q for q in lines if "+N" not in q] + [["CA", "OC1", "C", "OC2"]]
    return lines


# Nucleotides: the AMBER94 DNA and RNA databases (dna.rtp, rna.rtp) with their 5' (H5T on O5', no
# phosphate), 3' (H3T on O3') and free (both) forms, heavy atoms placed from the pdbfixer
# templates. OPLS-AA has no nucleic acids: these fine types carry no OPLS type.
# residue of the database, pdbfixer template
NUCLEOTIDES = [("DA", "DA"), ("DC", "DC"), ("DG", "DG"), ("DT", "DT"), ("RA", "A"), ("RC", "C"), ("RG", "G"),
               ("RU", "U")]
# Version 3 PDB names of the database's atoms where they differ (gromacs-data dna.arn, rna.arn).
NUCLEIC_V3 = {"O1P": "OP1", "O2P": "OP2", "H2'1": "H2'", "H2'2": "H2''", "H5'1": "H5'", "H5'2": "H5''",
              "H5T": "HO5'", "H3T": "HO3'", "HO'2": "HO2'"}


def nucleotide_parts(rtp, base, template, form, templates):
    """One nucleotide of the database (form "", "5", "3" or "N") with every atom placed: the
    heavy atoms of the template, the hydrogens from standard geometry."""
    rname = base + form
    atoms, bonds = rtp_res(rtp, rname)
    v3_to_rtp = {v: k for k, v in NUCLEIC_V3.items()}
    names = [a[0] for a in atoms]
    pos = {}
    for n, p in read_template(os.path.join(templates, template + ".pdb")).items():
        name = v3_to_rtp.get(n, n)
        if name in names:
            pos[name] = p
    types = {a[0]: a[1] for a in atoms}
    neighbours, heavy_of_h = bond_graph(names, bonds)
    add_hydrogens(pos, heavy_of_h, neighbours, types, [n for n in names if n[0] == "H"])
    missing = [n for n in names if n not in pos]
    if missing:
        raise SystemExit("%s: no position for %s" % (rname, missing))
    return [(rname, rname, atoms, bonds, pos)]


def nucleotide_fine_types(fine_types, parts):
    """Records the fine types of a nucleotide (AMBER94 only); checks that its charges add up to
    a whole number with the strand's ends (the 5' and 3' forms carry the rest of a charge)."""
    (key, rname, ratoms, rbonds, pos), = parts
    for (name, t, q) in ratoms:
        v3 = NUCLEIC_V3.get(name, name)
        fine_types.setdefault(fine(rname, name), (name, sybyl(t, element_of(name), rname, name), t, q, None, None,
                                                  v3, name))
    return {(rname, n): -0.5 for (n, t, q) in ratoms if n in ("O1P", "O2P")}


def write_fine_types(path, fine_types):
    with open(path, "w", newline="\n") as f:
        f.write("# Corvex format (*.cxm).\n")
        f.write("# Fine atom types of the residue library: readable name, PDB atom name (current\n")
        f.write("# convention), PDB atom name (older convention, e.g. 1HB for HB2), SYBYL type,\n")
        f.write("# and per force field the atom type with the partial charge of the atom.\n\n")
        f.write("@Table MM_types\n")
        f.write("str       str  str  str  str   str     str\n")
        f.write("Fine_type Name PDB  PDB2 SYBYL AMBER94 OPLS\n")
        for ft in sorted(fine_types):
            name, syb, at, aq, ot, oq, pdb, pdb2 = fine_types[ft]
            row = "%-10s %-5s - %-5s - %-5s - %-6s - %-4s %8.5f" % (ft, name, pdb, pdb2, syb, at, aq)
            f.write(row + (" %-4s %7.4f\n" % (ot, oq) if ot else "\n"))
        f.write("\n@End\n")


def write_prototype(path, protos):
    with open(path, "w", newline="\n") as f:
        f.write("# Corvex format (*.cxm).\n")
        f.write("# Templates of the library residues, one capped residue per molecule.\n\n")
        rows_a, rows_b, rows_r = [], [], []
        n = 0
        r = 0
        for k, (title, ares, parts, qint) in enumerate(protos):
            shift = (12.0 * (k % 5), 12.0 * (k // 5), 0.0)
            ids = {}
            for key, rname, ratoms, rbonds, pos in parts:
                r += 1
                name = title if key == ares else rname
                rows_r.append("%4d %5s %5s %10s %s" % (r, rname, "-", name, "-"))
                for (name, t, q) in ratoms:
                    ids[(r, name)] = n
                    x, y, z = add(pos[name], shift)
                    rows_a.append("%-4d %-2s %10.5f %10.5f %10.5f %7.4f %-14s %3d %3d %7.4f %4s %6s %8s %6s %s"
                                  % (n, element_of(name, rname), x, y, z, q, fine(rname, name), k, r,
                                     qint.get((key, name), 0.0), "-", "-", "-", "-", name))
                    n += 1
                for a, b in rbonds:
                    if a.startswith("+") or b.startswith("+"):
                        continue
                    ia = ids[(r - 1, a[1:])] if a.startswith("-") else ids[(r, a)]
                    ib = ids[(r - 1, b[1:])] if b.startswith("-") else ids[(r, b)]
                    rows_b.append("%4d %4d %4s %8s %8s" % (ia, ib, "s", "-", "-"))
        f.write("@Table Atoms  %d\n" % n)
        f.write("str  str double     double     double     double str            str str double  str  double double   double str\n")
        f.write("ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*     Epsilon  Mass   Comment\n")
        f.write("\n".join(rows_a) + "\n\n")
        f.write("@Table Bonds  %d\n" % len(rows_b))
        f.write("str  str  str   double   double   str\n")
        f.write("ID1  ID2 Order R-eqv    Force    Comment\n")
        f.write("\n".join(rows_b) + "\n\n")
        f.write("@Table Residues  %d\n" % len(rows_r))
        f.write("str  str   str   str       str\n")
        f.write("ID   Alias Short Name      Comment\n")
        f.write("\n".join(rows_r) + "\n\n@End\n")


if __name__ == "__main__":
    main()
