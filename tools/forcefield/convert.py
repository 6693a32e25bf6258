#!/usr/bin/env python3
"""Build the AMBER94 and OPLS force-field folder from GROMACS' amber94.ff and oplsaa.ff.

Usage: python3 tools/forcefield/convert.py [--top /usr/share/gromacs/top] [--out data/ForceField]

Units and forms written (GROMACS -> ours):
  energies kJ/mol -> kcal/mol (/4.184); lengths nm -> Angstrom (x10);
  harmonic constants k/2 (GROMACS writes 1/2 k x^2, we write K x^2);
  Lennard-Jones sigma -> R = 2^(1/6) sigma / 2 (half the distance of the minimum);
  Ryckaert-Bellemans torsions -> Fourier terms V (1 + cos(n phi - gamma)) with V >= 0
  and gamma 0 or 180 degrees.
The wildcard type X is written as "**".
"""

import argparse
import collections
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gmx  # noqa: E402

KCAL = 4.184
R_OF_SIGMA = 2.0 ** (1.0 / 6.0) / 2.0
ATOM_TYPE_FILE = "OPLS_and_AMBER94_atom_types.xls"
MAX_DATA_LINES = 397          # the atom-type table holds 399 types, two reserved
HASH_HALF_FILL = 2000         # angle and torsion tables warn beyond this many keys
WILD = "**"


def fmt(x, digits=6):
    """Shortest text of x at the given number of significant digits."""
    if x == 0:
        return "0"
    s = "%.*g" % (digits, x)
    if "e" in s:
        return s
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return s if s not in ("-0",) else "0"


def round_dec(x, places):
    return float("%.*f" % (places, x))


def table(path, types_line, names_line, rows):
    with open(path, "w", newline="\n") as f:
        f.write(types_line + "\n")
        f.write(names_line + "\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


def wild(t):
    return WILD if t == "X" else t


# ----------------------------------------------------------------------------------------
# Shared checks

def check_names(names, what):
    for n in names:
        if not n or len(n) > 4 or any(c.isspace() for c in n):
            raise SystemExit("%s: type name '%s' does not fit four characters" % (what, n))


def angle_key_count(keys):
    return sum(1 if k[0] == k[2] else 2 for k in keys)


def torsion_key_count(keys):
    return sum(1 if k == tuple(reversed(k)) else 2 for k in keys)


def norm_angle(k):
    return min(tuple(k), tuple(reversed(k)))


def norm_torsion(k):
    return min(tuple(k), tuple(reversed(k)))


# ----------------------------------------------------------------------------------------
# AMBER94

def recover_divider(v_kcal):
    """The GROMACS port stores V/divider rounded to 5 decimals of kJ/mol.  The published
    parm94 table gives V with at most three decimals and an integer divider (the number of
    torsion paths, e.g. 9 for X-CT-CT-X).  Find the smallest divider that reproduces the
    port's number within its rounding and return (divider, V); this restores 1.4/9
    instead of 0.155554."""
    tol = 0.6e-5 / KCAL + 1e-9
    for d in range(1, 10):
        v = round(v_kcal * d, 3)
        if abs(v / d - v_kcal) <= tol:
            return d, v
    return 1, round(v_kcal, 6)


def amber94(top, out, log):
    ff = os.path.join(top, "amber94.ff")
    nb = gmx.rows(os.path.join(ff, "ffnonbonded.itp"), "atomtypes")
    bonded = os.path.join(ff, "ffbonded.itp")

    types = collections.OrderedDict()
    for w in nb:
        name, mass, sigma, eps = w[0], float(w[2]), float(w[5]), float(w[6])
        # Water-model variants (OW_spc ...) and mass-less virtual sites stay out: the
        # table names at most four characters and the program has its own water models.
        if "_" in name or len(name) > 4 or mass <= 0.0:
            continue
        types[name] = (mass, sigma, eps)
    check_names(types, "AMBER94")

    bonds = collections.OrderedDict()
    for w in gmx.rows(bonded, "bondtypes"):
        if w[2] != "1":
            continue
        key = tuple(sorted(w[:2]))
        if key in bonds:
            continue
        bonds[key] = (float(w[4]) / (2 * KCAL * 100.0), float(w[3]) * 10.0)

    angles = collections.OrderedDict()
    for w in gmx.rows(bonded, "angletypes"):
        if w[3] != "1":
            continue
        key = norm_angle(w[:3])
        if key in angles:
            continue
        angles[key] = (float(w[5]) / (2 * KCAL), float(w[4]))

    torsions = collections.OrderedDict()
    source = {}
    impropers = collections.OrderedDict()
    for w in gmx.rows(bonded, "dihedraltypes"):
        t = tuple(wild(x) for x in w[:4])
        func = w[4]
        phase, kd, n = float(w[5]), float(w[6]) / KCAL, int(w[7])
        if func == "4":
            if t not in impropers:
                impropers[t] = (round(kd, 4), phase, n)
        elif func == "9":
            key = norm_torsion(t)
            if source.setdefault(key, t) != t:
                continue  # the same torsion given again in the other direction
            d, v = recover_divider(kd)
            torsions.setdefault(key, []).append((d, v, phase, n, t))

    # van der Waals: parm94 gives R* and epsilon with four decimals; the port expanded
    # them to six significant digits of sigma in nm, so round back.
    vdw = [(n, round_dec(s * 10.0 * R_OF_SIGMA, 4), round_dec(e / KCAL, 4))
           for n, (m, s, e) in types.items()]

    charges = water_and_ion_charges(ff, types)

    base = "AMBER94"
    write_parameter_files(out, base, bonds, angles, torsions, impropers, vdw, charges)
    with open(os.path.join(out, base + ".ff"), "w", newline="\n") as f:
        f.write("string          \tstring                     \tstring\n")
        f.write("Type            \tFile                       \tRemarks\n")
        for k, v, r in [
            ("atom_type", ATOM_TYPE_FILE, "shared_table_of_AMBER94_and_OPLS_types"),
            ("dielectric", "1", "vacuum"),
            ("14_electrostatic", fmt(1.0 / 1.2, 15), "1/1.2"),
            ("14_Van_der_Waals", "0.5", "1/2"),
            ("sigma_rule", "arithmetical", "R*ij=R*i+R*j"),
            ("epsilon_rule", "geometrical", "eij=sqrt(ei*ej)"),
            ("bond_stretching", base + "_bonds.xls", "K(r-r0)^2"),
            ("angle_bending", base + "_angles.xls", "K(theta-theta0)^2"),
            ("torsional", base + "_torsions.xls", "V(1+cos(n*phi-gamma))/divider"),
            ("improper_torsional", base + "_impropers.xls", "V(1+cos(n*phi-180))"),
            ("improper_atoms", base + "_improper_atoms.xls", "residue_library_order"),
            ("Van_der_Waals", base + "_Van_der_Waals.xls", "R*_and_epsilon"),
            ("VdW_exceptions", base + "_VdW_exceptions.xls", "A/r^12-B/r^6"),
            ("partial_charges", base + "_partial_charges.xls", "water_and_ions"),
        ]:
            f.write("%-18s\t%s\t%s\n" % (k, v, r))
    log.append("AMBER94: %d types, %d bonds, %d angles, %d torsion keys, %d impropers"
               % (len(types), len(bonds), len(angles), len(torsions), len(impropers)))
    return [(n, m) for n, (m, s, e) in types.items()]


def water_and_ion_charges(ff, known, class_of=None):
    """Charges of TIP3P water and of the monatomic ions: the only types whose charge does
    not depend on the residue they sit in."""
    charges = collections.OrderedDict()
    for fname in ("tip3p.itp", "ions.itp"):
        path = os.path.join(ff, fname)
        if not os.path.exists(path):
            continue
        for sec, body in gmx.sections(path):
            if sec != "atoms":
                continue
            for w in body:
                t = w[1]
                if class_of is not None:
                    t = class_of.get(t)
                if t is None or t not in known or t in charges:
                    continue
                charges[t] = float(w[6])
    return charges


def write_parameter_files(out, base, bonds, angles, torsions, impropers, vdw, charges):
    if angle_key_count(angles) >= HASH_HALF_FILL:
        raise SystemExit("%s: %d angle keys overfill the angle table" % (base, angle_key_count(angles)))
    if torsion_key_count(torsions) >= HASH_HALF_FILL:
        raise SystemExit("%s: %d torsion keys overfill the torsion table"
                         % (base, torsion_key_count(torsions)))
    table(os.path.join(out, base + "_bonds.xls"),
          "string\tstring\tdouble\tdouble", "Type1\tType2\tK\tr0",
          [[a, b, fmt(k), fmt(r)] for (a, b), (k, r) in bonds.items()])
    table(os.path.join(out, base + "_angles.xls"),
          "string\tstring\tstring\tdouble\tdouble", "Type1\tType2\tType3\tK\ttheta0",
          [[a, b, c, fmt(k), fmt(t)] for (a, b, c), (k, t) in angles.items()])
    rows = []
    for key, terms in torsions.items():
        for (d, v, phase, n, _src) in terms:
            rows.append(list(key) + [str(d), fmt(v), fmt(phase), str(n)])
    table(os.path.join(out, base + "_torsions.xls"),
          "string\tstring\tstring\tstring\tint\tdouble\tdouble\tint",
          "Type1\tType2\tType3\tType4\tDivider\tV\tPhase\tPeriodicity", rows)
    table(os.path.join(out, base + "_impropers.xls"),
          "string\tstring\tstring\tstring\tdouble\tdouble\tint",
          "Type1\tType2\tCentre\tType4\tV\tPhase\tPeriodicity",
          [list(k) + [fmt(v), fmt(p), str(n)] for k, (v, p, n) in impropers.items()])
    table(os.path.join(out, base + "_Van_der_Waals.xls"),
          "string\tdouble\tdouble", "Type\tR*\tEpsilon",
          [[n, fmt(r), fmt(e)] for n, r, e in vdw])
    table(os.path.join(out, base + "_VdW_exceptions.xls"),
          "string\tstring\tdouble\tdouble", "Type1\tType2\tA\tB", [])
    table(os.path.join(out, base + "_partial_charges.xls"),
          "string\tdouble\tstring", "Type\tCharge\tReference",
          [[t, fmt(q), "ion_or_water"] for t, q in charges.items()])


# ----------------------------------------------------------------------------------------
# OPLS

def rb_to_fourier(c):
    """Ryckaert-Bellemans C0..C5 (psi = phi - 180) -> {n: a_n} with
    E(phi) = a_0 + sum a_n cos(n phi)."""
    d = [c[i] * (-1) ** i for i in range(6)]
    a = {
        0: d[0] + d[2] / 2 + 3 * d[4] / 8,
        1: d[1] + 3 * d[3] / 4 + 10 * d[5] / 16,
        2: d[2] / 2 + d[4] / 2,
        3: d[3] / 4 + 5 * d[5] / 16,
        4: d[4] / 8,
        5: d[5] / 16,
    }
    return a


def fourier_terms(c_kj):
    a = rb_to_fourier([x / KCAL for x in c_kj])
    terms = []
    for n in (1, 2, 3, 4, 5):
        v = round(a[n], 6)
        if abs(v) < 1e-7:
            continue
        terms.append((1, abs(v), 0.0 if v > 0 else 180.0, n))
    if not terms:
        # A torsion that OPLS lists with zero energy still has to be found by the
        # lookup, or the evaluation reports a missing parameter.
        terms.append((1, 0.0, 0.0, 3))
    return tuple(terms)


def opls_usage(ff):
    """How often each opls_NNN type is used by the protein residue database and TIP3P."""
    used = collections.Counter()
    for fname in ("aminoacids.rtp", "aminoacids.n.tdb", "aminoacids.c.tdb", "tip3p.itp", "ions.itp"):
        path = os.path.join(ff, fname)
        with open(path, encoding="latin-1") as f:
            for line in f:
                for w in line.split(";")[0].split():
                    if w.startswith("opls_"):
                        used[w] += 1
    return used


def opls(top, out, log, amber_types):
    ff = os.path.join(top, "oplsaa.ff")
    bonded = os.path.join(ff, "ffbonded.itp")
    atomtypes = collections.OrderedDict()
    for w in gmx.rows(os.path.join(ff, "ffnonbonded.itp"), "atomtypes"):
        if not w[0].startswith("opls_"):
            continue
        atomtypes[w[0]] = dict(cls=w[1], z=int(w[2]), mass=float(w[3]), q=float(w[4]),
                               sigma=float(w[6]), eps=float(w[7]))
    used = opls_usage(ff)

    # Our OPLS type of an opls_NNN type: its bond class (CT, HC, OH ...), split where the
    # protein residues use one class with different Lennard-Jones parameters.
    by_class = collections.OrderedDict()
    for name, t in atomtypes.items():
        by_class.setdefault(t["cls"], []).append(name)
    amber_mass = dict(amber_types)
    type_of = {}          # opls_NNN -> our type name
    params = collections.OrderedDict()   # our type -> (mass, sigma, eps, class)
    variants = collections.defaultdict(list)   # class -> our type names (primary first)
    for cls, names in by_class.items():
        if cls == "OW":
            names = ["opls_111"]           # TIP3P, the water the residue charges go with
        if cls == "MW" or cls == "LP" or all(atomtypes[n]["mass"] == 0 for n in names):
            continue
        groups = collections.OrderedDict()
        for n in names:
            t = atomtypes[n]
            groups.setdefault((t["sigma"], t["eps"]), []).append(n)
        in_use = {k: sum(used[n] for n in v) for k, v in groups.items()}
        if any(in_use.values()):
            kept = [k for k in groups if in_use[k] > 0]
        else:
            kept = [max(groups, key=lambda k: (len(groups[k]), -min(int(n[5:].rstrip("AB") or 0)
                                                                     for n in groups[k])))]
        kept.sort(key=lambda k: -in_use[k])
        base = cls
        mass0 = atomtypes[names[0]]["mass"]
        if cls in amber_mass and abs(amber_mass[cls] - mass0) > 0.5:
            base = cls[:3] + "o"   # OPLS class whose name AMBER94 gives another element
        for i, k in enumerate(kept):
            name = base if i == 0 else (base[:3] + str(i))
            if name in params:
                raise SystemExit("OPLS: type name %s given twice" % name)
            t = atomtypes[groups[k][0]]
            params[name] = (t["mass"], k[0], k[1], cls)
            variants[cls].append(name)
            for n in groups[k]:
                type_of[n] = name
        # Types of a class whose parameters were not kept take the class' primary type.
        for n in names:
            type_of.setdefault(n, variants[cls][0])
    check_names(params, "OPLS")
    for name, (mass, s, e, cls) in params.items():
        if name in amber_mass and abs(amber_mass[name] - mass) > 0.5:
            raise SystemExit("OPLS type %s clashes with the AMBER94 type of that name" % name)

    # A split-off type only takes over bonded lines whose neighbouring classes it meets in
    # the residue database (Arg CZ is bonded to N2 only, so CA1 needs no ring angles).
    rtp, _order = gmx.read_rtp(os.path.join(ff, "aminoacids.rtp"))
    partners = collections.defaultdict(set)
    for res in rtp.values():
        names = {a[0]: a[1] for a in res["atoms"]}
        for w in res.get("bonds", []):
            a, b = (names.get(x.lstrip("+-")) for x in w[:2])
            if a in type_of and b in type_of:
                partners[type_of[a]].add(atomtypes[b]["cls"])
                partners[type_of[b]].add(atomtypes[a]["cls"])

    def expand(classes):
        """All our type tuples for a tuple of bond classes (variants of split classes)."""
        options = []
        for i, c in enumerate(classes):
            if c == "X":
                options.append([WILD])
            elif c in variants:
                near = [classes[j] for j in (i - 1, i + 1) if 0 <= j < len(classes)]
                options.append([v for k, v in enumerate(variants[c])
                                if k == 0 or all(x == "X" or x in partners[v] for x in near)])
            else:
                return []
        result = [()]
        for opt in options:
            result = [r + (o,) for r in result for o in opt]
        return result

    bonds = collections.OrderedDict()
    for w in gmx.rows(bonded, "bondtypes"):
        if w[2] != "1":
            continue
        for key in expand(w[:2]):
            key = tuple(sorted(key))
            if key not in bonds:
                bonds[key] = (float(w[4]) / (2 * KCAL * 100.0), float(w[3]) * 10.0)

    angles = collections.OrderedDict()
    for w in gmx.rows(bonded, "angletypes"):
        if w[3] != "1":
            continue
        for key in expand(w[:3]):
            key = norm_angle(key)
            if key not in angles:
                angles[key] = (float(w[5]) / (2 * KCAL), float(w[4]))

    # Proper torsions.  The lookup knows exact keys and keys whose two outer types are the
    # wildcard, so partly wild GROMACS lines cannot be used.  To keep the table below half
    # fill, the commonest series of each central pair becomes that pair's wildcard entry
    # and only the lines that differ from it stay specific: every listed torsion still gets
    # exactly its own series.
    series = collections.OrderedDict()
    partial = 0
    for w in gmx.rows(bonded, "dihedraltypes"):
        if len(w) < 11 or w[4] != "3":
            continue
        cls = w[:4]
        if "X" in (cls[1], cls[2]) or ((cls[0] == "X") != (cls[3] == "X")):
            partial += 1
            continue
        terms = fourier_terms([float(x) for x in w[5:11]])
        for key in expand(cls):
            key = norm_torsion(key)
            series.setdefault(key, terms)
    groups = collections.OrderedDict()
    for key, terms in series.items():
        centre = (key[1], key[2])
        if centre > (key[2], key[1]):
            centre = (key[2], key[1])
        groups.setdefault(centre, []).append((key, terms))
    torsions = collections.OrderedDict()
    for centre, members in groups.items():
        wild_key = norm_torsion((WILD, centre[0], centre[1], WILD))
        given = [t for k, t in members if k == wild_key]
        if given:
            common = given[0]
        else:
            common = collections.Counter(t for k, t in members).most_common(1)[0][0]
        torsions[wild_key] = [(d, v, p, n, None) for (d, v, p, n) in common]
        for key, terms in members:
            if key != wild_key and terms != common:
                torsions[key] = [(d, v, p, n, None) for (d, v, p, n) in terms]

    # Impropers: OPLS keeps planar groups planar with three macros that the residue
    # database applies around a centre atom (the third of four).
    macros = gmx.defines(bonded)
    impropers = collections.OrderedDict()
    for res in rtp.values():
        names = {a[0]: a[1] for a in res["atoms"]}
        for w in res.get("impropers", []):
            if len(w) < 5 or w[4] not in macros:
                continue
            centre = w[2].lstrip("+-")
            fourth = w[3].lstrip("+-")
            if centre not in names:
                continue
            ctype = type_of[names[centre]]
            macro = w[4]
            phase, kd, n = float(macros[macro][0]), float(macros[macro][1]), int(macros[macro][2])
            if macro.startswith("improper_O_C"):
                if fourth not in names:
                    continue
                key = (WILD, WILD, ctype, type_of[names[fourth]])
            else:
                key = (WILD, WILD, ctype, WILD)
            impropers.setdefault(key, (round(kd / KCAL, 6), phase, n))

    vdw = [(n, s * 10.0 * R_OF_SIGMA, e / KCAL) for n, (m, s, e, c) in params.items()]
    charges = water_and_ion_charges(ff, params, type_of)

    base = "OPLS"
    write_parameter_files(out, base, bonds, angles, torsions, impropers, vdw, charges)
    with open(os.path.join(out, base + ".ff"), "w", newline="\n") as f:
        f.write("string          \tstring                     \tstring\n")
        f.write("Type            \tFile                       \tRemarks\n")
        for k, v, r in [
            ("atom_type", ATOM_TYPE_FILE, "shared_table_of_AMBER94_and_OPLS_types"),
            ("dielectric", "1", "vacuum"),
            ("14_electrostatic", "0.5", "1/2"),
            ("14_Van_der_Waals", "0.5", "1/2"),
            ("sigma_rule", "geometrical", "R*ij=2sqrt(R*i*R*j)"),
            ("epsilon_rule", "geometrical", "eij=sqrt(ei*ej)"),
            ("bond_stretching", base + "_bonds.xls", "K(r-r0)^2"),
            ("angle_bending", base + "_angles.xls", "K(theta-theta0)^2"),
            ("torsional", base + "_torsions.xls", "V(1+cos(n*phi-gamma))/divider"),
            ("improper_torsional", base + "_impropers.xls", "V(1+cos(n*phi-180))"),
            ("improper_atoms", base + "_improper_atoms.xls", "residue_library_order"),
            ("Van_der_Waals", base + "_Van_der_Waals.xls", "R*_and_epsilon"),
            ("VdW_exceptions", base + "_VdW_exceptions.xls", "A/r^12-B/r^6"),
            ("partial_charges", base + "_partial_charges.xls", "water_and_ions"),
        ]:
            f.write("%-18s\t%s\t%s\n" % (k, v, r))

    # The map from OPLS atom types to our type names, for the residue tools and for users
    # who bring GROMACS topologies.
    table(os.path.join(out, "OPLS_type_names.xls"),
          "string\tstring\tstring", "opls\tType\tClass",
          [[n, type_of[n], atomtypes[n]["cls"]] for n in atomtypes if n in type_of])
    log.append("OPLS: %d types, %d bonds, %d angles, %d torsion keys (%d partly wild lines "
               "left out), %d impropers" % (len(params), len(bonds), len(angles), len(torsions),
                                          partial, len(impropers)))
    return [(n, m) for n, (m, s, e, c) in params.items()]


def write_atom_types(out, amber, opls_types):
    rows = collections.OrderedDict()
    for n, m in amber:
        rows[n] = m
    for n, m in opls_types:
        rows.setdefault(n, m)
    if "OW" not in rows or "HW" not in rows:
        raise SystemExit("the atom-type table needs OW and HW")
    if len(rows) > MAX_DATA_LINES:
        raise SystemExit("%d atom types exceed the table's %d" % (len(rows), MAX_DATA_LINES))
    table(os.path.join(out, ATOM_TYPE_FILE), "string\tdouble\tstring", "Type\tMass\tForce_field",
          [[n, fmt(m), ("AMBER94" if n in dict(amber) else "OPLS")
            + ("+OPLS" if n in dict(amber) and n in dict(opls_types) else "")]
           for n, m in rows.items()])
    return len(rows)


def generate(top, out):
    os.makedirs(out, exist_ok=True)
    log = []
    amber = amber94(top, out, log)
    opls_types = opls(top, out, log, amber)
    n = write_atom_types(out, amber, opls_types)
    log.append("atom-type table: %d types" % n)
    with open(os.path.join(out, "default.ff"), "w", newline="\n") as f:
        f.write("AMBER94\n")
    return log


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--top", default=gmx.top_dir_default(), help="GROMACS 'top' folder")
    p.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                 "data", "ForceField"))
    a = p.parse_args()
    if not a.top:
        raise SystemExit("GROMACS force fields not found; install the gromacs-data package")
    for line in generate(a.top, a.out):
        print(line)


if __name__ == "__main__":
    main()
