// What the tests of the 3-D view share: the application object that widgets need, the
// drawing of a kit found in a scene, screenshots saved in the test's folder, and the colours
// of their pixels.
#pragma once

#include "core/paths.h"
#include "shell/widget_test.h"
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

// The one application of the test process, shared with the shell's widget tests.
inline QApplication& application() { return widget_test_application(); }

// The drawing of an atom or bond kit whose node hangs in the scene, or null.
template <class Drawing, class Kit>
Drawing* drawing_in(Scene& scene, const Kit& kit)
{
    for (int i = 0; i < scene.object_node().child_count(); ++i) {
        auto* drawing = static_cast<Drawing*>(scene.object_node().child(i).client_data());
        if (std::string(scene.object_node().child(i).name()) == (std::is_same_v<Drawing, OpenRM_atom> ? "Atom" : "Bond") &&
            &drawing->kit() == &kit)
            return drawing;
    }
    return nullptr;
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
