// The main window's construction, side areas, model windows and events.
#include "shell/main_window.h"

#include "analysis/model_information.h"
#include "core/configuration.h"
#include "core/dbc.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/report_folder.h"
#include "core/user.h"
#include "model/model_view.h"
#include "model/project.h"
#include "shell/main_window_log.h"
#include "shell/unsaved_models.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// Builds the main window and keeps its side areas, model windows and tab bar in step. The
// constructor makes the designed widgets first, then the log, and then the panes, tool bars and
// run controls that build on them. Side areas get their sizes from pane_of(), which names the
// splitter and the opening size, and resize_panes(), which applies them. A sub-window and its tab
// share an id, kept in two maps and in the tab's data, so that choosing one activates the other
// and destroying the window removes the tab. Closing the main window or the whole set of model
// windows first asks let_models_close(), and a refusal leaves everything open.
QString icon_path(const char* file) { return (icon_folder() + file).to_QString(); }

// The sizes of a splitter with the given pane set to size and its neighbour taking the rest.
void resize_panes(QSplitter* splitter, int pane, int neighbour, int size)
{
    // Two entries change and their sum is kept, so a third pane keeps its width. With sizes 200,
    // 800, 150, pane 0, neighbour 1 and size 300, the total is 1000 and the result 300, 700, 150.
    // A size of 1200 is cut to 1000 and leaves the neighbour 0.
    QList<int> sizes = splitter->sizes();
    if (sizes.size() <= std::max(pane, neighbour))
        return;
    const int total = sizes[pane] + sizes[neighbour];
    sizes[pane] = std::min(size, total);
    sizes[neighbour] = total - sizes[pane];
    splitter->setSizes(sizes);
}

bool is_built_in_page(const Main_window& window, QWidget* page)
{
    // Compared by address, so these pages must live as long as the window; remove_current_page()
    // refuses to delete them for that reason.
    return page == window.tab_Log || page == window.tab_Warn || page == window.tab_Info || page == window.tab_Run;
}

// What a tab area adds to its page's height: the tab bar and the frame.
int tab_frame_height(const QTabWidget& tabs)
{
    // The tab widget's own hint is made for its largest visible page, so that page is subtracted,
    // not the current one. With page hints of 120 and 300 and an area hint of 330, the bar and
    // frame take 30.
    int page = 0;
    for (int i = 0; i < tabs.count(); ++i)
        if (tabs.isTabVisible(i))
            page = std::max(page, tabs.widget(i)->sizeHint().height());
    return tabs.sizeHint().height() - page;
}

// The area's height that shows every control of its current page.
int needed_height(const QTabWidget& tabs)
{
    // There must be a current page: pane_of() asks for heights only when the area has tabs. The
    // larger of the two minimums counts, since one comes from the page's layout and the other may
    // be set by hand.
    const QWidget* page = tabs.currentWidget();
    return tab_frame_height(tabs) + std::max(page->minimumSizeHint().height(), page->minimumHeight());
}

// The current page's natural height, or the height the user chose (when above 0), takes at most
// half the splitter's height, above the model windows, and never less than what it needs.
int opening_height(const QTabWidget& tabs, const QSplitter& splitter, int chosen)
{
    // The limit of half the splitter holds for the natural height, not for a chosen one. With a
    // frame of 30, a page hint of 500 and a splitter 800 high, the result is min(530, 400) = 400,
    // or 450 if the page needs 450. A chosen 600 stays 600.
    const int height = chosen > 0 ? chosen
                                  : std::min(tab_frame_height(tabs) + tabs.currentWidget()->sizeHint().height(),
                                             splitter.height() / 2);
    return std::max(height, needed_height(tabs));
}

} // namespace

Main_window::Main_window()
    : QMainWindow(nullptr), model_tab_bar(nullptr), mdi_area(nullptr), splash_label(nullptr), status_label(nullptr),
      running(false)
{
    // The order matters: setup_log() needs the log_browser made here, and the version line below
    // it must find the log's output already exchanged.
    setup_ui(this);
    setup_log();
    Logger::instance() << Text("Qt version ") + qVersion() << "\n";
    make_panes();
    make_tool_bars();
    make_run_controls();
    // Comes after make_panes(), whose currentChanged connections shut an area as soon as its last
    // page is taken out; the bottom area relies on this here.
    remove_placeholder_pages();
}

// Destroying a sub-window calls remove_tab(), which uses the id maps and the tab bar. Left to the
// base class's destructor, the sub-windows would go after those maps.
Main_window::~Main_window()
{
    // The Log pane goes with the window; the log keeps its file.
    log_->detach_pane();
    // The model windows go while this is still a main window: each takes its tab with it.
    qDeleteAll(mdi_area->subWindowList());
}

void Main_window::make_panes()
{
    // Entry i of one array belongs to entry i of the other, and the loop's bound of 4 must follow
    // their length.
    const char* info_icons[] = {"32/new.png", "32/info64.png", "32/energy.png", "32/intermolecular.png"};
    QToolButton* info_buttons[] = {toolButton_Clear, toolButton_Info, toolButton_Energy,
                                   toolButton_Intermolecular_energ};
    for (int i = 0; i < 4; ++i)
        info_buttons[i]->setIcon(QIcon(icon_path(info_icons[i])));
    connect(toolButton_Clear, &QToolButton::clicked, info, &QTextBrowser::clear);
    connect(toolButton_Info, &QToolButton::clicked, this, &Main_window::show_information);

    setIconSize(QSize(32, 32));
    QIcon window_icon;
    for (const char* file : {"icon-16.png", "icon-24.png", "icon-32.png"})
        window_icon.addFile(icon_path(file));
    QApplication::setWindowIcon(window_icon);

    vboxLayout->setContentsMargins(1, 1, 1, 1);
    model_tab_bar = new QTabBar(frame_models);
    model_tab_bar->setObjectName("model_tab_bar");
    {
        auto* layout = new QVBoxLayout(frame_models);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(model_tab_bar);
    }
    mdi_area = new QMdiArea(MDI_frame);
    mdi_area->setObjectName("MDI_panel");
    mdi_area->setFrameShape(QFrame::StyledPanel);
    mdi_area->setBackground(QBrush(QColor(220, 220, 209)));
    {
        auto* layout = new QVBoxLayout(MDI_frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mdi_area);
    }
    setWindowTitle("Tidewell");
    // These two signals drive each other: a new active window moves the tab, and a new current tab
    // activates its window. sub_window_activated() blocks the bar's signals while it moves the
    // tab, which breaks the circle.
    connect(mdi_area, &QMdiArea::subWindowActivated, this, &Main_window::sub_window_activated);
    connect(model_tab_bar, &QTabBar::currentChanged, this, &Main_window::tab_bar_activated);

    splash_label = new QLabel;
    splash_label->setObjectName("MDI_panel");
    splash_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    splash_label->setPixmap(QPixmap((images_folder() + "Tidewell.png").to_QString()));
    // The layout sits on the area itself for the splash picture alone; add_model_window() deletes
    // both when the first model window comes.
    auto* splash_layout = new QHBoxLayout(mdi_area);
    splash_layout->setContentsMargins(0, 0, 0, 0);
    splash_layout->addWidget(splash_label);

    // Pairs an area with the slot that its corner button calls, so one loop can wire the four
    // areas.
    struct Side {
        QTabWidget* tabs;
        void (Main_window::*remove)();
    };
    for (const Side& side : {Side{tabWidget_left, &Main_window::remove_left_panel},
                             Side{tabWidget_right, &Main_window::remove_right_panel},
                             Side{tabWidget_middle, &Main_window::remove_middle_panel},
                             Side{tabWidget_bottom, &Main_window::remove_bottom_panel}}) {
        auto* button = new QToolButton(side.tabs);
        button->setText("x");
        button->setObjectName(side.tabs->objectName() + "_close");
        side.tabs->setCornerWidget(button, Qt::BottomRightCorner);
        connect(button, &QToolButton::pressed, this, side.remove);
        // However its last panel went (closed by other work, deleted), an empty area leaves no strip.
        connect(side.tabs, &QTabWidget::currentChanged, this, [this, tabs = side.tabs] {
            // tabs is a copy of the pointer, because side refers to an entry of a temporary list
            // that is gone when the signal arrives. The size is set to 0 directly, without asking
            // for a page's height.
            if (tabs->count() == 0)
                size_side_area(tabs, true);
        });
    }
    connect(tabWidget_middle, &QTabWidget::currentChanged, this, &Main_window::middle_panel_current_changed);
    // Only the user's drags move a splitter with this signal.
    connect(splitter_3, &QSplitter::splitterMoved, this, [this] { bottom_height_ = splitter_3->sizes().value(1); });
}

void Main_window::make_tool_bars()
{
    const struct {
        const char* title;
        Qt::ToolBarArea area;
    } bars[] = {{"Fast View", Qt::RightToolBarArea}, {"User", Qt::RightToolBarArea},  {"Analyse", Qt::RightToolBarArea},
                {"File", Qt::TopToolBarArea},        {"Select", Qt::TopToolBarArea},  {"Edit", Qt::TopToolBarArea},
                {"Build", Qt::TopToolBarArea},       {"Windows", Qt::TopToolBarArea}, {"Help", Qt::TopToolBarArea},
                {"Compute", Qt::LeftToolBarArea}};
    // The title serves twice: tool_bar() searches for it as the window title, and as the object
    // name it identifies the bar when Qt saves or restores the window's state. Within an area the
    // bars follow the table's order.
    for (const auto& bar : bars) {
        auto* tool_bar = new QToolBar(bar.title, this);
        tool_bar->setObjectName(bar.title);
        addToolBar(bar.area, tool_bar);
        tool_bars.append(tool_bar);
    }
    status_label = new QLabel("Status");
    status_label->setObjectName("status");
    status_label->setAlignment(Qt::AlignHCenter);
    statusBar()->addWidget(status_label, 1);
}

void Main_window::make_run_controls()
{
    // An empty menu with a blank title leaves a gap in the menu bar before the player actions
    // appended below.
    menuBar()->addMenu("        ");
    const char* action_icons[] = {"Stop-12.png",  "Back-12.png",    "Tune-12.png", "Run.png",
                                  "Start-12.png", "Forward-12.png", "Pause-12.png"};
    QAction** actions[] = {&action_stop,  &action_back,    &action_tune, &action_run,
                           &action_start, &action_forward, &action_pause};
    const char* button_icons[] = {"Stop.png",  "Back.png",    "Tune.png", "Run.png",
                                  "Start.png", "Forward.png", "Pause.png"};
    QToolButton* buttons[] = {toolButton_Stop,  toolButton_Back,    toolButton_Tune, toolButton_Run,
                              toolButton_Start, toolButton_Forward, toolButton_Pause};
    const char* names[] = {"action_stop",  "action_back",    "action_tune", "action_run",
                           "action_start", "action_forward", "action_pause"};
    // Entry i of the five arrays describes one control, for example 0 is stop and 3 is run. A new
    // control needs an entry at the same place in each array and a higher bound. The actions array
    // holds the addresses of the members, so the loop fills action_stop and the others. Actions
    // and buttons alike start disabled.
    for (int i = 0; i < 7; ++i) {
        QAction* action = new QAction(QIcon(icon_path((Text("Player/") + action_icons[i]).c_str())), "", this);
        action->setObjectName(names[i]);
        action->setEnabled(false);
        menuBar()->addAction(action);
        *actions[i] = action;
        buttons[i]->setIcon(QIcon(icon_path((Text("Player/") + button_icons[i]).c_str())));
        buttons[i]->setEnabled(false);
    }
    trajectory_slider->setEnabled(false);
    trajectory_slider->hide();
}

void Main_window::remove_placeholder_pages()
{
    // A success shortens the area by one page, since a deleted page leaves its tab widget. A
    // built-in page, or one that refuses to close, gives false and ends the loop, which would
    // otherwise spin on that page.
    while (tabWidget_left->count() > 0 && remove_current_page(tabWidget_left)) {
    }
    // With no page left pane_of() gives an opening of 0, so this call shuts the pane.
    if (tabWidget_left->count() == 0)
        min_left_panel();
    while (tabWidget_right->count() > 0 && remove_current_page(tabWidget_right))
        min_right_panel();
    // The Run page stays alive outside the area: the menu bar's player actions are the run
    // controls the user sees.
    tabWidget_bottom->clear();
}

// True means that the page is gone. An empty area, a built-in page or a page whose close event is
// refused gives false and changes no tab.
bool Main_window::remove_current_page(QTabWidget* side)
{
    QWidget* page = side->currentWidget();
    if (page == nullptr || is_built_in_page(*this, page) || !page->close())
        return false;
    // Deleted at once, not with deleteLater(): the callers read count() right afterwards and
    // expect the page to be out of it.
    delete page;
    return true;
}

// Returns the menu with this exact title or makes it, so several callers can fill one menu. The
// comparison includes any ampersand: "File" does not find "&File". Actions without a menu, such as
// the player's, are passed over.
QMenu* Main_window::menu(const QString& title)
{
    for (QAction* action : menuBar()->actions())
        if (action->menu() != nullptr && action->menu()->title() == title)
            return action->menu();
    return menuBar()->addMenu(title);
}

// Finds or makes, as menu() does. A bar made here goes to the top area, Qt's default, and joins
// tool_bars, so that the next call finds it and showEvent() can hide it while it is empty.
QToolBar* Main_window::tool_bar(const QString& name)
{
    for (QToolBar* bar : tool_bars)
        if (bar->windowTitle() == name)
            return bar;
    QToolBar* bar = addToolBar(name);
    bar->setObjectName(name);
    tool_bars.append(bar);
    return bar;
}

void Main_window::add_model_window(QWidget* model_window, const QString& file_name)
{
    // True for the first model window alone, as the pointer is then cleared. Deleting a layout
    // does not delete the widgets in it, so the label is deleted separately.
    if (splash_label != nullptr) {
        delete mdi_area->layout();
        delete splash_label;
        splash_label = nullptr;
        mdi_area->repaint();
    }
    QMdiSubWindow* sub_window = mdi_area->addSubWindow(model_window);
    // Drops the folder and the last suffix only: "work/water.v2.mol" gives "water.v2".
    const QString title = QFileInfo(file_name).completeBaseName();
    sub_window->setWindowTitle(title);
    sub_window->setWindowIcon(QIcon(icon_path("none-16.png")));
    // A sub-window that Qt makes around a widget deletes itself when closed, so this signal covers
    // closing as well as direct deletion.
    connect(sub_window, &QObject::destroyed, this, &Main_window::remove_tab);
    // The id stands in for the tab's index, which shifts: when the tab at index 0 goes, the one at
    // index 1 moves to 0 but keeps its id.
    const int id = next_tab_id++;
    // In an empty bar this already emits currentChanged, before the data and the maps are filled.
    // tab_bar_activated() then finds no window and returns.
    const int index = model_tab_bar->addTab(title);
    tab_of_window[sub_window] = id;
    model_tab_bar->setTabData(index, id);
    window_of_tab[id] = sub_window;
    // Shown after the maps are filled, because showing can activate the window, and
    // sub_window_activated() then looks up its tab.
    sub_window->showMaximized();
    model_tab_bar->setElideMode(Qt::ElideLeft);
    // The bar's frame was laid out while the bar was empty and would keep it 0 pixels high.
    frame_models->layout()->invalidate();
    frame_models->layout()->activate();
}

// Null when there is no current sub-window, so callers must check.
QWidget* Main_window::current_sub_window_widget() const
{
    QMdiSubWindow* sub_window = mdi_area->currentSubWindow();
    return sub_window != nullptr ? sub_window->widget() : nullptr;
}

// The current sub-window, not the active one: while a panel or a dialog of its own is the active
// window, the area has no active sub-window, and the model window would keep its old name.
void Main_window::rename_current_model_window(const QString& tab_text, const QString& title)
{
    rename(mdi_area->currentSubWindow(), tab_text, title);
}

void Main_window::rename_model_window(const Model& model, const QString& tab_text, const QString& title)
{
    // The search goes on after a match, so every view of the model is renamed. Sub-windows that
    // hold something other than a Model_view are skipped.
    for (QMdiSubWindow* sub_window : mdi_area->subWindowList())
        if (auto* view = dynamic_cast<Model_view*>(sub_window->widget()); view != nullptr && &view->model() == &model)
            rename(sub_window, tab_text, title);
}

void Main_window::rename(QMdiSubWindow* sub_window, const QString& tab_text, const QString& title)
{
    if (sub_window == nullptr)
        return;
    // The explicit -1 marks an unknown window; the map's own default of 0 would equal what a tab
    // without data reads as.
    const int id = tab_of_window.value(sub_window, -1);
    for (int i = 0; i < model_tab_bar->count(); ++i)
        if (model_tab_bar->tabData(i).toInt() == id)
            model_tab_bar->setTabText(i, tab_text);
    sub_window->setWindowTitle(title);
    if (sub_window->widget() != nullptr)
        sub_window->widget()->setWindowTitle(title);
}

void Main_window::close_all_windows()
{
    // The models are gathered before any window closes, so that one refusal leaves the whole set
    // open. A model shown in two views is listed twice.
    std::vector<Model*> shown;
    for (QMdiSubWindow* sub_window : mdi_area->subWindowList(QMdiArea::CreationOrder))
        if (auto* view = dynamic_cast<Model_view*>(sub_window->widget()))
            shown.push_back(&view->model());
    if (!let_models_close(shown))
        return;
    // Must be a named object: it lives to the end of the function and so spans the close() calls
    // below, while a temporary would end on this line.
    const Unsaved_models_answered answered;
    // subWindowList() returns a list of its own, so windows may leave the area during the loop.
    for (QMdiSubWindow* sub_window : mdi_area->subWindowList(QMdiArea::CreationOrder))
        sub_window->close();
}

// Gives the area's splitter, its index there, the neighbour that yields or takes the space, and
// the opening size. Left and right are panes 0 and 2 and both trade with pane 1, so opening one
// does not squeeze the other. An empty area opens at 0, which also keeps the height functions from
// running without a page. A pointer that matches none of the first three counts as the bottom
// area.
Main_window::Side_pane Main_window::pane_of(QTabWidget* tabs) const
{
    if (tabs == tabWidget_left)
        return {splitter, 0, 1, tabs->count() > 0 ? tabs->minimumSizeHint().width() : 0};
    if (tabs == tabWidget_right)
        return {splitter, 2, 1, tabs->count() > 0 ? tabs->minimumSizeHint().width() : 0};
    if (tabs == tabWidget_middle)
        return {splitter_2, 1, 0, tabs->count() > 0 ? middle_opening_height() : 0};
    return {splitter_3, 1, 0, tabs->count() > 0 ? bottom_opening_height() : 0};
}

int Main_window::bottom_opening_height() const
{
    // bottom_height_ holds the pane's height after the user's last drag. Dragging it shut leaves
    // 0, which counts as no choice, and the area then opens at its natural height.
    return opening_height(*tabWidget_bottom, *splitter_3, bottom_height_);
}

// The message panes scroll: they take only what their buttons need.
int Main_window::middle_opening_height() const
{
    if (is_built_in_page(*this, tabWidget_middle->currentWidget()))
        return needed_height(*tabWidget_middle);
    // The 0 means no chosen height: drags are remembered for the bottom area alone.
    return opening_height(*tabWidget_middle, *splitter_2, 0);
}

void Main_window::open_side_area(QTabWidget* tabs)
{
    // Only widens: with an opening of 250, a pane at 0 grows to 250 and one the user made 400
    // stays. size_side_area() sets the size in both directions.
    const Side_pane pane = pane_of(tabs);
    if (pane.splitter->sizes().value(pane.pane) < pane.opening)
        resize_panes(pane.splitter, pane.pane, pane.neighbour, pane.opening);
}

void Main_window::size_side_area(QTabWidget* tabs, bool shut)
{
    const Side_pane pane = pane_of(tabs);
    resize_panes(pane.splitter, pane.pane, pane.neighbour, shut ? 0 : pane.opening);
}

// The min functions bring an area to its opening size, which is 0 when it has no pages; the close
// functions shut it and keep its pages.
void Main_window::min_left_panel() { size_side_area(tabWidget_left, false); }
void Main_window::min_right_panel() { size_side_area(tabWidget_right, false); }
void Main_window::min_middle_panel() { size_side_area(tabWidget_middle, false); }
void Main_window::min_bottom_panel() { size_side_area(tabWidget_bottom, false); }
void Main_window::close_left_panel() { size_side_area(tabWidget_left, true); }
void Main_window::close_right_panel() { size_side_area(tabWidget_right, true); }
void Main_window::close_middle_panel() { size_side_area(tabWidget_middle, true); }
void Main_window::close_bottom_panel() { size_side_area(tabWidget_bottom, true); }

void Main_window::middle_panel_current_changed(int index)
{
    // The icon on the Info or Warn tab is taken off once that page is current. When the last page
    // goes the index is -1, for which tabIcon() gives a null icon, so nothing is done.
    QWidget* current = tabWidget_middle->currentWidget();
    if (!tabWidget_middle->tabIcon(index).isNull() && (current == tab_Info || current == tab_Warn))
        tabWidget_middle->setTabIcon(index, QIcon());
}

void Main_window::remove_left_panel()
{
    // The left area keeps its width until its last page is gone; the other three are sized anew
    // after each removal, to suit the page that comes forward.
    if (remove_current_page(tabWidget_left) && tabWidget_left->count() == 0)
        min_left_panel();
}

void Main_window::remove_right_panel()
{
    if (remove_current_page(tabWidget_right))
        min_right_panel();
}

void Main_window::remove_middle_panel()
{
    if (remove_current_page(tabWidget_middle))
        min_middle_panel();
}

void Main_window::remove_bottom_panel()
{
    if (remove_current_page(tabWidget_bottom))
        min_bottom_panel();
}

void Main_window::show_information()
{
    run_for_user([] {
        Text html;
        append_model_information(html);
        user().info(html);
    });
}

void Main_window::tab_bar_activated(int index)
{
    // No tab is current once the last one went: index -1, whose data would read as id 0.
    if (index < 0)
        return;
    const int id = model_tab_bar->tabData(index).toInt();
    QMdiSubWindow* sub_window = window_of_tab.value(id, nullptr);
    if (sub_window == nullptr)
        return;
    mdi_area->repaint();
    // The current model is not set here: the activation reaches sub_window_activated(), which does
    // it, so a click on a tab and a click in a window take the same path.
    mdi_area->setActiveSubWindow(sub_window);
    mdi_area->repaint();
}

void Main_window::sub_window_activated(QMdiSubWindow* window)
{
    // Qt reports null when the area has no active window, for instance when another window takes
    // the focus. The current model and tab then stay as they are.
    if (window == nullptr)
        return;
    run_for_user([&] {
        if (auto* view = dynamic_cast<Model_view*>(window->widget()))
            prototype<Project>().set_current_model(&view->model());
        const int id = tab_of_window.value(window, -1);
        for (int i = 0; i < model_tab_bar->count(); ++i)
            if (model_tab_bar->tabData(i).toInt() == id) {
                // Without the block, setCurrentIndex() would come back through
                // tab_bar_activated(). The former state is restored instead of plain false, so a
                // block set further out survives.
                const bool blocked = model_tab_bar->blockSignals(true);
                model_tab_bar->setCurrentIndex(i);
                model_tab_bar->blockSignals(blocked);
            }
    });
}

void Main_window::remove_tab(QObject* window)
{
    if (window == nullptr)
        return;
    // The sub-window is being destroyed: only its address is compared. It is forgotten before its
    // tab goes, since the tab bar then makes another tab current: activating the dying window
    // leaves the area's updates disabled (Qt 6.4.2), and the empty area black.
    run_for_user([&] {
        // Searched step by step because only the QObject part of the window is left by now: a
        // qobject_cast to the key's type would give null. Casting the key up to QObject compares
        // addresses without touching the object.
        auto found = tab_of_window.begin();
        while (found != tab_of_window.end() && static_cast<QObject*>(found.key()) != window)
            ++found;
        if (found == tab_of_window.end())
            CX_FLAW("Can not remove tabBar.");
        // Read before the erase, which makes the iterator invalid.
        const int id = found.value();
        tab_of_window.erase(found);
        window_of_tab.remove(id);
        for (int i = 0; i < model_tab_bar->count(); ++i)
            if (model_tab_bar->tabData(i).toInt() == id) {
                model_tab_bar->removeTab(i);
                // Leaves the lambda at once, since the indices after the removed tab have shifted.
                return;
            }
    });
}

void Main_window::closeEvent(QCloseEvent* event)
{
    // Asks about the project's models, not just those in windows, and does so before anything is
    // stopped, so that a refusal leaves a running computation alone.
    if (!let_models_close(project_models())) {
        event->ignore();
        return;
    }
    // Goes through the button so that a stop here takes the same path as the user's own; click()
    // does nothing while the button is disabled.
    if (running)
        toolButton_Stop->click();
    // Sent while the window and its panels still exist, so that receivers can still use them.
    emit closing();
    // Asked for explicitly, because Qt by itself ends the program only when the last window has
    // closed.
    QCoreApplication::quit();
    QMainWindow::closeEvent(event);
}

void Main_window::shrink_side_areas()
{
    min_middle_panel();
    min_bottom_panel();
    min_left_panel();
    min_right_panel();
}

void Main_window::showEvent(QShowEvent* event)
{
    // Without a window manager to maximise it (a bare X server), the window fills the screen.
    if (!(windowState() & Qt::WindowMaximized) && screen() != nullptr)
        setGeometry(screen()->availableGeometry());
    // Added to the present state with OR, so that other flags, such as full screen, are kept.
    setWindowState(windowState() | Qt::WindowMaximized);
    QMainWindow::showEvent(event);
    shrink_side_areas();
    // Once more when the maximised window has its final size.
    QTimer::singleShot(0, this, &Main_window::shrink_side_areas);
    // Hidden, not removed: tool_bar() still finds such a bar, but one that gets its first action
    // after this must be shown by whoever adds it.
    for (QToolBar* bar : tool_bars)
        if (bar->actions().isEmpty())
            bar->hide();
}

} // namespace CX

namespace CX
{

void Main_window::setup_log()
{
    // Said once the window is up: another run's folder, or one that cannot be written (the
    // program then goes on with the log in the pane only).
    const Report_claim& report = claim_report_folder();
    // The message is copied into the lambda because it runs from the event loop, after this method
    // has returned. With this as the context, the call is dropped if the window goes first.
    if (report.message().size() > 0)
        QTimer::singleShot(0, this, [message = report.message()] { user().warning(message); });
    if (report_folder_writable())
        remove_old_reports(report_prefix());
    log_ = new Main_window_log(log_browser, report_folder_writable());
    // Exchanged before the lines below are written, so that they reach the pane and, where the
    // folder can be written, the file.
    Logger::instance().exchange_output(log_);
    const std::vector<Text>& words = arguments();
    // An empty argument list gives an empty name, as words[0] would then be out of range.
    Logger::instance() << "Start at " << (words.empty() ? Text() : words[0]) << "\n";
    Logger::instance() << "Working folder " << work_folder() << "\n";
}

} // namespace CX
