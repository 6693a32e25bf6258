#include "simulation/simulation_parts.h"

#include "model/model_kit.h"
#include "model/monitor.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/md_method.h"
#include "simulation/md_simulator.h"
#include "simulation/model_as_md_subject.h"

namespace CX
{

namespace
{
// Hybrid Monte Carlo over 100 ps at 0.001 ps steps, a barostat response of 0.1 ps, and every
// standard monitor that samples each 500 steps sampling each step.
void set_up_for_hybrid_Monte_Carlo(MD_simulator_impl& simulator)
{
    if (md_method_entry("HMC").prototype)
        simulator.set_method("HMC");
    Duration_unit d(100);
    d.time_step = 0.001;
    simulator.set_duration(d);
    if (auto* barostat = dynamic_cast<Berendsen_barostat*>(&simulator.barostat()))
        barostat->tau = internal_time(0.1);
    for (int i = 0; i < simulator.monitor_count(); ++i)
        if (simulator.monitor(i).period() == 500)
            simulator.monitor(i).set_period(1);
}
} // namespace

Simulation_parts::Simulation_parts(Model_kit& kit)
    : Force_field_parts(kit), model_(&kit.model()), first_(std::make_unique<MD_simulator_impl>(model_)),
      second_(std::make_unique<MD_simulator_impl>(model_))
{
    set_up_for_hybrid_Monte_Carlo(*second_);
}

Simulation_parts::~Simulation_parts() = default;

Model_as_md_subject* Simulation_parts::new_md_subject() { return new Model_as_md_subject(model_); }

} // namespace CX
