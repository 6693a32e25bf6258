#!/usr/bin/env python3
"""Reference values of the non-bonded tests, computed straight from the data files and the
textbook formulas, independently of the program's code.

For each HyperChem file of the tests (atoms typed by force-field type, charges, no bonds
expected) it sums over every pair of atoms the Lennard-Jones energy A/r^12 - B/r^6 with the
AMBER94 parameters of data/ForceField (R*_ij = R*_i + R*_j, eps_ij = sqrt(eps_i eps_j),
A = eps R*^12, B = 2 eps R*^6) and the Coulomb energy 332.0636 q_i q_j / r, and prints the
energy (kcal/mol) and the RMS of the force components (kcal/(mol A)).

Usage: tools/testfiles/nonbonded_reference.py [data folder]   (default: data/)
"""
import math
import os
import sys

COULOMB = 332.0636


def read_hin(path):
    atoms = []
    with open(path) as f:
        for line in f:
            w = line.split()
            if w and w[0] == "atom":
                # atom <n> <name> <element> <type> <flags> <charge> <x> <y> <z> <bond count> ...
                if int(w[10]) != 0:
                    sys.exit(f"{path}: atom {w[1]} has bonds; the reference covers non-bonded pairs only")
                atoms.append((w[4], float(w[6]), float(w[7]), float(w[8]), float(w[9])))
    return atoms


def read_van_der_waals(path):
    table = {}
    with open(path) as f:
        for line in f.readlines()[2:]:
            w = line.split()
            if len(w) >= 3:
                table[w[0]] = (float(w[1]), float(w[2]))
    return table


def reference(atoms, vdw):
    n = len(atoms)
    energy = 0.0
    forces = [[0.0, 0.0, 0.0] for _ in range(n)]
    for i in range(n):
        ti, qi, xi, yi, zi = atoms[i]
        Ri, ei = vdw[ti]
        fi = forces[i]
        for j in range(i + 1, n):
            tj, qj, xj, yj, zj = atoms[j]
            Rj, ej = vdw[tj]
            R = Ri + Rj
            eps = math.sqrt(ei * ej)
            A = eps * R ** 12
            B = 2 * eps * R ** 6
            dx, dy, dz = xi - xj, yi - yj, zi - zj
            r2 = dx * dx + dy * dy + dz * dz
            r6 = r2 * r2 * r2
            r = math.sqrt(r2)
            energy += A / (r6 * r6) - B / r6 + COULOMB * qi * qj / r
            s = (12 * A / (r6 * r6) - 6 * B / r6) / r2 + COULOMB * qi * qj / (r2 * r)
            fj = forces[j]
            fi[0] += s * dx; fi[1] += s * dy; fi[2] += s * dz
            fj[0] -= s * dx; fj[1] -= s * dy; fj[2] -= s * dz
    rms = math.sqrt(sum(c * c for f in forces for c in f) / (3 * n))
    return energy, rms


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data")
    vdw = read_van_der_waals(os.path.join(data, "ForceField", "AMBER94_Van_der_Waals.xls"))
    for name in ("I512.hin", "I4096.hin"):
        energy, rms = reference(read_hin(os.path.join(data, "Tests", name)), vdw)
        print(f"{name}: E = {energy:.15g} kcal/mol, RMS force = {rms:.15g} kcal/(mol A)")


if __name__ == "__main__":
    main()
