// Helpers of the quantum-chemistry tests: a user that keeps every message, small models, a Qt
// application for the process signals, and a wait for the end of a run.
#pragma once

#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/builder.h"
#include "model/model.h"
#include "quantum/quantum_run.h"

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

// Keeps the messages of each kind, in order, while it lives.
class Recording_user : public User
{
public:
    Recording_user() : previous_(exchange_user(*this)) {}
    ~Recording_user() override { exchange_user(previous_); }
    Recording_user(const Recording_user&) = delete;
    Recording_user& operator=(const Recording_user&) = delete;

    void status(const Text& text) override { statuses.push_back(text.c_str()); }
    void info(const Text& text) override { infos.push_back(text.c_str()); }
    void warning(const Text& text) override { errors.push_back(text.c_str()); }
    void error(const Text& text) override { errors.push_back(text.c_str()); }
    void fatal_error(const Text& text) override { fatal_errors.push_back(text.c_str()); }
    void clock() override {}
    bool question(const Text&) override { return false; }
    bool choose(const Text&, const std::vector<Text>&, int&) override { return false; }
    bool choose(const Text&, const std::vector<Text>&, Text&) override { return false; }

    void clear() { statuses.clear(), infos.clear(), errors.clear(), fatal_errors.clear(); }
    // Every message, one a line, for the report of a failed check.
    Text all_messages() const
    {
        std::string all;
        for (const auto* kind : {&statuses, &infos, &errors, &fatal_errors})
            for (const std::string& message : *kind)
                all += message + "\n";
        return all.c_str();
    }
    // The information messages that contain the text.
    std::vector<std::string> infos_with(const char* part) const
    {
        std::vector<std::string> found;
        std::copy_if(infos.begin(), infos.end(), std::back_inserter(found),
                     [&](const std::string& info) { return info.find(part) != std::string::npos; });
        return found;
    }

    std::vector<std::string> statuses, infos, errors, fatal_errors;

private:
    User& previous_;
};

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
