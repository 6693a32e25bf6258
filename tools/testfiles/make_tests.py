#!/usr/bin/env python3
"""Write the input files of the built-in tests into data/Tests.

Usage: python3 tools/testfiles/make_tests.py [--out data/Tests] [--shared /work/shared/data]

Every model is built here from standard geometry, so the files carry no data of any other
program.  1crn.pdb is the Protein Data Bank entry, copied unchanged.
"""

import argparse
import math
import os
import random
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------------------- geometry

def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def norm(a): return mul(a, 1.0 / math.sqrt(dot(a, a)))


def place(a, b, c, bond, angle, torsion):
    """Position of d with |cd| = bond, angle bcd and dihedral abcd in degrees."""
    angle, torsion = math.radians(angle), math.radians(torsion)
    bc = norm(sub(c, b))
    n = norm(cross(sub(b, a), bc))
    m = cross(n, bc)
    d2 = (-bond * math.cos(angle), bond * math.sin(angle) * math.cos(torsion),
          bond * math.sin(angle) * math.sin(torsion))
    return add(c, add(mul(bc, d2[0]), add(mul(m, d2[1]), mul(n, d2[2]))))


# ---------------------------------------------------------------------------- writers

def g(x):
    s = "%.6f" % x
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def write_hin(path, molecules, comment, forcefield="amber94"):
    """molecules: list of (atoms, bonds); atoms: (name, element, type, charge, xyz);
    bonds: (i, j, letter) with 0-based indices inside the molecule."""
    with open(path, "w", newline="\n") as f:
        f.write("; %s\n" % comment)
        f.write("forcefield %s\n" % forcefield)
        f.write("sys 0\n")
        for m, (atoms, bonds) in enumerate(molecules, 1):
            f.write("mol %d\n" % m)
            nb = [[] for _ in atoms]
            for i, j, o in bonds:
                nb[i].append((j, o))
                nb[j].append((i, o))
            for i, (name, el, typ, q, xyz) in enumerate(atoms):
                # HyperChem names hold no quotes: a prime is written as "*" (O5' as O5*).
                words = ["atom", str(i + 1), name.replace("'", "*"), el, typ, "-", g(q)] + [g(c) for c in xyz]
                words.append(str(len(nb[i])))
                for j, o in nb[i]:
                    words += [str(j + 1), o]
                f.write(" ".join(words) + "\n")
            f.write("endmol %d\n" % m)


def write_water_cxm(path, comment, mm_rows, waters, edge):
    """A periodic box of waters, one molecule and no residue each, with its own MM_types
    table; waters: list of three (element, xyz, charge, fine type) atoms, O first."""
    with open(path, "w", newline="\n") as f:
        f.write("# Corvex format (*.cxm).\n\n")
        f.write("@Comment_line %s\n\n" % comment)
        f.write("@Box  %s  %s  %s\n\n" % (g(edge), g(edge), g(edge)))
        f.write("@Table MM_types\n")
        f.write("str       str  str   str  str\n")
        f.write("Fine_type Name PDB SYBYL AMBER94 OPLS\n")
        for r in mm_rows:
            f.write(" ".join(r) + "\n")
        atoms = [(w, a) for w, water in enumerate(waters) for a in water]
        f.write("\n@Table Atoms  %d\n" % len(atoms))
        f.write("str  str double     double     double     double str            str str double  str  double double   double str\n")
        f.write("ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*     Epsilon  Mass   Comment\n")
        for i, (w, (el, xyz, q, ft)) in enumerate(atoms):
            f.write("%-4d %-2s %10.5f %10.5f %10.5f %7.4f %-14s %3d %3s %7.4f %4s %6s %8s %6s\n"
                    % (i, el, xyz[0], xyz[1], xyz[2], q, ft, w, "-", 0.0, "-", "-", "-", "-"))
        f.write("\n@Table Bonds  %d\n" % (2 * len(waters)))
        f.write("str  str  str   double   double   str\n")
        f.write("ID1  ID2 Order R-eqv    Force    Comment\n")
        for w in range(len(waters)):
            for h in (1, 2):
                f.write("%4d %4d %4s %8s %8s \n" % (3 * w, 3 * w + h, "s", "-", "-"))
        f.write("\n@End\n")


def write_pair_cxm(path, comment, mm_rows, atoms):
    """A native model of loose atoms with its own MM_types table, so that the fine types
    it uses are known whatever else the program has loaded."""
    with open(path, "w", newline="\n") as f:
        f.write("# Corvex format (*.cxm).\n\n")
        f.write("@Comment_line %s\n\n" % comment)
        f.write("@Table MM_types\n")
        f.write("str       str  str   str  str\n")
        f.write("Fine_type Name PDB SYBYL AMBER94 OPLS\n")
        for r in mm_rows:
            f.write(" ".join(r) + "\n")
        f.write("\n@Table Atoms  %d\n" % len(atoms))
        f.write("str  str double     double     double     double str            str str double  str  double double   double str\n")
        f.write("ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*     Epsilon  Mass   Comment\n")
        for i, (el, xyz, q, ft) in enumerate(atoms):
            f.write("%-4d %-2s %10.5f %10.5f %10.5f %7.4f %-14s %3d %3s %7.4f %4s %6s %8s %6s\n"
                    % (i, el, xyz[0], xyz[1], xyz[2], q, ft, i, "-", 0.0, "-", "-", "-", "-"))
        f.write("\n@Table Bonds  0\n")
        f.write("str  str  str   double   double   str\n")
        f.write("ID1  ID2 Order R-eqv    Force    Comment\n\n")
        f.write("@End\n")


# ---------------------------------------------------------------------------- models

TET = 109.4712206


def two_h(c, n1, n2, length):
    """The two hydrogens of a tetrahedral CH2 centre c bonded to n1 and n2."""
    u1, u2 = norm(sub(n1, c)), norm(sub(n2, c))
    b = norm(mul(add(u1, u2), -1.0))
    p = norm(cross(u1, u2))
    half = math.radians(TET / 2)
    return [add(c, mul(add(mul(b, math.cos(half)), mul(p, s * math.sin(half))), length))
            for s in (1.0, -1.0)]


def alkane(n):
    """All-trans n-alkane.  Atom 0 is a terminal carbon whose first bond goes to carbon."""
    cc, ch = 1.526, 1.09
    half = math.radians(TET / 2)
    carbons = [(i * cc * math.sin(half), (i % 2) * cc * math.cos(half), 0.0) for i in range(n)]
    atoms = [("C%d" % (i + 1), "C", "CT", 0.0, p) for i, p in enumerate(carbons)]
    bonds = [(i, i + 1, "s") for i in range(n - 1)]
    hs = []
    for i, c in enumerate(carbons):
        if i in (0, n - 1):
            b = carbons[1] if i == 0 else carbons[n - 2]
            a = carbons[2] if i == 0 else carbons[n - 3]
            hs.append((i, [place(a, b, c, ch, TET, t) for t in (180.0, 60.0, -60.0)]))
        else:
            hs.append((i, two_h(c, carbons[i - 1], carbons[i + 1], ch)))
    for i, positions in hs:
        for p in positions:
            atoms.append(("H%d" % (len(atoms) - n + 1), "H", "HC", 0.0, p))
            bonds.append((i, len(atoms) - 1, "s"))
    return atoms, bonds


def ethane_free_c2():
    return [("C1", "C", "CT", 0.0, (0.0, 0.0, 0.0)), ("C2", "C", "CT", 0.0, (1.526, 0.0, 0.0))], [(0, 1, "s")]


def formamide():
    """Planar formamide C, O, N, H(cis to O) ...: dihedral O-C-N-H = 0 and the angle C-N-H
    is exactly 120 degrees."""
    c = (0.0, 0.0, 0.0)
    n = (1.335, 0.0, 0.0)
    a = math.radians(122.9)    # O in the xy plane, 122.9 degrees from N around C
    o = (1.229 * math.cos(a), 1.229 * math.sin(a), 0.0)
    h_cis = place(o, c, n, 1.01, 120.0, 0.0)
    h_trans = place(o, c, n, 1.01, 120.0, 180.0)
    h_c = place(o, n, c, 1.09, 115.0, 180.0)
    atoms = [("C", "C", "C", 0.5, c), ("O", "O", "O", -0.5, o), ("N", "N", "N", -0.76, n),
             ("H1", "H", "H", 0.38, h_cis), ("H2", "H", "H", 0.38, h_trans),
             ("HC", "H", "H4", 0.0, h_c)]
    bonds = [(0, 1, "d"), (0, 2, "s"), (2, 3, "s"), (2, 4, "s"), (0, 5, "s")]
    return atoms, bonds


def nitrogen_pair():
    """Two N2 molecules whose centres are sqrt(2) apart: homonuclear, so the mass centre
    does not depend on the element masses."""
    mols = []
    for k, centre in enumerate(((0.0, 0.0, 0.0), (1.0, 1.0, 0.0))):
        a = (centre[0], centre[1], centre[2] - 0.55)
        b = (centre[0], centre[1], centre[2] + 0.55)
        mols.append(([("N1", "N", "**", 0.0, a), ("N2", "N", "**", 0.0, b)], [(0, 1, "t")]))
    return mols


def iodine_lattice(n, seed):
    """n^3 iodine atoms, one molecule each, on a jittered cubic lattice: no charges and no
    bonds, so every non-bonded code path sees the same plain Lennard-Jones sum."""
    rnd = random.Random(seed)
    spacing = 4.6
    mols = []
    for i in range(n):
        for j in range(n):
            for k in range(n):
                p = tuple(spacing * v + rnd.uniform(-0.3, 0.3) for v in (i, j, k))
                mols.append(([("I", "I", "I", 0.0, p)], []))
    return mols


def n_methylacetamide():
    """CH3-CO-NH-CH3 with OPLS-AA types and charges (acetyl and N-methyl caps of the OPLS
    residue database).  Atom order H N C C O ... gives the file its name."""
    ca = (0.0, 0.0, 0.0)           # acetyl methyl carbon
    c = (1.52, 0.0, 0.0)
    o = place((0.0, 1.0, 0.0), ca, c, 1.229, 121.0, 0.0)
    n = place(o, ca, c, 1.335, 116.0, 180.0)
    cn = place(ca, c, n, 1.449, 121.9, 180.0)
    h = place(ca, c, n, 1.01, 119.8, 0.0)
    atoms = [("H", "H", "H", 0.3, h), ("N", "N", "N", -0.5, n), ("CH3", "C", "CT", -0.02, cn),
             ("C", "C", "C", 0.5, c), ("O", "O", "O", -0.5, o), ("CH3", "C", "CT", -0.18, ca)]
    bonds = [(0, 1, "s"), (1, 2, "s"), (1, 3, "s"), (3, 4, "d"), (3, 5, "s")]
    for t in (60.0, 180.0, -60.0):
        atoms.append(("HH3", "H", "HC", 0.06, place(c, n, cn, 1.09, TET, t)))
        bonds.append((2, len(atoms) - 1, "s"))
    for t in (0.0, 120.0, -120.0):
        atoms.append(("HH3", "H", "HC", 0.06, place(n, c, ca, 1.09, TET, t)))
        bonds.append((5, len(atoms) - 1, "s"))
    # slightly off the built geometry so that the force on atom 0 is not zero
    atoms[0] = atoms[0][:4] + (add(atoms[0][4], (0.05, -0.04, 0.03)),)
    return atoms, bonds


def water_box(n, seed, volume_per_water=29.91):
    """n^3 rigid-geometry waters (0.9572 A, 104.52 degrees) with TIP3P charges on a cubic
    lattice at 1 g/cm3, turned at random; returns the waters and the box edge."""
    rng = random.Random(seed)
    edge = (n ** 3 * volume_per_water) ** (1.0 / 3.0)
    spacing = edge / n
    half = 0.5 * math.radians(104.52)
    along, across = 0.9572 * math.cos(half), 0.9572 * math.sin(half)
    waters = []
    for k in range(n ** 3):
        o = ((k % n + 0.5) * spacing - edge / 2, (k // n % n + 0.5) * spacing - edge / 2,
             (k // (n * n) + 0.5) * spacing - edge / 2)
        u = norm(tuple(rng.gauss(0, 1) for _ in range(3)))
        v = tuple(rng.gauss(0, 1) for _ in range(3))
        v = norm(sub(v, mul(u, dot(u, v))))
        h1 = add(o, add(mul(u, along), mul(v, across)))
        h2 = add(o, sub(mul(u, along), mul(v, across)))
        waters.append([("O", o, -0.834, "water_O"), ("H", h1, 0.417, "water_H"), ("H", h2, 0.417, "water_H")])
    return waters, edge


def two_hydrogens():
    return [([("H1", "H", "HC", 0.0, (0.0, 0.0, 0.0))], []),
            ([("H2", "H", "HC", 0.0, (2.6, 0.4, -0.3))], [])]


SAMPLE = ("First test\n"
          "string: qwertyuiop[ asdfghjkl;' zxcvbnm,\n"
          "123 345.66\n"
          "1234567890.12345678\n"
          "The last line of the sample.\n")


def generate(out, shared):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "sample_file.txt"), "w", newline="\n") as f:
        f.write(SAMPLE)
    write_hin(os.path.join(out, "C20.hin"), [alkane(20)], "n-eicosane, all trans")
    write_hin(os.path.join(out, "C2.hin"), [ethane_free_c2()], "two carbon atoms, one bond")
    write_hin(os.path.join(out, "CONH-0.hin"), [formamide()], "formamide, planar; O=C-N-H cis")
    write_hin(os.path.join(out, "mc-mc.hin"), nitrogen_pair(),
              "two N2 molecules with mass centres sqrt(2) A apart")
    write_hin(os.path.join(out, "I512.hin"), iodine_lattice(8, 512), "512 iodine atoms")
    write_hin(os.path.join(out, "I4096.hin"), iodine_lattice(16, 4096), "4096 iodine atoms")
    write_hin(os.path.join(out, "HNCCO.hin"), [n_methylacetamide()], "N-methylacetamide, OPLS",
              forcefield="opls")
    write_hin(os.path.join(out, "HH.hin"), two_hydrogens(), "two loose hydrogen atoms")
    mm = [["pair_N", "N", "-", "N", "-", "N.3", "-", "N3", "-", "NT", "-"],
          ["pair_C", "C", "-", "C", "-", "C.3", "-", "CT", "-", "CT", "-"]]
    write_pair_cxm(os.path.join(out, "NN.cxm"), "two nitrogen atoms", mm,
                   [("N", (0.0, 0.0, 0.0), -0.4, "pair_N"), ("N", (3.1, 0.3, -0.2), 0.4, "pair_N")])
    write_pair_cxm(os.path.join(out, "CC.cxm"), "two carbon atoms", mm,
                   [("C", (0.0, 0.0, 0.0), -0.2, "pair_C"), ("C", (3.7, 0.4, 0.2), 0.2, "pair_C")])
    write_pair_cxm(os.path.join(out, "NC.cxm"), "a nitrogen and a carbon atom", mm,
                   [("N", (0.0, 0.0, 0.0), -0.3, "pair_N"), ("C", (3.4, -0.3, 0.25), 0.3, "pair_C")])
    water_mm = [["water_O", "O", "-", "O", "-", "O.3", "-", "OW", "-0.834", "OW", "-0.834"],
                ["water_H", "H", "-", "H", "-", "H", "-", "HW", "0.417", "HW", "0.417"]]
    waters, edge = water_box(3, 27)
    write_water_cxm(os.path.join(out, "Water_27.cxm"), "27 waters, TIP3P charges, 1 g/cm3", water_mm,
                    waters, edge)
    if shared:
        shutil.copyfile(os.path.join(shared, "1crn.pdb"), os.path.join(out, "1crn.pdb"))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--out", default=os.path.join(HERE, "..", "..", "data", "Tests"))
    p.add_argument("--shared", default="/work/shared/data",
                   help="folder holding the PDB entry 1crn.pdb ('' to skip)")
    a = p.parse_args()
    generate(a.out, a.shared)


if __name__ == "__main__":
    main()
