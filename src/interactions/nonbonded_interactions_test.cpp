// The non-bonded energy of the installed iodine lattices by every evaluation path (conventional
// records, the plain all-pairs sum, the pair lists) against references computed independently
// from the data files by tools/testfiles/nonbonded_reference.py; and the timing of the
// conventional path on the 512- and 4096-atom lattices.
#include "core/paths.h"
#include "core/stopwatch.h"
#include "core/text_output.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "interactions/list_interactions.h"
#include "model/model_measures.h"
#include "model/test_support/test_files.h"
#include "testing/test.h"

#include <functional>
#include <memory>

namespace CX
{

namespace
{

// Lennard-Jones sums of the lattices with the AMBER94 iodine parameters (kcal/mol), and the RMS
// of the force components of I512 (kcal/(mol·Å)).
constexpr double I512_energy = -811.924405961954;
constexpr double I512_RMS_force = 1.16007499627482;
constexpr double I4096_energy = -7391.91049702527;

// A lattice file loaded into a model with the AMBER94 force field.
void load_lattice(Model_impl& model, const char* file)
{
    file_test::open_file(model, tests_folder() + file);
    model.kit().set_force_field("AMBER94");
}

// The shortest and the mean time of repeated evaluations (s).
struct Timing {
    double shortest = 1000000.0;
    double mean = 0;
};

Timing time_of(int iterations, const std::function<void()>& evaluation)
{
    Timing timing;
    Stopwatch watch;
    for (int i = 0; i < iterations; ++i) {
        watch.restart();
        evaluation();
        const double t = watch.seconds();
        timing.mean += t / iterations;
        if (t <= timing.shortest)
            timing.shortest = t;
    }
    return timing;
}

Text timing_text(const Timing& t) { return Text(t.shortest) + " (" + Text(t.mean) + ") sec   "; }

} // namespace

class Nonbonded_interactions_test : public Test
{
public:
    Nonbonded_interactions_test() : Test("correctness") {}

    void run() override
    {
        report_.reset();
        report_ = std::make_unique<File_text_output>(report_prefix() + "Nonbonded_interactions_test.txt", "w");
        energies();
        end_sub_test();
    }

private:
    // Each path alone on the same model gives the reference energy; the pair lists keep their
    // coefficients in single precision.
    void energies()
    {
        Model_impl model;
        load_lattice(model, "I512.hin");
        CX_CHECK(model.atom_count() == 512);
        auto evaluate = [&](Common_interactions* set, const char* label, double tolerance) {
            std::unique_ptr<Common_interactions> owned(set);
            Stopwatch watch;
            const double E = owned->potential();
            CX_CHECK_MSG(label, std::abs(E - I512_energy) <= tolerance * std::abs(I512_energy));
            return Text(label) + " E = " + Text(E) + " " + Text(watch.seconds()) + " sec   ";
        };
        report_->write_line(evaluate(new Conventional_interactions(&model), "Conventional", 1e-12));
        report_->write_line(evaluate(new Commonplace_interactions(&model), "Commonplace ", 1e-12));
        report_->write_line(evaluate(new List_interactions(&model), "List_interactions", 1e-7));
        report_->flush();
    }

    std::unique_ptr<File_text_output> report_;
};

class Nonbonded_interactions_test_performance : public Test
{
public:
    Nonbonded_interactions_test_performance() : Test("performance") {}

    void run() override
    {
        force_field_ = std::make_unique<Force_field>("AMBER94");
        report_ = Text();
        lattice_512();
        end_sub_test();
        lattice_4096();
        end_sub_test();
        force_field_.reset();
    }

private:
    void lattice_512()
    {
        Model_impl model;
        load_lattice(model, "I512.hin");
        Conventional_interactions set(&model);
        double E = 0;
        const Timing energy = time_of(100, [&] { E = set.potential(); });
        report_ = " E = " + Text(E) + "     " + timing_text(energy);
        CX_CHECK_EQUAL(E, I512_energy, 1e-12 * std::abs(I512_energy));
        const Timing force = time_of(100, [&] {
            set.zero_forces();
            set.add_force();
        });
        const double F = RMS_gradient(model).value();
        report_ += " F = " + Text(F) + "     " + timing_text(force);
        CX_CHECK_EQUAL(F, I512_RMS_force, 1e-9 * I512_RMS_force);
        user().status(report_);
    }

    void lattice_4096()
    {
        Model_impl model;
        load_lattice(model, "I4096.hin");
        Conventional_interactions set(&model);
        double E = 0;
        const Timing energy = time_of(4, [&] { E = set.potential(); });
        report_ += "    E = " + Text(E) + "     " + timing_text(energy);
        CX_CHECK_EQUAL(E, I4096_energy, 1e-12 * std::abs(I4096_energy));
        time_of(4, [&] {
            set.zero_forces();
            set.add_force();
        });
        user().status(report_);
    }

    // The force field read once for the whole run.
    std::unique_ptr<Force_field> force_field_;
    Text report_;
};

namespace
{
Nonbonded_interactions_test nonbonded_interactions_test;
Nonbonded_interactions_test_performance nonbonded_interactions_test_performance;
} // namespace

} // namespace CX
