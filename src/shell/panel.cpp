// The panel base and the current-model helpers.
#include "shell/panel.h"

#include "core/prototype_repository.h"
#include "model/model.h"
#include "model/model_view.h"
#include "model/project.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

namespace CX
{

namespace
{

// Gives each panel a tab in one of the main window's four side areas and keeps that area sized to
// it. The constructor adds the tab and shrinks the area at once, then again from a zero-length
// timer, when the form's controls exist and can be measured. Show, hide and close events lead to
// visibility_changed, which by default calls activate. The functions at the end go through the
// main window to the current model window, its view and its model.
struct Side_area {
    const char* name;
    QTabWidget* Ui_Main_window::*tabs;
    void (Main_window::*shrink)();
};

constexpr Side_area side_areas[] = {
    {"right", &Ui_Main_window::tabWidget_right, &Main_window::min_right_panel},
    {"left", &Ui_Main_window::tabWidget_left, &Main_window::min_left_panel},
    {"middle", &Ui_Main_window::tabWidget_middle, &Main_window::min_middle_panel},
    {"bottom", &Ui_Main_window::tabWidget_bottom, &Main_window::min_bottom_panel},
};

// Null for an unknown name, "Right" for instance; the callers then leave the panel without a tab.
const Side_area* area_of(const Text& side)
{
    for (const Side_area& area : side_areas)
        if (side == area.name)
            return &area;
    return nullptr;
}

} // namespace

Panel::Panel(const Text& name, const Text& side) : QWidget(nullptr), name_(name), side_(side)
{
    setAttribute(Qt::WA_DeleteOnClose);
    add_to_main_window();
}

void Panel::add_to_main_window()
{
    const Side_area* area = area_of(side_);
    if (area == nullptr)
        return;
    Main_window* window = Main_window::instance();
    (window->*area->tabs)->addTab(this, name_.to_QString());
    (window->*area->shrink)();
    size_area_later([window, area] { (window->*area->shrink)(); });
}

// The tab change may already have run activate(true) through showEvent, so an override must bear
// two such calls in a row.
void Panel::bring_to_front()
{
    open_area_later();
    process_events();
    activate(true);
}

void Panel::open_area_later()
{
    if (const Side_area* area = area_of(side_)) {
        QTabWidget* tabs = Main_window::instance()->*area->tabs;
        tabs->setCurrentWidget(this);
        size_area_later([tabs] { Main_window::instance()->open_side_area(tabs); });
    }
}

// Once the form is built and has finished its layout in queued calls, in the fonts of the
// window's style sheet, which may need more room than the form's own minimum.
void Panel::size_area_later(std::function<void()> size)
{
    // With the panel as context object, Qt drops the call if the panel is destroyed first.
    QTimer::singleShot(0, this, [this, size] {
        fit_minimum_to_contents();
        // The main window may be gone by the time the timer fires, and size() works on its tabs.
        if (Main_window::existing() != nullptr)
            size();
    });
}

// The form's own minimum, raised to what its shown controls need; the layout requests still
// pending first, else the parts the form hid after it was built would count.
void Panel::fit_minimum_to_contents()
{
    ensurePolished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Kept from the first call only, since setMinimumSize below overwrites what minimumSize
    // returns. With a form minimum of 200 x 100, a hint of 250 x 80 gives 250 x 100, and a later
    // hint of 180 x 90 goes back to 200 x 100.
    if (!form_minimum_)
        form_minimum_ = minimumSize();
    setMinimumSize(form_minimum_->expandedTo(minimumSizeHint()));
}

void Panel::activate(bool) {}

void Panel::visibility_changed(bool visible) { activate(visible); }

void Panel::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, as when the main window is minimised, and do
    // not change whether the panel is active.
    if (!event->spontaneous())
        run_for_user([this] { visibility_changed(true); });
    QWidget::showEvent(event);
}

void Panel::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        run_for_user([this] { visibility_changed(false); });
    QWidget::hideEvent(event);
}

void Panel::closeEvent(QCloseEvent* event)
{
    // Qt hides a visible widget after accepting its close, so hideEvent can report the same panel
    // inactive a second time.
    if (event->isAccepted())
        run_for_user([this] { visibility_changed(false); });
    resize(10, 10);
    setMinimumSize(10, 10);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QWidget::closeEvent(event);
}

QWidget* current_model_window()
{
    Main_window* window = Main_window::existing();
    return window != nullptr ? window->current_sub_window_widget() : nullptr;
}

QWidget* current_model_widget()
{
    // A dynamic_cast of null gives null, so a missing main window ends here as well.
    auto* window = dynamic_cast<Model_window*>(current_model_window());
    return window != nullptr ? window->current_widget() : nullptr;
}

Model& current_model()
{
    if (auto* view = dynamic_cast<Model_view*>(current_model_window()))
        return view->model();
    return prototype<Project>().current_model();
}

} // namespace CX
