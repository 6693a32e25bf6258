// The OpenGL widget of one 3-D view: it owns the view's scene (camera, lights, fog and the
// object node under which the drawings of atoms and bonds hang), draws it, and turns, zooms
// and pans it with the mouse. It knows nothing of molecules; Model_RM_widget adds them.
#pragma once

#include "view/scene.h"

#include <QOpenGLWidget>
#include <QPoint>

#include <memory>

class QCloseEvent;
class QMouseEvent;

namespace CX
{

class Scene_renderer;

class OpenRMWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    // Asks for an OpenGL 3.3 core context with multisampling; focus on click, mouse tracking on.
    explicit OpenRMWidget(QWidget* parent);
    ~OpenRMWidget() override;

    // Puts a sphere of diameter size (ångström) around (x, y, z) into the view; nothing for size 0.
    void fit_camera(double x, double y, double z, double size);
    double camera_distance() const;
    void set_camera_distance(double distance);
    // Hears the level of detail (int)(80 / sqrt(distance)) of every eye placement.
    virtual void set_level_of_details(int level) = 0;

    Scene& scene() { return scene_; }
    const Scene& scene() const { return scene_; }
    // The parent of the drawings' nodes, shared so that drawings may outlive the widget.
    const std::shared_ptr<Scene_node>& object_node() const { return scene_.shared_object_node(); }
    // Why the view draws nothing but its background; empty when it draws.
    const QString& drawing_error() const { return drawing_error_; }

public slots:
    // The view along the Z axis again; distance and fitted centre stay.
    void flush_camera();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // The scene's window size follows the widget's, also before the first paint.
    void sync_size();

    QPoint last_mouse_position_;
    QPoint press_position_;

private:
    void release_renderer();

    Scene scene_;
    std::unique_ptr<Scene_renderer> renderer_;
    QString drawing_error_;
    QMetaObject::Connection context_connection_;
};

} // namespace CX
