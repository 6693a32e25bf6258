/*
 * Checks that nested guards share one hold, that a failing release stays inside the guard, and
 * that a throwing evaluation leaves neither hold nor depth behind.
 */
#include "interactions/lock.h"

#include "interactions/test_support/holdable_interaction.h"
#include "testing/test.h"

namespace CX
{

class Lock_test : public Test
{
public:
    Lock_test() : Test("correctness") {}

    void run() override
    {
        locks();
        end_sub_test();
    }

private:
    void locks()
    {
        Holdable h;
        {
            Lock<Interaction> outer(&h);
            Lock<Interaction> inner(&h);
            CX_CHECK(outer.did_lock() && !inner.did_lock() && h.held);
        }
        // The inner guard is destroyed first and, having taken no hold, returns early; if it
        // released too, releases would be 2.
        CX_CHECK(h.holds == 1 && h.releases == 1 && !h.held);
        // A failed release is reported, never thrown from the guard.
        h.fail_release = true;
        bool escaped = false;
        try {
            Lock<Interaction> guard(&h);
        } catch (...) {
            escaped = true;
        }
        CX_CHECK(!escaped);
        // A failed evaluation leaves the nesting count balanced.
        Holdable g;
        g.fail = true;
        try {
            g.force();
        } catch (const Flaw&) {
        }
        // A depth left at 1 would make the next start count as nested and skip its set-up.
        CX_CHECK(g.start_depth == 0 && !g.held);
    }
};

namespace
{
Lock_test lock_test;
}

} // namespace CX
