// What the tests of the 3-D view share: the application object that widgets need, the main
// window making new models with model windows as in the graphic program, the drawing of a kit
// found in a scene, screenshots saved in the test's folder, and the colours of their pixels.
#pragma once

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/widget_support.h"
#include "view/new_model_qt.h"
#include "view/openrm_atom.h"
#include "view/openrm_bond.h"
#include "view/openrm_widget.h"

#include <QApplication>
#include <QColor>
#include <QImage>

#include <cmath>
#include <string>
#include <type_traits>

namespace CX::view_test
{

// The display styles by name.
inline const char* const style_names[] = {"CPK", "Stick", "Ball_and_stick", "Wire_frame", "CPK_wire_frame"};

// The one application of the test process, shared with the shell's widget tests.
inline QApplication& application() { return widget_test_application(); }

// While it lives, the test process's main window is shown at the size, whatever the screen's
// (the window shows itself maximised); hidden again after.
class Shown_main_window
{
public:
    Shown_main_window(int width, int height) : window_(widget_test_main_window())
    {
        window_.show();
        window_.setWindowState(Qt::WindowNoState);
        window_.setGeometry(0, 0, width, height);
        QApplication::processEvents();
    }
    Shown_main_window(const Shown_main_window&) = delete;
    Shown_main_window& operator=(const Shown_main_window&) = delete;
    ~Shown_main_window() { window_.hide(); }

    Main_window& window() { return window_; }

private:
    Main_window& window_;
};

// While it lives, new models get model windows in the main window, as in the graphic program,
// and the focused view of a model is found as there.
class Graphic_new_models
{
public:
    Graphic_new_models()
    {
        adopt_prototype<New_model_impl>(new New_model_Qt);
        register_view_services();
    }
    Graphic_new_models(const Graphic_new_models&) = delete;
    Graphic_new_models& operator=(const Graphic_new_models&) = delete;
    ~Graphic_new_models()
    {
        adopt_prototype<New_model_impl>(new New_model_console);
        register_view_index({});
    }
};

// The drawing of an atom or bond kit whose node hangs in the scene, or null.
template <class Drawing, class Kit>
Drawing* drawing_in(Scene& scene, const Kit& kit)
{
    for (int i = 0; i < scene.object_node().child_count(); ++i) {
        auto* drawing = static_cast<Drawing*>(scene.object_node().child(i).client_data());
        if (std::string(scene.object_node().child(i).name()) ==
                (std::is_same_v<Drawing, OpenRM_atom> ? "Atom" : "Bond") &&
            &drawing->kit() == &kit)
            return drawing;
    }
    return nullptr;
}

// True when every atom of the model has its sphere in the view at its place (whatever the style).
inline bool drawn_in_place(OpenRMWidget& view, const Model& model)
{
    for (int i = 0; i < model.atom_count(); ++i) {
        const OpenRM_atom* drawing = drawing_in<OpenRM_atom>(view.scene(), model.atom(i).kit());
        if (drawing == nullptr || drawing->atom_node() == nullptr)
            return false;
        const Vec3f c = drawing->atom_node()->primitive().vertices[0];
        const Point_3D& p = model.atom(i).position();
        if (std::hypot(c.x - p.x(), c.y - p.y(), c.z - p.z()) > 1e-3)
            return false;
    }
    return true;
}

// The view's picture, saved as <name>.png in the test's work folder.
inline QImage screenshot(OpenRMWidget& view, const char* name)
{
    const QImage image = view.grabFramebuffer();
    image.save((work_folder() + name + ".png").c_str());
    return image;
}

// The share of the picture's pixels that differ from the background.
inline double coverage(const QImage& image)
{
    const QColor background = image.pixelColor(1, 1);
    long covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            covered += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue()) >
                       6;
        }
    return static_cast<double>(covered) / (image.width() * image.height());
}

// True when every channel of the pixel lies within the tolerance (0 to 1) of the colour.
inline bool pixel_near(const QImage& image, int x, int y, double red, double green, double blue, double tolerance)
{
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.redF() - red) <= tolerance && std::abs(c.greenF() - green) <= tolerance &&
           std::abs(c.blueF() - blue) <= tolerance;
}

} // namespace CX::view_test
