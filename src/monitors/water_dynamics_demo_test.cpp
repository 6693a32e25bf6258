// Demonstration: 10,000 steps of a periodic box of 64 flexible waters through the model's MD
// simulator, with the rRESPA 4-level integrator, the Bussi-Donadio-Parrinello thermostat at
// 300 K and the Berendsen barostat at 1 atm. The standard monitors write the dyn_*.xls tables
// and the phase trajectory into the report folder; the console shows the files and their lengths.
#include "core/paths.h"
#include "core/system_of_units.h"
#include "core/user.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/list_interactions.h"
#include "model/model_kit.h"
#include "model/model_measures.h"
#include "nonbonded/pair_list.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/thermostat.h"
#include "testing/test.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace CX
{

// Runs the whole chain from building the box to listing the written files, and checks only that
// the final temperature and density are plausible.
class Water_dynamics_demo_test : public Test
{
public:
    Water_dynamics_demo_test() : Test("demo") {}

    void run() override
    {
        // The added "x" stands in for a file name, so that path() yields the folder: prefix
        // "out/run_" gives "out", and an empty prefix gives ".", the current directory.
        const QFileInfo report_folder(QFileInfo((report_prefix() + "x").to_QString()).path());
        if (!report_folder.isWritable()) {
            user().info(Text("The water demonstration writes its tables into ") + Text(report_folder.filePath()) +
                        ", which cannot be written.");
            // Leaves without a failed check: a folder that is missing or read-only skips the
            // demonstration.
            return;
        }
        Simulation_test_models models;
        Model_impl model;
        model.kit().set_short_alias("water");
        make_water_box(model, 64);
        use_pair_list_interaction(model, 6.0);
        MD_simulator_impl& simulator = model.kit().md_simulator();
        simulator.set_method("rRESPA_4");
        simulator.set_thermostat("Bussi-Donadio-Parrinello");
        Temperature_unit T;
        T.set(300, Temperature_unit::name(Temperature_unit::K));
        simulator.set_desired_temperature(T);
        Pressure_unit P;
        P.set(1, Pressure_unit::name(Pressure_unit::atm));
        // The pressure is converted to internal units first, whereas the temperature is handed
        // over as a unit object.
        simulator.set_desired_pressure(AKMA_units().pressure(P));
        simulator.set_barostat_enabled(true);
        // tau belongs to this kind of barostat; with another one the reference cast throws
        // std::bad_cast instead of running with a setting that was never applied.
        dynamic_cast<Berendsen_barostat&>(simulator.barostat()).tau = internal_time(0.5);
        // 5 / 0.0005 gives the 10,000 steps.
        Duration_unit d(5);
        d.time_step = 0.0005;
        simulator.set_duration(d);
        // Drawn at the thermostat's own target, so the run need not first heat up from rest.
        set_random_velocities(model, T);

        user().info(Text("Water box: ") + Text(model.atom_count()) + " atoms, " + Text(simulator.steps()) +
                    " steps of " + simulator.method_name() + ", thermostat " + simulator.thermostat().name() +
                    ", barostat " + simulator.barostat().name());
        // One second early, because a file system that stamps in whole seconds can date a new file
        // slightly before the clock reading.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        simulator.tune();
        simulator.start();

        const double temperature = Temperature(model).value();
        const double density = Density(model).value();
        user().info(Text("After ") + Text(simulator.steps()) + " steps: T = " + Text(temperature) +
                    " K, density = " + Text(density) + " g/cm3");
        // The bounds are wide because this is the value of a single instant, and so few atoms
        // fluctuate by many kelvin from step to step.
        CX_CHECK_MSG(Text("T = ") + Text(temperature), temperature > 200 && temperature < 400);
        CX_CHECK_MSG(Text("density = ") + Text(density), density > 0.8 && density < 1.2);
        // The tables and the trajectory of this run take one sample every 500 steps.
        const QDir folder = QFileInfo((report_prefix() + "x").to_QString()).dir();
        // The patterns also match tables left by earlier runs; the time stamp test below drops
        // those.
        for (const QFileInfo& info :
             folder.entryInfoList({"dyn_*.xls", "*Phase_trajectory*"}, QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            // A file that cannot be opened is passed over silently. Lines are counted by their
            // '\n', so an unfinished last line does not count.
            if (info.lastModified() >= started && file.open(QIODevice::ReadOnly))
                user().info(Text(info.filePath()) + ": " + Text(int(file.readAll().count('\n'))) + " lines");
        }
    }
};

static Water_dynamics_demo_test water_dynamics_demo_test;

} // namespace CX
