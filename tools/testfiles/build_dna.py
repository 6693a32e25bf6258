#!/usr/bin/env python3
"""Write data/Tests/B_DNA_6.hin: the duplex d(AAATTT)2 with AMBER94 types and charges.

Usage: python3 tools/testfiles/build_dna.py [--top /usr/share/gromacs/top]
           [--templates /usr/lib/python3/dist-packages/pdbfixer/templates] [--out data/Tests]

Each strand holds six whole nucleotides (P, OP1, OP2 ... O3'), phosphates ionised, no
terminal hydrogens: C60H69N21O36P6.  Nucleotide geometry comes from the pdbfixer DA and DT
templates with hydrogens placed from standard geometry; nucleotides follow one another by the
B-DNA screw (36 degrees, 3.38 A per step).  The axis is the one that best closes the
O3'-P links, and the second strand is the dyad image of the first (the sequence is its own
complement), turned to put the adenine N1 next to the thymine N3 of its partner.  It is a
model for energy and force tests, not a refined structure.
"""

import argparse
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "forcefield"))
sys.path.insert(0, os.path.join(HERE, "..", "residues"))
import gmx  # noqa: E402
from make_tests import sub, add, mul, dot, cross, norm, write_hin  # noqa: E402
from build_residues import add_hydrogens  # noqa: E402

SEQUENCE = "AAATTT"
TWIST, RISE = 36.0, 3.38
NAME_ALIAS = {"OP1": "O1P", "OP2": "O2P"}


def rotate(p, axis_point, axis, angle):
    """Rotate p about the line through axis_point along the unit vector axis."""
    v = sub(p, axis_point)
    c, s = math.cos(angle), math.sin(angle)
    along = mul(axis, dot(axis, v))
    perp = sub(v, along)
    return add(axis_point, add(along, add(mul(perp, c), mul(cross(axis, perp), s))))


def nucleotide(rtp, templates, base):
    name = "D" + base
    atoms = [(a[0], a[1], a[2]) for a in rtp[name]["atoms"]]
    bonds = [(w[0], w[1]) for w in rtp[name]["bonds"]]
    pos = {}
    with open(os.path.join(templates, name + ".pdb")) as f:
        for line in f:
            if line.startswith("ATOM"):
                n = line[12:16].strip()
                pos[NAME_ALIAS.get(n, n)] = (float(line[30:38]), float(line[38:46]), float(line[46:54]))
    types = {a[0]: a[1] for a in atoms}
    neighbours = {a[0]: [] for a in atoms}
    heavy_of_h = {}
    for a, b in bonds:
        if a.startswith(("-", "+")) or b.startswith(("-", "+")):
            continue
        neighbours[a].append(b)
        neighbours[b].append(a)
        if a[0] == "H":
            heavy_of_h[a] = b
        elif b[0] == "H":
            heavy_of_h[b] = a
    add_hydrogens(pos, heavy_of_h, neighbours, types, [a[0] for a in atoms if a[0][0] == "H"])
    return atoms, bonds, pos


def base_frame(pos, base):
    ring = ["N9", "C8", "N7", "C5", "C6", "N1", "C2", "N3", "C4"] if base == "A" else \
           ["N1", "C2", "N3", "C4", "C5", "C6"]
    pts = [pos[n] for n in ring]
    centre = mul(add(*pts[:2]) if False else tuple(sum(p[k] for p in pts) for k in range(3)), 1.0 / len(pts))
    normal = norm(cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])))
    return centre, normal


def strand(nts, axis_point, axis, hand, twist=TWIST, rise=RISE):
    out = []
    for i, (base, (atoms, bonds, pos)) in enumerate(nts):
        moved = {n: add(rotate(p, axis_point, axis, hand * math.radians(twist * i)), mul(axis, rise * i))
                 for n, p in pos.items()}
        out.append((base, atoms, bonds, moved))
    return out


def superpose(pos, src, dst):
    """Move every position by the rigid motion that takes the frame of the three points
    src onto that of dst."""
    def frame(a, b, c):
        x = norm(sub(b, a))
        z = norm(cross(x, sub(c, a)))
        return a, (x, cross(z, x), z)
    oa, fa = frame(*src)
    ob, fb = frame(*dst)
    out = {}
    for n, p in pos.items():
        v = sub(p, oa)
        local = [dot(v, e) for e in fa]
        out[n] = add(ob, add(mul(fb[0], local[0]), add(mul(fb[1], local[1]), mul(fb[2], local[2]))))
    return out


def lay(nts, eps, zeta, alpha):
    from make_tests import place
    out = []
    for i, (base, (atoms, bonds, pos)) in enumerate(nts):
        if i == 0:
            moved = dict(pos)
        else:
            prev = out[-1][3]
            tp = place(prev["C4'"], prev["C3'"], prev["O3'"], 1.61, 119.0, eps)
            to5 = place(prev["C3'"], prev["O3'"], tp, 1.59, 104.0, zeta)
            tc5 = place(prev["O3'"], tp, to5, 1.44, 120.9, alpha)
            moved = superpose(pos, (pos["P"], pos["O5'"], pos["C5'"]), (tp, to5, tc5))
        out.append((base, atoms, bonds, moved))
    return out


def closest_contact(s):
    """Shortest distance between atoms of different nucleotides that are not linked
    through the O3'-P bond."""
    best = 1e9
    for i in range(len(s)):
        for j in range(i + 1, len(s)):
            for n, p in s[i][3].items():
                for m, q in s[j][3].items():
                    if j == i + 1 and (n in ("O3'", "C3'") or m in ("P", "O1P", "O2P", "O5'")):
                        continue
                    best = min(best, math.dist(p, q))
    return best


def link_error(s):
    return sum(abs(math.dist(s[i][3]["O3'"], s[i + 1][3]["P"]) - 1.61) for i in range(len(s) - 1))


def generate(top, templates, out):
    rtp, _ = gmx.read_rtp(os.path.join(top, "amber94.ff", "dna.rtp"))
    cache = {b: nucleotide(rtp, templates, b) for b in set(SEQUENCE)}
    nts = [(b, cache[b]) for b in SEQUENCE]
    # Each nucleotide is laid on the one before by the B-DNA backbone torsions across the
    # link (epsilon, zeta, alpha), which closes every O3'-P bond exactly.
    s1 = None
    for eps in (-180.0, -150.0, -120.0):
        for zeta in (-120.0, -90.0, -60.0):
            for alpha in (-75.0, -47.0, -20.0, 60.0, 180.0):
                trial = lay(nts, eps, zeta, alpha)
                gap = closest_contact(trial)
                if s1 is None or gap > best_gap + 1e-9:
                    s1, best_gap = trial, gap
    err = link_error(s1)
    allp = [p for x in s1 for p in x[3].values()]
    centre = tuple(sum(p[k] for p in allp) / len(allp) for k in range(3))
    ends = sub(s1[-1][3]["C1'"], s1[0][3]["C1'"])
    direction = norm(ends)
    e1 = norm(cross(direction, (1.0, 0.0, 0.0) if abs(direction[0]) < 0.9 else (0.0, 1.0, 0.0)))
    e2 = cross(direction, e1)
    point = centre
    rise = 0.0
    # Dyad: half turn about a line through the axis at mid height, perpendicular to it.
    mid = point
    u = norm(cross(direction, e1 if abs(dot(direction, e1)) < 0.9 else e2))
    w = cross(direction, u)
    chosen = None
    for k in range(360):
        a = math.radians(k)
        dyad = add(mul(u, math.cos(a)), mul(w, math.sin(a)))
        s2 = [(b, at, bo, {n: rotate(p, mid, dyad, math.pi) for n, p in pos.items()}) for b, at, bo, pos in s1]
        clash = min(math.dist(p, q) for x in s1 for p in x[3].values() for y in s2 for q in y[3].values())
        n = len(SEQUENCE)
        pair = sum(math.dist(s1[i][3]["N1" if s1[i][0] == "A" else "N3"],
                             s2[n - 1 - i][3]["N3" if s2[n - 1 - i][0] == "T" else "N1"]) for i in range(n))
        score = pair + (1000.0 if clash < 2.5 else 0.0)
        if chosen is None or score < chosen[0]:
            chosen = (score, s2, clash)
    s2 = chosen[1]
    shift = 0.0
    while min(math.dist(p, q) for x in s1 for p in x[3].values()
              for y in s2 for q in y[3].values()) < 2.5:
        # no turn of the dyad keeps the strands apart: move the second strand off
        shift += 0.5
        s2 = [(b, at, bo, {n: add(p, mul(e1, 0.5)) for n, p in pos.items()}) for b, at, bo, pos in s2]
    clash = min(math.dist(p, q) for x in s1 for p in x[3].values() for y in s2 for q in y[3].values())
    molecules = []
    for s in (s1, s2):
        atoms, bonds, index = [], [], {}
        for r, (base, ratoms, rbonds, pos) in enumerate(s):
            for (name, t, q) in ratoms:
                index[(r, name)] = len(atoms)
                atoms.append((name, name[0], t, q, pos[name]))
            for a, b in rbonds:
                if a.startswith("+") or b.startswith("+"):
                    continue
                if a.startswith("-") or b.startswith("-"):
                    if r == 0:
                        continue
                    ia = index[(r - 1, a[1:])] if a.startswith("-") else index[(r, a)]
                    ib = index[(r - 1, b[1:])] if b.startswith("-") else index[(r, b)]
                else:
                    ia, ib = index[(r, a)], index[(r, b)]
                bonds.append((ia, ib, "s"))
        molecules.append((atoms, bonds))
    os.makedirs(out, exist_ok=True)
    write_hin(os.path.join(out, "B_DNA_6.hin"), molecules,
              "B-DNA duplex d(AAATTT)2, AMBER94 types and charges")
    return err, clash, shift


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--top", default=gmx.top_dir_default())
    p.add_argument("--templates", default="/usr/lib/python3/dist-packages/pdbfixer/templates")
    p.add_argument("--out", default=os.path.join(HERE, "..", "..", "data", "Tests"))
    a = p.parse_args()
    err, clash, shift = generate(a.top, a.templates, a.out)
    print("O3'-P link error %.3f A; closest contact between strands %.2f A (second strand "
          "moved off by %.1f A)" % (err, clash, shift))


if __name__ == "__main__":
    main()
