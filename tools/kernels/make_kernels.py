#!/usr/bin/env python3
"""Writes the free-drawing panel's kernel molecules (data/Kernels/<name>.cxm, native format) and
their button icons (<name>.png, drawn as SVG and rendered with rsvg-convert, Debian package
librsvg2-bin), from standard gas-phase geometries: the experimental bond lengths and angles of
the NIST Computational Chemistry Comparison and Benchmark Database (CCCBDB, release 22, section
"Experimental geometry data").

    tools/kernels/make_kernels.py [repository root]
"""
import math
import os
import subprocess
import sys


def rotate2(v, degrees):
    a = math.radians(degrees)
    return (v[0] * math.cos(a) - v[1] * math.sin(a), v[0] * math.sin(a) + v[1] * math.cos(a))


def planar_pair(centre, length, angle, axis=(0.0, -1.0)):
    """Two atoms bound to centre at the length, the angle between them bisected by axis."""
    out = []
    for sign in (-1, 1):
        d = rotate2(axis, sign * angle / 2)
        out.append((centre[0] + length * d[0], centre[1] + length * d[1], 0.0))
    return out


def pyramid(length, angle):
    """Three atoms round a centre at the origin, each pair at the angle (a C3v pyramid)."""
    # The angle theta of each bond from the axis: cos(angle) = cos^2 t + sin^2 t cos 120.
    c = math.cos(math.radians(angle))
    cos_t = math.sqrt((c + 0.5) / 1.5)
    sin_t = math.sqrt(1 - cos_t ** 2)
    return [(length * sin_t * math.cos(math.radians(k)), length * sin_t * math.sin(math.radians(k)), -length * cos_t)
            for k in (0, 120, 240)]


def methane():
    d = 1.087 / math.sqrt(3)
    return [("C", (0, 0, 0))] + [("H", p) for p in ((d, d, d), (d, -d, -d), (-d, d, -d), (-d, -d, d))], \
        [(0, i, "s") for i in range(1, 5)]


def bent(centre_symbol, length, angle):
    return [(centre_symbol, (0, 0, 0))] + [("H", p) for p in planar_pair((0, 0), length, angle)], \
        [(0, 1, "s"), (0, 2, "s")]


def ammonia():
    return [("N", (0, 0, 0))] + [("H", p) for p in pyramid(1.012, 106.7)], [(0, i, "s") for i in range(1, 4)]


def ethylene():
    cc, ch, hch = 1.339, 1.087, 117.4
    atoms = [("C", (0, cc / 2, 0)), ("C", (0, -cc / 2, 0))]
    atoms += [("H", p) for p in planar_pair((0, cc / 2), ch, 360 - hch, (0, 1))]
    atoms += [("H", p) for p in planar_pair((0, -cc / 2), ch, 360 - hch, (0, -1))]
    return atoms, [(0, 1, "d"), (0, 2, "s"), (0, 3, "s"), (1, 4, "s"), (1, 5, "s")]


def formaldehyde():
    co, ch, hch = 1.205, 1.111, 116.1
    atoms = [("C", (0, 0, 0)), ("O", (0, co, 0))]
    atoms += [("H", p) for p in planar_pair((0, 0), ch, hch)]
    return atoms, [(0, 1, "d"), (0, 2, "s"), (0, 3, "s")]


def ring(bonds, angles):
    """A planar ring from its bond lengths and interior angles (degrees), walked in order."""
    points = [(0.0, 0.0)]
    heading = 0.0
    for i in range(len(bonds) - 1):
        points.append((points[-1][0] + bonds[i] * math.cos(math.radians(heading)),
                       points[-1][1] + bonds[i] * math.sin(math.radians(heading))))
        heading += 180 - angles[(i + 1) % len(angles)]
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    return [(p[0] - cx, p[1] - cy) for p in points]


def outward_hydrogen(points, i, length):
    """The hydrogen on ring atom i, on the bisector outside the ring."""
    p, a, b = points[i], points[i - 1], points[(i + 1) % len(points)]
    u = [(p[0] - a[0]), (p[1] - a[1])]
    v = [(p[0] - b[0]), (p[1] - b[1])]
    nu, nv = math.hypot(*u), math.hypot(*v)
    d = (u[0] / nu + v[0] / nv, u[1] / nu + v[1] / nv)
    nd = math.hypot(*d)
    return (p[0] + length * d[0] / nd, p[1] + length * d[1] / nd, 0.0)


def furan():
    # O1, C2, C3, C4, C5: O1-C2 1.362, C2=C3 1.361, C3-C4 1.431; C5-O1-C2 106.6,
    # O1-C2-C3 110.7, C2-C3-C4 106.1.
    points = ring([1.362, 1.361, 1.431, 1.361, 1.362], [106.6, 110.7, 106.1, 106.1, 110.7])
    atoms = [("O" if i == 0 else "C", (x, y, 0.0)) for i, (x, y) in enumerate(points)]
    atoms += [("H", outward_hydrogen(points, i, 1.075 if i in (1, 4) else 1.077)) for i in range(1, 5)]
    bonds = [(0, 1, "s"), (1, 2, "d"), (2, 3, "s"), (3, 4, "d"), (4, 0, "s")]
    bonds += [(i, i + 4, "s") for i in range(1, 5)]
    return atoms, bonds


def benzene():
    points = ring([1.397] * 6, [120.0] * 6)
    atoms = [("C", (x, y, 0.0)) for x, y in points]
    atoms += [("H", outward_hydrogen(points, i, 1.084)) for i in range(6)]
    bonds = [(i, (i + 1) % 6, "a") for i in range(6)] + [(i, i + 6, "s") for i in range(6)]
    return atoms, bonds


KERNELS = {
    "CH4": ("methane", methane),
    "H2O": ("water", lambda: bent("O", 0.958, 104.5)),
    "NH3": ("ammonia", ammonia),
    "H2S": ("hydrogen sulfide", lambda: bent("S", 1.336, 92.1)),
    "C2H4": ("ethylene", ethylene),
    "HCHO": ("formaldehyde", formaldehyde),
    "Furan": ("furan", furan),
    "Benzene": ("benzene", benzene),
}


def native_file(title, atoms, bonds):
    lines = ["# Corvex format (*.cxm).", f"# {title}: experimental geometry (NIST CCCBDB).", "",
             f"@Comment_line {title}", "", f"@Table Atoms  {len(atoms)}",
             "str  str double     double     double     double str            str str double  str  double double   "
             "double str",
             "ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*     Epsilon  "
             "Mass   Comment"]
    for i, (symbol, p) in enumerate(atoms):
        lines.append(f"{i:<4} {symbol:<3} {p[0]:10.5f} {p[1]:10.5f} {p[2]:10.5f}  0.0000 -                0   -  "
                     "0.0000    -      -        -      -")
    lines += ["", f"@Table Bonds  {len(bonds)}", "str  str  str   double   double   str",
              "ID1  ID2 Order R-eqv    Force    Comment"]
    lines += [f"{a:>4} {b:>4}    {order}        -        -" for a, b, order in bonds]
    return "\n".join(lines + ["", "@End", ""])


COLOURS = {"C": "#606060", "O": "#d03a2f", "N": "#3a5fcd", "H": "#e8e8e8", "S": "#d8b13a"}


def icon(atoms, bonds):
    xs = [p[0] for _, p in atoms]
    ys = [p[1] for _, p in atoms]
    span = max(max(xs) - min(xs), max(ys) - min(ys), 1.0)
    scale = 24 / span

    def at(p):
        return 16 + (p[0] - (max(xs) + min(xs)) / 2) * scale, 16 - (p[1] - (max(ys) + min(ys)) / 2) * scale

    body = []
    for a, b, _ in bonds:
        (x1, y1), (x2, y2) = at(atoms[a][1]), at(atoms[b][1])
        body.append(f'<line x1="{x1:.2f}" y1="{y1:.2f}" x2="{x2:.2f}" y2="{y2:.2f}" stroke="#8a8f88" '
                    'stroke-width="2"/>')
    for symbol, p in sorted(atoms, key=lambda atom: atom[1][2]):
        x, y = at(p)
        r = 2.6 if symbol == "H" else 4.2
        body.append(f'<circle cx="{x:.2f}" cy="{y:.2f}" r="{r}" fill="{COLOURS[symbol]}" stroke="#1f3f3d" '
                    'stroke-width="0.6"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">' + "".join(body) +
            "</svg>\n")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    kernels = os.path.join(root, "data", "Kernels")
    sources = os.path.join(root, "tools", "kernels", "svg")
    os.makedirs(kernels, exist_ok=True)
    os.makedirs(sources, exist_ok=True)
    for name, (title, make) in KERNELS.items():
        atoms, bonds = make()
        with open(os.path.join(kernels, name + ".cxm"), "w") as out:
            out.write(native_file(title, atoms, bonds))
        svg = os.path.join(sources, name + ".svg")
        with open(svg, "w") as out:
            out.write(icon(atoms, bonds))
        subprocess.run(["rsvg-convert", "-w", "32", "-h", "32", "-o", os.path.join(kernels, name + ".png"), svg],
                       check=True)


if __name__ == "__main__":
    main()
