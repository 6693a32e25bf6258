// Helpers of the quantum-chemistry tests: a user that keeps every message, small models, a Qt
// application for the process signals, and a wait for the end of a run.
#pragma once

#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/builder.h"
#include "model/model.h"
#include "quantum/quantum_run.h"
#include "testing/recording_user.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CX::quantum_test
{

using CX::Recording_user;

using Model_pointer = std::unique_ptr<Model>;

struct Atom_place {
    const char* symbol;
    double x, y, z;
};

inline Model_pointer model_of(std::initializer_list<Atom_place> atoms)
{
    Model_pointer model(prototype<Model>().clone());
    for (const Atom_place& place : atoms)
        Default_builder().add_atom(*model, Element(place.symbol))->set_position_raw(place.x, place.y, place.z);
    return model;
}

// Water in ångström, its O-H bonds made.
inline Model_pointer water()
{
    Model_pointer model = model_of({{"O", 0, 0, 0.1173}, {"H", 0, 0.7572, -0.4692}, {"H", 0, -0.7572, -0.4692}});
    Default_builder().add_bond(*model, model->atom(0), model->atom(1), Order(1));
    Default_builder().add_bond(*model, model->atom(0), model->atom(2), Order(1));
    return model;
}

// A Qt application for the process signals, made when the program has none.
class Application_scope
{
public:
    Application_scope()
    {
        if (QCoreApplication::instance() == nullptr) {
            application_ = std::make_unique<QCoreApplication>(argc_, argv_);
            use_c_numeric_locale();
        }
    }

private:
    int argc_ = 1;
    char name_[9] = "tidewell";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};

// Does the action (a start), then runs the event loop until the run is idle again, at most the
// given time; false on time-out.
inline bool run_until_idle(Quantum_run& run, const std::function<void()>& action, int milliseconds = 20000)
{
    QEventLoop loop;
    bool idle = false;
    const QMetaObject::Connection connection = QObject::connect(&run, &Quantum_run::idle, &loop, [&] {
        idle = true;
        loop.quit();
    });
    action();
    if (!idle) {
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(connection);
    return idle;
}

} // namespace CX::quantum_test
