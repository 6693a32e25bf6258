// Test support: an interaction that can be held, counting its holds and releases, and that
// fails on demand.
#pragma once

#include "core/dbc.h"
#include "interactions/interaction.h"

namespace CX
{

class Holdable : public Interaction_frame
{
public:
    double potential() override { return E = 2.5; }
    void add_force() override
    {
        if (fail)
            CX_FLAW("provoked");
    }
    Text name() const override { return "Holdable"; }
    bool is_locked() override { return held; }
    void lock(bool on) override
    {
        if (!on && fail_release)
            CX_FLAW("provoked release");
        held = on;
        ++(on ? holds : releases);
    }
    void start() override { ++start_depth; }
    void finish() override { --start_depth; }

    bool held = false;
    bool fail = false;
    bool fail_release = false;
    int holds = 0;
    int releases = 0;
};

} // namespace CX
