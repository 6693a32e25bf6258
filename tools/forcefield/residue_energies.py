#!/usr/bin/env python3
"""Energy terms of the residue library under AMBER94 and OPLS, computed from the data files.

An independent evaluation of the conventional force-field terms, written from their functional
forms: bond K(r-r0)^2, angle K(theta-theta0)^2, torsion V(1+cos(n phi - gamma))/divider,
improper V(1+cos(n phi - 180)) with the atoms in the order of the residue library's impropers
(the force field's improper_atoms table, by fine type and atom name; at centres it does not know,
the outer atoms by type name, then file order), Lennard-Jones A/r^12 - B/r^6 and Coulomb 332.0636 q q/(eps r)
over the pairs more than three bonds apart, with the 1-4 pairs scaled by the definition's
factors (their squared distance softened by 1e-8). The atom types and charges come from the
fine types of each residue file (FineType.cxm); OPLS atoms of type "0" are left out.

The last line is the OPLS force on atom 0 of Tests/HNCCO.hin (types and charges as the file gives them),
minus the central difference of the total energy.

Usage: residue_energies.py <data folder>   (prints one line per residue and force field)
       residue_energies.py <data folder> --residue-kinds <protein.cxm>
           (the AMBER94 terms of every residue of a typed protein taken alone, summed per residue
           kind: the check of Protein_matching_test, which writes crambin_AMBER94.cxm)
"""
import math
import os
import sys

COULOMB = 332.0636
SQRT_TOLERANCE = math.sqrt(10 * 2.0 ** -53)
WILDCARD = "**"


def rows(path, header_lines=2):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for line in lines[header_lines:]:
        words = line.split()
        if words:
            yield words


def read_definition(folder, name):
    settings = {"dielectric": 1.0, "14_electrostatic": 1.0, "14_Van_der_Waals": 1.0, "14_Van_der_Waals_A": 1.0,
                "sigma_rule": None, "epsilon_rule": None}
    files = {}
    for words in rows(os.path.join(folder, name + ".ff")):
        key, value = words[0], words[1]
        if key in ("dielectric", "14_electrostatic", "14_Van_der_Waals"):
            settings[key] = float(value)
        elif key == "14_Van_der_Waals_A":
            settings[key] = float(value) ** 12
        elif key in ("sigma_rule", "epsilon_rule"):
            settings[key] = value
        elif key in ("12_interactions", "13_interactions", "14_interactions", "12_electrostatic", "13_electrostatic",
                     "R_shift"):
            raise SystemExit(name + ".ff: setting " + key + " is not evaluated by this script")
        else:
            files[key] = os.path.join(folder, value)
    return settings, files


class Force_field:
    def __init__(self, folder, name):
        self.name = name
        self.settings, files = read_definition(folder, name)
        self.bonds = {}
        for t1, t2, K, r0, *_ in rows(files["bond_stretching"]):
            self.bonds[(t1, t2)] = self.bonds[(t2, t1)] = (float(K), float(r0))
        self.angles = {}
        for t1, t2, t3, K, theta0, *_ in rows(files["angle_bending"]):
            for key in ((t1, t2, t3), (t3, t2, t1)):
                self.angles.setdefault(key, (float(K), math.radians(float(theta0))))
        self.torsions = {}
        for t1, t2, t3, t4, divider, V, phase, n, *_ in rows(files["torsional"]):
            term = (int(divider), int(n), float(V), math.radians(float(phase)))
            key = (t1, t2, t3, t4)
            for k in {key, key[::-1]}:
                self.torsions.setdefault(k, []).append(term)
        self.impropers = []
        for t1, t2, t3, t4, V, phase, n, *_ in rows(files["improper_torsional"]):
            self.impropers.append(((t1, t2, t3, t4), float(V), int(n)))
        self.improper_atoms = {}
        for centre, a1, a2, a4, *_ in rows(files["improper_atoms"]) if "improper_atoms" in files else []:
            self.improper_atoms.setdefault(centre, [])
            if a1 != "-":
                self.improper_atoms[centre].append((a1, a2, a4))
        self.Van_der_Waals = {}
        for t, R, epsilon, *_ in rows(files["Van_der_Waals"]):
            self.Van_der_Waals[t] = (float(R), float(epsilon))

    def pair(self, t1, t2):
        R1, e1 = self.Van_der_Waals[t1]
        R2, e2 = self.Van_der_Waals[t2]
        R = R1 + R2 if self.settings["sigma_rule"] == "arithmetical" else 2 * math.sqrt(R1 * R2)
        assert self.settings["epsilon_rule"] == "geometrical"
        E = math.sqrt(e1 * e2)
        R6 = R ** 6
        return E * R6 * R6, 2 * E * R6

    def torsion(self, key):
        if key in self.torsions:
            return self.torsions[key]
        return self.torsions.get((WILDCARD, key[1], key[2], WILDCARD))

    def improper(self, a, b, c, d):
        fits = lambda x, y: x == y or WILDCARD in (x, y)
        found = None
        for (t1, t2, t3, t4), V, n in self.impropers:
            if t3 != c:
                continue
            slots = {1: t1, 2: t2, 4: t4}
            for o in ((1, 2, 4), (1, 4, 2), (2, 1, 4), (2, 4, 1), (4, 2, 1), (4, 1, 2)):
                if fits(a, slots[o[0]]) and fits(b, slots[o[1]]) and fits(d, slots[o[2]]):
                    found = (V, n)
                    break
        return found


def read_tables(path):
    """The @Table blocks of a native model file: name -> list of rows (after the two header lines)."""
    tables, current = {}, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if words and words[0] == "@Table":
            current = tables.setdefault(words[1], [])
            i += 3
            continue
        if not words or words[0].startswith("@"):
            current = None
        elif current is not None:
            current.append(words)
        i += 1
    return tables


def scheme_names(path):
    """The words after "Fine_type" on the names line of the MM_types table."""
    with open(path, encoding="utf-8") as f:
        lines = [line.split() for line in f.read().splitlines()]
    start = next(i for i, words in enumerate(lines) if words[:2] == ["@Table", "MM_types"])
    names = [words for words in lines[start + 1:] if words and not words[0].startswith("#")][1]
    return names[1:]


def fine_types(folder):
    """Fine type -> {force field: (type, charge)}; each scheme holds a (name, value) pair of columns."""
    path = os.path.join(folder, "FineType.cxm")
    column = {scheme: 1 + 2 * k for k, scheme in enumerate(scheme_names(path))}
    result = {}
    for w in read_tables(path)["MM_types"]:
        result[w[0]] = {field: (w[column[field]], float(w[column[field] + 1])) for field in ("AMBER94", "OPLS")
                        if column[field] + 1 < len(w)}
    return result


def atom_names(folder):
    """Fine type -> its atom name (the "Name" scheme): how the residue library names the atom."""
    path = os.path.join(folder, "FineType.cxm")
    column = {scheme: 1 + 2 * k for k, scheme in enumerate(scheme_names(path))}["Name"]
    return {w[0]: w[column] for w in read_tables(path)["MM_types"]}


class Molecule:
    """The atoms of a native model file (those of residue `residue` only, when given), typed by
    their fine types; AMBER94 charges from the file's Q column unless `fine_charges`."""

    def __init__(self, path, mapping, field, residue=None, fine_charges=False, tables=None):
        tables = tables or read_tables(path)
        names = atom_names(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "ForceField"))
        self.types, self.charges, self.positions, self.fine, keep = [], [], [], [], []
        self.names = []
        ids = {}
        for w in tables["Atoms"]:
            if residue is not None and w[8] != residue:
                continue
            mm, q = mapping[w[6]][field]
            if field == "AMBER94" and abs(q - float(w[5])) > 1e-4:
                raise SystemExit(path + ": charge of " + w[6] + " differs from its fine type")
            if mm == "0":
                continue
            ids[w[0]] = len(self.types)
            self.types.append(mm)
            self.fine.append(w[6])
            self.names.append(names.get(w[6], "-"))
            self.charges.append(q if field != "AMBER94" or fine_charges else float(w[5]))
            self.positions.append(tuple(float(x) for x in w[2:5]))
        self.bonds, self.bound = [], [[] for _ in self.types]
        for w in tables["Bonds"]:
            if w[0] in ids and w[1] in ids and w[2] not in ("y", "Y"):
                a, b = ids[w[0]], ids[w[1]]
                self.bonds.append((a, b))
                self.bound[a].append(b)
                self.bound[b].append(a)


class Hyperchem_molecule:
    """The atoms of a HyperChem file as typed there: atom <n> <name> <element> <type> <flags> <q> <x y z> <bonds>."""

    def __init__(self, path):
        self.types, self.charges, self.positions, self.bonds, self.fine = [], [], [], [], []
        with open(path, encoding="utf-8") as f:
            records = [line.split() for line in f if line.startswith("atom ")]
        for w in records:
            self.types.append(w[4])
            self.fine.append("-")
            self.charges.append(float(w[6]))
            self.positions.append(tuple(float(x) for x in w[7:10]))
        self.bound = [[] for _ in self.types]
        for w in records:
            a = int(w[1]) - 1
            for k in range(int(w[10])):
                b = int(w[11 + 2 * k]) - 1
                self.bound[a].append(b)
                if a < b:
                    self.bonds.append((a, b))


def force_on_first_atom(m, ff, h=1e-6):
    """Minus the gradient of the total energy at atom 0 by central differences (kcal/(mol A))."""
    force = []
    for c in range(3):
        values = []
        for step in (h, -h):
            p = list(m.positions[0])
            p[c] += step
            moved = list(m.positions)
            moved[0] = tuple(p)
            saved, m.positions = m.positions, moved
            values.append(sum(energies(m, ff)[0].values()))
            m.positions = saved
        force.append(-(values[0] - values[1]) / (2 * h))
    return force


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    return math.sqrt(dot(a, a))


def dihedral(a, b, c, d):
    bc = sub(c, b)
    nA, nB = cross(sub(b, a), bc), cross(bc, sub(d, c))
    if norm(nA) * norm(nB) <= 1.1920928955078125e-07:
        return 0.0
    x = max(-1.0, min(1.0, dot(nA, nB) / (norm(nA) * norm(nB))))
    phi = math.acos(x)
    return -phi if dot(cross(nA, nB), bc) < 0 else phi


def energies(m, ff):
    x, t, q = m.positions, m.types, m.charges
    missing = []
    bond = 0.0
    for a, b in m.bonds:
        if (t[a], t[b]) not in ff.bonds or ff.bonds[(t[a], t[b])][0] == 0:
            missing.append(("bond", t[a], t[b]))
            continue
        K, r0 = ff.bonds[(t[a], t[b])]
        bond += K * (norm(sub(x[b], x[a])) - r0) ** 2
    angle = 0.0
    for c, bound in enumerate(m.bound):
        for i in range(len(bound)):
            for j in range(i + 1, len(bound)):
                key = (t[bound[i]], t[c], t[bound[j]])
                if key not in ff.angles:
                    missing.append(("angle",) + key)
                    continue
                K, theta0 = ff.angles[key]
                u, v = sub(x[bound[i]], x[c]), sub(x[bound[j]], x[c])
                angle += K * (math.acos(dot(u, v) / (norm(u) * norm(v))) - theta0) ** 2
    torsion = 0.0
    for J, K in m.bonds:
        for I in m.bound[J]:
            if I == K:
                continue
            for L in m.bound[K]:
                if L == J:
                    continue
                terms = ff.torsion((t[I], t[J], t[K], t[L]))
                if terms is None:
                    missing.append(("torsion", t[I], t[J], t[K], t[L]))
                    continue
                phi = dihedral(x[I], x[J], x[K], x[L])
                for divider, n, V, gamma in terms:
                    if V >= SQRT_TOLERANCE:
                        torsion += V * (1 + math.cos(n * phi - gamma)) / divider
    improper = 0.0
    names = getattr(m, "names", None)
    for c, bound in enumerate(m.bound):
        if len(bound) not in (3, 4):
            continue
        if names is not None and m.fine[c] in ff.improper_atoms:
            for outer in ff.improper_atoms[m.fine[c]]:
                atoms = [next((b for b in bound if names[b] == n), None) for n in outer]
                if None in atoms:
                    continue
                found = ff.improper(t[atoms[0]], t[atoms[1]], t[c], t[atoms[2]])
                if found and found[0] != 0:
                    V, n = found
                    phi = dihedral(x[atoms[0]], x[atoms[1]], x[c], x[atoms[2]])
                    improper += V * (1 + math.cos(n * phi - math.pi))
            continue
        # outer atoms by type name, then in file order
        bound = sorted(bound, key=lambda a: (t[a], a))
        for k in range(2, len(bound)):
            found = ff.improper(t[bound[0]], t[bound[1]], t[c], t[bound[k]])
            if not found or found[0] == 0:
                break
            V, n = found
            phi = dihedral(x[bound[0]], x[bound[1]], x[c], x[bound[k]])
            improper += V * (1 + math.cos(n * phi - math.pi))
    # Nearest relation of every pair within three bonds.
    relation = {}
    for a in range(len(t)):
        for s in m.bound[a]:
            relation[(a, s)] = 2
            for c in m.bound[s]:
                if c == a:
                    continue
                relation[(a, c)] = min(relation.get((a, c), 3), 3)
                for g in m.bound[c]:
                    if g not in (s, a):
                        relation[(a, g)] = min(relation.get((a, g), 4), 4)
    s = ff.settings
    vdw = electric = 0.0
    for a in range(len(t)):
        for b in range(a + 1, len(t)):
            rel = relation.get((a, b))
            if rel in (2, 3):
                continue
            A, B = ff.pair(t[a], t[b])
            r2 = dot(sub(x[a], x[b]), sub(x[a], x[b]))
            if rel == 4:
                r2 += 1e-8
                r6 = r2 ** 3
                vdw += (A * s["14_Van_der_Waals_A"] / (r6 * r6) - B / r6) * s["14_Van_der_Waals"]
                electric += COULOMB * q[a] * q[b] * s["14_electrostatic"] / (s["dielectric"] * math.sqrt(r2))
            else:
                r6 = r2 ** 3
                vdw += A / (r6 * r6) - B / r6
                electric += COULOMB * q[a] * q[b] / (s["dielectric"] * math.sqrt(r2))
    return {"bond": bond, "angle": angle, "improper": improper, "torsion": torsion, "Van_der_Waals": vdw,
            "electrostatic": electric}, missing


RESIDUES = ["Ala", "Arg+", "Asn", "Asp-", "Cys", "Gln", "Glu-", "Gly", "His+", "Ile", "Leu", "Lys+", "Met", "Phe",
            "Pro", "Ser", "Thr", "Trp", "Tyr", "Val"]


def residue_kinds(path, data):
    """Per residue kind (the template of its fine types: NTHR, CYX, CASN ...), the AMBER94 terms
    of its residues each taken alone (its own atoms and bonds), summed."""
    folder = os.path.join(data, "ForceField")
    mapping = fine_types(folder)
    ff = Force_field(folder, "AMBER94")
    tables = read_tables(path)
    residues = {}
    for w in tables["Atoms"]:
        residues.setdefault(w[8], w[6].split("_")[0])
    sums = {}
    for residue, kind in residues.items():
        terms, missing = energies(Molecule(path, mapping, "AMBER94", residue, True, tables), ff)
        if missing:
            raise SystemExit("missing parameters: %s" % sorted(set(missing)))
        total = sums.setdefault(kind, dict.fromkeys(terms, 0.0))
        for k, v in terms.items():
            total[k] += v
    print("# AMBER94 residue kinds of", path, "bond angle improper torsion Van_der_Waals electrostatic")
    for kind in sorted(sums):
        t = sums[kind]
        print('{"%s", {%s}},' % (kind, ", ".join("%.12g" % t[k] for k in ("bond", "angle", "improper", "torsion",
                                                                        "Van_der_Waals", "electrostatic"))))
    return 0


def main():
    if len(sys.argv) > 3 and sys.argv[2] == "--residue-kinds":
        return residue_kinds(sys.argv[3], sys.argv[1])
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data")
    folder = os.path.join(data, "ForceField")
    mapping = fine_types(folder)
    problems = 0
    for field in ("AMBER94", "OPLS"):
        ff = Force_field(folder, field)
        print("#", field, "bond angle improper torsion Van_der_Waals electrostatic")
        for residue in RESIDUES:
            path = os.path.join(data, "Repository", "- Amino Acids", residue + ".cxm")
            terms, missing = energies(Molecule(path, mapping, field), ff)
            for m in sorted(set(missing)):
                print("  missing parameter:", " ".join(m), file=sys.stderr)
                problems += 1
            print("%-5s" % residue, " ".join("%.12g" % terms[k] for k in
                                             ("bond", "angle", "improper", "torsion", "Van_der_Waals",
                                              "electrostatic")))
    ff = Force_field(folder, "OPLS")
    print("# OPLS force on atom 0 of HNCCO.hin", " ".join("%.12g" % f for f in
                                                          force_on_first_atom(Hyperchem_molecule(
                                                              os.path.join(data, "Tests", "HNCCO.hin")), ff)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
