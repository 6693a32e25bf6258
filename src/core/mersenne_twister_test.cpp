// MT19937 against the reference generator's published outputs, and the deviates, bounded
// integers and seeds built on it.
#include "core/mersenne_twister.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

class Mersenne_twister_test : public Test
{
public:
    // The name "correctness" is shared by the test classes of several source files, so it does not
    // tell them apart.
    Mersenne_twister_test() : Test("correctness") {}

    void run() override
    {
        reference_outputs();
        end_sub_test();
        gaussian_deviates();
        end_sub_test();
        bounded_integers();
        end_sub_test();
        seeds_differ();
        end_sub_test();
    }

private:
    void reference_outputs()
    {
        Mersenne_twister single(5489u);
        CX_CHECK(single.next() == 3499211612u);
        // The check above took output 1 and this loop discards outputs 2 to 9999, so the draw
        // after it is the 10000th.
        for (int i = 2; i < 10000; ++i)
            single.next();
        // The 10000th output of the default-seeded reference generator.
        CX_CHECK(single.next() == 4123659995u);

        const std::uint32_t words[] = {0x123, 0x234, 0x345, 0x456};
        Mersenne_twister array;
        // The constructor has already seeded this generator with 5489, so the expected outputs
        // appear only if the array seeding replaces that state completely.
        array.seed_by_array(words, 4);
        const std::uint32_t expected[] = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                                          3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
        for (std::uint32_t e : expected)
            CX_CHECK(array.next() == e);

        // Reseeding starts the sequence afresh.
        single.seed(5489u);
        CX_CHECK(single.next() == 3499211612u);
    }

    void gaussian_deviates()
    {
        Mersenne_twister generator(1966u);
        // The comparison is exact on purpose, since a deviation of 0 must cancel whatever deviate
        // was drawn. The flag gathers 100 draws into one check.
        bool all_mean = true;
        for (int i = 0; i < 100; ++i)
            all_mean = all_mean && generator.gaussian(-2.5, 0) == -2.5;
        CX_CHECK_MSG("a deviation of 0 gives the mean", all_mean);

        // Sample mean and variance of N(3, 2^2); 40000 draws put both within a few standard
        // errors (0.01 and 0.03).
        const int n = 40000;
        double sum = 0, squares = 0;
        for (int i = 0; i < n; ++i) {
            const double x = generator.gaussian(3, 2);
            sum += x;
            squares += x * x;
        }
        const double mean = sum / n;
        CX_CHECK_EQUAL(mean, 3, 0.05);
        // The variance is the mean of the squares less the square of the mean, ideally 13 - 9 = 4.
        // Both tolerances are about five standard errors wide.
        CX_CHECK_EQUAL(squares / n - mean * mean, 4, 0.15);
    }

    void bounded_integers()
    {
        // The fixed seed makes the counts the same on each run. Over 7 values, 7000 draws average
        // 1000 each with a spread of about 29, so the margin of 200 is wide.
        Mersenne_twister generator(42u);
        int seen[7] = {};
        bool in_range = true;
        for (int i = 0; i < 7000; ++i) {
            const std::uint32_t k = generator.integer(6);
            in_range = in_range && k <= 6;
            // A value above 6 would index past the end of the array; it is left uncounted here and
            // fails the range check instead.
            if (k <= 6)
                ++seen[k];
        }
        CX_CHECK_MSG("integer(6) stays within 0 to 6", in_range);
        for (int count : seen)
            CX_CHECK_MSG("every value of 0 to 6 comes about equally often", std::abs(count - 1000) < 200);
        // With n = 0 the range shrinks to the single value 0, the smallest case a caller can ask
        // for.
        CX_CHECK(generator.integer(0) == 0);
    }

    void seeds_differ()
    {
        // Generators seeded within one clock tick still differ.
        CX_CHECK(Mersenne_twister::hash(1000, 7) != Mersenne_twister::hash(1000, 7));
        // Both start from the default seed and would give equal first outputs if seed() left the
        // state alone.
        Mersenne_twister a, b;
        a.seed();
        b.seed();
        CX_CHECK(a.next() != b.next());
    }
};

static Mersenne_twister_test mersenne_twister_test;

} // namespace CX
