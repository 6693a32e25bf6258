#!/usr/bin/python3
"""Writes the proteins the protein benchmarks time, with OpenMM's Modeller.

Usage: protein_systems.py <crambin PDB file> <output folder> <name>...
Names:
  solvated     crambin with hydrogens in a 10 A layer of water with 0.1 M NaCl (about 11,000 atoms)
  solvated4    the solvated box tiled 2 x 2 x 1, four proteins (about 44,000 atoms)
  vacuum<N>    N copies of crambin with hydrogens side by side without a box (N x 642 atoms)
  modeller_<force field>_<seed>
               crambin as a new user solvates it: hydrogens by the force field (amber14 or
               amber99sb), a 1 nm layer of TIP3P water and 0.05 M NaCl placed at random with the
               seed; written whole as <name>.pdb, the way Modeller writes it (contacts across the
               box edge included), with <name>.xml and <name>_state.xml (that force field,
               flexible TIP3P, 9 A reaction-field cut-off)
For each name: <name>_protein.pdb (the protein atoms, named as the program's residue templates
name them), <name>_water.txt (each water and ion, one a line: residue name and x y z of each atom
in A, the order of the PDB file) when the model has solvent, <name>_box.txt (the box edges in A)
when it has a box, and <name>.xml and <name>_state.xml: OpenMM's system (AMBER96 with flexible
TIP3P, no constraints; 9 A reaction-field cut-off in the box, no cut-off without one) and its
positions, serialised for the benchmark's C++ side. <name>_gb.xml adds GBSA-OBC to a vacuum model;
<name>_constrained.xml is a box model at OpenMM's usual production setting (bonds to hydrogen
constrained, rigid TIP3P).
"""
import random
import sys

import openmm
import openmm.app as app
import openmm.unit as unit


def crambin_with_hydrogens(pdb_file, force_field):
    pdb = app.PDBFile(pdb_file)
    modeller = app.Modeller(pdb.topology, pdb.positions)
    modeller.addHydrogens(force_field)
    # The program's templates name the first N-terminal hydrogen H1 (Modeller writes PDB v3's H).
    first = next(modeller.topology.residues())
    for atom in first.atoms():
        if atom.name == 'H':
            atom.name = 'H1'
    return modeller


def tiled(modeller, copies, shift_nm):
    """copies = (nx, ny, nz) of the model, shifted by shift_nm along each axis."""
    out = app.Modeller(app.Topology(), [])
    nx, ny, nz = copies
    for i in range(nx):
        for j in range(ny):
            for k in range(nz):
                d = openmm.Vec3(i * shift_nm[0], j * shift_nm[1], k * shift_nm[2]) * unit.nanometer
                out.add(modeller.topology, [p + d for p in modeller.positions])
    return out


def serialise_system(force_field, topology, file, **options):
    system = force_field.createSystem(topology, removeCMMotion=False, **options)
    for force in system.getForces():
        if isinstance(force, openmm.NonbondedForce):
            force.setUseDispersionCorrection(False)
    with open(file, 'w') as f:
        f.write(openmm.XmlSerializer.serialize(system))
    return system


def write(folder, name, modeller, force_field, box_nm):
    topology, positions = modeller.topology, modeller.positions
    solvent = ('HOH', 'NA', 'CL')
    protein = app.Modeller(topology, positions)
    protein.delete([r for r in topology.residues() if r.name in solvent])
    with open(f'{folder}/{name}_protein.pdb', 'w') as f:
        app.PDBFile.writeFile(protein.topology, protein.positions, f)
    rows = []
    for residue in topology.residues():
        if residue.name in solvent:
            xyz = [positions[a.index].value_in_unit(unit.angstrom) for a in residue.atoms()]
            rows.append(residue.name + ' ' + ' '.join(f'{v:.4f}' for p in xyz for v in p))
    if rows:
        with open(f'{folder}/{name}_water.txt', 'w') as f:
            f.write('\n'.join(rows) + '\n')
    if box_nm:
        topology.setPeriodicBoxVectors([openmm.Vec3(box_nm[0], 0, 0), openmm.Vec3(0, box_nm[1], 0),
                                        openmm.Vec3(0, 0, box_nm[2])] * unit.nanometer)
        with open(f'{folder}/{name}_box.txt', 'w') as f:
            f.write(' '.join(f'{10 * e:.5f}' for e in box_nm) + '\n')
        method = dict(nonbondedMethod=app.CutoffPeriodic, nonbondedCutoff=0.9 * unit.nanometer)
    else:
        method = dict(nonbondedMethod=app.NoCutoff)
    system = serialise_system(force_field, topology, f'{folder}/{name}.xml', constraints=None, rigidWater=False,
                              **method)
    if box_nm:
        serialise_system(force_field, topology, f'{folder}/{name}_constrained.xml', constraints=app.HBonds,
                         rigidWater=True, **method)
    if not box_nm:
        gb = app.ForceField('amber96.xml', 'amber96_obc.xml').createSystem(
            topology, constraints=None, removeCMMotion=False, nonbondedMethod=app.NoCutoff)
        with open(f'{folder}/{name}_gb.xml', 'w') as f:
            f.write(openmm.XmlSerializer.serialize(gb))
    context = openmm.Context(system, openmm.VerletIntegrator(0.001), openmm.Platform.getPlatformByName('Reference'))
    if box_nm:
        context.setPeriodicBoxVectors(*topology.getPeriodicBoxVectors())
    context.setPositions(positions)
    with open(f'{folder}/{name}_state.xml', 'w') as f:
        f.write(openmm.XmlSerializer.serialize(context.getState(getPositions=True)))
    print(f'{name}: {topology.getNumAtoms()} atoms')


def modeller_output(pdb_file, folder, name):
    _, field, seed = name.split('_')
    files = {'amber14': ('amber14-all.xml', 'amber14/tip3p.xml'), 'amber99sb': ('amber99sb.xml', 'tip3p.xml')}
    if field not in files:
        sys.exit(f'protein_systems.py: no force field {field} (amber14, amber99sb)')
    random.seed(int(seed))
    force_field = app.ForceField(*files[field])
    pdb = app.PDBFile(pdb_file)
    modeller = app.Modeller(pdb.topology, pdb.positions)
    modeller.addHydrogens(force_field)
    modeller.addSolvent(force_field, model='tip3p', padding=1.0 * unit.nanometer, ionicStrength=0.05 * unit.molar)
    with open(f'{folder}/{name}.pdb', 'w') as f:
        app.PDBFile.writeFile(modeller.topology, modeller.positions, f)
    system = force_field.createSystem(modeller.topology, constraints=None, rigidWater=False, removeCMMotion=False,
                                      nonbondedMethod=app.CutoffPeriodic, nonbondedCutoff=0.9 * unit.nanometer)
    with open(f'{folder}/{name}.xml', 'w') as f:
        f.write(openmm.XmlSerializer.serialize(system))
    context = openmm.Context(system, openmm.VerletIntegrator(0.001), openmm.Platform.getPlatformByName('Reference'))
    context.setPeriodicBoxVectors(*modeller.topology.getPeriodicBoxVectors())
    context.setPositions(modeller.positions)
    with open(f'{folder}/{name}_state.xml', 'w') as f:
        f.write(openmm.XmlSerializer.serialize(context.getState(getPositions=True)))
    print(f'{name}: {modeller.topology.getNumAtoms()} atoms')


def main():
    pdb_file, folder, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    # The same waters and ions in every run: Modeller places ions at random.
    random.seed(51)
    force_field = app.ForceField('amber96.xml', 'tip3p.xml')
    crambin = crambin_with_hydrogens(pdb_file, force_field)
    solvated = None
    for name in names:
        if name.startswith('modeller_'):
            modeller_output(pdb_file, folder, name)
        elif name.startswith('solvated'):
            if solvated is None:
                solvated = app.Modeller(crambin.topology, crambin.positions)
                solvated.addSolvent(force_field, padding=1.0 * unit.nanometer, ionicStrength=0.1 * unit.molar)
            edge = solvated.topology.getPeriodicBoxVectors()[0][0].value_in_unit(unit.nanometer)
            copies = (1, 1, 1) if name == 'solvated' else (2, 2, 1)
            model = tiled(solvated, copies, (edge, edge, edge))
            write(folder, name, model, force_field, [edge * c for c in copies])
        elif name.startswith('vacuum'):
            n = int(name[len('vacuum'):])
            side = round(n ** (1 / 3) + 0.499)
            # Crambin spans about 3 nm; copies 4 nm apart on a grid.
            grid = app.Modeller(app.Topology(), [])
            for c in range(n):
                d = openmm.Vec3(4.0 * (c % side), 4.0 * (c // side % side), 4.0 * (c // side // side))
                grid.add(crambin.topology, [p + d * unit.nanometer for p in crambin.positions])
            write(folder, name, grid, force_field, None)
        else:
            sys.exit(f'protein_systems.py: unknown name {name}')


if __name__ == '__main__':
    main()
