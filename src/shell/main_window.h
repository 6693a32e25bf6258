// The one top-level window of the graphic program: the menu bar and tool bars that the feature
// modules fill, four side tab areas for the panels, the model windows with their tab bar, the
// Log, Warn and Info panes, the run controls that the run panels drive, and the status line.
#pragma once

#include "shell/dynamic_singleton.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QString>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QSlider;
class QSplitter;
class QStatusBar;
class QTabBar;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace CX
{

class Model;

// The window's widget tree, with the object names other parts of the program look for.
class Main_window_log;

class Ui_Main_window
{
public:
    void setup_ui(QMainWindow* window);

    QWidget* centralwidget;
    QVBoxLayout* vboxLayout;
    QFrame* frame_models;
    QSplitter* splitter_3;
    QFrame* frame;
    QSplitter* splitter;
    QFrame* frame_4;
    QTabWidget* tabWidget_left;
    QFrame* frame_2;
    QSplitter* splitter_2;
    QFrame* MDI_frame;
    QWidget* layoutWidget;
    QTabWidget* tabWidget_middle;
    QWidget* tab_Log;
    QTextBrowser* log_browser;
    QWidget* tab_Warn;
    QTextBrowser* warn;
    QWidget* tab_Info;
    QFrame* frame_3;
    QToolButton* toolButton_Clear;
    QToolButton* toolButton_Info;
    QToolButton* toolButton_Energy;
    QToolButton* toolButton_Intermolecular_energ;
    QTextBrowser* info;
    QFrame* frame_6;
    QTabWidget* tabWidget_right;
    QTabWidget* tabWidget_bottom;
    QWidget* tab_Run;
    QSlider* trajectory_slider;
    QToolButton* toolButton_Stop;
    QToolButton* toolButton_Back;
    QToolButton* toolButton_Tune;
    QToolButton* toolButton_Run;
    QToolButton* toolButton_Start;
    QToolButton* toolButton_Forward;
    QToolButton* toolButton_Pause;
    QMenuBar* menubar;
    QMenu* menu_File;
    QMenu* menu_Edit;
    QMenu* menu_View;
    QMenu* menu_Build;
    QMenu* menu_Select;
    QMenu* menu_Analyse;
    QMenu* menu_Compute;
    QMenu* menu_Tools;
    QMenu* menuSettings;
    QMenu* menu_Window;
    QMenu* menu_Help;
    QStatusBar* statusbar;
};

class Main_window : public QMainWindow, public Ui_Main_window, public Dynamic_singleton<Main_window>
{
    Q_OBJECT

public:
    Main_window();
    // Gives the log back to a plain file output before the panes go.
    ~Main_window() override;

    // The first menu of the menu bar with exactly this title ("&" included), or a new one at
    // its right end.
    QMenu* menu(const QString& title);
    // The tool bar with this title, or a new one in the top area.
    QToolBar* tool_bar(const QString& name);
    // Adds a model window (a widget that is also a Model_view) as a sub-window with a tab
    // titled by the file's complete base name.
    void add_model_window(QWidget* model_window, const QString& file_name);
    // The widget of the current sub-window, or null.
    QWidget* current_sub_window_widget() const;
    // Names the current model window: its tab, its sub-window and the widget in it.
    void rename_current_model_window(const QString& tab_text, const QString& title);
    // The same for the window of the model, when it has one.
    void rename_model_window(const Model& model, const QString& tab_text, const QString& title);
    // Asks every model window to close, oldest first, after one question about the models with
    // changes that are not saved; nothing closes when that is cancelled.
    void close_all_windows();
    // Opens the side area of these tabs (one of the four) to its size above when it is smaller,
    // as after the user dragged it shut or a wider panel came in.
    void open_side_area(QTabWidget* tabs);

    QTabBar* model_tab_bar;
    QMdiArea* mdi_area;
    QLabel* splash_label;
    QLabel* status_label;
    // The last status message, as the status line shows it after its time.
    QString status_text;
    // True while a run started from a run panel is in progress.
    bool running;
    QAction* action_stop;
    QAction* action_back;
    QAction* action_tune;
    QAction* action_run;
    QAction* action_start;
    QAction* action_forward;
    QAction* action_pause;
    QList<QToolBar*> tool_bars;
    QMap<QMdiSubWindow*, int> tab_of_window;
    QMap<int, QMdiSubWindow*> window_of_tab;

signals:
    // The window is closing: work in progress (scripts among it) is asked to end.
    void closing();

public slots:
    // The left and right areas shrink to their tabs' minimum width, the middle one to 175 pixels;
    // the bottom one opens to its panels' natural height, or to the height the user last dragged
    // it to.
    void min_left_panel();
    void min_right_panel();
    void min_middle_panel();
    void min_bottom_panel();
    void close_left_panel();
    void close_right_panel();
    void close_middle_panel();
    void close_bottom_panel();
    void middle_panel_current_changed(int index);

protected slots:
    void tab_bar_activated(int index);
    void sub_window_activated(QMdiSubWindow* window);
    void remove_tab(QObject* window);
    void remove_left_panel();
    void remove_right_panel();
    void remove_middle_panel();
    void remove_bottom_panel();
    void show_information();

protected:
    // Closing first asks what to do with the models that changed since they were saved, and
    // stays open when that is cancelled; then it stops a run in progress and asks other work to
    // end (closing()); the program ends once the work has returned to the event loop.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Empties the report folder of the program's report files and routes the log into the
    // Log pane as well as "_log.txt".
    void setup_log();

private:
    void make_panes();
    void make_tool_bars();
    void make_run_controls();
    void remove_placeholder_pages();
    void shrink_side_areas();
    // The current page of the side's tab widget is closed and deleted unless it is one of the
    // built-in pages or refuses; true when it was removed.
    bool remove_current_page(QTabWidget* side);
    void rename(QMdiSubWindow* sub_window, const QString& tab_text, const QString& title);
    // A side area's pane in its splitter, the neighbour that gives or takes its space, and the
    // size it opens to.
    struct Side_pane {
        QSplitter* splitter;
        int pane;
        int neighbour;
        int opening;
    };
    Side_pane pane_of(QTabWidget* tabs) const;
    int bottom_opening_height() const;
    int middle_opening_height() const;
    void size_side_area(QTabWidget* tabs, bool shut);

    static inline int next_tab_id = 0;
    // The log output that setup_log installed.
    Main_window_log* log_;
    // The bottom area's height as the user last dragged it; 0 before that or once dragged shut.
    int bottom_height_ = 0;
};

} // namespace CX
