// Builds the peptide Ala-Gly-Ala, runs 1 ps of molecular dynamics at 300 K and writes the
// averages of its energy and temperature to the report file "peptide dynamics.txt".
var model = project.current_model();
model.sequence().build("ALA GLY ALA");
var md = model.MD();
md.set_duration(1);
md.set_desired_temperature(300);
md.run();
var energy = model.monitor("Energy");
var temperature = model.monitor("Temperature");
out.string("peptide dynamics.txt", "atoms " + model.atom_count() + ", residues " + model.residue_count());
out.string("peptide dynamics.txt", "energy " + energy.average() + " kcal/mol, temperature " +
           temperature.average() + " K");
