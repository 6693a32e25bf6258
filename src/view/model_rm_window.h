// The window of one open model in the main window's multi-document area: two 3-D views of the
// model side by side in a splitter, the second collapsed at the first show and drawn only once
// it unfolds. The window is the model's Model_view; closing it closes the model, unless a run
// keeps the model busy.
#pragma once

#include "model/model_view.h"
#include "shell/panel.h"
#include "view/model_rm_widget.h"

#include <QWidget>

class QCloseEvent;
class QEvent;
class QFrame;
class QMdiArea;
class QShowEvent;
class QSplitter;
class QVBoxLayout;

namespace CX
{

// The window's widgets: a vertical layout holding a splitter of two frames.
struct Ui_Model_RM_window {
    QVBoxLayout* vboxLayout = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* frame_1 = nullptr;
    QFrame* frame_2 = nullptr;

    void setupUi(QWidget* window);
};

class Model_RM_window : public QWidget, public Model_view, public Model_window, public Ui_Model_RM_window
{
    Q_OBJECT

public:
    explicit Model_RM_window(Model* model);

    // Makes the window of a model in the area, shown maximised under the title, then attached.
    static Model_RM_window* open(Model& model, QMdiArea& area, const QString& title);
    // Once the window is shown (both views set up): registers it among the model's views and
    // gives one drawing per unfolded view to the model's atom and bond prototypes, and to the
    // atoms and bonds the model already holds. The folded second view gets its drawings, like
    // the first view's, when it first unfolds: a large model doubles its drawings otherwise.
    void attach_to_model();

    // The view with the keyboard focus, else the first; the second only once it is drawn.
    Model_RM_widget* current_widget() override;
    Model_RM_widget* first_view() const { return first_view_; }
    Model_RM_widget* second_view() const { return second_view_; }

    Model_view* clone_for(Model&, int) override { return nullptr; }
    bool is_visible() const override { return isVisible(); }
    Model& model() override { return *model_; }
    void idle() override {}

public slots:
    // Fits both views.
    void fit_to_screen() override;
    void flush_camera() override {}
    void set_level_of_details(int) override {}
    void set_focus() override;
    void renew() override {}

protected:
    void showEvent(QShowEvent* event) override;
    // Refused while the model is busy; otherwise the model is closed once the event is over,
    // and the model deletes the window.
    void closeEvent(QCloseEvent* event) override;
    // Watches the second view's frame for its first unfolding.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw_second_view_once_unfolded();

    Model* model_;
    bool first_show_ = true;
    bool attached_ = false;
    bool second_drawn_ = false;
    Model_RM_widget* first_view_;
    Model_RM_widget* second_view_;
};

} // namespace CX
