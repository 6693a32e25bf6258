// Water-oxygen blocks, their site pairs, and Born blocks.
#include "solvation/solvation_lists.h"

#include "core/user.h"
#include "forcefield/pair_list_builder.h"

#include <algorithm>
#include <cmath>

namespace CX
{

Born_block::Born_block(int atom) : atom(atom)
{
    for (Pair_entry& e : entries)
        e = {atom, 0.0f, 0.0f};
}

void Water_block_writer::add(int partner)
{
    if (count_ % capacity == 0)
        blocks_.push_back({oxygen_, std::vector<int>(capacity, -1)});
    blocks_.back().partners[count_ % capacity] = partner;
    ++count_;
}

void make_Born_blocks(const std::vector<Atom_record>& records, int count, double radius, int last,
                      Born_block_list& blocks)
{
    blocks.clear();
    const double limit = radius * radius;
    for (int i = 0; i < count; ++i) {
        user().clock();
        const Atom_record& a = records[i];
        int listed = 0;
        for (int j = i + 1; j < count; ++j) {
            const Atom_record& b = records[j];
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            if (dx * dx + dy * dy + dz * dz + 1e-6 > limit)
                continue;
            if (listed % Born_block::capacity == 0)
                blocks.emplace_back(i);
            blocks.back().entries[listed % Born_block::capacity] = {j, 0.0f, 0.0f};
            ++listed;
        }
        if (listed % Born_block::capacity != 0)
            for (int k = listed % Born_block::capacity; k < Born_block::capacity; ++k)
                blocks.back().entries[k] = {last, 0.0f, 0.0f};
    }
}

namespace
{

// The site pairs of one site with the three sites of a partner molecule, two to a record.
class Couple_writer
{
public:
    Couple_writer(Pair_records& destination, int site, int last) : destination_(destination), site_(site), last_(last)
    {
    }
    void add(int partner, const Van_der_Waals_pair& p)
    {
        if (count_ % 2 == 0)
            destination_.emplace_back(site_);
        Pair_record& r = destination_.back();
        (count_ % 2 == 0 ? r.partner_1 : r.partner_2) = partner;
        (count_ % 2 == 0 ? r.A1 : r.A2) = static_cast<float>(p.A);
        (count_ % 2 == 0 ? r.B1 : r.B2) = static_cast<float>(p.B);
        ++count_;
    }
    // An odd last pair leaves the second slot empty, pointing at the last record.
    void finish()
    {
        if (count_ % 2 == 1)
            destination_.back().partner_2 = last_;
    }

private:
    Pair_records& destination_;
    int site_, last_;
    int count_ = 0;
};

} // namespace

void append_water_couples(const Water_blocks& blocks, const std::vector<Atom_record>& records,
                          const Water_couples_setup& setup, Pair_records& destination)
{
    // The positions packed together: most partners of a block are read only to be dropped by
    // their distance, and a whole record per partner would mostly miss the cache.
    const std::size_t n = records.size();
    std::vector<double> x(n), y(n), z(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = records[i].x, y[i] = records[i].y, z[i] = records[i].z;
    // The separation a − b with the image shift of k box edges along each axis.
    auto shifted = [&](int a, int b, const double k[3], double d[3]) {
        d[0] = x[a] - x[b] - k[0] * setup.edge[0];
        d[1] = y[a] - y[b] - k[1] * setup.edge[1];
        d[2] = z[a] - z[b] - k[2] * setup.edge[2];
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    // The nearest image's shift of a − b, in box edges along each axis.
    const double inverse[3] = {setup.box ? 1 / setup.edge[0] : 0.0, setup.box ? 1 / setup.edge[1] : 0.0,
                               setup.box ? 1 / setup.edge[2] : 0.0};
    // Most oxygen pairs of a list lie within half an edge of each other along an axis, where the
    // shift is 0; only the others take the rounding.
    auto nearest_shift = [&](int a, int b, double k[3]) {
        const double raw[3] = {x[a] - x[b], y[a] - y[b], z[a] - z[b]};
        for (int c = 0; c < 3; ++c) {
            const double s = raw[c] * inverse[c];
            k[c] = std::abs(s) < 0.5 ? 0.0 : std::trunc(s > 0 ? s + 0.5 : s - 0.5);
        }
    };
    auto separation = [&](int a, int b) {
        double d[3] = {x[a] - x[b], y[a] - y[b], z[a] - z[b]};
        if (setup.box)
            for (int c = 0; c < 3; ++c)
                d[c] = nearest_image(d[c], setup.edge[c]);
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    // No site of a molecule lies farther than reach from its oxygen: two molecules whose oxygens
    // are more than the radius and twice the reach apart have no site pair within the radius.
    double reach2 = 0;
    std::vector<char> seen(n, 0);
    auto reach_of = [&](int o) {
        if (seen[o])
            return;
        seen[o] = 1;
        for (int h : {o + 1, o + 2})
            reach2 = std::max(reach2, separation(o, h));
    };
    for (const Water_block& block : blocks) {
        reach_of(block.atom);
        for (int partner : block.partners)
            if (partner >= 0)
                reach_of(partner);
    }
    const double apart = setup.radius + 2 * std::sqrt(reach2) + 1e-6;
    // While that distance stays below half of every box edge, a site pair within the radius
    // lies at the image of its oxygens' nearest one; else each pair takes its own nearest image.
    const bool oxygen_image =
        !setup.box || 2 * apart < std::min({setup.edge[0], setup.edge[1], setup.edge[2]});
    const double limit = setup.radius * setup.radius;
    for (const Water_block& block : blocks) {
        user().clock();
        bool keep[3];
        for (int k = 0; k < 3; ++k)
            keep[k] = setup.keeps_distant && setup.keeps_distant(block.atom + k);
        const bool keeps_any = keep[0] || keep[1] || keep[2];
        for (int partner : block.partners) {
            if (partner < 0)
                continue;
            double k[3], d[3];
            nearest_shift(block.atom, partner, k);
            if (!keeps_any && shifted(block.atom, partner, k, d) > apart * apart)
                continue;
            for (int a = block.atom; a < block.atom + 3; ++a) {
                Couple_writer writer(destination, a, setup.last);
                for (int b = partner; b < partner + 3; ++b) {
                    const double r2 = oxygen_image ? shifted(a, b, k, d) : separation(a, b);
                    if (!keep[a - block.atom] && r2 + 1e-6 > limit)
                        continue;
                    const int hydrogens = (a != block.atom) + (b != partner);
                    writer.add(b, hydrogens == 0 ? setup.OO : hydrogens == 1 ? setup.OH : setup.HH);
                }
                writer.finish();
            }
        }
    }
}

} // namespace CX
