#!/usr/bin/python3
"""The energy terms and forces of a typed model against OpenMM, from the same parameters.

bench/pdb_preparation_bench <file.pdb> 1 <prefix> [force field] writes the typed model
(<prefix>.cxm), the program's terms (<prefix>_terms.txt, kcal/mol) and forces (<prefix>_forces.txt,
kcal/mol/A) without cut-off. This script builds an OpenMM System of the same model from the data
files alone (types and charges of the fine types in FineType.cxm, parameters of the force field's
tables, impropers in the order of its improper-atoms table; the term lists enumerated here from the
bonds), evaluates it on the Reference platform, one force group per term, and prints each term of
both programs with their relative difference, and the largest difference of a force component.

Usage: /usr/bin/python3 tools/forcefield/openmm_check.py <data folder> <prefix> [AMBER94|OPLS]
Needs OpenMM's Python layer (Debian python3-simtk).
"""
import math
import os
import sys

import openmm
from openmm import unit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from residue_energies import Force_field, Molecule, fine_types, SQRT_TOLERANCE  # noqa: E402

KJ = 4.184  # kJ per kcal
GROUPS = ["bond", "angle", "improper", "torsion", "Van_der_Waals", "electrostatic"]  # force groups 0-5


def relations(m):
    """1-2 and 1-3 pairs (excluded) and 1-4 pairs (scaled), each pair once."""
    excluded, fourth = set(), set()
    for a in range(len(m.types)):
        for b in m.bound[a]:
            excluded.add((min(a, b), max(a, b)))
            for c in m.bound[b]:
                if c != a:
                    excluded.add((min(a, c), max(a, c)))
                    for d in m.bound[c]:
                        if d not in (a, b):
                            fourth.add((min(a, d), max(a, d)))
    return excluded, fourth - excluded


def system_of(m, ff):
    system = openmm.System()
    for _ in m.types:
        system.addParticle(1.0)
    t, x = m.types, m.positions
    bonds = openmm.HarmonicBondForce()
    for a, b in m.bonds:
        K, r0 = ff.bonds[(t[a], t[b])]
        bonds.addBond(a, b, r0 / 10, 2 * K * KJ * 100)
    angles = openmm.HarmonicAngleForce()
    for c, bound in enumerate(m.bound):
        for i in range(len(bound)):
            for j in range(i + 1, len(bound)):
                K, theta0 = ff.angles[(t[bound[i]], t[c], t[bound[j]])]
                angles.addAngle(bound[i], c, bound[j], theta0, 2 * K * KJ)
    torsions = openmm.PeriodicTorsionForce()
    for J, K_ in m.bonds:
        for I in m.bound[J]:
            for L in m.bound[K_]:
                if I in (J, K_) or L in (J, K_) or I == L:
                    continue
                for divider, n, V, gamma in ff.torsion((t[I], t[J], t[K_], t[L])):
                    if V >= SQRT_TOLERANCE:
                        torsions.addTorsion(I, J, K_, L, n, gamma, V / divider * KJ)
    impropers = openmm.PeriodicTorsionForce()
    for c, bound in enumerate(m.bound):
        if len(bound) not in (3, 4) or m.fine[c] not in ff.improper_atoms:
            continue
        for outer in ff.improper_atoms[m.fine[c]]:
            atoms = [next((b for b in bound if m.names[b] == name), None) for name in outer]
            found = None if None in atoms else ff.improper(t[atoms[0]], t[atoms[1]], t[c], t[atoms[2]])
            if found and found[0] != 0:
                V, n = found
                impropers.addTorsion(atoms[0], atoms[1], c, atoms[2], n, math.pi, V * KJ)
    # Coulomb in a NonbondedForce, Lennard-Jones with the definition's combining rule in a
    # custom force: OpenMM's own rule is Lorentz-Berthelot only.
    s = ff.settings
    coulomb = openmm.NonbondedForce()
    coulomb.setNonbondedMethod(openmm.NonbondedForce.NoCutoff)
    sigma_rule = "0.5*(sigma1+sigma2)" if s["sigma_rule"] == "arithmetical" else "sqrt(sigma1*sigma2)"
    formula = "4*epsilon*((sigma/r)^12-(sigma/r)^6); sigma=%s; epsilon=sqrt(epsilon1*epsilon2)" % sigma_rule
    lj = openmm.CustomNonbondedForce(formula)
    lj.addPerParticleParameter("sigma")
    lj.addPerParticleParameter("epsilon")
    lj.setNonbondedMethod(openmm.CustomNonbondedForce.NoCutoff)
    lj14 = openmm.CustomBondForce("4*epsilon*((sigma/r)^12-(sigma/r)^6)")
    lj14.addPerBondParameter("sigma")
    lj14.addPerBondParameter("epsilon")
    sigma_epsilon = []
    for a in range(len(t)):
        R, epsilon = ff.Van_der_Waals[t[a]]
        sigma_epsilon.append((2 * R / 2 ** (1 / 6) / 10, epsilon * KJ))
        coulomb.addParticle(m.charges[a], 0.1, 0.0)
        lj.addParticle(list(sigma_epsilon[-1]))
    excluded, fourth = relations(m)
    for a, b in sorted(excluded | fourth):
        lj.addExclusion(a, b)
        scale = s["14_electrostatic"] / s["dielectric"] if (a, b) in fourth else 0.0
        coulomb.addException(a, b, m.charges[a] * m.charges[b] * scale, 0.1, 0.0)
    for a, b in sorted(fourth):
        (sa, ea), (sb, eb) = sigma_epsilon[a], sigma_epsilon[b]
        sigma = (sa + sb) / 2 if s["sigma_rule"] == "arithmetical" else math.sqrt(sa * sb)
        lj14.addBond(a, b, [sigma, math.sqrt(ea * eb) * s["14_Van_der_Waals"]])
    for group, forces in enumerate([[bonds], [angles], [impropers], [torsions], [lj, lj14], [coulomb]]):
        for force in forces:
            force.setForceGroup(group)
            system.addForce(force)
    return system


def main():
    data, prefix = sys.argv[1], sys.argv[2]
    field = sys.argv[3] if len(sys.argv) > 3 else "AMBER94"
    folder = os.path.join(data, "ForceField")
    ff = Force_field(folder, field)
    m = Molecule(prefix + ".cxm", fine_types(folder), field, fine_charges=True)
    system = system_of(m, ff)
    context = openmm.Context(system, openmm.VerletIntegrator(0.001), openmm.Platform.getPlatformByName("Reference"))
    context.setPositions([openmm.Vec3(*p) * 0.1 for p in m.positions])
    theirs = {}
    for group, name in enumerate(GROUPS):
        state = context.getState(getEnergy=True, groups={group})
        theirs[name] = state.getPotentialEnergy().value_in_unit(unit.kilojoule_per_mole) / KJ
    with open(prefix + "_terms.txt") as f:
        ours = {name: float(value) for name, value in (line.split() for line in f)}
    print("%-14s %20s %20s %10s" % ("term", "Tidewell", "OpenMM", "relative"))
    for name in GROUPS:
        a, b = ours[name], theirs[name]
        print("%-14s %20.10f %20.10f %10.2e" % (name, a, b, abs(a - b) / max(abs(b), 1e-300)))
    forces = context.getState(getForces=True).getForces(asNumpy=False)
    worst, at = 0.0, -1
    with open(prefix + "_forces.txt") as f:
        for i, line in enumerate(f):
            mine = [float(v) for v in line.split()]
            other = [c.value_in_unit(unit.kilojoule_per_mole / unit.nanometer) / KJ / 10 for c in forces[i]]
            difference = max(abs(p - q) for p, q in zip(mine, other))
            if difference > worst:
                worst, at = difference, i
    print("largest force component difference %.3e kcal/mol/A (atom %d of %d)" % (worst, at, len(m.types)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
