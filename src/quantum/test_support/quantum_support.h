// Helpers of the quantum-chemistry tests: a user that keeps every message, small models and the
// measures of how their atoms moved, a Qt application for the process signals, and a wait for
// the end of a run.
#pragma once

#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/builder.h"
#include "model/model.h"
#include "model/point_3d.h"
#include "model/vector_3d.h"
#include "quantum/quantum_run.h"
#include "testing/recording_user.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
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

// The water placed elsewhere and turned, as a user's model lies: not in any program's frame.
inline Model_pointer water_elsewhere()
{
    Model_pointer model = water();
    model->rotate(Vector_3D_impl(0.3, -0.5, 0.8), Point_3D_impl(0, 0, 0), 0.7);
    model->move(Vector_3D_impl(3.2, -1.7, 5.4));
    return model;
}

// The positions of the model's atoms.
inline std::vector<Point_3D_impl> positions(const Model& model)
{
    std::vector<Point_3D_impl> points;
    for (int i = 0; i < model.atom_count(); ++i)
        points.emplace_back(model.atom(i).position());
    return points;
}

// The largest distance between two lists of points, in ångström.
inline double largest_shift(const std::vector<Point_3D_impl>& a, const std::vector<Point_3D_impl>& b)
{
    double largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, a[i].distance(b[i]));
    return a.size() == b.size() ? largest : 1e300;
}

// How far the model is from holding a table's shape where the atoms were: the largest error of a
// distance between two atoms against the table's, and the distance between the centroid of the
// atoms and that of the positions before, in ångström.
struct Shape_error {
    double distances = 0;
    double centroid = 0;
};
inline Shape_error shape_error(const Model& model, const std::vector<Point_3D_impl>& table,
                               const std::vector<Point_3D_impl>& before)
{
    Shape_error error;
    const std::vector<Point_3D_impl> now = positions(model);
    if (now.size() != table.size() || now.size() != before.size())
        return {1e300, 1e300};
    double c[2][3] = {{0, 0, 0}, {0, 0, 0}};
    for (std::size_t i = 0; i < now.size(); ++i) {
        for (std::size_t k = 0; k < i; ++k)
            error.distances =
                std::max(error.distances, std::abs(now[i].distance(now[k]) - table[i].distance(table[k])));
        const Point_3D_impl* sets[2] = {&now[i], &before[i]};
        for (int s = 0; s < 2; ++s) {
            c[s][0] += sets[s]->x(), c[s][1] += sets[s]->y(), c[s][2] += sets[s]->z();
        }
    }
    error.centroid = std::hypot(c[0][0] - c[1][0], c[0][1] - c[1][1], c[0][2] - c[1][2]) / double(now.size());
    return error;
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

// Whether one of the messages holds the part.
inline bool has(const std::vector<std::string>& messages, const char* part)
{
    for (const std::string& message : messages)
        if (message.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace CX::quantum_test
