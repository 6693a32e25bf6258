// The list policy: the largest move since each list's build, by the interaction set's rule where it
// holds and by each atom's move otherwise, measured once for the same positions and box; the
// half-skin test of a single list; the storage a new run takes over; and the choice between stored
// lists and walked pairs, kept from start to start and told once.
#include "nonbonded/list_keeper.h"
#include "nonbonded/list_memory.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace CX
{

namespace
{

// Atoms on a line 3 Å apart, as positions at(i) reads.
struct Line_of_atoms {
    std::vector<List_point> at;
    explicit Line_of_atoms(int n)
    {
        for (int i = 0; i < n; ++i)
            at.push_back({3.0 * i, 0, 0});
    }
    auto places() const
    {
        return [this](int i) { return at[i]; };
    }
};

// A rule of the interaction set that answers `answer` (or has none, when below 0) and counts its
// calls.
struct Counted_rule {
    double answer;
    int calls = 0;
    auto as_rule()
    {
        return [this](List_positions&, const std::vector<double>&, double& move) {
            ++calls;
            move = answer;
            return answer >= 0;
        };
    }
};

constexpr double no_box[9] = {};

} // namespace

class List_keeper_test : public Test
{
public:
    List_keeper_test() : Test("correctness") {}

    void run() override
    {
        moves_of_a_whole_list();
        moves_of_a_cut_list();
        half_skin_of_one_list();
        storage_taken_by_a_new_run();
        walk_chosen_once_per_start();
    }

private:
    void moves_of_a_whole_list()
    {
        Line_of_atoms atoms(5);
        List_keeper keeper(3);
        Counted_rule none{-1};
        CX_CHECK(keeper.largest_move(0, no_box, 5, 1, atoms.places(), none.as_rule()) ==
                 std::numeric_limits<double>::infinity());
        keeper.note_whole_build(0, 2.0, 5, 1, atoms.places());
        CX_CHECK(keeper.largest_move(0, no_box, 5, 1, atoms.places(), none.as_rule()) == 0);
        atoms.at[3].x += 0.3, atoms.at[3].y += 0.4;
        CX_CHECK_EQUAL(keeper.largest_move(0, no_box, 5, 1, atoms.places(), none.as_rule()), 0.5, 1e-15);
        // Another atom count has no build.
        CX_CHECK(keeper.largest_move(0, no_box, 4, 1, atoms.places(), none.as_rule()) ==
                 std::numeric_limits<double>::infinity());

        // The set's rule answers for a whole list, once for the same positions and box.
        Counted_rule rule{0.125};
        CX_CHECK(keeper.largest_move(0, no_box, 5, 1, atoms.places(), rule.as_rule()) == 0.125);
        CX_CHECK(keeper.largest_move(0, no_box, 5, 1, atoms.places(), rule.as_rule()) == 0.125);
        CX_CHECK(rule.calls == 1);
        const double box[9] = {20, 0, 0, 0, 20, 0, 0, 0, 20};
        keeper.largest_move(0, box, 5, 1, atoms.places(), rule.as_rule());
        CX_CHECK(rule.calls == 2);
        atoms.at[0].z += 1e-12;
        keeper.largest_move(0, box, 5, 1, atoms.places(), rule.as_rule());
        CX_CHECK(rule.calls == 3);
        end_sub_test();
    }

    // A list cut by the waters' oxygens takes the set's rule while its source is the build it was
    // cut from and lasts; otherwise each atom's move counts.
    void moves_of_a_cut_list()
    {
        struct Case {
            const char* name;
            bool by_oxygens;
            bool source_rebuilt;
            double source_move;
            double expected;
        };
        const Case cases[] = {
            {"by oxygens, source lasting", true, false, 0.5, 0.25},
            {"by oxygens, source at half its skin", true, false, 1.0, 0.25},
            {"by oxygens, source beyond half its skin", true, false, 1.5, 0.6},
            {"by oxygens, source rebuilt", true, true, 0.5, 0.6},
            {"every site pair", false, false, 0.5, 0.6},
        };
        for (const Case& c : cases) {
            Line_of_atoms atoms(4);
            List_keeper keeper(2);
            keeper.note_whole_build(1, 2.0, 4, 1, atoms.places());
            keeper.note_cut(0, 1, c.by_oxygens, 1.0, 4, 1, atoms.places());
            if (c.source_rebuilt)
                keeper.note_whole_build(1, 2.0, 4, 1, atoms.places());
            atoms.at[2].x += 0.6;
            // The source's move comes from the rule, the cut's too: 0.25 where it holds.
            double answers[2] = {c.source_move, 0.25};
            int call = 0;
            const auto rule = [&](List_positions&, const std::vector<double>&, double& move) {
                move = answers[std::min(call++, 1)];
                return true;
            };
            const double move = keeper.largest_move(0, no_box, 4, 1, atoms.places(), rule);
            CX_CHECK_MSG(Text(c.name) + ": " + Text(move), std::abs(move - c.expected) < 1e-12);
        }
        end_sub_test();
    }

    void half_skin_of_one_list()
    {
        Line_of_atoms atoms(3);
        List_build build;
        CX_CHECK(build.beyond_half_skin(3, atoms.places()));
        build.keep_positions(3, 1, atoms.places());
        build.skin = 2.0;
        atoms.at[1].y += 1.0;
        CX_CHECK(!build.beyond_half_skin(3, atoms.places()));
        atoms.at[1].y += 1e-9;
        CX_CHECK(build.beyond_half_skin(3, atoms.places()));
        CX_CHECK(build.beyond_half_skin(2, atoms.places()));
        end_sub_test();
    }

    void storage_taken_by_a_new_run()
    {
        List_keeper earlier(3), later(3);
        earlier.records(1).resize(100, Pair_record(0));
        earlier.blocks(2).resize(10, Pair_block(0));
        later.take_storage(earlier);
        CX_CHECK(later.records(1).empty() && later.records(1).capacity() >= 100);
        CX_CHECK(later.blocks(2).empty() && later.blocks(2).capacity() >= 10);
        CX_CHECK(earlier.records(1).empty() && earlier.blocks(2).empty());
        end_sub_test();
    }

    void walk_chosen_once_per_start()
    {
        const double edge[3] = {40, 40, 40};
        Box_walk_choice choice;
        bool first = false, kept = false, again = false;
        const Recorded_messages told = record_messages([&] {
            first = choice.walks(20000, edge, 18, 1e6);
            // A later build of the same run keeps the choice, whatever the room then.
            kept = choice.walks(20000, edge, 18, 1e12);
            choice.forget();
            again = choice.walks(20000, edge, 18, 1e6);
        });
        CX_CHECK(first && kept && again);
        const std::string all = told.all.c_str();
        CX_CHECK_MSG(told.all, all.find("their pairs are walked at every step instead") != std::string::npos &&
                                   all.find("walked") == all.rfind("walked"));
        choice.forget();
        CX_CHECK(!choice.walks(200, edge, 9, 1e12));
        end_sub_test();
    }
};

static List_keeper_test list_keeper_test;

} // namespace CX
