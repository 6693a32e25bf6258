// Fine atom types: atom classes finer than, and independent of, any force
// field's types. The process-wide table interns their names as small stable
// integers and keeps, per fine type, its names in the naming conventions
// ("Name", "PDB", "PDB2", "SYBYL") and its type and partial charge (e) in each
// force field. Also the residue template tables built from a template model.
#pragma once

#include "core/text.h"
#include "model/element.h"

#include <map>
#include <set>
#include <vector>

namespace CX
{

class Model;

namespace Fine_type
{

// The value of a mapping that carries none.
constexpr double no_value = 12345;

bool exists(const char* name);
// Flaw "No Fine_type - <name>" for an unknown name.
int index(const char* name);
// The fine type of the oxygen of the force field's own water (the templates' "water_O", TIP3P);
// 0, which no atom's fine type is, while it is not registered.
int water_oxygen();
// Flaw "No Fine_type - <index>" for an unknown index.
const char* name(int index);
// The fine type's name in the scheme, or null; value receives the mapped value
// when it has one.
const char* name_in(const char* fine_type, const char* scheme, double* value);
// Records a mapping; a different earlier mapping stays and the user is warned.
void map(const char* fine_type, const char* name, double value, const char* scheme);
// Appends every force field that some fine type maps to, in byte order.
void force_fields(std::vector<Text>& names);
// Flaw when the name exists.
void add(const char* name);

// Fills the residue template tables once from the template file (a model file);
// a failed load leaves them empty for the next request.
void fill_residue_tables(const char* template_file);
// Fills them from a model already holding the templates.
void fill_residue_tables_from(Model& templates);

// The residue template tables, keyed by fine type name (the last by "<PDB
// name>-<residue>", with the names of both PDB conventions and, where they
// differ from every PDB name of the residue, the force field's atom names).
const std::map<Text, Text>& hydrogen_type_of();
// Every hydrogen bonded to an atom of the fine type, in bond order (HB2, HB3).
const std::map<Text, std::vector<Text>>& hydrogen_types_of();
// The residue names of the templates that name their atoms as PDB files do
// ("ALA", "NALA", "CYX", "ACE").
const std::set<Text>& template_residue_names();
const std::map<Text, int>& hydrogen_count_of();
const std::map<Text, double>& Qint_of();
const std::map<Text, Text>& fine_type_of_pdb_name();

// An atom of a residue template: its fine type and PDB name (current convention).
struct Template_atom {
    Text fine_type;
    Text pdb_name;
    Element element;
    bool hydrogen() const { return element == 1; }
};
// Whether the name is that of a nucleotide template: DA, DC, DG, DT, RA, RC, RG, RU, and their
// 5' and 3' ends and free forms (DA5, DA3, DAN).
bool is_nucleotide_template(const Text& name);
// The atoms of the template of that residue name, in template order; none for an unknown name.
const std::vector<Template_atom>& template_atoms(const Text& residue_name);

} // namespace Fine_type

} // namespace CX
