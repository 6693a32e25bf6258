// The pair-list kernels against their reference twin, against finite differences of the energy
// they derive from, and on the image and switching examples that fix their conventions.
#include "core/text.h"
#include "nonbonded/pair_kernels.h"
#include "nonbonded/test_support/kernel_fluid.h"
#include "nonbonded/test_support/lane_counts.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include <QString>

namespace CX
{

namespace
{

// Scaled by 1 / dielectric wherever it is used. The formula checks compare with the kernels to a
// relative 1e-11, so this value must agree with the kernels' own to at least that many digits.
constexpr double k_coulomb = 332.05382;

// The energy whose gradient the long-force kernel gives without a box: Lennard-Jones plus the
// reaction-field Coulomb term k q q (1/r + r²/(2Rc³) − 3/(2Rc)), both zero beyond Rc.
double long_force_energy(const Fluid& fluid)
{
    // Only the plain cut-off is applied and no image is taken, so the result matches the kernel
    // only while setup.box is false.
    const double Rc = fluid.setup.cutoff;
    const double k = k_coulomb / fluid.setup.dielectric;
    double E = 0;
    for (const Pair_block& block : fluid.blocks)
        for (const Pair_entry& e : block.entries) {
            const Kernel_atom& a = fluid.atoms.atoms[block.atom];
            const Kernel_atom& b = fluid.atoms.atoms[e.partner];
            // The 1e-6 softens r² just as the kernels do. It is a constant, so the gradient still
            // runs along the plain difference of the coordinates, but r itself shifts slightly,
            // and leaving it out would spoil the tight comparisons.
            const double r2 = std::pow(a.x - b.x, 2) + std::pow(a.y - b.y, 2) + std::pow(a.z - b.z, 2) + 1e-6;
            // A negative A marks an empty slot, whose partner must not be relied on. A pair at
            // exactly Rc counts as outside.
            if (e.A < 0 || r2 >= Rc * Rc)
                continue;
            const double r = std::sqrt(r2);
            // At r = Rc the bracket is 1/Rc + 1/(2Rc) − 3/(2Rc) = 0, and its slope −1/Rc² + Rc/Rc³
            // is 0 too, so the Coulomb part fades out smoothly. The Lennard-Jones part is simply
            // cut and jumps there, so a pair that crossed Rc within a finite-difference step would
            // upset the numeric gradient.
            E += e.A / std::pow(r, 12) - e.B / std::pow(r, 6) +
                 k * a.q * b.q * (1 / r + r2 / (2 * Rc * Rc * Rc) - 1.5 / Rc);
        }
    return E;
}

// The sub-tests loop over this list, so a new switch group is covered by them only once it is
// added here.
const Switch_group groups[] = {Switch_group::cutoff, Switch_group::cubic, Switch_group::degree_11};

} // namespace

// Comparison with Reference_kernel finds errors in the fast forms only; the energy gradients and
// the pair-by-pair formulas are what would show a mistake both share. The kernels add to the
// forces and sums they are handed, so the comparisons start from fresh copies or zero the forces
// first.
class Pair_kernels_test : public Test
{
public:
    Pair_kernels_test() : Test("correctness") {}

    // The sub-tests build their own atoms, lists and setup, so none relies on what an earlier one
    // left behind and their order is free.
    void run() override
    {
        image_examples();
        switch_ends();
        kernels_equal_reference();
        scalar_and_packed_agree();
        forces_are_energy_gradients();
        gates_and_empty_slots();
        threads_agree();
        boxes();
        indices_beyond_the_atoms();
        energies_by_formula();
        energies_and_forces_agree();
        one_walk_for_both();
    }

private:
    void image_examples()
    {
        // A displacement of 1.2 L: one correction by 2d/L (folded) overshoots to -0.8 L.
        const double L = 10;
        // Indexed by the numeric value of Image_mode. Mode 0 leaves 12 alone; the nearest-image
        // modes take off one edge, 12 − 10 = 2; mode 4 takes the whole part of 2 · 12 / 10 = 2.4,
        // which is two edges, and lands on −8.
        const double expected[] = {12, 2, 2, 2, -8, 2, 2};
        for (int mode = 0; mode <= 6; ++mode)
            CX_CHECK_EQUAL(Reference_kernel::image(mode, 1.2 * L, L, 2000), expected[mode], 1e-12);
        // Half an edge: nearest_offset floors s + 0.5, nearest_rounded rounds halves away from zero.
        CX_CHECK(Reference_kernel::image(6, -1, 2, 2000) == -1);
        // With s = −1/2, rounding away from zero gives −1 and the image −1 + 2 = 1. The floor of
        // −0.5 + 0.5 is 0, which leaves −1 in the check before.
        CX_CHECK(Reference_kernel::image(1, -1, 2, 2000) == 1);
        // At +1 the two conventions meet: the floor of 0.5 + 0.5 and the rounded 0.5 are both 1,
        // so both give 1 − 2 = −1. Only the negative half edge tells them apart.
        CX_CHECK(Reference_kernel::image(6, 1, 2, 2000) == -1);
        CX_CHECK(Reference_kernel::image(1, 1, 2, 2000) == -1);
        // The kernels apply the same conventions: two atoms 1.2 L apart along x, L = 10.
        for (int mode = 0; mode <= 6; ++mode) {
            // The expected force below has no Coulomb term and puts atom 0 at the origin, so the
            // test counts on resize leaving coordinates and charges at zero.
            Kernel_atoms atoms;
            atoms.resize(2);
            atoms.atoms[1].x = 12;
            Pair_blocks blocks{Pair_block(0)};
            // Partner 1, A = 0, B = 1. A zero A is still a filled slot, since only a negative one
            // means empty, and it leaves the r⁻⁶ attraction alone to be checked.
            blocks[0].entries[0] = {1, 0.0f, 1.0f};
            Kernel_setup setup;
            setup.box = true;
            setup.edge[0] = setup.edge[1] = setup.edge[2] = L;
            setup.image_mode = static_cast<Image_mode>(mode);
            Kernel_virial virial;
            add_long_force(true, setup, atoms, blocks, virial);
            const double d = -expected[mode]; // x_0 - x_1 after the image correction
            const double r2 = d * d + 1e-6;
            // The box limits the cut-off to half its edge, here 5. Modes 0 and 4 leave the pair at
            // 12 and 8, so the force must be zero; the others have d = −2 and give about 6 / 4⁴ ·
            // 2 = 0.047, which pulls atom 0 towards atom 1.
            const double f = (d * d < 25) ? -6.0 / std::pow(r2, 4) * d : 0;
            CX_CHECK_EQUAL(atoms.forces[0].x, f, 1e-12);
        }
        end_sub_test();
    }

    void switch_ends()
    {
        // Rin is R − w, where switching begins. The switch takes r², not r: the cubic form is
        // halfway at r² = (36 + 64) / 2 = 50, the degree-11 form at r = 7, hence the 49 below.
        const double R = 8, w = 2, Rin = 6;
        CX_CHECK(Reference_kernel::switch_factor(Switch_group::cubic, Rin * Rin, R, w) == 1);
        CX_CHECK(Reference_kernel::switch_factor(Switch_group::cubic, R * R, R, w) == 0);
        // Halfway in r² the cubic switch is one half.
        CX_CHECK_EQUAL(Reference_kernel::switch_factor(Switch_group::cubic, 50, R, w), 0.5, 1e-15);
        CX_CHECK(Reference_kernel::switch_factor(Switch_group::degree_11, Rin * Rin, R, w) == 1);
        // A straight ramp over w = 2 would still stand at 1e-3 / 2 = 5e-4 here, so a bound of
        // 1e-15 shows that the switch flattens out as it reaches R.
        const double near_R = R - 1e-3;
        CX_CHECK(Reference_kernel::switch_factor(Switch_group::degree_11, near_R * near_R, R, w) < 1e-15);
        // Halfway the degree-11 switch is exactly one half by symmetry.
        CX_CHECK_EQUAL(Reference_kernel::switch_factor(Switch_group::degree_11, 49, R, w), 0.5, 1e-12);
        // Smooth at Rin: the change over 1e-3 Å is far below first order.
        const double a = Rin + 1e-3;
        CX_CHECK(1 - Reference_kernel::switch_factor(Switch_group::degree_11, a * a, R, w) < 1e-12);
        // r = 0.5 lies far inside Rin, where the full force must pass whatever the group.
        for (Switch_group g : groups)
            CX_CHECK(Reference_kernel::switch_factor(g, 0.25, R, w) == 1);
        // Filled in by switch_group_of, and compared only after the call has returned true. The
        // first four kinds share the plain cut-off group; no_switch and the out-of-range value 7
        // must be refused.
        Switch_group group;
        const int kinds[] = {1, 2, 3, 4, 5, 6};
        const Switch_group of_kinds[] = {Switch_group::cutoff, Switch_group::cutoff, Switch_group::cutoff,
                                         Switch_group::cutoff, Switch_group::cubic,  Switch_group::degree_11};
        for (int n = 0; n < 6; ++n)
            CX_CHECK(switch_group_of(static_cast<Switch_kind>(kinds[n]), group) && group == of_kinds[n]);
        CX_CHECK(!switch_group_of(no_switch, group));
        CX_CHECK(!switch_group_of(static_cast<Switch_kind>(7), group));
        end_sub_test();
    }

    // Every member of the four families, box or none, against the reference on the same input.
    void kernels_equal_reference()
    {
        Fluid fluid;
        // Mode 7 is one past the last convention. It matters only with a box: without one no image
        // is taken and the kernel runs whatever the mode holds.
        for (int box = 0; box <= 1; ++box)
            for (int mode = 0; mode <= 7; ++mode) {
                fluid.setup.box = box;
                fluid.setup.image_mode = static_cast<Image_mode>(mode);
                // The two walks need separate copies, since they add into the forces of the atoms
                // they are given.
                Kernel_atoms fast = fluid.atoms, slow = fluid.atoms;
                Kernel_virial fast_virial, slow_virial;
                const bool ran = add_long_force(false, fluid.setup, fast, fluid.blocks, fast_virial);
                Reference_kernel::add_long_force(fluid.setup, slow, fluid.blocks, slow_virial);
                // When the fast kernel declines mode 7 the comparisons below still apply, so the
                // reference must add nothing either.
                CX_CHECK(ran == (!box || mode <= 6));
                // Tolerances are relative to the largest force, but never tighter than for a force
                // of 1, so that a nearly force-free case is not judged on rounding noise.
                const double scale = std::max(1.0, largest_force(slow));
                CX_CHECK_MSG(Text("long force, mode ") + Text(mode), largest_difference(fast, slow) < 1e-12 * scale);
                CX_CHECK(virial_difference(fast_virial, slow_virial) <
                         1e-10 * std::max(1.0, std::abs(slow_virial.total)));
                for (Switch_group g : groups) {
                    Kernel_atoms fb = fluid.atoms, sb = fluid.atoms, fr = fluid.atoms, sr = fluid.atoms;
                    // Radius 5 and width 1.5: the switched groups act between 3.5 and 5, a range
                    // separate from the cut-off in setup.
                    add_switching_force(g, fluid.setup, 5.0, 1.5, fb, fluid.blocks);
                    Reference_kernel::add_switching_force(g, fluid.setup, 5.0, 1.5, sb, fluid.blocks);
                    add_switching_force(g, fluid.setup, 5.0, 1.5, fr, fluid.records);
                    Reference_kernel::add_switching_force(g, fluid.setup, 5.0, 1.5, sr, fluid.records);
                    const double s = std::max(1.0, largest_force(sb));
                    CX_CHECK_MSG(Text("blocks, mode ") + Text(mode), largest_difference(fb, sb) < 1e-12 * s);
                    CX_CHECK_MSG(Text("records, mode ") + Text(mode), largest_difference(fr, sr) < 1e-12 * s);
                    // Records and blocks hold the same pairs here.
                    CX_CHECK(largest_difference(fr, fb) < 1e-12 * s);
                }
            }
        // The test means something: forces are there and images change them.
        fluid.setup.box = false;
        // Agreement alone would also hold if both sides gave zero forces or ignored the box, so
        // both possibilities are excluded here. The virial v gathers both calls and is not read.
        Kernel_atoms plain = fluid.atoms;
        Kernel_virial v;
        add_long_force(true, fluid.setup, plain, fluid.blocks, v);
        fluid.setup.box = true;
        fluid.setup.image_mode = nearest_rounded;
        Kernel_atoms boxed = fluid.atoms;
        add_long_force(true, fluid.setup, boxed, fluid.blocks, v);
        CX_CHECK(largest_force(plain) > 1 && largest_difference(plain, boxed) > 1);
        end_sub_test();
    }

    // Scalar, two-lane and (where the processor has AVX2 or AVX-512) four- and eight-lane arithmetic.
    void scalar_and_packed_agree()
    {
        Fluid fluid;
        for (int mode = 0; mode <= 6; ++mode) {
            fluid.setup.image_mode = static_cast<Image_mode>(mode);
            Kernel_atoms scalar = fluid.atoms;
            Kernel_virial vs;
            // The first argument picks scalar (false) or packed (true) arithmetic. The scalar
            // result is the yardstick for the lane widths tried below.
            add_long_force(false, fluid.setup, scalar, fluid.blocks, vs);
            const double scale = std::max(1.0, largest_force(scalar));
            for (int lanes : lanes_here(*this, {2, 4, 8})) {
                // Caps the width the packed kernel may choose. Without this setting the loop would
                // repeat one width instead of trying them in turn.
                fluid.setup.widest_lanes = lanes;
                Kernel_atoms packed = fluid.atoms, switched = fluid.atoms, reference = fluid.atoms;
                Kernel_virial vp;
                add_long_force(true, fluid.setup, packed, fluid.blocks, vp);
                CX_CHECK(largest_difference(scalar, packed) < 1e-12 * scale);
                CX_CHECK(virial_difference(vs, vp) < 1e-10 * std::max(1.0, std::abs(vs.total)));
                add_switching_force(Switch_group::degree_11, fluid.setup, 5.0, 1.5, switched, fluid.records);
                Reference_kernel::add_switching_force(Switch_group::degree_11, fluid.setup, 5.0, 1.5, reference,
                                                      fluid.records);
                CX_CHECK(largest_difference(switched, reference) < 1e-12 * std::max(1.0, largest_force(reference)));
            }
            fluid.setup.widest_lanes = 8;
        }
        end_sub_test();
    }

    // The force must be minus the slope of an energy written out independently in
    // long_force_energy. This ties the kernel to its formula and not just to another kernel.
    void forces_are_energy_gradients()
    {
        Fluid fluid(24);
        fluid.setup.box = false;
        // Compact the fluid so that many pairs lie inside the cut-off, none too close.
        for (int i = 0; i < fluid.atoms.count(); ++i)
            fluid.atoms.atoms[i] = {3.1 * (i % 3), 3.2 * ((i / 3) % 3), 3.3 * (i / 9) + 0.1 * (i % 2),
                                    fluid.atoms.atoms[i].q};
        // The kernel works on a copy, because the loop below shifts the atoms inside fluid. The
        // lists are not rebuilt after the atoms were moved onto the grid; that does no harm, since
        // the energy and the kernel walk the same blocks and any common set of pairs will do.
        Kernel_atoms forces = fluid.atoms;
        Kernel_virial virial;
        add_long_force(true, fluid.setup, forces, fluid.blocks, virial);
        const double h = 1e-5;
        for (int i : {0, 5, 13, 23}) {
            // Pointers into fluid.atoms, so that long_force_energy sees the shifted coordinate.
            double* coordinates[] = {&fluid.atoms.atoms[i].x, &fluid.atoms.atoms[i].y, &fluid.atoms.atoms[i].z};
            const double analytic[] = {forces.forces[i].x, forces.forces[i].y, forces.forces[i].z};
            for (int c = 0; c < 3; ++c) {
                // The original value is kept and written back as it was. Adding and subtracting h
                // instead could leave rounding residues that pile up over the coordinates.
                const double x = *coordinates[c];
                *coordinates[c] = x + h;
                const double up = long_force_energy(fluid);
                *coordinates[c] = x - h;
                const double down = long_force_energy(fluid);
                *coordinates[c] = x;
                // A central difference: the errors of first order in h cancel between the two
                // sides, which lets h = 1e-5 meet the 1e-5 tolerance.
                const double numeric = -(up - down) / (2 * h);
                CX_CHECK_EQUAL(analytic[c], numeric, 1e-5 * std::max(1.0, std::abs(numeric)));
            }
        }
        end_sub_test();
    }

    // Checks which pairs the kernels leave out: empty slots, pairs at exactly the cut-off, pairs
    // beyond half a box edge, and the one partner of a record that lies out of range.
    void gates_and_empty_slots()
    {
        Kernel_setup setup;
        setup.cutoff = 3.5;
        Kernel_atoms atoms;
        atoms.resize(3);
        atoms.atoms[0] = {0, 0, 0, 1};
        atoms.atoms[2] = {1, 0, 0, -1};
        // Partner 1 sits where softened r² equals Rc² exactly.
        double dx = std::sqrt(12.25 - 1e-6);
        // The square root is rounded, so its square may miss 12.25 by a last digit. The first loop
        // climbs until the softened r² is no longer below 12.25, the second steps back until it is
        // no longer above, and the requirement stops the test if no double hits it exactly.
        while (dx * dx + 1e-6 < 12.25)
            dx = std::nextafter(dx, 10.0);
        while (dx * dx + 1e-6 > 12.25)
            dx = std::nextafter(dx, 0.0);
        CX_REQUIRE(dx * dx + 1e-6 == 12.25, "no distance at the cut-off");
        atoms.atoms[1] = {dx, 0, 0, -1};
        // A new block has only empty slots until an entry is set, so walking it must leave forces
        // and virial untouched.
        Pair_blocks empty{Pair_block(0)};
        Kernel_virial virial;
        add_long_force(true, setup, atoms, empty, virial);
        CX_CHECK(largest_force(atoms) == 0 && virial.total == 0 && virial.x == 0);

        Pair_blocks at_cutoff{Pair_block(0)};
        at_cutoff[0].entries[0] = {1, 1000.0f, 10.0f};
        // The pair would feel a Lennard-Jones force of about 0.008 at this distance, so an exact
        // zero shows that r² = Rc² is outside.
        add_long_force(true, setup, atoms, at_cutoff, virial);
        CX_CHECK(largest_force(atoms) == 0);
        // The forces are still zero from the check above, so what is found afterwards comes from
        // this call alone. Here the same pair does get its full force, Lennard-Jones only,
        // although the charges are 1 and −1.
        add_switching_force(Switch_group::cutoff, setup, 10, 1, atoms, at_cutoff);
        const double r2 = 12.25;
        // 2 · 1000 / 12.25³ is about 1.09, less than B = 10, so the bracket is negative and with d
        // = −3.5 the force comes to about +0.0083: atom 0 is drawn towards atom 1.
        const double lj = 6 * (2 * 1000 / std::pow(r2, 3) - 10) / std::pow(r2, 4) * -dx; // d = x_0 - x_1
        CX_CHECK_EQUAL(atoms.forces[0].x, lj, 1e-15);

        // A box limits the cut-off to half its edge even for the plain kernel: no_image.
        atoms.zero_forces();
        // Half of the edge 7 is 3.5, so the pair sits at the limit again. A kernel that took 1e8
        // at its word would give it a force.
        setup.cutoff = 1e8;
        setup.box = true;
        setup.edge[0] = setup.edge[1] = setup.edge[2] = 7.0;
        setup.image_mode = no_image;
        add_long_force(false, setup, atoms, at_cutoff, virial);
        CX_CHECK(largest_force(atoms) == 0);

        // Each partner of a step gets the switching factor of its own distance.
        setup.box = false;
        // Wide enough to admit both partners, so the zero force on the atom at x = 9 must come
        // from the switch and not from this cut-off.
        setup.cutoff = 20;
        atoms.zero_forces();
        atoms.atoms[1].x = 9; // beyond R = 8
        Pair_records records{Pair_record(0)};
        records[0].partner_1 = 1, records[0].A1 = 1000.0f;
        records[0].partner_2 = 2, records[0].A2 = 1000.0f;
        add_switching_force(Switch_group::degree_11, setup, 8, 2, atoms, records);
        // Atom 2 at distance 1 has a factor of 1 and atom 1 a factor of 0. Sharing either factor
        // between the two partners would fail one half of this check.
        CX_CHECK(atoms.forces[1].x == 0 && atoms.forces[2].x != 0);
        end_sub_test();
    }

    // Only edges along x, y and z in that order, with non-zero lengths, make a box. Anything else
    // must throw a message that names the requirement.
    void boxes()
    {
        struct Case {
            double a[3], b[3], c[3];
            bool accepted;
        };
        // The edges 12, 13 and 14 differ so that a swapped axis would show. The refused cases are
        // a 120° angle between two edges of length 12, a single stray component of 1, and an edge
        // of length zero.
        const Case cases[] = {
            {{12, 0, 0}, {0, 13, 0}, {0, 0, 14}, true},
            {{12, 0, 0}, {-6, 10.392, 0}, {0, 0, 14}, false}, // hexagonal
            {{12, 0, 1}, {0, 13, 0}, {0, 0, 14}, false},
            {{12, 0, 0}, {0, 13, 0}, {0, 0, 0}, false},
        };
        for (const Case& c : cases) {
            Kernel_setup setup;
            bool accepted = true;
            try {
                set_periodic_box(setup, c.a, c.b, c.c);
            } catch (const Text& message) {
                accepted = false;
                CX_CHECK(std::strstr(message.c_str(), "rectangular periodic box") != nullptr);
                // The refusal must come before the setup is marked as periodic; otherwise a caller
                // that catches the message would go on with a half-set box.
                CX_CHECK(!setup.box);
            }
            CX_CHECK(accepted == c.accepted);
            if (accepted)
                CX_CHECK(setup.box && setup.edge[0] == 12 && setup.edge[1] == 13 && setup.edge[2] == 14);
        }
        end_sub_test();
    }

    // The same atoms called again and again, on changing thread counts: the threads' buffers carry
    // nothing from one call to the next, and their sum reaches every atom the pairs do, the
    // long-range force over blocks and the switched force over records alike.
    void threads_agree()
    {
        Fluid fluid(120);
        // The lambdas hold fluid by reference, so the thread counts set in the loop below reach
        // the kernels.
        const auto long_force = [&](Kernel_atoms& atoms, Kernel_virial& v) {
            add_long_force(true, fluid.setup, atoms, fluid.blocks, v);
        };
        // The virial parameter is there only to share one signature. The switched kernel never
        // receives it, so the virial comparison below bears on the long-range kernel alone.
        const auto switched = [&](Kernel_atoms& atoms, Kernel_virial&) {
            add_switching_force(Switch_group::cubic, fluid.setup, 5.0, 1.5, atoms, fluid.records);
        };
        const std::pair<const char*, std::function<void(Kernel_atoms&, Kernel_virial&)>> kernels[] = {
            {"long-range", long_force}, {"switched", switched}};
        for (const auto& [name, kernel] : kernels) {
            fluid.setup.threads = 1;
            Kernel_atoms one = fluid.atoms, team = fluid.atoms;
            Kernel_virial v1;
            kernel(one, v1);
            // The same count twice, then fewer, then more: a buffer left uncleared or kept at an
            // old size would show in one of these steps.
            for (int threads : {4, 4, 2, 3, 4}) {
                Kernel_virial v;
                // team is reused throughout and not copied afresh, so its forces must be cleared
                // before the kernel adds to them.
                team.zero_forces();
                fluid.setup.threads = threads;
                kernel(team, v);
                // Threads change the order of summation, so the results agree to rounding and not
                // to the bit. Requiring a force above zero keeps two idle kernels from passing.
                CX_CHECK_MSG(Text(name) + ", " + Text(threads) + " threads",
                             largest_force(one) > 0 &&
                                 largest_difference(one, team) < 1e-11 * std::max(1.0, largest_force(one)) &&
                                 virial_difference(v1, v) < 1e-9 * std::max(1.0, std::abs(v1.total)));
            }
        }
        end_sub_test();
    }

    // Each sum of the energy walk against the formulas pair by pair, with and without a box; the
    // atoms come in molecules of three, some slots are empty.
    void energies_by_formula()
    {
        Fluid fluid;
        // Every fourth atom has polarisability 0, so pairs with two, one or no polarisable atoms
        // can occur. The integer division i / 3 puts atoms 0 to 2 in molecule 0, 3 to 5 in
        // molecule 1, and so on.
        std::vector<Energy_atom> extra(fluid.atoms.count());
        for (int i = 0; i < fluid.atoms.count(); ++i)
            extra[i] = {i % 4 == 0 ? 0.0 : 1.5 + 0.1 * i, i / 3};
        for (bool box : {false, true}) {
            fluid.setup.box = box;
            fluid.setup.image_mode = folded; // ignored: the energies take the nearest image
            // In a box this may be half an edge and not setup.cutoff. It enters the Coulomb term
            // as well as the range check, so both must use the same value.
            const double Rc = fluid.setup.effective_cutoff(), k = k_coulomb / fluid.setup.dielectric;
            Pair_energies expected;
            for (const Pair_block& block : fluid.blocks)
                for (const Pair_entry& e : block.entries) {
                    if (e.A < 0)
                        continue;
                    const Kernel_atom& a = fluid.atoms.atoms[block.atom];
                    const Kernel_atom& b = fluid.atoms.atoms[e.partner];
                    const double raw[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
                    double r2 = 1e-6;
                    for (int c = 0; c < 3; ++c) {
                        // Image mode 1 is the nearest image, whatever setup.image_mode says.
                        const double d = box ? Reference_kernel::image(1, raw[c], fluid.setup.edge[c], 0) : raw[c];
                        r2 += d * d;
                    }
                    const double r = std::sqrt(r2), x = r / Rc;
                    const bool inside = r2 < Rc * Rc;
                    const double lj = inside ? e.A / std::pow(r, 12) - e.B / std::pow(r, 6) : 0;
                    // The reaction-field term of long_force_energy written with x = r / Rc; at x =
                    // 1 the bracket is 1 − 1.5 + 0.5 = 0.
                    const double coulomb = inside ? k * a.q * b.q / r * (1 - 1.5 * x + 0.5 * x * x * x) : 0;
                    const double V =
                        -(extra[block.atom].polarisability * b.q * b.q + extra[e.partner].polarisability * a.q * a.q) /
                        std::pow(r, 6);
                    // The total induction takes V only inside the cut-off, while the sums between
                    // molecules take V for every filled slot. For such a pair beyond Rc, lj and
                    // coulomb are 0, yet apart_induction still gains V and apart_van_der_Waals
                    // gains −V.
                    expected.Lennard_Jones += lj, expected.coulomb += coulomb, expected.induction += inside ? V : 0;
                    if (extra[block.atom].molecule != extra[e.partner].molecule)
                        expected.apart_van_der_Waals += lj - V, expected.apart_coulomb += coulomb,
                            expected.apart_induction += V;
                }
            Pair_energies sums;
            add_pair_energies(fluid.setup, fluid.atoms, extra, fluid.blocks, sums);
            const double pairs[][2] = {
                {sums.Lennard_Jones, expected.Lennard_Jones}, {sums.coulomb, expected.coulomb},
                {sums.induction, expected.induction},         {sums.apart_van_der_Waals, expected.apart_van_der_Waals},
                {sums.apart_coulomb, expected.apart_coulomb}, {sums.apart_induction, expected.apart_induction}};
            for (const auto& pair : pairs)
                CX_CHECK_EQUAL(pair[0], pair[1], 1e-11 * std::max(1.0, std::abs(pair[1])));
            // The test means something: every sum has pairs, and the split leaves some out.
            CX_CHECK(expected.coulomb != expected.apart_coulomb && expected.induction != 0 &&
                     expected.Lennard_Jones != 0);
        }
        end_sub_test();
    }

    // In a box at the nearest image, the long-range force is minus the gradient of the walk's
    // Lennard-Jones and Coulomb energy.
    void energies_and_forces_agree()
    {
        Fluid fluid(24);
        // The energies take the nearest image regardless of the mode, whereas the force follows
        // it, so the mode must be a nearest-image one for the two to belong together.
        fluid.setup.image_mode = nearest_rounded;
        const std::vector<Energy_atom> extra(fluid.atoms.count());
        // Starts from new sums on each call because add_pair_energies adds to what it is given.
        // Induction is left out of the result, since the long-range force has no counterpart to
        // it.
        auto energy = [&] {
            Pair_energies sums;
            add_pair_energies(fluid.setup, fluid.atoms, extra, fluid.blocks, sums);
            return sums.Lennard_Jones + sums.coulomb;
        };
        Kernel_atoms forces = fluid.atoms;
        Kernel_virial virial;
        add_long_force(true, fluid.setup, forces, fluid.blocks, virial);
        // A pair that crossed the cut-off between the two energies would add the jump of the cut
        // Lennard-Jones term to the difference; a small step makes that less likely.
        const double h = 1e-6;
        for (int i : {0, 7, 23})
            for (int c = 0; c < 3; ++c) {
                double& coordinate = c == 0   ? fluid.atoms.atoms[i].x
                                     : c == 1 ? fluid.atoms.atoms[i].y
                                              : fluid.atoms.atoms[i].z;
                const double x = coordinate;
                coordinate = x + h;
                const double up = energy();
                coordinate = x - h;
                const double down = energy();
                coordinate = x;
                const double analytic = c == 0 ? forces.forces[i].x : c == 1 ? forces.forces[i].y : forces.forces[i].z;
                CX_CHECK_EQUAL(analytic, -(up - down) / (2 * h), 1e-5 * std::max(1.0, std::abs(analytic)));
            }
        CX_CHECK(largest_force(forces) > 1);
        // A stale list is refused, and the sums are left as they were.
        fluid.blocks.back().entries[0].partner = 24;
        // The bad index sits in the last block, behind valid pairs, so zero sums show that a
        // refused walk hands over no partial result.
        Pair_energies sums;
        CX_CHECK(flaw_message([&] { add_pair_energies(fluid.setup, fluid.atoms, extra, fluid.blocks, sums); })
                     .to_QString()
                     .contains("names atom record 24 of 24"));
        CX_CHECK(sums.Lennard_Jones == 0 && sums.coulomb == 0);
        end_sub_test();
    }

    // The walk for forces and energies together gives what the two walks give, to the last bit on
    // one thread, for every lane width and nearest-image convention, with polarisable atoms or
    // none; it refuses the other conventions.
    void one_walk_for_both()
    {
        Fluid fluid(120);
        // The second set has no polarisability at all but the same molecules, so only the
        // induction part differs between the two runs.
        std::vector<Energy_atom> polarisable(fluid.atoms.count()), fixed(fluid.atoms.count());
        for (int i = 0; i < fluid.atoms.count(); ++i) {
            polarisable[i] = {i % 4 == 0 ? 0.0 : 1.5 + 0.01 * i, i / 3};
            fixed[i] = {0.0, i / 3};
        }
        struct Case {
            bool box;
            Image_mode mode;
            bool walks;
        };
        // Without a box the mode does not matter. With one, the combined walk accepts only nearest
        // images, because the separate energy walk uses those whatever the mode, and a force taken
        // from another image would not match its energy.
        const Case cases[] = {{false, nearest_offset, true},
                              {true, nearest_rounded, true},
                              {true, nearest_offset, true},
                              {true, no_image, false},
                              {true, folded, false}};
        for (const Case& c : cases)
            for (int lanes : lanes_here(*this, {2, 4, 8}))
                for (int threads : {1, 3})
                    for (const std::vector<Energy_atom>* extras : {&polarisable, &fixed}) {
                        const std::vector<Energy_atom>& extra = *extras;
                        fluid.setup.box = c.box, fluid.setup.image_mode = c.mode;
                        fluid.setup.widest_lanes = lanes, fluid.setup.threads = threads;
                        Kernel_atoms apart = fluid.atoms, together = fluid.atoms;
                        Kernel_virial v_apart, v_together;
                        Pair_energies e_apart, e_together;
                        add_long_force(true, fluid.setup, apart, fluid.blocks, v_apart);
                        add_pair_energies(fluid.setup, fluid.atoms, extra, fluid.blocks, e_apart);
                        const bool walked = add_long_force_and_energies(fluid.setup, together, extra, fluid.blocks,
                                                                        v_together, e_together);
                        const Text name = Text("box ") + Text(c.box) + ", mode " + Text(c.mode) + ", lanes " +
                                          Text(lanes) + ", threads " + Text(threads) +
                                          (extras == &fixed ? ", no induction" : "");
                        CX_CHECK_MSG(name, walked == c.walks);
                        if (!walked) {
                            // A declined walk must leave forces, virial and energies as they were,
                            // so that the caller can fall back on the two separate walks without
                            // counting anything twice.
                            CX_CHECK(largest_force(together) == 0 && v_together.total == 0 && e_together.coulomb == 0);
                            continue;
                        }
                        // Zero on one thread demands equality to the bit, which is why the
                        // comparisons below use <= and not <. With three threads rounding depends
                        // on the order of summation, and a relative tolerance applies.
                        const double f_scale = threads == 1 ? 0 : 1e-11 * std::max(1.0, largest_force(apart));
                        CX_CHECK_MSG(name, largest_difference(apart, together) <= f_scale);
                        CX_CHECK(virial_difference(v_apart, v_together) <=
                                 (threads == 1 ? 0 : 1e-9 * std::max(1.0, std::abs(v_apart.total))));
                        const double pairs[][2] = {{e_together.Lennard_Jones, e_apart.Lennard_Jones},
                                                   {e_together.coulomb, e_apart.coulomb},
                                                   {e_together.induction, e_apart.induction},
                                                   {e_together.apart_van_der_Waals, e_apart.apart_van_der_Waals},
                                                   {e_together.apart_coulomb, e_apart.apart_coulomb},
                                                   {e_together.apart_induction, e_apart.apart_induction}};
                        for (const auto& pair : pairs)
                            CX_CHECK_MSG(name, std::abs(pair[0] - pair[1]) <=
                                                   (threads == 1 ? 0 : 1e-11 * std::max(1.0, std::abs(pair[1]))));
                    }
        // The test means something: the sums are there and differ between the parts.
        fluid.setup.box = true, fluid.setup.image_mode = nearest_offset, fluid.setup.widest_lanes = 8,
        fluid.setup.threads = 1;
        // The setup had to be set anew, since the loop ends on the folded mode, for which the walk
        // adds nothing and the check below would fail.
        Kernel_atoms atoms = fluid.atoms;
        Kernel_virial virial;
        Pair_energies sums;
        add_long_force_and_energies(fluid.setup, atoms, polarisable, fluid.blocks, virial, sums);
        CX_CHECK(largest_force(atoms) > 1 && virial.total != 0 && sums.Lennard_Jones != 0 && sums.induction != 0 &&
                 sums.coulomb != sums.apart_coulomb);
        end_sub_test();
    }

    // A list that names an atom beyond the atoms (a stale list, a negative index) is refused with
    // the index named, by every form of walk, with one thread or several; nothing is read there.
    void indices_beyond_the_atoms()
    {
        // 40 is the first index past a default fluid of 40 atoms. −1 would pass a test of the
        // upper bound alone, and 1 << 30 times 4 wraps to 0 in 32 bits, so a test made on a scaled
        // index could miss it.
        for (int bad : {40, -1, 1 << 30})
            for (int threads : {1, 3})
                for (bool packed : {false, true}) {
                    // Built anew for each combination, because the lists are damaged below.
                    Fluid fluid;
                    fluid.setup.threads = threads;
                    // The bad entry lies in the middle of the list and in a later slot, so
                    // checking just the first block, or the first entry of a block, would not find
                    // it.
                    fluid.blocks[fluid.blocks.size() / 2].entries[5].partner = bad;
                    fluid.records[fluid.records.size() / 2].partner_2 = bad;
                    Kernel_virial virial;
                    const QString expected = ("names atom record " + Text(bad) + " of 40").to_QString();
                    auto refused = [&](const std::function<void()>& walk) {
                        return flaw_message(walk).to_QString().contains(expected);
                    };
                    CX_CHECK(refused([&] { add_long_force(packed, fluid.setup, fluid.atoms, fluid.blocks, virial); }));
                    // The walks below have no scalar switch, so one pass for each index and thread
                    // count is enough.
                    if (!packed)
                        continue;
                    const std::vector<Energy_atom> extra(fluid.atoms.count());
                    Pair_energies sums;
                    CX_CHECK(refused([&] {
                        add_long_force_and_energies(fluid.setup, fluid.atoms, extra, fluid.blocks, virial, sums);
                    }));
                    for (Switch_group group : groups) {
                        CX_CHECK(
                            refused([&] { add_switching_force(group, fluid.setup, 5, 1, fluid.atoms, fluid.blocks); }));
                        CX_CHECK(refused(
                            [&] { add_switching_force(group, fluid.setup, 5, 1, fluid.atoms, fluid.records); }));
                    }
                }
        end_sub_test();
    }
};

// Nothing refers to this object by name; being constructed at static initialisation is its only
// tie to the test run.
static Pair_kernels_test pair_kernels_test;

class Anint_test : public Test
{
public:
    Anint_test() : Test("correctness") {}

    void run() override
    {
        // The halves decide the convention: 2.5 gives 3 and −2.5 gives −3, away from zero.
        // Rounding to even would give 2 and −2, and the floor of x + 0.5 would turn −2.5 into −2.
        const double cases[][2] = {{3.444, 3}, {-3.444, -3}, {3.555, 4}, {-3.555, -4},
                                   {2.5, 3},   {-2.5, -3},   {0.4, 0},   {-0.4, 0}};
        for (const auto& c : cases)
            CX_CHECK_EQUAL(anint(c[0]), c[1], 1e-7);
        end_sub_test();
    }
};

static Anint_test anint_test;

} // namespace CX
