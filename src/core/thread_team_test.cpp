// Loops and folds on a team and on the calling thread alone: every index once whatever the item
// count against the team, each thread's share a run of its own in thread order, a fold's result
// the same as the one-thread fold for joins whose order does not matter and, for a sum, that of
// the shares in thread order, and one thread never entering the team. The team's tasks: each once
// whichever threads take part, in slots that no two threads share at once, the first failure
// thrown after every task has run, work started inside a task run there; and the processor times
// of the system as its statistics file gives them.
#include "core/processor_load.h"
#include "core/thread_team.h"
#include "testing/test.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>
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
        loop_shares_shrink();
        end_sub_test();
        every_index_once();
        end_sub_test();
        folds();
        end_sub_test();
        one_thread_stays_outside();
        end_sub_test();
        tasks();
        end_sub_test();
        held_thread();
        end_sub_test();
        failures();
        end_sub_test();
        processor_times();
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

    // A loop's shares cover its items in order; where each thread has several, they shrink toward
    // the end of each thread's run, which stays the thread's equal part, and else are equal.
    void loop_shares_shrink()
    {
        struct Case {
            long n;
            int shares, threads;
            bool shrinking;
        };
        for (const Case c : {Case{1000, 32, 8, true}, Case{1000, 12, 3, true}, Case{7, 16, 4, true},
                             Case{0, 8, 2, true}, Case{1000, 10, 4, false}, Case{1000, 1, 1, false}}) {
            const Text what = Text(c.n) + " in " + Text(c.shares) + " on " + Text(c.threads);
            const int k = c.shares / c.threads;
            long end = 0, least = c.n, most = 0, size_before = 0;
            for (int s = 0; s < c.shares; ++s) {
                const auto [first, last] = loop_share(c.n, s, c.shares, c.threads);
                CX_CHECK_MSG(what + ", share " + Text(s), first == end && last >= first);
                if (c.shrinking && s % k == 0)
                    CX_CHECK_MSG(what + ", run " + Text(s / k), first == share_of(c.n, s / k, c.threads).first);
                else if (c.shrinking && c.n >= 10 * c.shares)
                    CX_CHECK_MSG(what + ", share " + Text(s) + " smaller", last - first < size_before);
                end = last, size_before = last - first;
                least = std::min(least, last - first), most = std::max(most, last - first);
            }
            CX_CHECK_MSG(what, end == c.n && (c.shrinking || most - least <= 1));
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
    // order of the additions: the sum on a team is that of the loop's shares taken in order.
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
            // Each share summed in order, then the shares in order, whichever ends first.
            const int shares = loop_shares(n, threads);
            double by_shares = 0;
            for (int k = 0; k < shares; ++k) {
                double share = 0;
                for (auto [i, end] = loop_share(n, k, shares, threads); i < end; ++i)
                    share += values[i];
                by_shares += share;
            }
            const double s = fold_indices(n, threads, 0.0, sum, add);
            CX_CHECK_MSG(what + " sum by shares", s == by_shares);
            CX_CHECK_EQUAL(s, one_sum, 1e-9 * std::fabs(one_sum));
            CX_CHECK_MSG(what + " no items", fold_indices(0L, threads, 0.0, sum, add) == 0.0);
        }
    }

    // One thread's loops and folds run outside the team; a team's tasks know they are in one.
    void one_thread_stays_outside()
    {
        bool inside = false;
        for_each_index(5, 1, [&](int) { inside = inside || in_team_task(); });
        in_team(1, [&](int, int) { inside = inside || in_team_task(); });
        fold_indices(
            5, 1, 0, [&](int&, int) { inside = inside || in_team_task(); }, [](int&, int) {});
        CX_CHECK(!inside);
        in_team(2, [&](int t, int) {
            if (t == 0)
                inside = in_team_task();
        });
        CX_CHECK(inside);
    }

    // Each task once, and never two tasks at once in one slot, with teams of 1 to 4 threads and the
    // calling thread's own team limited to one thread; tasks inside a task run on its thread.
    void tasks()
    {
        const int asked = team_threads();
        for (int team : {1, 4})
            for (int threads : teams) {
                set_team_threads(team);
                CX_CHECK(team_threads() == team && Text(team_threads_source()) == "set in the program");
                const int n = 200;
                std::vector<std::atomic<int>> runs(n);
                std::vector<std::atomic<int>> busy(threads);
                std::atomic<bool> shared_slot{false}, outside{false}, nested_elsewhere{false};
                run_tasks(n, threads, [&](int k, int slot) {
                    if (slot < 0 || slot >= threads || busy[slot].fetch_add(1) != 0)
                        shared_slot = true;
                    outside = outside || !in_team_task();
                    const auto here = std::this_thread::get_id();
                    for_each_index(10, threads, [&](int) {
                        nested_elsewhere = nested_elsewhere || std::this_thread::get_id() != here;
                    });
                    ++runs[k];
                    --busy[slot];
                });
                const Text what = Text(threads) + " threads asked of a team of " + Text(team);
                CX_CHECK_MSG(what + ": every task once",
                             std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& r) { return r == 1; }));
                CX_CHECK_MSG(what + ": a slot of its own", !shared_slot);
                CX_CHECK_MSG(what + ": in a task", !outside);
                CX_CHECK_MSG(what + ": work started in a task stays on its thread", !nested_elsewhere);
            }
        set_team_threads(asked);
    }

    // A thread held in its first task leaves the rest of its own tasks to the others: the team
    // never waits on a thread while tasks are left. (Where the machine gives the team no helper,
    // the held task times out and the check has nothing to say.)
    void held_thread()
    {
        const int asked = team_threads();
        set_team_threads(4);
        const int n = 40;
        std::atomic<int> others_done{0}, held_slot{-1};
        std::atomic<bool> helped{false};
        int done_while_held = 0;
        run_tasks(n, 4, [&](int k, int slot) {
            if (k != 0) {
                helped = helped || (held_slot >= 0 && slot != held_slot);
                ++others_done;
                return;
            }
            held_slot = slot;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (others_done < n - 1 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            done_while_held = others_done;
        });
        CX_CHECK_MSG("tasks left to a held thread: " + Text(done_while_held), !helped || done_while_held == n - 1);
        set_team_threads(asked);
    }

    // The first failure reaches the caller, after the other tasks have run; so does a failure in
    // any item of a loop (an exception that left a team's thread would end the program).
    void failures()
    {
        for (int threads : teams) {
            std::atomic<int> ran{0};
            bool thrown = false;
            try {
                run_tasks(20, threads, [&](int k, int) {
                    ++ran;
                    if (k % 7 == 3)
                        throw std::runtime_error("task " + std::to_string(k));
                });
            } catch (const std::runtime_error&) {
                thrown = true;
            }
            const Text what = Text(threads) + " threads";
            CX_CHECK_MSG(what, thrown && ran == 20);
            Text caught;
            try {
                for_each_index(100, threads, [&](int i) {
                    if (i == 99)
                        throw Text("item 99");
                });
            } catch (const Text& text) {
                caught = text;
            }
            CX_CHECK_MSG(what + ", loop", caught == "item 99");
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

    // Idle and waiting for input are the times that are not busy, of the whole machine or of the
    // processors asked for; a text without their lines gives nothing. A thread's wait to run is
    // the second number of its schedstat file.
    void processor_times()
    {
        const char* text = "cpu  100 20 30 1000 50 5 5 0 0 0\ncpu0 60 0 10 500 0 0 0 0\n"
                           "cpu1 40 20 20 500 50 5 5 0\nintr 12 3\n";
        struct Case {
            const char* text;
            std::vector<int> processors;
            unsigned long long busy, total;
        };
        for (const Case& c :
             {Case{text, {}, 160, 1210}, Case{text, {1}, 90, 640}, Case{text, {0, 1}, 160, 1210}, Case{text, {7}, 0, 0},
              Case{"cpu  7 0 3 90\n", {}, 10, 100}, Case{"intr 12 3\n", {}, 0, 0}}) {
            const Processor_ticks t = processor_ticks(c.text, c.processors);
            CX_CHECK_MSG(Text(c.text) + " on " + Text(static_cast<int>(c.processors.size())) + " processors",
                         t.busy == c.busy && t.total == c.total);
        }
        CX_CHECK(run_delay_seconds("1234567 2500000000 17\n") == 2.5 && run_delay_seconds("") == -1);
        CX_CHECK(run_delay_seconds(thread_id()) >= 0);
        Processor_load load;
        CX_CHECK(load.processors() >= 1 && load.others_busy() >= -1);
    }
};

namespace
{
Thread_team_test thread_team_test;
}

} // namespace CX
