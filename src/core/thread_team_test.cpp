// Loops and folds on a team and on the calling thread alone: every index once whatever the item
// count against the team, each thread's share a run of its own in thread order, a fold's result
// the same as the one-thread fold for joins whose order does not matter and, for a sum, that of
// the shares in thread order, and one thread never entering a parallel region.
#include "core/thread_team.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace CX
{

class Thread_team_test : public Test
{
public:
    Thread_team_test() : Test("correctness") {}

    void run() override
    {
        shares();
        end_sub_test();
        every_index_once();
        end_sub_test();
        folds();
        end_sub_test();
        one_thread_stays_outside();
        end_sub_test();
        failures_pass_on();
        end_sub_test();
    }

private:
    static constexpr int teams[] = {1, 2, 3, 4};
    static constexpr long counts[] = {0, 1, 3, 7, 1000};

    // The shares follow each other without gap or overlap and differ by at most one item.
    void shares()
    {
        for (int size : {1, 3, 4, 8})
            for (long n : counts) {
                long end = 0, least = n, most = 0;
                for (int t = 0; t < size; ++t) {
                    const auto [first, last] = share_of(n, t, size);
                    CX_CHECK_MSG(Text(n) + " on " + Text(size) + ", thread " + Text(t), first == end && last >= first);
                    end = last;
                    least = std::min(least, last - first), most = std::max(most, last - first);
                }
                CX_CHECK_MSG(Text(n) + " on " + Text(size), end == n && most - least <= 1);
            }
    }

    void every_index_once()
    {
        for (int threads : teams)
            for (long n : counts) {
                const Text what = Text(n) + " items on " + Text(threads) + " threads";
                std::vector<int> seen(n, 0), by_thread(n, -1);
                for_each_index(n, threads, [&](long i) { ++seen[i]; });
                CX_CHECK_MSG(what, seen == std::vector<int>(n, 1));
                for_each_index_as_free(n, threads, 2, [&](long i, int t) { seen[i] += 1, by_thread[i] = t; });
                bool threads_known = true;
                for (int t : by_thread)
                    threads_known = threads_known && t >= 0 && t < threads;
                CX_CHECK_MSG(what + ", as free", seen == std::vector<int>(n, 2) && threads_known);
                std::vector<int> team_sizes(threads, 0);
                in_team(threads, [&](int t, int size) { team_sizes[t] = size; });
                CX_CHECK_MSG(what + ", team", team_sizes[0] >= 1 && team_sizes[0] <= threads);
            }
    }

    // A largest, an any and a sum of values of all magnitudes, whose rounding depends on the
    // order of the additions: the sum on a team is that of its shares taken in thread order.
    void folds()
    {
        const long n = 1000;
        std::vector<double> values(n);
        for (long i = 0; i < n; ++i)
            values[i] = std::sin(0.37 * i) * std::pow(10.0, i % 13 - 6);
        const auto largest = [&](double& m, long i) { m = std::max(m, values[i]); };
        const auto sum = [&](double& s, long i) { s += values[i]; };
        const auto add = [](double& s, double v) { s += v; };
        const auto either = [](bool& a, bool b) { a = a || b; };
        const double top = fold_indices(n, 1, -1e300, largest, keep_larger);
        const double one_sum = fold_indices(n, 1, 0.0, sum, add);
        double plain_sum = 0;
        for (double v : values)
            plain_sum += v;
        CX_CHECK(one_sum == plain_sum);
        for (int threads : teams) {
            const Text what = Text(threads) + " threads";
            CX_CHECK_MSG(what, fold_indices(n, threads, -1e300, largest, keep_larger) == top);
            for (long target : {-1L, 0L, n / 2, n - 1}) {
                const auto is_target = [target](bool& found, long i) { found = found || i == target; };
                CX_CHECK_MSG(what + ", item " + Text(target),
                             fold_indices(n, threads, false, is_target, either) == (target >= 0));
            }
            // Each share summed in order, then the shares in thread order, whichever ends first.
            int size = 1;
            in_team(threads, [&](int t, int given) {
                if (t == 0)
                    size = given;
            });
            double by_shares = 0;
            for (int t = 0; t < size; ++t) {
                double share = 0;
                for (auto [i, end] = share_of(n, t, size); i < end; ++i)
                    share += values[i];
                by_shares += share;
            }
            const double s = fold_indices(n, threads, 0.0, sum, add);
            CX_CHECK_MSG(what + " sum by shares", s == by_shares);
            CX_CHECK_EQUAL(s, one_sum, 1e-9 * std::fabs(one_sum));
            CX_CHECK_MSG(what + " no items", fold_indices(0L, threads, 0.0, sum, add) == 0.0);
        }
    }

    // A failure on any thread of a team passes on to the caller once the region has ended (an
    // exception that left the region would end the program).
    void failures_pass_on()
    {
        for (int threads : teams) {
            const Text what = Text(threads) + " threads";
            Text caught;
            try {
                for_each_index(100, threads, [&](int i) {
                    if (i == 99)
                        throw Text("item 99");
                });
            } catch (const Text& text) {
                caught = text;
            }
            CX_CHECK_MSG(what, caught == "item 99");
            caught = Text();
            try {
                for_each_index_as_free(100, threads, 4, [&](int i, int) {
                    if (i % 50 == 49)
                        throw Text("an item");
                });
            } catch (const Text& text) {
                caught = text;
            }
            CX_CHECK_MSG(what + ", as free", caught == "an item");
        }
    }

    // Inside a region the runtime counts a level; one thread's loops and folds see none.
    void one_thread_stays_outside()
    {
        int deepest = 0;
        for_each_index(5, 1, [&](int) { deepest = std::max(deepest, omp_get_level()); });
        in_team(1, [&](int, int) { deepest = std::max(deepest, omp_get_level()); });
        fold_indices(
            5, 1, 0, [&](int&, int) { deepest = std::max(deepest, omp_get_level()); }, [](int&, int) {});
        CX_CHECK(deepest == 0);
        in_team(2, [&](int t, int) {
            if (t == 0)
                deepest = omp_get_level();
        });
        CX_CHECK(deepest == 1);
    }
};

namespace
{
Thread_team_test thread_team_test;
}

} // namespace CX
