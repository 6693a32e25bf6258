"""Readers for the GROMACS force-field folders (amber94.ff, oplsaa.ff).

Only what the conversion needs: [ atomtypes ], [ bondtypes ], [ angletypes ],
[ dihedraltypes ], #define macros and residue databases (.rtp).  Preprocessor
conditionals are resolved with no symbols defined, so the #else branch of
'#ifdef HEAVY_H' is the one taken.
"""

import os


def _lines(path):
    """Data lines of an .itp/.rtp file: comments cut, conditionals resolved."""
    active = [True]
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.split(";", 1)[0].strip()
            if not line:
                continue
            if line.startswith("#ifdef") or line.startswith("#ifndef"):
                # No symbol is ever defined: #ifdef is false, #ifndef true.
                want = line.startswith("#ifndef")
                active.append(active[-1] and want)
                continue
            if line.startswith("#else"):
                parent = active[-2] if len(active) > 1 else True
                active[-1] = parent and not active[-1]
                continue
            if line.startswith("#endif"):
                if len(active) > 1:
                    active.pop()
                continue
            if not active[-1]:
                continue
            yield line


def sections(path):
    """List of (section name, [word lists]) in file order; #define lines go to '#define'."""
    out = []
    current = None
    for line in _lines(path):
        if line.startswith("#include"):
            continue
        if line.startswith("#define"):
            out.append(("#define", [line.split()[1:]]))
            continue
        if line.startswith("["):
            current = (line.strip("[] ").strip(), [])
            out.append(current)
            continue
        if current is not None:
            current[1].append(line.split())
    return out


def rows(path, name):
    """All rows of every section called name."""
    result = []
    for sec, body in sections(path):
        if sec == name:
            result.extend(body)
    return result


def defines(path):
    result = {}
    for sec, body in sections(path):
        if sec == "#define":
            for words in body:
                result[words[0]] = words[1:]
    return result


def read_rtp(path):
    """Residue database: {residue: {'atoms': [(name, type, charge, cgnr)], 'bonds': [...],
    'impropers': [...]}} in file order."""
    residues = {}
    order = []
    res = None
    sub = None
    for line in _lines(path):
        if line.startswith("["):
            name = line.strip("[] ").strip()
            if name in ("atoms", "bonds", "impropers", "dihedrals", "exclusions", "cmap"):
                sub = name
                if res is not None:
                    res.setdefault(sub, [])
            elif name == "bondedtypes":
                res, sub = None, None
            else:
                res = {"atoms": [], "bonds": [], "impropers": [], "dihedrals": []}
                residues[name] = res
                order.append(name)
                sub = None
            continue
        if res is None or sub is None:
            continue
        w = line.split()
        if sub == "atoms":
            res["atoms"].append((w[0], w[1], float(w[2]), int(w[3])))
        else:
            res.setdefault(sub, []).append(w)
    return residues, order


def top_dir_default():
    for d in ("/usr/share/gromacs/top",):
        if os.path.isdir(os.path.join(d, "amber94.ff")):
            return d
    return None


def read_tdb(path):
    """Termini database: {entry: {'replace': {atom: (type, charge)}, 'add': [(count, type, charge)]}}."""
    entries = {}
    entry = sub = None
    pending_add = None
    for line in _lines(path):
        if line.startswith("["):
            name = line.strip("[] ").strip()
            if name in ("replace", "add", "delete", "impropers"):
                sub = name
            else:
                entry = entries.setdefault(name, {"replace": {}, "add": []})
                sub = None
            continue
        if entry is None:
            continue
        w = line.split()
        if sub == "replace":
            old, rest = w[0], w[-3:]
            entry["replace"][old] = (rest[0], float(rest[2]))
        elif sub == "add":
            if pending_add is None:
                pending_add = int(w[0])
            else:
                entry["add"].append((pending_add, w[0], float(w[2])))
                pending_add = None
    return entries
