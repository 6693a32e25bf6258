// The wall-clock time that the last sampling period of a run took, s.
#pragma once

#include "core/performance_counter.h"
#include "monitors/collect_scalar.h"

namespace CX
{

class Collect_performance : public Collect_scalar
{
public:
    // Table "mon_Performance.xls".
    Collect_performance(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_performance"; }
    Text title() const override { return "Performance"; }
    // The clock restarts.
    void reset() override;
    // The seconds since the previous sample (the first: since the reset).
    double value() override;

private:
    Performance_counter::Ticks last_;
    Performance_counter::Ticks frequency_;
};

} // namespace CX
