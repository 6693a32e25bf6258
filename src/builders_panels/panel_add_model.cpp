/*
 * Runs the final stage of merging an addition into the current model: it shows the choices, passes
 * them to the model's Add_builder and ends the merge by accepting or cancelling. Showing the
 * registered dialog raises the move panel and then attaches this panel to the current model
 * window, which is the point where the builder is set. From then on the toggles go straight to the
 * builder through with_builder. Both buttons end in closeEvent, which cancels the merge unless
 * accept set the accepted flag first. The window and the builder are dropped together when the
 * model window is destroyed.
 */
#include "builders_panels/panel_add_model.h"

#include "builders_panels/form.h"
#include "builders_panels/panel_move_model.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/add_builder.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "shell/main_window.h"
#include "view/model_rm_widget.h"
#include "view/model_rm_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace CX
{

using form::make;

void Ui_Panel_add_model::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_add_model", 600, 152);
    hboxLayout = new QHBoxLayout(panel);
    hboxLayout->setObjectName("hboxLayout");
    // The buttons are made without a parent and passed to frame_of below. The two radio pairs go
    // to separate frames, because Qt makes radio buttons exclusive among siblings of one parent:
    // in a shared frame, choosing a moving model would uncheck the overlap choice.
    pushButton_OK = make<QPushButton>(nullptr, "pushButton_OK", "OK");
    pushButton_Cancel = make<QPushButton>(nullptr, "pushButton_Cancel", "Cancel");
    toolButton_Select_addition = make<QToolButton>(nullptr, "toolButton_Select_addition", "Select addition");
    checkBox_Remove_overlaped = make<QCheckBox>(nullptr, "checkBox_Remove_overlaped", "Remove overlaped:");
    radioButton_Remove_overlap_from_current =
        make<QRadioButton>(nullptr, "radioButton_Remove_overlap_from_current", "Current");
    radioButton_Remove_overlap_from_addition =
        make<QRadioButton>(nullptr, "radioButton_Remove_overlap_from_addition", "Addition");
    radioButton_Remove_overlap_from_addition->setChecked(true);
    label_Moving_Model = make<QLabel>(nullptr, "label_Moving_Model", "Moving Model:");
    radioButton_Move_current = make<QRadioButton>(nullptr, "radioButton_Move_current", "Current");
    radioButton_Move_current->setChecked(true);
    radioButton_Move_addition = make<QRadioButton>(nullptr, "radioButton_Move_addition", "Addition");
    frame_3 = form::frame_of(panel, "frame_3", {pushButton_OK, pushButton_Cancel, toolButton_Select_addition},
                             QFrame::Raised, false);
    frame = form::frame_of(
        panel, "frame",
        {checkBox_Remove_overlaped, radioButton_Remove_overlap_from_current, radioButton_Remove_overlap_from_addition},
        QFrame::Raised, false);
    frame_2 =
        form::frame_of(panel, "frame_2", {label_Moving_Model, radioButton_Move_current, radioButton_Move_addition},
                       QFrame::Raised, false);
    form::add_spacer(hboxLayout, 21, 20, true);
    form::add_spacer(hboxLayout, 40, 20, true);
    for (QFrame* column : {frame_3, frame, frame_2}) {
        hboxLayout->addWidget(column);
        form::add_spacer(hboxLayout, 40, 20, true);
    }
    form::add_spacer(hboxLayout, 20, 20, true);
    form::show_top_widgets(panel);
}

namespace
{

// The "&Add" entries of the File menu (enabled or not): one addition at a time.
void enable_add_entries(bool on)
{
    Main_window* window = Main_window::existing();
    if (window == nullptr)
        return;
    // Entries are found by their exact text, ampersand included, so renaming the menu entry means
    // changing this comparison too.
    for (QAction* action : window->menu_File->actions())
        if (action->text() == "&Add")
            action->setEnabled(on);
}

class Qt_add_model_dialog : public Add_model_dialog
{
public:
    // The constructor does not set a builder, so attaching has to follow instance() before the
    // panel's controls have any effect.
    void show() override
    {
        Panel_move_model::instance()->bring_to_front();
        Panel_add_model::instance()->attach_to_current_model();
    }
};

} // namespace

void register_add_model_panel() { adopt_prototype<Add_model_dialog>(new Qt_add_model_dialog); }

Panel_add_model::Panel_add_model() : Panel("Add", "middle"), timer(new QTimer(this))
{
    // The widgets must exist before they are connected. The radio buttons are also checked in
    // here, before any connection, so the initial state runs no slot.
    setupUi(this);
    connect(timer, &QTimer::timeout, this, &Panel_add_model::flush_Z_viewpoint);
    // Once a second, until closeEvent stops the timer, the first view's camera is flushed.
    timer->start(1000);
    connect(pushButton_Cancel, &QPushButton::clicked, this, &Panel_add_model::destroy);
    connect(pushButton_OK, &QPushButton::clicked, this, &Panel_add_model::accept);
    connect(toolButton_Select_addition, &QToolButton::clicked, this, &Panel_add_model::select_addition);
    connect(checkBox_Remove_overlaped, &QCheckBox::toggled, this, &Panel_add_model::no_overlap);
    connect(radioButton_Remove_overlap_from_current, &QRadioButton::toggled, this,
            &Panel_add_model::remove_overlap_from_current);
    connect(radioButton_Remove_overlap_from_addition, &QRadioButton::toggled, this,
            &Panel_add_model::remove_overlap_from_addition);
    connect(radioButton_Move_current, &QRadioButton::toggled, this, &Panel_add_model::move_current);
    connect(radioButton_Move_addition, &QRadioButton::toggled, this, &Panel_add_model::move_addition);
    enable_add_entries(false);
}

// Both helpers are looked up with existing(), so tearing this panel down does not bring a move
// panel or main window into being.
Panel_add_model::~Panel_add_model()
{
    if (Panel_move_model* move = Panel_move_model::existing())
        move->close();
    if (Main_window* main = Main_window::existing())
        main->min_right_panel();
}

// Switches the panel to the current window and its model's builder. The former window is
// disconnected first, since its later destruction would otherwise run window_destroyed and drop
// the new builder; the former builder is then cancelled, which discards its addition.
void Panel_add_model::attach_to_current_model()
{
    if (builder != nullptr) {
        if (window != nullptr)
            window->disconnect(this);
        builder->cancel();
    }
    window = current_model_window();
    builder = &current_model().kit().add_builder();
    split_views();
    if (window != nullptr)
        connect(window, &QObject::destroyed, this, &Panel_add_model::window_destroyed);
    builder->remove_overlap_from_addition(true);
    builder->move_current(true);
    bring_to_front();
}

// Qt clears a QPointer before destroyed() is emitted, but builder is a plain pointer and has to be
// cleared by hand. This must happen before destroy(), because closeEvent calls a builder that is
// not null.
void Panel_add_model::window_destroyed()
{
    window = nullptr;
    builder = nullptr;
    destroy();
}

// Shares the splitter's width between the two views and turns the second by a quarter turn,
// 1.5707963 radians. A window of another type is left as it is.
void Panel_add_model::split_views()
{
    auto* views = qobject_cast<Model_RM_window*>(window.data());
    if (views == nullptr)
        return;
    const QList<int> sizes = views->splitter->sizes();
    const int whole = sizes.value(0) + sizes.value(1);
    // The second size is the remainder, so an odd total loses no pixel: 801 becomes 400 and 401.
    views->splitter->setSizes({whole / 2, whole - whole / 2});
    views->second_view()->setFocus(Qt::OtherFocusReason);
    Angle_unit quarter;
    quarter.set(1.5707963267948966, Angle_unit::name(Angle_unit::rad));
    views->second_view()->right_Y_view(quarter);
}

// Undoes split_views by giving the whole width to the first view; a size of 0 collapses the
// second. Sizes of 400 and 401 become 801 and 0.
void Panel_add_model::join_views()
{
    auto* views = qobject_cast<Model_RM_window*>(window.data());
    if (views == nullptr)
        return;
    const QList<int> sizes = views->splitter->sizes();
    views->splitter->setSizes({sizes.value(0) + sizes.value(1), 0});
    views->first_view()->setFocus(Qt::OtherFocusReason);
}

void Panel_add_model::destroy() { close(); }

void Panel_add_model::accept()
{
    // Must be set before close(), since closeEvent would otherwise cancel the merge.
    accepted = true;
    run_for_user([this] {
        if (builder != nullptr)
            builder->accept();
    });
    close();
}

void Panel_add_model::select_addition()
{
    run_for_user([this] {
        if (builder != nullptr)
            builder->select_addition();
    });
}

void Panel_add_model::flush_Z_viewpoint()
{
    if (auto* views = qobject_cast<Model_RM_window*>(window.data()))
        views->first_view()->flush_camera();
}

namespace
{

// Common path of the toggle slots: the change runs inside run_for_user and is skipped while no
// builder is attached.
void with_builder(Add_builder* builder, const std::function<void(Add_builder&)>& change)
{
    run_for_user([&] {
        if (builder != nullptr)
            change(*builder);
    });
}

} // namespace

void Panel_add_model::no_overlap(bool state)
{
    // The box asks for removal while the builder is told what it allows, hence the negation:
    // checked gives allow_overlap(false).
    with_builder(builder, [state](Add_builder& b) { b.allow_overlap(!state); });
}

// Choosing one radio button toggles both, so this slot and the next both run and must agree.
// Picking "Current" calls this one with true and the other with false, and both send
// remove_overlap_from_addition(false).
void Panel_add_model::remove_overlap_from_current(bool state)
{
    with_builder(builder, [state](Add_builder& b) { b.remove_overlap_from_addition(!state); });
}

void Panel_add_model::remove_overlap_from_addition(bool state)
{
    with_builder(builder, [state](Add_builder& b) { b.remove_overlap_from_addition(state); });
}

// Paired with move_addition in the same way: choosing "Addition" gives false here and true there,
// and both send move_current(false).
void Panel_add_model::move_current(bool state)
{
    with_builder(builder, [state](Add_builder& b) { b.move_current(state); });
}

void Panel_add_model::move_addition(bool state)
{
    with_builder(builder, [state](Add_builder& b) { b.move_current(!state); });
}

// The single end of the panel, reached from OK, Cancel, the window's destruction or the user
// closing it. The window is disconnected first, so window_destroyed can no longer be called from
// it.
void Panel_add_model::closeEvent(QCloseEvent* event)
{
    timer->stop();
    if (window != nullptr)
        window->disconnect(this);
    run_for_user([this] {
        if (builder == nullptr)
            return;
        builder->move_current(true);
        if (!accepted)
            builder->cancel();
    });
    // Stands outside the block above, so the menu entries come back even when there is no builder
    // or cancelling fails.
    enable_add_entries(true);
    join_views();
    event->accept();
    Panel::closeEvent(event);
}

} // namespace CX
