/*
 * Registers each file type through a static object built on the first call, so a repeated call
 * registers nothing twice; the numbers are the places in the list of formats.
 */
#include "formats/formats_start.h"

#include "formats/corvex_file.h"
#include "formats/hyperchem_file.h"
#include "formats/mol2_file.h"
#include "formats/pdb_file.h"
#include "formats/xyz_file.h"

namespace CX
{

void start_formats()
{
    static const File_type_registration<Hyperchem_file> hyperchem(0);
    static const File_type_registration<Mol2_file> mol2(1);
    static const File_type_registration<Corvex_file> corvex(2);
    static const File_type_registration<Pdb_file> pdb(3);
    static const File_type_registration<Xyz_file> xyz(4);
}

} // namespace CX
