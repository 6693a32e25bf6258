/*
 * Builds and runs a molecular-dynamics simulation from parts that can be exchanged by name. The
 * simulator owns the integrator, subject, thermostat, barostat and run, while the run holds plain
 * pointers to the others, so each exchange must also refresh those pointers. Settings may be
 * changed at once after construction, but tune has to make a subject before execute will start. A
 * later tune replaces the subject and hands it the current thermostat and large-force switch. A
 * prototype has none of these parts and serves only to be cloned.
 */
#include "simulation/md_simulator.h"

#include "core/system_of_units.h"
#include "core/user.h"
#include "forcefield/force_field_coverage.h"
#include "model/model_kit.h"
#include "model/monitor.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/collision_thermostats.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/nose_hoover_thermostats.h"
#include "simulation/rescaling_thermostats.h"

#include <sstream>

namespace CX
{

namespace
{
using Thermostat_maker = Thermostat* (*)(Model* model, MD* run);

// Gives each thermostat class one plain function of the type Thermostat_maker, so that the table
// can hold them side by side. A class listed with it needs a constructor taking the model twice
// and then the run.
template <class T>
Thermostat* make(Model* model, MD* run)
{
    return new T(model, model, run);
}

// Leaves the velocities alone: a run without a thermostat that still reports a target.
Thermostat* make_none(Model*, MD*) { return new No_thermostat; }

struct Thermostat_entry {
    const char* name;
    Thermostat_maker make;
};

// The thermostats by name, in the order of lookup.
const std::vector<Thermostat_entry>& thermostat_table()
{
    static const std::vector<Thermostat_entry> table = {
        {"Bussi-Donadio-Parrinello", make<Bussi_Donadio_Parrinello_termostat>},
        {"Berendsen", make<Berendsen_thermostat>},
        {"Nose-Hoover", make<Nose_Hoover_thermostat>},
        {"Nose-Hoover chain", make<Nose_Hoover_chain_thermostat>},
        {"Andersen", make<Andersen_thermostat>},
        {"Lowe", make<Lowe_thermostat>},
        {"Isokinetic", make<Isokinetic_termostat>},
        {"Velocity rescaling", make<Velocity_rescaling_termostat>},
        {"Gaussian isokinetic", make<Gaussian_isokinetic_termostat>},
        {"ERESPA", make<ERESPA_thermostat>},
        {"No", make_none},
    };
    return table;
}
} // namespace

const std::vector<const char*>& thermostat_names()
{
    // Built once from the table, so a thermostat added there appears here too. The pointers are to
    // string literals and stay valid for the whole program.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> n;
        for (const Thermostat_entry& e : thermostat_table())
            n.push_back(e.name);
        return n;
    }();
    return names;
}

// The run must exist before set_duration, set_thermostat and make_barostat, which all work on it.
// The default length of 100000 ps at 0.002 ps comes to about 50 million steps.
MD_simulator_impl::MD_simulator_impl(Model* model)
    : MD_simulator(model), method_(make_md_method("rRESPA_4")), run_(std::make_unique<MD>())
{
    run_->set_method(method_.get());
    Duration_unit d(100000);
    d.time_step = 0.002;
    set_duration(d);
    set_thermostat("Bussi-Donadio-Parrinello");
    thermostat_->set_desired_temperature(Temperature_unit());
    thermostat_->set_per_atom(false);
    make_barostat("Berendsen");
    run_->step_commands.add(new All_monitors(this));
    run_->finish_commands.add(new Last_samples(this));
    // Over the simulator's own model, which follows set_model: a protocol stage's simulator is
    // made over the null model and given its model later.
    for (Monitor* monitor : make_standard_monitors(MD_simulator::model(), *this))
        add_monitor(monitor);
}

// Leaves run_ null, which is the mark by which check_complete and the destructor know a prototype.
MD_simulator_impl::MD_simulator_impl(Register_prototype) : MD_simulator(nullptr) { add_simulator(key(), this); }

MD_simulator_impl::~MD_simulator_impl()
{
    if (!run_) {
        remove_simulator(key(), this);
        return;
    }
    // The run goes before the parts its plain pointers lead to.
    run_.reset();
    barostat_.reset();
    thermostat_.reset();
    subject_.reset();
    method_.reset();
}

// Takes over no settings of this simulator: the new one has the constructor's defaults. It reads
// no member, so it works on a prototype.
Simulator* MD_simulator_impl::clone() { return new MD_simulator_impl(&No_model::instance()); }

const Text& MD_simulator_impl::key()
{
    static const Text k("MD");
    return k;
}

void MD_simulator_impl::check_complete() const
{
    CX_REQUIRE(run_ != nullptr, "A simulator prototype does not run; use a clone.");
}

bool MD_simulator_impl::is_running()
{
    check_complete();
    return run_->is_running();
}

void MD_simulator_impl::stop()
{
    check_complete();
    run_->stop();
}

void MD_simulator_impl::store_held_positions()
{
    // Before the first tune, and on a prototype, there is nothing to store and the call does
    // nothing.
    if (run_ && run_->subject())
        run_->store_held_positions();
}

// The earlier subject must live until the last line: its list storage is taken over first, and the
// run is pointed at the new subject before the old one is destroyed.
void MD_simulator_impl::tune()
{
    check_complete();
    report_force_field_coverage(model(), "The run");
    Model_as_md_subject* subject = model().kit().new_md_subject();
    CX_REQUIRE(subject, "The model makes no MD subject.");
    if (auto* earlier = dynamic_cast<Model_as_md_subject*>(subject_.get()))
        subject->take_list_storage(*earlier);
    subject->set_thermostat(thermostat_.get());
    subject->set_cut_large_forces(cut_large_forces_);
    run_->set_subject(subject);
    subject_.reset(subject);
}

void MD_simulator_impl::set_cut_large_forces(bool on)
{
    // Remembered here as well, because tune makes a fresh subject and passes the value on to it.
    cut_large_forces_ = on;
    if (auto* subject = dynamic_cast<Model_as_md_subject*>(subject_.get()))
        subject->set_cut_large_forces(on);
}

void MD_simulator_impl::execute()
{
    check_complete();
    if (!subject_)
        CX_FLAW("An MD simulation needs tune before start.");
    reset_monitors();
    run_->run();
}

// Words are split at white space and unknown ones are skipped. The last match wins: "Berendsen x
// Andersen" ends with Andersen.
void MD_simulator_impl::read_settings(const Text& text)
{
    std::istringstream words(text.c_str());
    std::string word;
    while (words >> word)
        if (word == "Berendsen" || word == "Andersen" || word == "Isokinetic")
            set_thermostat(word.c_str());
}

Duration_unit MD_simulator_impl::duration()
{
    check_complete();
    Duration_unit d;
    // The run keeps its time step in AKMA units, so the length is step times count, converted
    // back: 500 steps of 0.002 ps give 1 ps. With no steps only the time step is filled in.
    const int n = run_->steps;
    if (n > 0)
        AKMA_units().set_duration(d, run_->time_step() * n, n);
    else
        d.time_step = picoseconds(run_->time_step());
    return d;
}

void MD_simulator_impl::set_duration(Duration_unit d)
{
    check_complete();
    // The count is taken from the picosecond values, before the step is converted for the run:
    // 0.002 ps becomes about 0.0409 AKMA units.
    const int n = steps_of_duration(d.value(Duration_unit::name(Duration_unit::ps)), d.time_step);
    double step = 0;
    AKMA_units().duration(d, &step);
    run_->set_time_step(step);
    run_->steps = n;
}

int MD_simulator_impl::steps()
{
    check_complete();
    return run_->steps;
}

// Keeps the time step, so the duration changes in proportion to the count.
void MD_simulator_impl::set_steps(int n)
{
    check_complete();
    run_->steps = n;
}

Temperature_unit MD_simulator_impl::desired_temperature() { return thermostat_->desired_temperature(); }

void MD_simulator_impl::set_desired_temperature(const Temperature_unit& t) { thermostat_->set_desired_temperature(t); }

double MD_simulator_impl::desired_pressure() { return barostat_->desired_pressure(); }

void MD_simulator_impl::set_desired_pressure(double p) { barostat_->set_desired_pressure(p); }

bool MD_simulator_impl::thermostat_enabled() { return run_->thermostat->is_enabled(); }

void MD_simulator_impl::set_thermostat_enabled(bool on) { run_->thermostat->set_enabled(on); }

bool MD_simulator_impl::barostat_enabled() { return run_->barostat->enabled; }

void MD_simulator_impl::set_barostat_enabled(bool on) { run_->barostat->enabled = on; }

void MD_simulator_impl::add_start_command(Command* c) { run_->start_commands.add(c); }

void MD_simulator_impl::add_step_command(Command* c) { run_->step_commands.add(c); }

void MD_simulator_impl::add_finish_command(Command* c) { run_->finish_commands.add(c); }

void MD_simulator_impl::remove_start_command(Command* c) { run_->start_commands.remove(c); }

void MD_simulator_impl::remove_step_command(Command* c) { run_->step_commands.remove(c); }

void MD_simulator_impl::remove_finish_command(Command* c) { run_->finish_commands.remove(c); }

void MD_simulator_impl::run_step_commands_once() { run_->run_step_commands_once(); }

const char* MD_simulator_impl::method_name() { return method_->short_name(); }

// Takes a class name such as "rRESPA_4", not the short name that method_name returns. The run gets
// the new integrator before the move destroys the old one.
void MD_simulator_impl::set_method(const char* class_name)
{
    check_complete();
    std::unique_ptr<MD_method> method(make_md_method(class_name));
    run_->set_method(method.get());
    method_ = std::move(method);
}

// The desired temperature and the on/off state carry over to the new thermostat; the first call,
// from the constructor, starts from the default temperature and switched on. An unknown name is
// reported and leaves the present thermostat in place.
void MD_simulator_impl::set_thermostat(const char* name)
{
    check_complete();
    Temperature_unit T;
    bool enabled = true;
    if (thermostat_) {
        T = thermostat_->desired_temperature();
        enabled = thermostat_->is_enabled();
    }
    for (const Thermostat_entry& entry : thermostat_table()) {
        if (Text(name) != Text(entry.name))
            continue;
        std::unique_ptr<Thermostat> made(entry.make(&model(), run_.get()));
        made->set_desired_temperature(T);
        made->set_enabled(enabled);
        // This destroys the earlier thermostat, so the run and any tuned subject must be pointed
        // at the new one before either is used again.
        thermostat_ = std::move(made);
        run_->thermostat = thermostat_.get();
        if (auto* subject = dynamic_cast<Model_as_md_subject*>(subject_.get()))
            subject->set_thermostat(thermostat_.get());
        return;
    }
    user().error(Text(name) + " - unknown thermostat type");
}

void MD_simulator_impl::make_barostat(const Text& name)
{
    check_complete();
    if (name != Text("Berendsen")) {
        user().error(name + " - unknown barostat type");
        return;
    }
    // A new barostat starts from its own defaults: unlike set_thermostat, nothing is copied from
    // the earlier one, so pressure and on/off state must be set afterwards.
    barostat_ = std::make_unique<Berendsen_barostat>(&model(), run_.get());
    run_->barostat = barostat_.get();
}

} // namespace CX
