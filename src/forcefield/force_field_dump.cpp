// Dumps of a loaded force field into the report folder: a definition file naming the table file
// of every kind of term, with the atom-type and partial-charge tables beside it.
#include "forcefield/force_field.h"

#include "core/logger.h"
#include "core/paths.h"
#include "forcefield/micro_object_type.h"

#include <QFile>
#include <QString>

namespace CX
{

namespace
{

// A text file of the report folder written line by line; every line is flushed when complete.
class Dump_file
{
public:
    explicit Dump_file(const Text& file_name) : path_(report_prefix() + file_name), file_(path_.to_QString())
    {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            throw Text("Can not open file ") + path_;
    }

    void line(const Text& text)
    {
        if (file_.write((text + "\n").c_str()) < 0 || !file_.flush())
            throw Text("Can not write file ") + path_;
    }

private:
    Text path_;
    QFile file_;
};

const char* const table_suffixes[] = {
    "_0_atom_types.xls",        "_1_bond.xls",          "_2_angle.xls",          "_3_torsional.xls",
    "_4_improper_torsions.xls", "_5_Van_der_Waals.xls", "_6_partial_charges.xls"};

} // namespace

Text Force_field::table_file_name(const Text& name, Table table)
{
    return name + table_suffixes[static_cast<int>(table)];
}

void Force_field::write_definition(const Text& dump_name) const
{
    Dump_file file(dump_name + ".ff");
    file.line("string          \tstring                     \tstring");
    file.line("Type            \tFile                       \tRemarks");
    file.line(Text("atom_type       \t") + write_atom_types(dump_name) + "\t");
    file.line(Text("bond_stretching   \t") + table_file_name(dump_name, Table::bond) + "\t");
    file.line(Text("angle_bending     \t") + table_file_name(dump_name, Table::angle) + "\t");
    file.line(Text("torsional         \t") + table_file_name(dump_name, Table::torsional) + "\t");
    file.line(Text("improper_torsional\t") + table_file_name(dump_name, Table::improper_torsions) + "\t");
    file.line(Text("Van_der_Waals     \t") + table_file_name(dump_name, Table::Van_der_Waals) + "\t");
    file.line(Text("partial_charges   \t") + write_partial_charges(dump_name) + "\t");
    file.line(Text("dielectric        \t") + dielectric + "\t");
    file.line(Text("14_electrostatic  \t") + scale_14_electrostatic + "\t");
    file.line(Text("14_Van_der_Waals  \t") + scale_14_Van_der_Waals + "\t");
    file.line(Text("sigma_rule        \t") + sigma_rule + "\t");
    file.line(Text("epsilon_rule      \t") + epsilon_rule + "\t");
}

Text Force_field::write_atom_types(const Text& dump_name) const
{
    const Text file_name = table_file_name(dump_name, Table::atom_types);
    Dump_file file(file_name);
    file.line("string \tdouble \tstring\t");
    file.line("Type   \tMass   \tReference\t");
    const Micro_object_type& types = Micro_object_type::instance();
    for (int i = 0; i < types.count(); ++i)
        file.line(Text(types.name(i)) + "\t\t");
    return file_name;
}

Text Force_field::write_partial_charges(const Text& dump_name) const
{
    const Text file_name = table_file_name(dump_name, Table::partial_charges);
    Dump_file file(file_name);
    file.line("string \tdouble \tstring   ");
    file.line("Type   \tCharge \tReference");
    const Micro_object_type& types = Micro_object_type::instance();
    for (const auto& [type, charge] : charges)
        file.line(Text(types.name(type)) + "\t" + (charge.defined ? Text(charge.charge) : Text()) + "\t");
    return file_name;
}

// The record of what the last definition read loaded; a dump that cannot be written is noted
// in the log and does not stop the read.
void Force_field::write_dump()
{
    try {
        write_definition("last");
    } catch (const Text& failure) {
        Logger::instance() << Text("Force field dump not written: ") + failure + "\n";
    }
}

} // namespace CX
