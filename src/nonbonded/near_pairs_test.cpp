// The near pairs of a list against the whole list: the same forces while they hold, a new sift
// once they might not.
#include "nonbonded/near_pairs.h"
#include "nonbonded/test_support/kernel_fluid.h"
#include "nonbonded/test_support/lane_counts.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace CX
{

namespace
{

// A fluid of 300 atoms whose list holds every pair, in a box large enough that most pairs lie
// beyond the cut-off and the margin.
Fluid wide_fluid()
{
    Fluid fluid(300);
    fluid.setup.edge[0] = 30, fluid.setup.edge[1] = 31, fluid.setup.edge[2] = 32;
    return fluid;
}

bool same_blocks(const Pair_blocks& a, const Pair_blocks& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Pair_block)) == 0;
}

// Whether the forces and virial of the near pairs equal those of the whole list.
bool forces_agree(const Fluid& fluid, const Pair_blocks& near)
{
    Kernel_atoms whole = fluid.atoms, sifted = fluid.atoms;
    Kernel_virial v_whole, v_sifted;
    add_long_force(true, fluid.setup, whole, fluid.blocks, v_whole);
    add_long_force(true, fluid.setup, sifted, near, v_sifted);
    return largest_force(whole) > 0 && largest_difference(whole, sifted) <= 1e-12 * largest_force(whole) &&
           virial_difference(v_whole, v_sifted) <= 1e-10 * std::max(1.0, std::abs(v_whole.total));
}

} // namespace

class Near_pairs_test : public Test
{
public:
    Near_pairs_test() : Test("correctness") {}

    void run() override
    {
        same_forces_as_the_whole_list();
        held_while_no_atom_moved_half_the_margin();
        lists_that_are_not_sifted();
    }

private:
    // Without a box and at both nearest images, in every lane width, on one thread and on three.
    void same_forces_as_the_whole_list()
    {
        struct Case {
            bool box;
            Image_mode mode;
        };
        for (const Case c : {Case{false, nearest_offset}, Case{true, nearest_rounded}, Case{true, nearest_offset}})
            for (int lanes : lanes_here(*this, {2, 4, 8})) {
                Fluid fluid = wide_fluid();
                fluid.setup.box = c.box, fluid.setup.image_mode = c.mode, fluid.setup.widest_lanes = lanes;
                Near_pairs one, three;
                const Pair_blocks& near = one.of(fluid.blocks, 1, fluid.setup, fluid.atoms);
                CX_CHECK(&near != &fluid.blocks && listed_pairs(near) < listed_pairs(fluid.blocks) / 2);
                CX_CHECK(forces_agree(fluid, near));
                fluid.setup.threads = 3;
                CX_CHECK(same_blocks(near, three.of(fluid.blocks, 1, fluid.setup, fluid.atoms)));
            }
        end_sub_test();
    }

    void held_while_no_atom_moved_half_the_margin()
    {
        Fluid fluid = wide_fluid();
        Near_pairs near;
        near.of(fluid.blocks, 1, fluid.setup, fluid.atoms);
        // Pairs about the cut-off and the margin apart brought a little less than the margin closer,
        // each atom half the way, and every atom a box edge on: the near pairs still give the whole
        // list's forces.
        const double reach = fluid.setup.effective_cutoff() + Near_pairs::margin;
        const double step = Near_pairs::margin / 2 - 1e-3;
        std::vector<char> moved(fluid.atoms.count(), 0);
        int closer = 0;
        for (const Pair_block& block : fluid.blocks)
            for (const Pair_entry& e : block.entries) {
                Kernel_atom& a = fluid.atoms.atoms[block.atom];
                Kernel_atom& b = fluid.atoms.atoms[e.partner];
                double d[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
                for (int c = 0; c < 3; ++c)
                    d[c] = Reference_kernel::image(nearest_rounded, d[c], fluid.setup.edge[c], 0);
                const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (e.A < 0 || moved[block.atom] || moved[e.partner] || std::abs(r - reach) > 0.05)
                    continue;
                const double s = step / r;
                a.x -= d[0] * s, a.y -= d[1] * s, a.z -= d[2] * s;
                b.x += d[0] * s, b.y += d[1] * s, b.z += d[2] * s;
                moved[block.atom] = moved[e.partner] = 1;
                ++closer;
            }
        for (Kernel_atom& a : fluid.atoms.atoms)
            a.x += fluid.setup.edge[0];
        CX_CHECK(closer > 10);
        CX_CHECK(forces_agree(fluid, near.of(fluid.blocks, 1, fluid.setup, fluid.atoms)));
        CX_CHECK(near.sifts() == 1);
        // Each of these asks for a new sift.
        const int still = static_cast<int>(std::find(moved.begin(), moved.end(), 0) - moved.begin());
        fluid.atoms.atoms[still].x += Near_pairs::margin / 2 + 2e-3;
        near.of(fluid.blocks, 1, fluid.setup, fluid.atoms);
        CX_CHECK(near.sifts() == 2);
        near.of(fluid.blocks, 2, fluid.setup, fluid.atoms);
        CX_CHECK(near.sifts() == 3);
        fluid.setup.edge[1] += 0.5;
        near.of(fluid.blocks, 2, fluid.setup, fluid.atoms);
        CX_CHECK(near.sifts() == 4);
        fluid.setup.cutoff -= 0.5;
        near.of(fluid.blocks, 2, fluid.setup, fluid.atoms);
        CX_CHECK(near.sifts() == 5);
        const Pair_blocks copy = fluid.blocks;
        near.of(copy, 2, fluid.setup, fluid.atoms);
        CX_CHECK(near.sifts() == 6);
        // What changes only the force, not where the pairs are, does not.
        fluid.setup.dielectric = 4, fluid.atoms.atoms[3].q = 0.9;
        near.of(copy, 2, fluid.setup, fluid.atoms);
        CX_CHECK(near.sifts() == 6);
        end_sub_test();
    }

    // Images other than the nearest, and a list that names an atom beyond the atoms, are walked
    // whole.
    void lists_that_are_not_sifted()
    {
        Fluid fluid = wide_fluid();
        Near_pairs near;
        fluid.setup.image_mode = edge_by_sign;
        CX_CHECK(&near.of(fluid.blocks, 1, fluid.setup, fluid.atoms) == &fluid.blocks);
        fluid.setup.image_mode = nearest_rounded;
        fluid.blocks[5].entries[3].partner = fluid.atoms.count();
        CX_CHECK(&near.of(fluid.blocks, 1, fluid.setup, fluid.atoms) == &fluid.blocks);
        fluid.setup.threads = 3;
        CX_CHECK(&near.of(fluid.blocks, 1, fluid.setup, fluid.atoms) == &fluid.blocks);
        CX_CHECK(near.sifts() == 0);
        end_sub_test();
    }
};

static Near_pairs_test near_pairs_test;

} // namespace CX
