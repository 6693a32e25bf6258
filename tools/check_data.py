#!/usr/bin/env python3
"""Check the installation data.

Usage: python3 tools/check_data.py <repository root>

(a) Parses every data file the way the program's readers do and checks what they rely on.
(b) When the source packages are installed (gromacs-data, python3-pdbfixer), regenerates
    the files into a temporary folder and compares them with the committed ones. The
    conformation files and the side-chain analogues need no source package and are always
    regenerated and compared.
Exits non-zero on any problem and prints what is wrong.
"""

import filecmp
import math
import os
import re
import shutil
import sys
import tempfile

problems = []


def fail(msg):
    problems.append(msg)


def data_lines(path):
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines[2:]


def scan4(word):
    return 0 < len(word) <= 4


def is_num(w):
    try:
        float(w)
        return True
    except ValueError:
        return False


# ---------------------------------------------------------------------------- force fields

KEYWORDS_FILE = {"atom_type", "bond_stretching", "angle_bending", "torsional",
                 "improper_torsional", "improper_atoms", "Van_der_Waals", "VdW_exceptions", "partial_charges"}
KEYWORDS_NUM = {"dielectric", "12_electrostatic", "12_Van_der_Waals_A", "12_Van_der_Waals",
                "13_electrostatic", "13_Van_der_Waals_A", "13_Van_der_Waals", "14_electrostatic",
                "14_Van_der_Waals_A", "14_Van_der_Waals", "R_shift"}
KEYWORDS_OTHER = {"12_interactions", "13_interactions", "14_interactions", "sigma_rule",
                  "epsilon_rule", "Rough_hydrophobic", "I"}
RULES = {("arithmetical", "geometrical"), ("geometrical", "geometrical"), ("cubic", "HHG"),
         ("arithmetical", "HHG"), ("Fender-Halsey", "Fender-Halsey"),
         ("Waldman-Hagler", "Waldman-Hagler"), ("Lumora", "Lumora")}
# Parameter files: (number of type words, number pattern of the rest)
FORMATS = {
    "bond_stretching": (2, "ff"),
    "angle_bending": (3, "ff"),
    "torsional": (4, "iffi"),
    "improper_torsional": (4, "ffi"),
    "Van_der_Waals": (1, "ff"),
    "VdW_exceptions": (2, "ff"),
    "partial_charges": (1, "fw"),
}


def read_types(path):
    names = []
    for i, line in enumerate(data_lines(path), 3):
        w = line.split()
        if len(w) < 2 or not scan4(w[0]) or not is_num(w[1]):
            fail("%s:%d: a type line needs a name of at most four characters and a mass" % (path, i))
            continue
        if len(line) > 126:
            fail("%s:%d: line longer than the reader's buffer" % (path, i))
        names.append(w[0])
    if len(names) > 397:
        fail("%s: %d types, the table holds 397" % (path, len(names)))
    for n in ("OW", "HW"):
        if n not in names:
            fail("%s: type %s missing" % (path, n))
    dup = {n for n in names if names.count(n) > 1}
    if dup:
        fail("%s: types given twice: %s" % (path, " ".join(sorted(dup))))
    return set(names)


def check_improper_atoms(path):
    """The residue library's improper atoms: a centre (fine type) and three atom names, or three
    dashes for a centre without improper."""
    for i, line in enumerate(data_lines(path), 3):
        w = line.split()
        if len(w) != 4 or (w[1] == "-") != (w[3] == "-"):
            fail("%s:%d: a centre and three atom names (or - - -) expected" % (path, i))


def check_parameter_file(path, keyword, types):
    nt, pattern = FORMATS[keyword]
    keys = []
    for i, line in enumerate(data_lines(path), 3):
        if len(line) > 254:
            fail("%s:%d: line longer than the reader's buffer" % (path, i))
        w = line.split()
        if len(w) < nt + len(pattern):
            fail("%s:%d: incomplete line" % (path, i))
            continue
        for t in w[:nt]:
            if not scan4(t):
                fail("%s:%d: type name '%s' longer than four characters" % (path, i, t))
            elif t != "**" and t not in types:
                fail("%s:%d: type '%s' is not in the atom-type table" % (path, i, t))
        for k, c in enumerate(pattern):
            v = w[nt + k]
            if c == "i" and not re.fullmatch(r"[+-]?\d+", v):
                fail("%s:%d: '%s' is not an integer" % (path, i, v))
            if c == "f" and not is_num(v):
                fail("%s:%d: '%s' is not a number" % (path, i, v))
        if keyword == "torsional":
            phase, v = float(w[6]), float(w[5])
            if phase not in (0.0, 180.0) or v < 0 or int(w[4]) < 1:
                fail("%s:%d: torsion term needs V >= 0, phase 0 or 180 and a divider >= 1" % (path, i))
        keys.append(tuple(w[:nt]))
    if keyword == "angle_bending":
        seen = set()
        for k in keys:
            for kk in {k, tuple(reversed(k))}:
                if kk in seen:
                    fail("%s: angle %s given twice" % (path, " ".join(kk)))
                seen.add(kk)
        if len(seen) >= 2000:
            fail("%s: %d angle keys fill more than half of the table" % (path, len(seen)))
    if keyword == "torsional":
        seen = set()
        for k in keys:
            seen.add(k)
            seen.add(tuple(reversed(k)))
        if len(seen) >= 2000:
            fail("%s: %d torsion keys fill more than half of the table" % (path, len(seen)))
        partial = [k for k in keys if ("**" in k) and not (k[0] == k[3] == "**" and "**" not in k[1:3])]
        for k in partial:
            fail("%s: torsion %s has a wildcard the lookup never uses" % (path, " ".join(k)))
    return keys


def check_force_fields(ff):
    default = os.path.join(ff, "default.ff")
    names = open(default).read().split() if os.path.exists(default) else []
    if not names:
        fail("%s: no force field named" % default)
    types = set()
    tables = os.path.join(ff, "OPLS_and_AMBER94_atom_types.xls")
    if os.path.exists(tables):
        types = read_types(tables)
    else:
        fail("%s missing" % tables)
    for name in sorted(set(names) | {"AMBER94", "OPLS"}):
        path = os.path.join(ff, name + ".ff")
        if not os.path.exists(path):
            fail("%s missing" % path)
            continue
        seen = []
        rules = ["", ""]
        lines = data_lines(path)
        for i, line in enumerate(lines, 3):
            w = line.split()
            if not w:
                fail("%s:%d: empty line (the reader logs it as an unknown keyword)" % (path, i))
                continue
            kw = w[0]
            if kw in KEYWORDS_FILE:
                if len(w) < 2:
                    fail("%s:%d: %s needs a file" % (path, i, kw))
                    continue
                target = os.path.join(ff, w[1])
                if not os.path.exists(target):
                    fail("%s:%d: %s missing" % (path, i, target))
                    continue
                if kw == "atom_type":
                    if seen:
                        fail("%s:%d: atom_type must come before every file that names types" % (path, i))
                    types = read_types(target)
                else:
                    if kw == "Van_der_Waals" and tuple(rules) not in RULES:
                        fail("%s:%d: the combining rules must be set before Van_der_Waals" % (path, i))
                    if kw == "improper_atoms":
                        check_improper_atoms(target)
                    else:
                        check_parameter_file(target, kw, types)
                seen.append(kw)
            elif kw in KEYWORDS_NUM:
                if len(w) < 2 or not is_num(w[1]):
                    fail("%s:%d: %s needs a number" % (path, i, kw))
            elif kw in ("sigma_rule", "epsilon_rule"):
                rules[0 if kw == "sigma_rule" else 1] = w[1] if len(w) > 1 else ""
            elif kw not in KEYWORDS_OTHER:
                fail("%s:%d: unknown keyword '%s'" % (path, i, kw))
        for must in ("bond_stretching", "angle_bending", "torsional", "improper_torsional",
                     "Van_der_Waals", "partial_charges"):
            if must not in seen:
                fail("%s: no %s file" % (path, must))
    return types


# ---------------------------------------------------------------------------- model files

RECORDS = {"@Model", "@Comment_line", "@Alias", "@Short_alias", "@Force_field", "@Box",
           "@Temperature", "@Pressure", "@Table", "@End"}
TABLES = {"Atoms", "Bonds", "Residues", "Joints", "Monitor_distance", "Monitor_angle",
          "Monitor_torsion", "Restraints", "Torsion_types", "Torsions", "MM_types", "Distances",
          "Angles", "Dihedrals", "Groups"}
ELEMENTS = set("H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn "
               "Ga Ge As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba".split())
ORDERS = set("asdt45678muyn")


def read_cxm(path, fine_types, mm_schemes=None):
    """Read a native model file as the program does; returns the model as dicts."""
    model = {"atoms": {}, "order": [], "bonds": [], "residues": set(), "joints": [],
             "torsion_types": {}, "torsions": [], "mm": {}}
    table, header = None, 0
    end = False
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    for no, line in enumerate(lines, 1):
        if line.startswith("#") or not line.strip(" \t\r\n"):
            continue
        where = "%s:%d" % (path, no)
        if header:
            if header == 1 and table == "MM_types":
                w = line.split()
                if not w or w[0] != "Fine_type":
                    fail(where + ": first column of MM_types must be Fine_type")
                model["schemes"] = w[1:]
            header -= 1
            continue
        if line.startswith("@"):
            w = line.split()
            if w[0] not in RECORDS:
                fail(where + ": unknown record " + w[0])
                continue
            if w[0] == "@Table":
                table = w[1] if len(w) > 1 else ""
                if table not in TABLES:
                    fail(where + ": unknown table " + table)
                header = 2
            elif w[0] == "@End":
                end = True
                break
            continue
        w = line.split()
        if table is None:
            fail(where + ": data row before any table")
        elif table == "Atoms":
            if len(w) < 6 or not all(is_num(x) for x in w[2:6]):
                fail(where + ": atom row needs ID Element X Y Z Q")
                continue
            if w[1] not in ELEMENTS and w[1] != "-":
                fail(where + ": unknown element " + w[1])
            if w[0] in model["atoms"]:
                fail(where + ": atom ID given twice")
            ft = w[6] if len(w) > 6 else "-"
            if ft != "-" and ft not in fine_types and ft not in model["mm"]:
                fail(where + ": fine type %s is not registered (the reader would ask the user)" % ft)
            if len(w) > 9 and not is_num(w[9]):
                fail(where + ": Qint must be a number")
            model["atoms"][w[0]] = {"el": w[1], "xyz": tuple(float(x) for x in w[2:5]),
                                    "q": float(w[5]), "type": ft,
                                    "res": w[8] if len(w) > 8 else "-",
                                    "name": " ".join(w[14:]) if len(w) > 14 else ""}
            model["order"].append(w[0])
            if len(w) > 8 and w[8] != "-":
                model["residues"].add(w[8])
        elif table == "Bonds":
            if len(w) < 3:
                fail(where + ": bond row needs an order (a missing one fails the read)")
                continue
            if w[0] not in model["atoms"] or w[1] not in model["atoms"]:
                fail(where + ": bond names an unknown atom")
            if len(w[2]) == 1 and w[2].lower() not in ORDERS:
                fail(where + ": unknown bond order " + w[2])
            model["bonds"].append((w[0], w[1]))
        elif table == "Residues":
            pass
        elif table == "Joints":
            if len(w) < 3 or any(x not in model["atoms"] for x in w[:3]):
                fail(where + ": joint names an unknown atom")
                continue
            res = w[3] if len(w) > 3 else "-"
            if res != "-" and res not in model["residues"]:
                fail(where + ": joint names an unknown residue")
            model["joints"].append((w[0], w[1], w[2], res))
        elif table == "Torsion_types":
            if len(w) < 5:
                fail(where + ": torsion type needs a name and four atoms")
            else:
                model["torsion_types"][w[0]] = w[1:5]
        elif table == "Torsions":
            if len(w) < 2 or not is_num(w[1]):
                fail(where + ": torsion needs a name and an angle")
            else:
                model["torsions"].append((w[0], float(w[1]), w[2] if len(w) > 2 else "-"))
        elif table == "MM_types":
            schemes = model.get("schemes", [])
            pairs = w[1:]
            # A row may end early: the schemes after it have no mapping (an ion one force field lacks).
            if len(pairs) % 2 or len(pairs) > 2 * len(schemes):
                fail(where + ": %d schemes but %d words of pairs" % (len(schemes), len(pairs)))
            for k in range(0, len(pairs) - 1, 2):
                if pairs[k + 1] != "-" and not is_num(pairs[k + 1]):
                    fail(where + ": value '%s' is neither a number nor '-'" % pairs[k + 1])
            model["mm"][w[0]] = dict(zip(schemes, [(pairs[k], pairs[k + 1])
                                                   for k in range(0, len(pairs) - 1, 2)]))
    if not end:
        fail("%s: no @End line" % path)
    return model


def read_hin(path):
    mols = []
    cur = None
    with open(path) as f:
        for no, line in enumerate(f, 1):
            w = line.split()
            if not w:
                continue
            where = "%s:%d" % (path, no)
            if w[0] == "mol":
                cur = []
                mols.append(cur)
            elif w[0] == "endmol":
                cur = None
            elif w[0] == "atom":
                if cur is None:
                    fail(where + ": atom outside a molecule")
                    continue
                if int(w[1]) != len(cur) + 1:
                    fail(where + ": atom numbers must run 1, 2, ... in each molecule")
                if len(w[2]) > 4 or len(w[4]) > 4 or w[3] not in ELEMENTS:
                    fail(where + ": name, element or type out of format")
                if set(w[5]) - set("hixs-"):
                    fail(where + ": bad flags")
                cn = int(w[10])
                pairs = w[11:]
                if len(pairs) != 2 * cn or any(p not in "sdta" for p in pairs[1::2]):
                    fail(where + ": bond list does not match its count")
                cur.append({"el": w[3], "type": w[4], "q": float(w[6]),
                            "xyz": tuple(float(x) for x in w[7:10]),
                            "bonds": [(int(pairs[k]) - 1, pairs[k + 1]) for k in range(0, len(pairs), 2)]})
    for m in mols:
        for i, a in enumerate(m):
            for j, o in a["bonds"]:
                if not 0 <= j < len(m) or (i, o) not in [(k, oo) for k, oo in m[j]["bonds"]]:
                    fail("%s: bond %d-%d listed on one side only" % (path, i + 1, j + 1))
    return mols


def formula(atoms):
    count = {}
    for a in atoms:
        count[a["el"]] = count.get(a["el"], 0) + 1
    return "".join(e + (str(count[e]) if count[e] > 1 else "") for e in sorted(count))


def dihedral(a, b, c, d):
    def s(u, v): return [u[i] - v[i] for i in range(3)]
    def x(u, v): return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    def dt(u, v): return sum(u[i] * v[i] for i in range(3))
    na, nb = x(s(b, a), s(c, b)), x(s(c, b), s(d, c))
    cosv = dt(na, nb) / math.sqrt(dt(na, na) * dt(nb, nb))
    return math.degrees(math.acos(max(-1.0, min(1.0, cosv))))


def signed_dihedral(a, b, c, d):
    """Dihedral angle a-b-c-d in degrees, -180 to 180, IUPAC sign."""
    b0 = [a[i] - b[i] for i in range(3)]
    b1 = [c[i] - b[i] for i in range(3)]
    b2 = [d[i] - c[i] for i in range(3)]
    ln = math.sqrt(sum(x * x for x in b1))
    b1 = [x / ln for x in b1]
    v = [b0[i] - sum(b0[j] * b1[j] for j in range(3)) * b1[i] for i in range(3)]
    w = [b2[i] - sum(b2[j] * b1[j] for j in range(3)) * b1[i] for i in range(3)]
    y = [b1[1] * v[2] - b1[2] * v[1], b1[2] * v[0] - b1[0] * v[2], b1[0] * v[1] - b1[1] * v[0]]
    return math.degrees(math.atan2(sum(y[i] * w[i] for i in range(3)), sum(v[i] * w[i] for i in range(3))))


def angle(a, b, c):
    u = [a[i] - b[i] for i in range(3)]
    v = [c[i] - b[i] for i in range(3)]
    d = sum(u[i] * v[i] for i in range(3)) / math.sqrt(sum(x * x for x in u) * sum(x * x for x in v))
    return math.degrees(math.acos(d))


def check_tests(tests, types):
    def need(name):
        p = os.path.join(tests, name)
        if not os.path.exists(p):
            fail(p + " missing")
            return None
        return p

    p = need("sample_file.txt")
    if p:
        text = open(p).read()
        words = text.split()
        if words[:4] != ["First", "test", "string:", "qwertyuiop["]:
            fail(p + ": must start with the words First test string: qwertyuiop[")
        rest = text.split("qwertyuiop[", 1)[1]
        if not rest.startswith(" asdfghjkl;' zxcvbnm,\n"):
            fail(p + ": the line must go on with \" asdfghjkl;' zxcvbnm,\"")
        nums = rest.split("\n", 1)[1]
        w = nums.split()
        if w[:3] != ["123", "345.66", "1234567890.12345678"]:
            fail(p + ": numbers 123 345.66 1234567890.12345678 expected")
        tail = nums.split("1234567890.12345678", 1)[1]
        if tail.count("\n") != 2 or not tail.endswith("\n"):
            fail(p + ": exactly one more line must follow the numbers' line")
    p = need("C20.hin")
    if p:
        m = read_hin(p)
        if len(m) != 1 or formula(m[0]) != "C20H42" or sum(len(a["bonds"]) for a in m[0]) != 122:
            fail(p + ": must be one C20H42 molecule with 61 bonds")
        elif [m[0][j]["el"] for j, o in m[0][0]["bonds"]] != ["C", "H", "H", "H"]:
            fail(p + ": atom 0 must be a terminal carbon bonded first to carbon")
    p = need("C2.hin")
    if p:
        m = read_hin(p)
        if sum(len(x) for x in m) != 2 or sum(len(a["bonds"]) for x in m for a in x) != 2:
            fail(p + ": two atoms and one bond expected")
    p = need("CONH-0.hin")
    if p:
        a = [x["xyz"] for x in read_hin(p)[0]]
        if abs(dihedral(a[1], a[0], a[2], a[3])) > 1e-3 or abs(angle(a[0], a[2], a[3]) - 120) > 1e-4:
            fail(p + ": dihedral 1-0-2-3 must be 0 and the angle 0-2-3 120 degrees")
    p = need("mc-mc.hin")
    if p:
        m = read_hin(p)
        cs = []
        for mol in m:
            if len({a["el"] for a in mol}) != 1:
                fail(p + ": molecules must be homonuclear so that masses do not matter")
            cs.append([sum(a["xyz"][k] for a in mol) / len(mol) for k in range(3)])
        if len(cs) != 2 or abs(math.dist(cs[0], cs[1]) - math.sqrt(2)) > 1e-4:
            fail(p + ": two molecules with centres sqrt(2) apart expected")
    for name, n in (("I512.hin", 512), ("I4096.hin", 4096)):
        p = need(name)
        if p:
            m = read_hin(p)
            atoms = [a for x in m for a in x]
            if len(atoms) != n or any(a["q"] != 0 or a["bonds"] for a in atoms):
                fail(p + ": %d atoms without charges or bonds expected" % n)
            if any(a["type"] not in types for a in atoms):
                fail(p + ": atom types must be in the atom-type table")
    for name in ("HNCCO.hin", "HH.hin"):
        p = need(name)
        if p:
            m = read_hin(p)
            if any(a["type"] not in types for x in m for a in x):
                fail(p + ": atom types must be in the atom-type table")
    p = need("HNCCO.hin")
    if p:
        if [a["el"] for a in read_hin(p)[0][:5]] != ["H", "N", "C", "C", "O"]:
            fail(p + ": atoms H N C C O must come first")
    p = need("B_DNA_6.hin")
    if p:
        m = read_hin(p)
        if len(m) != 2 or any(formula(x) != "C60H69N21O36P6" for x in m):
            fail(p + ": two strands C60H69N21O36P6 expected")
    for name in ("NN.cxm", "CC.cxm", "NC.cxm"):
        p = need(name)
        if p:
            read_cxm(p, set())
    p = need("1crn.pdb")
    if p and sum(1 for l in open(p) if l.startswith("ATOM")) != 327:
        fail(p + ": the PDB entry 1CRN has 327 atoms")


def find_torsion_atoms(model, fine, quad):
    """The four atoms of a torsion type in the residue (residue 2) of a residue file, found as
    the program finds them by the fine types' "Name" convention: the two middle atoms once
    each in the residue, the outer ones once each among the bonded atoms (any residue)."""
    atoms = model["atoms"]
    nb = {a: set() for a in atoms}
    for a, b in model["bonds"]:
        nb[a].add(b)
        nb[b].add(a)

    def key(a):
        return fine.get(atoms[a]["type"], {}).get("Name", ("",))[0]
    group = [a for a in model["order"] if atoms[a]["res"] == "2"]
    found = []
    for name in quad[1:3]:
        hits = [a for a in group if key(a) == name]
        if len(hits) != 1:
            return None, "%d atoms named %s in the residue" % (len(hits), name)
        found.append(hits[0])
    a2, a3 = found
    ends = []
    for name, centre, other in ((quad[0], a2, a3), (quad[3], a3, a2)):
        hits = [a for a in nb[centre] if a != other and key(a) == name]
        if len(hits) != 1:
            return None, "%d atoms named %s bonded to %s" % (len(hits), name, key(centre))
        ends.append(hits[0])
    # the moving side: a3 and what it reaches without passing a2; when it holds another
    # neighbour of a2, the bond lies in a ring and turning it would tear the ring
    side, todo = {a3}, [a3]
    while todo:
        for b in nb[todo.pop()]:
            if b != a2 and b not in side:
                side.add(b)
                todo.append(b)
    if any(b in side for b in nb[a2] if b != a3):
        return None, "the bond %s-%s lies in a ring" % (quad[1], quad[2])
    return (ends[0], a2, a3, ends[1], side), None


def check_conformations(conf, c, model, fine):
    """Each torsion type must name atoms of the residue file that the program finds exactly
    once; applying each conformation as the program does (turning the far side of the bond)
    must leave every torsion of it at its value; conformations are numbered 1, 2, ..."""
    found = {}
    for t, quad in c["torsion_types"].items():
        hit, why = find_torsion_atoms(model, fine, quad)
        if hit is None:
            fail("%s: torsion type %s (%s): %s" % (conf, t, " ".join(quad), why))
        found[t] = hit
    keys = []
    for t, v, k in c["torsions"]:
        if k not in keys:
            keys.append(k)
    if not keys or keys != [str(i) for i in range(1, len(keys) + 1)]:
        fail(conf + ": conformations must be numbered 1, 2, ... in order")
    for k in keys:
        pos = {a: list(model["atoms"][a]["xyz"]) for a in model["atoms"]}
        entries = [(t, v) for t, v, kk in c["torsions"] if kk == k and found.get(t)]
        for t, v in entries:
            a1, a2, a3, a4, side = found[t]
            delta = math.radians(v - signed_dihedral(pos[a1], pos[a2], pos[a3], pos[a4]))
            o = pos[a2]
            u = [pos[a3][i] - o[i] for i in range(3)]
            ln = math.sqrt(sum(x * x for x in u))
            u = [x / ln for x in u]
            cs, sn = math.cos(delta), math.sin(delta)
            for a in side:
                p = [pos[a][i] - o[i] for i in range(3)]
                d = sum(u[i] * p[i] for i in range(3))
                x = [u[1] * p[2] - u[2] * p[1], u[2] * p[0] - u[0] * p[2], u[0] * p[1] - u[1] * p[0]]
                pos[a] = [o[i] + p[i] * cs + x[i] * sn + u[i] * d * (1 - cs) for i in range(3)]
        for t, v in entries:
            a1, a2, a3, a4, _ = found[t]
            got = signed_dihedral(pos[a1], pos[a2], pos[a3], pos[a4])
            if abs((got - v + 180) % 360 - 180) > 1e-6:
                fail("%s: conformation %s leaves %s at %.3f, not %.3f" % (conf, k, t, got, v))


def check_pdb_names(fine_file, fine, pdb_file):
    """Both PDB conventions name every fine type in at most four characters; the PDB reader
    keys fine types by "<name>-<residue>" from both columns, so inside a residue no name may
    stand for two fine types; every heavy atom of the 1CRN entry (current convention) must find
    its fine type that way."""
    key = {}
    for ft, schemes in fine.items():
        res = ft.split("_")[0]
        for scheme in ("PDB", "PDB2"):
            if scheme not in schemes:
                fail("%s: %s has no %s name" % (fine_file, ft, scheme))
                continue
            n = schemes[scheme][0]
            if len(n) > 4:
                fail("%s: %s name %s of %s is longer than four characters" % (fine_file, scheme, n, ft))
            if key.setdefault((n, res), ft) != ft:
                fail("%s: PDB name %s in %s stands for %s and %s" % (fine_file, n, res,
                                                                    key[(n, res)], ft))
    if not os.path.exists(pdb_file):
        return
    alias = {"HIS": "HIP"}   # the library's histidine is the protonated one
    for line in open(pdb_file):
        if line.startswith("ATOM"):
            name, res = line[12:16].strip(), line[17:20].strip()
            if name != "OXT" and (name, alias.get(res, res)) not in key:
                fail("%s: no fine type has the PDB name %s in %s" % (fine_file, name, res))


def check_residues(aa, ff, types):
    fine_file = os.path.join(ff, "FineType.cxm")
    fine = {}
    if os.path.exists(fine_file):
        fine = read_cxm(fine_file, set())["mm"]
        for ft, schemes in fine.items():
            for field in ("AMBER94", "OPLS"):
                t = schemes.get(field, (None, "-"))[0]
                if t is not None and t not in types:
                    fail("%s: %s type %s of %s is not in the atom-type table" % (fine_file, field, t, ft))
        check_pdb_names(fine_file, fine, os.path.join(os.path.dirname(aa.rstrip(os.sep)), "..",
                                                      "Tests", "1crn.pdb"))
    else:
        fail(fine_file + " missing")
    names = ["Ala", "Arg+", "Asn", "Asp-", "Cys", "Gln", "Glu-", "Gly", "His+", "Ile", "Leu",
             "Lys+", "Met", "Phe", "Pro", "Ser", "Thr", "Trp", "Tyr", "Val"]
    for n in names:
        p = os.path.join(aa, n + ".cxm")
        if not os.path.exists(p):
            fail(p + " missing")
            continue
        m = read_cxm(p, set(fine))
        if len(m["residues"]) != 3:
            fail(p + ": cap, residue and cap expected")
        per_res = {}
        for j in m["joints"]:
            per_res.setdefault(j[3], []).append(j)
        if [len(per_res.get(r, [])) for r in ("1", "2", "3")] != [1, 2, 1]:
            fail(p + ": joints: one in each cap, two in the residue")
        bonded = {frozenset(b) for b in m["bonds"]}
        for stub, term, direc, res in m["joints"]:
            if frozenset((stub, term)) not in bonded or frozenset((term, direc)) not in bonded:
                fail(p + ": joint %s %s %s: stub and directional atoms must be bonded to the "
                     "terminal atom" % (stub, term, direc))
            if m["atoms"][term]["res"] != res:
                fail(p + ": joint's terminal atom must belong to the joint's residue")
        q = sum(a["q"] for a in m["atoms"].values())
        if abs(q - round(q)) > 1e-3:
            fail(p + ": total charge %.4f is not whole" % q)
        for a, b in m["bonds"]:
            d = math.dist(m["atoms"][a]["xyz"], m["atoms"][b]["xyz"])
            if not 0.7 < d < 1.9:
                fail(p + ": bond %s-%s of %.3f A" % (a, b, d))
        conf = os.path.join(aa, n + ".conf")
        if os.path.exists(conf):
            c = read_cxm(conf, set(fine))
            for t, v, key in c["torsions"]:
                if t != "Joint" and t not in c["torsion_types"]:
                    fail(conf + ": torsion type %s is not defined" % t)
            check_conformations(conf, c, m, fine)
        else:
            fail(conf + " missing (every residue has backbone torsions)")
    proto = os.path.join(ff, "prototype.cxm")
    if os.path.exists(proto):
        read_cxm(proto, set(fine))
    else:
        fail(proto + " missing")


def check_side_chains(aares, ff, types):
    """The solvation check's side-chain analogues and H2: every atom typed by AMBER94 and OPLS
    with a type of the atom-type table, each molecule neutral in both, bonds of sane length."""
    fine = read_cxm(os.path.join(ff, "FineType.cxm"), set())["mm"]
    names = ["Ala", "Asn", "Cys", "Gln", "Ile", "Leu", "Met", "Phe", "Ser", "Thr", "Trp", "Tyr",
             "Val", "H2"]
    for n in names:
        p = os.path.join(aares, n + ".cxm")
        if not os.path.exists(p):
            fail(p + " missing")
            continue
        m = read_cxm(p, set(fine))
        known = dict(fine, **m["mm"])
        for field in ("AMBER94", "OPLS"):
            q = 0.0
            for a in m["atoms"].values():
                t, v = known.get(a["type"], {}).get(field, ("-", "-"))
                if t not in types or not is_num(v):
                    fail("%s: %s gives atom %s no type of the atom-type table and charge"
                         % (p, field, a["name"]))
                else:
                    q += float(v)
            if abs(q) > 1e-4:
                fail("%s: total %s charge %.5f is not 0" % (p, field, q))
        if abs(sum(a["q"] for a in m["atoms"].values())) > 1e-3:
            fail(p + ": the Q column does not add up to 0")
        for a, b in m["bonds"]:
            d = math.dist(m["atoms"][a]["xyz"], m["atoms"][b]["xyz"])
            if not 0.7 < d < 1.9:
                fail(p + ": bond %s-%s of %.3f A" % (a, b, d))


# ---------------------------------------------------------------------------- regeneration

def regenerate(root):
    sys.path.insert(0, os.path.join(root, "tools", "forcefield"))
    sys.path.insert(0, os.path.join(root, "tools", "testfiles"))
    sys.path.insert(0, os.path.join(root, "tools", "residues"))
    import gmx
    top = gmx.top_dir_default()
    templates = "/usr/lib/python3/dist-packages/pdbfixer/templates"
    if not top or not os.path.isdir(templates):
        print("skipped regeneration: install gromacs-data and python3-pdbfixer to compare "
              "the committed files with freshly converted ones")
        return
    import convert
    import make_tests
    import build_residues
    import build_dna
    tmp = tempfile.mkdtemp(prefix="tidewell-data-")
    try:
        data = os.path.join(tmp, "data")
        convert.generate(top, os.path.join(data, "ForceField"))
        shared = os.path.join(root, "data", "Tests")   # 1crn.pdb: compare the copy with itself
        make_tests.generate(os.path.join(data, "Tests"), None)
        build_dna.generate(top, templates, os.path.join(data, "Tests"))
        build_residues.generate(top, templates, data)
        for dirpath, _dirs, files in os.walk(data):
            for fname in files:
                new = os.path.join(dirpath, fname)
                rel = os.path.relpath(new, data)
                old = os.path.join(root, "data", rel)
                if not os.path.exists(old):
                    fail("data/%s is not committed (the tools make it)" % rel)
                elif not filecmp.cmp(old, new, shallow=False):
                    fail("data/%s differs from what the tools make now" % rel)
        del shared
        print("regenerated the data from the installed sources and compared it")
    finally:
        shutil.rmtree(tmp)


def compare_generated(root, made_root, rel, tool, is_generated):
    """The generated files of data/<rel> (those is_generated takes) must be the ones the tool just
    made under made_root, byte for byte."""
    made = sorted(os.listdir(os.path.join(made_root, rel)))
    have = sorted(f for f in os.listdir(os.path.join(root, "data", rel)) if is_generated(f))
    if made != have:
        fail("data/%s: the files differ from the list %s makes" % (rel, tool))
    for fname in made:
        old = os.path.join(root, "data", rel, fname)
        if os.path.exists(old) and not filecmp.cmp(old, os.path.join(made_root, rel, fname), shallow=False):
            fail("data/%s/%s differs from what %s makes now" % (rel, fname, tool))


def regenerate_conformations(root):
    """The conformation files need no source package: always rewrite and compare them."""
    sys.path.insert(0, os.path.join(root, "tools", "residues"))
    import build_conformations
    tmp = tempfile.mkdtemp(prefix="tidewell-conf-")
    try:
        build_conformations.generate(tmp)
        compare_generated(root, tmp, os.path.join("Repository", "- Amino Acids"), "build_conformations.py",
                          lambda f: f.endswith(".conf"))
    finally:
        shutil.rmtree(tmp)


def regenerate_side_chains(root):
    """The side-chain analogues are made from the committed residue files: always rewrite and
    compare them."""
    sys.path.insert(0, os.path.join(root, "tools", "residues"))
    import build_side_chains
    tmp = tempfile.mkdtemp(prefix="tidewell-aares-")
    try:
        build_side_chains.generate(os.path.join(root, "data"), tmp)
        compare_generated(root, tmp, os.path.join("Tests", "AARes"), "build_side_chains.py", lambda f: True)
    finally:
        shutil.rmtree(tmp)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    root = sys.argv[1]
    ff = os.path.join(root, "data", "ForceField")
    types = check_force_fields(ff)
    check_tests(os.path.join(root, "data", "Tests"), types)
    check_residues(os.path.join(root, "data", "Repository", "- Amino Acids"), ff, types)
    regenerate(root)
    check_side_chains(os.path.join(root, "data", "Tests", "AARes"), ff, types)
    regenerate_conformations(root)
    regenerate_side_chains(root)
    for p in problems:
        print("FAIL " + p)
    print("%d problem(s)" % len(problems))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
