/*
 * Ties one scene to Qt: mouse moves change the scene and ask for a repaint, and paintGL hands the
 * scene to a renderer made on the first paint. The renderer's OpenGL objects live as long as the
 * context, so closing, destruction and the loss of the context all pass through release_renderer,
 * and a later paint builds a new one. The window size is copied into the scene before each paint
 * and drag, because its pixel arithmetic depends on it.
 */
#include "view/openrm_widget.h"

#include "core/text.h"
#include "core/user.h"
#include "view/scene_renderer.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace CX
{

OpenRMWidget::OpenRMWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    setFormat(format);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Set after the scene has placed its eye, so the pure virtual set_level_of_details is not
    // called during construction.
    scene_.set_level_of_detail_listener([this](int level) { set_level_of_details(level); });
}

OpenRMWidget::~OpenRMWidget()
{
    // The context outlives this part of the widget: it must not call back into it.
    disconnect(context_connection_);
    release_renderer();
}

void OpenRMWidget::release_renderer()
{
    if (renderer_ == nullptr)
        return;
    // The renderer's destructor frees OpenGL objects, which needs their context to be current.
    makeCurrent();
    renderer_.reset();
    doneCurrent();
}

void OpenRMWidget::initializeGL()
{
    // Qt may call initializeGL again with a new context; the old connection goes first.
    disconnect(context_connection_);
    context_connection_ =
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &OpenRMWidget::release_renderer);
    sync_size();
    // Tells the listener the starting level: 80 / sqrt(50) = 11.3, cut to 11.
    set_camera_distance(50);
}

void OpenRMWidget::resizeGL(int, int) { sync_size(); }

void OpenRMWidget::sync_size() { scene_.set_window_size(width(), height()); }

void OpenRMWidget::paintGL()
{
    // A kept error text stops a second attempt and a second message after the renderer has been
    // released.
    if (renderer_ == nullptr && drawing_error_.isEmpty()) {
        renderer_ = std::make_unique<Scene_renderer>();
        drawing_error_ = renderer_->error();
        if (!drawing_error_.isEmpty())
            user().error(Text(drawing_error_.toLocal8Bit().constData()));
    }
    if (renderer_ == nullptr)
        return;
    sync_size();
    // The scene counts in logical pixels, like the mouse events, and the renderer in device
    // pixels: at ratio 1.5 a width of 400 becomes 600.
    const qreal ratio = devicePixelRatioF();
    renderer_->render(scene_, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}

double OpenRMWidget::camera_distance() const { return scene_.camera_distance(); }

void OpenRMWidget::set_camera_distance(double distance)
{
    scene_.set_camera_distance(distance);
    update();
}

void OpenRMWidget::fit_camera(double x, double y, double z, double size)
{
    if (scene_.fit_camera(x, y, z, size))
        update();
}

void OpenRMWidget::flush_camera()
{
    scene_.flush_camera();
    update();
}

void OpenRMWidget::mousePressEvent(QMouseEvent* event)
{
    last_mouse_position_ = press_position_ = event->position().toPoint();
    QOpenGLWidget::mousePressEvent(event);
}

void OpenRMWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        sync_size();
        // Shift wins when both keys are held.
        if (event->modifiers() & Qt::ShiftModifier)
            scene_.zoom(last_mouse_position_.y(), position.y());
        else if (event->modifiers() & Qt::ControlModifier)
            scene_.pan(position.x() - last_mouse_position_.x(), position.y() - last_mouse_position_.y());
        else
            scene_.turn(last_mouse_position_.x(), last_mouse_position_.y(), position.x(), position.y());
        update();
    }
    // Also stored without a button, since mouse tracking is on.
    last_mouse_position_ = position;
}

void OpenRMWidget::closeEvent(QCloseEvent* event)
{
    // The scene's nodes belong to the scene and to the drawings; only the OpenGL buffers go.
    release_renderer();
    QOpenGLWidget::closeEvent(event);
}

} // namespace CX
