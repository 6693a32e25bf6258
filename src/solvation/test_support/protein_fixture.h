// A protein for the solvation tests and benchmarks: the heavy atoms of crambin (data/Tests/1crn.pdb)
// with bonds by distance, simple per-element charges and radii, and lengths and angles taken from
// the geometry as it stands. Copies side by side make larger proteins.
#pragma once

#include "core/paths.h"
#include "solvation/generalized_born.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace CX
{

struct Protein_fixture {
    std::vector<Site> positions;
    Born_topology topology;
};

inline double fixture_distance(const Site& a, const Site& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The first atom_limit heavy atoms of crambin (all when 0), repeated copies times 30 Å apart in x,
// read from the PDB file given or from the installation's test data.
inline Protein_fixture crambin(int atom_limit = 0, int copies = 1, Text pdb_file = Text())
{
    if (pdb_file.is_blank())
        pdb_file = data_folder() + "Tests/1crn.pdb";
    QFile file(pdb_file.to_QString());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((Text("Cannot read ") + pdb_file).c_str());
    std::vector<Site> one;
    std::vector<int> elements;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine());
        if (!line.startsWith("ATOM"))
            continue;
        const QString element = line.mid(76, 2).trimmed();
        elements.push_back(element == "C" ? 6 : element == "N" ? 7 : element == "O" ? 8 : 16);
        one.push_back({line.mid(30, 8).toDouble(), line.mid(38, 8).toDouble(), line.mid(46, 8).toDouble()});
        if (atom_limit > 0 && static_cast<int>(one.size()) == atom_limit)
            break;
    }
    Protein_fixture p;
    Born_topology& t = p.topology;
    const int n = static_cast<int>(one.size());
    for (int c = 0; c < copies; ++c)
        for (int i = 0; i < n; ++i) {
            p.positions.push_back({one[i][0] + 30.0 * c, one[i][1], one[i][2]});
            const int Z = elements[i];
            t.elements.push_back(Z);
            // Alternating signs spread over the chain give every pair term a share.
            const double magnitude = Z == 6 ? 0.25 : Z == 7 ? 0.45 : Z == 8 ? 0.55 : 0.2;
            t.charges.push_back((i % 3 == 0 ? -1 : 1) * magnitude * (Z == 6 ? 1 : -0.8));
            t.intrinsic_radii.push_back(Z == 6 ? 1.908 : Z == 7 ? 1.824 : Z == 8 ? 1.6612 : 2.0);
        }
    const int total = static_cast<int>(p.positions.size());
    t.bound.assign(total, {});
    for (int i = 0; i < total; ++i)
        for (int j = i + 1; j < total && j < i + 40; ++j)
            if (fixture_distance(p.positions[i], p.positions[j]) < (t.elements[i] == 16 || t.elements[j] == 16 ? 2.1 : 1.75))
                t.bound[i].push_back(j), t.bound[j].push_back(i);
    const std::vector<Site> geometry = p.positions;
    t.free_volume_bond_length = [geometry](int i, int j) { return fixture_distance(geometry[i], geometry[j]); };
    t.equilibrium_bond_length = t.free_volume_bond_length;
    t.equilibrium_angle = [geometry](int i, int j, int k) {
        const double a = fixture_distance(geometry[i], geometry[j]), b = fixture_distance(geometry[j], geometry[k]),
                     c = fixture_distance(geometry[i], geometry[k]);
        return std::acos((a * a + b * b - c * c) / (2 * a * b));
    };
    t.type_name = [elements = t.elements](int i) { return Text(elements[i]); };
    return p;
}

} // namespace CX
