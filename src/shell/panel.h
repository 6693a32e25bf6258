// Panel: the base of every tool panel, a widget that lives as one tab in one of the main
// window's four side areas ("left", "right", "middle", "bottom"), is deleted when closed and
// learns when it becomes active; and the helpers that give panels the model they work on.
#pragma once

#include "core/dbc.h"
#include "core/text.h"
#include "shell/dynamic_singleton.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

namespace CX
{

class Model;

// What the shell asks of a model window, the widget of a sub-window of the main window (the 3-D
// view subsystem's model window implements it beside Model_view).
class Model_window
{
public:
    virtual ~Model_window() = default;
    // The window's 3-D view with the keyboard focus, else its main view; null without views.
    virtual QWidget* current_widget() = 0;
};

class Panel : public QWidget, public DbC
{
    Q_OBJECT

public:
    // Puts the panel as a tab titled name into the side's area (exact, case-sensitive side
    // names; another side puts it nowhere) and sizes that area (Main_window::min_<side>_panel),
    // again once the form is laid out.
    Panel(const Text& name, const Text& side);

    // Makes the panel its area's current tab, lets pending events through and activates it; once
    // the form is laid out, the area opens to the panel's size when it is smaller.
    virtual void bring_to_front();
    // Told when the panel becomes active (shown) or inactive (hidden or closed).
    virtual void activate(bool on);
    virtual void visibility_changed(bool visible);

    const Text& name() const { return name_; }
    const Text& side() const { return side_; }

protected:
    // Once the events now pending are through, the panel's minimum follows what its shown
    // controls need and its area opens to it when smaller: for a form that shows or hides parts.
    void open_area_later();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void add_to_main_window();
    void size_area_later(std::function<void()> size);
    void fit_minimum_to_contents();

    Text name_;
    Text side_;
    std::optional<QSize> form_minimum_;
};

// The model window of the main window's current sub-window, or null.
QWidget* current_model_window();
// The 3-D view of the current model window with the keyboard focus, else its main view; null
// when no model window is current or it has no view.
QWidget* current_model_widget();
// The model of the current model window; without one, the project's current model (made as
// "New.cxm" when the project has none).
Model& current_model();

// Brings the one panel of class P to front, made on first use.
template <class P>
void bring_panel_to_front()
{
    Dynamic_singleton<P>::instance()->bring_to_front();
}

// A command that brings the one panel of class P to front (made on first use).
template <class Interface, class P>
class Show_panel : public Interface
{
public:
    void execute() override { bring_panel_to_front<P>(); }
    Interface* clone() const override { return new Show_panel; }
};

} // namespace CX
