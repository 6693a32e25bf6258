/*
 * Builds a model's window, ties it to the model's life and keeps the drawings in its views up to
 * date. A window is constructed, shown and then attached; attaching registers a view and an event
 * follower with the model's kit and draws the first view. The second view waits until its frame
 * gets a width, which an event filter watches for. Closing goes the other way round: the window
 * refuses the close event and asks the model to close, and the object held by the kit then deletes
 * the window.
 */
#include "view/model_rm_window.h"

#include "core/user.h"
#include "model/model.h"
#include "model/model_event.h"
#include "shell/unsaved_models.h"
#include "view/model_drawings.h"
#include "view/model_rm_widget.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace CX
{

namespace
{

QFrame* plain_frame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// The frame owns the view and its layout through Qt's parent links; without margins the view fills
// the frame.
Model_RM_widget* view_in(QFrame* frame, Model* model)
{
    auto* view = new Model_RM_widget(model, frame);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

// What the model's kit holds of the window: it follows the window while it lives and deletes
// it, with its sub-window, when the model goes. Qt may delete the window first (with the main
// window); then there is nothing left to delete.
class Model_window_view : public Model_view
{
public:
    explicit Model_window_view(Model_RM_window* window) : window_(window) {}
    ~Model_window_view() override
    {
        // The QPointer turns null by itself when Qt has deleted the window.
        if (window_ == nullptr)
            return;
        // The area wraps the window in a sub-window that becomes its parent. Deleting that takes
        // the window along, while deleting the window alone would leave an empty sub-window
        // behind.
        QWidget* container = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
        QWidget* doomed = container != nullptr ? container : window_.data();
        delete doomed;
    }

    Model_view* clone_for(Model&, int) override { return nullptr; }
    bool is_visible() const override { return window_ != nullptr && window_->is_visible(); }
    Model& model() override { return window_->model(); }
    void fit_to_screen() override { forward(&Model_view::fit_to_screen); }
    void flush_camera() override { forward(&Model_view::flush_camera); }
    void set_level_of_details(int) override {}
    void set_focus() override { forward(&Model_view::set_focus); }
    void idle() override {}
    void renew() override { forward(&Model_view::renew); }

private:
    // The call is virtual, so it runs the window's own override, and it does nothing once the
    // window is gone. data() is needed because QPointer has no ->* operator.
    void forward(void (Model_view::*operation)())
    {
        if (window_ != nullptr)
            (window_.data()->*operation)();
    }

    QPointer<Model_RM_window> window_;
};

// Atoms and bonds that reach the model without drawings (a file read apart and handed over, a
// model added) get theirs when the model says its structure changed; drawings move to their
// atoms when the model says that positions changed.
class Drawings_follower : public Command_1<Model_event::Hint>
{
public:
    explicit Drawings_follower(Model_RM_window* window) : window_(window) {}
    void execute(Model_event::Hint hint) override
    {
        if (window_ == nullptr)
            return;
        if (hint == Model_event::structure_changed || hint == Model_event::file_loaded)
            add_missing_drawings(window_->model());
        else if (hint == Model_event::positions_changed)
            renew_drawn_positions(window_->model());
    }

private:
    QPointer<Model_RM_window> window_;
};

} // namespace

void Ui_Model_RM_window::setupUi(QWidget* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName("Model_RM_window");
    window->resize(428, 200);
    window->setMinimumSize(200, 200);
    window->setWindowTitle("Form");
    vboxLayout = new QVBoxLayout(window);
    vboxLayout->setSpacing(2);
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    vboxLayout->setObjectName("vboxLayout");
    splitter = new QSplitter(window);
    splitter->setObjectName("splitter");
    splitter->setOrientation(Qt::Horizontal);
    splitter->setFrameShape(QFrame::NoFrame);
    frame_1 = plain_frame(splitter, "frame_1");
    frame_2 = plain_frame(splitter, "frame_2");
    // The order matters: showEvent and draw_second_view_once_unfolded take size 0 as the first
    // view's and size 1 as the second's.
    splitter->addWidget(frame_1);
    splitter->addWidget(frame_2);
    vboxLayout->addWidget(splitter);
    // Comes last because it finds the child widgets by the object names set above.
    QMetaObject::connectSlotsByName(window);
}

Model_RM_window::Model_RM_window(Model* model) : QWidget(nullptr), model_(model)
{
    setupUi(this);
    first_view_ = view_in(frame_1, model);
    second_view_ = view_in(frame_2, model);
    // Resizes and moves of the frame now pass through eventFilter, which shows when the second
    // view unfolds.
    frame_2->installEventFilter(this);
}

// The sub-window owns the new window, so the returned pointer must not be deleted by the caller.
Model_RM_window* Model_RM_window::open(Model& model, QMdiArea& area, const QString& title)
{
    auto* window = new Model_RM_window(&model);
    QMdiSubWindow* sub_window = area.addSubWindow(window);
    sub_window->setWindowTitle(title);
    sub_window->showMaximized();
    window->attach_to_model();
    return window;
}

void Model_RM_window::attach_to_model()
{
    model_->kit().add_view(new Model_window_view(this));
    add_drawings(*model_, {first_view_});
    model_->kit().events().add(new Drawings_follower(this));
    // Until this is set, size changes during the first show cannot draw the second view; the call
    // below catches up if it is already unfolded.
    attached_ = true;
    draw_second_view_once_unfolded();
}

// Runs at every resize or move of the second frame, so the tests must come first and let the
// drawing happen once.
void Model_RM_window::draw_second_view_once_unfolded()
{
    // Before the first show the splitter has not folded the second view yet.
    if (!attached_ || second_drawn_ || first_show_ || splitter->sizes().value(1) == 0)
        return;
    add_drawings_like_first(*model_, *second_view_, 1);
    // Set only after the drawings are made, so that a failed attempt is repeated at the next size
    // change.
    second_drawn_ = true;
}

// Only observes: the event still goes on to the frame.
bool Model_RM_window::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frame_2 && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        run_for_user([this] { draw_second_view_once_unfolded(); });
    return QWidget::eventFilter(watched, event);
}

Model_RM_widget* Model_RM_window::current_widget()
{
    // The cast gives null when no child has the focus or another kind of widget has it, and the
    // first view is returned then.
    auto* focused = qobject_cast<Model_RM_widget*>(focusWidget());
    if (focused == first_view_ || (focused == second_view_ && second_drawn_))
        return focused;
    return first_view_;
}

void Model_RM_window::fit_to_screen()
{
    first_view_->fit_to_screen();
    // The fit is computed from the atoms, not from drawings, so it also works for a view that has
    // none yet.
    second_view_->fit_to_screen();
}

void Model_RM_window::set_focus() { setFocus(Qt::OtherFocusReason); }

void Model_RM_window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!first_show_)
        return;
    const QList<int> sizes = splitter->sizes();
    // Sizes of 210 and 210 become 420 and 0, which folds the second view.
    splitter->setSizes({sizes.value(0) + sizes.value(1), 0});
    // Cleared only after the fold, so that a resize sent by setSizes does not draw the second
    // view; later shows keep the user's splitter position.
    first_show_ = false;
}

void Model_RM_window::closeEvent(QCloseEvent* event)
{
    // Ignored on every path, so the window stays open if the model is busy or let_models_close
    // says no, and otherwise until the model deletes it.
    event->ignore();
    if (model_->kit().busy > 0) {
        user().warning("The model is busy: stop its run before closing its window.");
        return;
    }
    if (!let_models_close({model_}))
        return;
    // The model deletes this window: not inside its own event handler.
    QTimer::singleShot(0, this, [this] { run_for_user([this] { model_->close(); }); });
}

} // namespace CX
