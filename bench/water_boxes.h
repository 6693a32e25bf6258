// Water boxes tiled from the test data's Water_27.cxm (27 waters, 648 atoms in a 2 x 2 x 2 tiling),
// written as the program's native files, with their sites for a peer. Lengths in Å.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench
{

// One site of a water box: the oxygen first, then its two hydrogens.
struct Water_site {
    double x, y, z, charge;
};

// The rows of the test box: the header up to the atom table, the atom rows, and the box edge.
struct Template {
    std::vector<std::string> header; // from the MM types table to the atom table's column names
    std::vector<std::string> atoms;
    double edge = 0;
};

inline Template read_template(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    Template t;
    std::string line;
    bool in_types = false, in_atoms = false;
    int column_lines = 0;
    while (std::getline(in, line)) {
        if (line.rfind("@Box", 0) == 0)
            t.edge = std::stod(line.substr(4));
        if (line.rfind("@Table MM_types", 0) == 0) {
            in_types = true;
            continue;
        }
        if (line.rfind("@Table Atoms", 0) == 0) {
            in_types = false, in_atoms = true;
            continue;
        }
        if (in_types && !line.empty())
            t.header.push_back(line);
        if (in_atoms) {
            if (line.empty())
                break;
            if (column_lines++ < 2)
                t.header.push_back(line);
            else
                t.atoms.push_back(line);
        }
    }
    return t;
}

// The sites of the box tiled n times along each axis, centred on the origin.
inline std::vector<Water_site> tiled_sites(const Template& t, int n)
{
    std::vector<Water_site> sites;
    const double shift = (n - 1) * t.edge / 2;
    for (int copy = 0; copy < n * n * n; ++copy)
        for (const std::string& line : t.atoms) {
            std::istringstream row(line);
            std::string id, element;
            double x, y, z, q;
            row >> id >> element >> x >> y >> z >> q;
            sites.push_back({x + (t.edge * (copy % n) - shift), y + (t.edge * (copy / n % n) - shift),
                             z + (t.edge * (copy / (n * n)) - shift), q});
        }
    return sites;
}

// Waters of the template's types at the sites (a whole number of the template's copies) in a
// cubic box of the edge, written as a native model file.
inline void write_water_model(const Template& t, const std::vector<Water_site>& sites, double edge,
                              const std::filesystem::path& file)
{
    std::ostringstream atoms, bonds;
    const int per_copy = static_cast<int>(t.atoms.size());
    for (int index = 0; index < static_cast<int>(sites.size()); ++index) {
        std::istringstream row(t.atoms[index % per_copy]);
        std::string id, element, type;
        double x, y, z, q;
        row >> id >> element >> x >> y >> z >> q >> type;
        const Water_site& s = sites[index];
        char text[160];
        std::snprintf(text, sizeof text,
                      "%-6d %-2s %10.5f %10.5f %10.5f %7.4f %-14s %6d   -  0.0000    -      -        -      -\n", index,
                      element.c_str(), s.x, s.y, s.z, s.charge, type.c_str(), index / 3);
        atoms << text;
        if (index % 3 == 0)
            bonds << index << " " << index + 1 << " s - - \n" << index << " " << index + 2 << " s - - \n";
    }
    std::ofstream out(file);
    out.precision(10);
    out << "# Corvex format (*.cxm).\n\n@Comment_line tiled water box\n\n@Box " << edge << " " << edge << " " << edge
        << "\n\n@Table MM_types\n";
    for (std::size_t k = 0; k + 2 < t.header.size(); ++k)
        out << t.header[k] << "\n";
    out << "\n@Table Atoms " << sites.size() << "\n"
        << t.header[t.header.size() - 2] << "\n"
        << t.header.back() << "\n"
        << atoms.str() << "\n@Table Bonds " << 2 * sites.size() / 3
        << "\nstr  str  str   double   double   str\nID1  ID2 Order R-eqv    Force    Comment\n"
        << bonds.str() << "\n@End\n";
}

// The box tiled n times along each axis, written as a native model file; the sites for a peer.
inline std::vector<Water_site> write_tiled(const Template& t, int n, const std::filesystem::path& file)
{
    const std::vector<Water_site> sites = tiled_sites(t, n);
    write_water_model(t, sites, n * t.edge, file);
    return sites;
}

} // namespace bench
