// The main window's widget tree.
#include "shell/main_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QSpacerItem>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// Builds the main window's fixed widget tree in a single pass and stores every widget in the
// public pointers of Ui_Main_window, which hold no usable value before setup_ui has run. Three
// nested splitters carry the layout: splitter_3 stacks the main area over the bottom tabs,
// splitter divides the main area into left, centre and right, and splitter_2 stacks the model area
// over the message panes. The small helpers create named widgets, and setup_ui arranges them. Pane
// and page numbers follow the order of creation, so moving a block changes the indexes. Qt parents
// own everything, so nothing here is deleted by hand.
QFrame* borderless_frame(const char* name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// Constructing the layout with the widget installs it there, and a widget takes only one layout,
// so call this once per widget. A negative spacing keeps the style's default, while 0 is a real
// value that makes the items touch.
template <class Layout>
Layout* layout_of(QWidget* widget, const char* name, int spacing = -1)
{
    auto* layout = new Layout(widget);
    layout->setObjectName(name);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

// The parent only owns the tabs. Inside a plain frame they also need a layout to get a size,
// whereas a splitter as parent takes them in as a pane by itself.
QTabWidget* side_tab_widget(const char* name, QWidget* parent)
{
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(name);
    tabs->setTabPosition(QTabWidget::South);
    return tabs;
}

QTextBrowser* pane(const char* name, QWidget* parent, int minimum_height)
{
    auto* browser = new QTextBrowser(parent);
    browser->setObjectName(name);
    browser->setMinimumHeight(minimum_height);
    return browser;
}

// The tip is translated at run time in the QObject context. The "..." stands in while the button
// has no icon.
QToolButton* info_button(const char* name, const char* tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(QObject::tr(tip));
    button->setText("...");
    button->setIconSize(QSize(32, 32));
    return button;
}

// The button starts with neither text nor icon, so it stays blank until it is given one or an
// action.
QToolButton* run_button(const char* name, QWidget* parent, int icon_size)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(icon_size, icon_size));
    return button;
}

// A spacer is no QObject and has no parent: the layout it is added to owns it, so every place
// needs a new one.
QSpacerItem* vertical_spacer() { return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding); }
// The width 40 doubles as the mark for an elastic spacer. The default call stretches,
// horizontal_spacer(5) is a fixed gap of 5 pixels, and a fixed gap of exactly 40 cannot be had.
QSpacerItem* horizontal_spacer(int width = 40)
{
    return new QSpacerItem(width, 20, width == 40 ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// The bar owns the menu, but being its child does not show it there: adding the menu's action
// does. Each call appends at the right end, so the order of calls is the order on screen.
QMenu* menu_of(QMenuBar* bar, const char* name, const char* title)
{
    auto* menu = new QMenu(bar);
    menu->setObjectName(name);
    menu->setTitle(title);
    bar->addAction(menu->menuAction());
    return menu;
}

// The left and right areas start with a page that the window removes.
void add_placeholder_page(QTabWidget* tabs)
{
    // The page needs no parent here because addTab hands it to the tab widget.
    auto* page = new QWidget;
    tabs->addTab(page, "Tab 1");
}

} // namespace

// Call this once, on a window that exists, before anything reads the members. Each parent has to
// be created before its children, since the pointers are passed on as they are set.
void Ui_Main_window::setup_ui(QMainWindow* window)
{
    // A name the caller has already given the window is kept.
    if (window->objectName().isEmpty())
        window->setObjectName("Main_window");
    window->resize(563, 475);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName("centralwidget");
    vboxLayout = new QVBoxLayout(centralwidget);
    vboxLayout->setObjectName("vboxLayout");
    frame_models = borderless_frame("frame_models", centralwidget);
    vboxLayout->addWidget(frame_models);

    splitter_3 = new QSplitter(Qt::Vertical, centralwidget);
    splitter_3->setObjectName("splitter_3");
    // A widget created with a splitter as parent becomes its next pane without an explicit insert.
    // So frame is pane 0 of splitter_3, and tabWidget_bottom, created much later, is pane 1.
    frame = borderless_frame("frame", splitter_3);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* frame_layout = layout_of<QVBoxLayout>(frame, "vboxLayout1");
    splitter = new QSplitter(Qt::Horizontal, frame);
    splitter->setObjectName("splitter");
    frame_layout->addWidget(splitter);

    frame_4 = borderless_frame("frame_4", splitter);
    tabWidget_left = side_tab_widget("tabWidget_left", frame_4);
    add_placeholder_page(tabWidget_left);
    layout_of<QHBoxLayout>(frame_4, "hboxLayout", 2)->addWidget(tabWidget_left);

    // This is pane 1 of splitter, between frame_4 (0) and frame_6 (2). It holds the centre column,
    // with MDI_frame as pane 0 of splitter_2 and layoutWidget as pane 1.
    frame_2 = borderless_frame("frame_2", splitter);
    splitter_2 = new QSplitter(Qt::Vertical, frame_2);
    splitter_2->setObjectName("splitter_2");
    layout_of<QVBoxLayout>(frame_2, "vboxLayout2")->addWidget(splitter_2);
    MDI_frame = borderless_frame("MDI_frame", splitter_2);
    MDI_frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layoutWidget = new QWidget(splitter_2);
    layoutWidget->setObjectName("layoutWidget");
    // The splitters, not the contents, set the heights of the message panes and the bottom area
    // (Main_window::pane_of).
    layoutWidget->setMinimumSize(1, 1);
    tabWidget_middle = side_tab_widget("tabWidget_middle", layoutWidget);
    layout_of<QHBoxLayout>(layoutWidget, "hboxLayout1", 2)->addWidget(tabWidget_middle);

    tab_Log = new QWidget;
    tab_Log->setObjectName("tab_Log");
    log_browser = pane("log_browser", tab_Log, 40);
    layout_of<QVBoxLayout>(tab_Log, "vboxLayout3")->addWidget(log_browser);
    tabWidget_middle->addTab(tab_Log, "Log");

    tab_Warn = new QWidget;
    tab_Warn->setObjectName("tab_Warn");
    warn = pane("warn", tab_Warn, 40);
    layout_of<QVBoxLayout>(tab_Warn, "vboxLayout4")->addWidget(warn);
    tabWidget_middle->addTab(tab_Warn, "Warn");

    tab_Info = new QWidget;
    tab_Info->setObjectName("tab_Info");
    auto* info_layout = layout_of<QHBoxLayout>(tab_Info, "horizontalLayout_3", 2);
    frame_3 = borderless_frame("frame_3", tab_Info);
    auto* buttons = layout_of<QVBoxLayout>(frame_3, "verticalLayout", 3);
    // Replaces the zero margins that layout_of has just set, leaving 2 pixels on the left and
    // right of the buttons.
    buttons->setContentsMargins(2, 0, 2, 0);
    // The three elastic spacers, here, after Clear and at the end, share the spare height. They
    // set Clear apart from the group of the other three buttons.
    buttons->addItem(vertical_spacer());
    toolButton_Clear = info_button("toolButton_Clear", "Clear", frame_3);
    buttons->addWidget(toolButton_Clear);
    buttons->addItem(vertical_spacer());
    toolButton_Info = info_button("toolButton_Info", "Model Information", frame_3);
    buttons->addWidget(toolButton_Info);
    toolButton_Energy = info_button("toolButton_Energy", "Calculate energy", frame_3);
    buttons->addWidget(toolButton_Energy);
    toolButton_Intermolecular_energ =
        info_button("toolButton_Intermolecular_energ", "Calculate intermolecular energy", frame_3);
    buttons->addWidget(toolButton_Intermolecular_energ);
    buttons->addItem(vertical_spacer());
    info_layout->addWidget(frame_3);
    info = pane("info", tab_Info, 45);
    info_layout->addWidget(info);
    tabWidget_middle->addTab(tab_Info, "Info");

    frame_6 = borderless_frame("frame_6", splitter);
    tabWidget_right = side_tab_widget("tabWidget_right", frame_6);
    add_placeholder_page(tabWidget_right);
    layout_of<QHBoxLayout>(frame_6, "hboxLayout2", 2)->addWidget(tabWidget_right);

    // The last pane to be created. The stretch loop below goes by count(), so a pane added after
    // that loop would not get its factor.
    tabWidget_bottom = side_tab_widget("tabWidget_bottom", splitter_3);
    // An explicit minimum overrides the size hint only when it is above 0, so 1 is the smallest
    // value that lets the splitter squeeze the area below what its pages ask for.
    tabWidget_bottom->setMinimumSize(1, 1);
    tab_Run = new QWidget;
    tab_Run->setObjectName("tab_Run");
    // Made without layout_of because the left and right margins keep the style's defaults; only
    // the top and bottom ones become 0.
    auto* run_layout = new QHBoxLayout(tab_Run);
    run_layout->setObjectName("horizontalLayout_2");
    run_layout->setContentsMargins(run_layout->contentsMargins().left(), 0, run_layout->contentsMargins().right(), 0);
    run_layout->addItem(horizontal_spacer());
    trajectory_slider = new QSlider(Qt::Horizontal, tab_Run);
    trajectory_slider->setObjectName("trajectory_slider");
    trajectory_slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    trajectory_slider->setMinimumSize(0, 0);
    run_layout->addWidget(trajectory_slider);
    // This inner layout has no parent until addLayout below hands it to run_layout. Its spacing of
    // 0 puts the seven buttons edge to edge.
    auto* player = new QHBoxLayout;
    player->setObjectName("horizontalLayout");
    player->setSpacing(0);
    toolButton_Stop = run_button("toolButton_Stop", tab_Run, 16);
    toolButton_Back = run_button("toolButton_Back", tab_Run, 16);
    toolButton_Tune = run_button("toolButton_Tune", tab_Run, 16);
    toolButton_Run = run_button("toolButton_Run", tab_Run, 28);
    toolButton_Start = run_button("toolButton_Start", tab_Run, 16);
    toolButton_Forward = run_button("toolButton_Forward", tab_Run, 16);
    toolButton_Pause = run_button("toolButton_Pause", tab_Run, 16);
    for (QToolButton* button : {toolButton_Stop, toolButton_Back, toolButton_Tune, toolButton_Run, toolButton_Start,
                                toolButton_Forward, toolButton_Pause})
        player->addWidget(button);
    run_layout->addLayout(player);
    // Together with the elastic spacer before the slider, this one centres the buttons while the
    // slider is hidden, apart from the fixed gap that follows at the right edge.
    run_layout->addItem(horizontal_spacer());
    run_layout->addItem(horizontal_spacer(5));
    tabWidget_bottom->addTab(tab_Run, "Run");

    // When the window grows or shrinks, the model windows take the change; the side areas keep
    // their sizes.
    for (QSplitter* split : {splitter, splitter_2, splitter_3})
        for (int pane = 0; pane < split->count(); ++pane)
            split->setStretchFactor(pane, split->widget(pane) == frame_2 || split->widget(pane) == MDI_frame ||
                                              split->widget(pane) == frame
                                          ? 1
                                          : 0);
    // The splitter goes in after frame_models, which therefore lies above it.
    vboxLayout->addWidget(splitter_3);
    window->setCentralWidget(centralwidget);

    menubar = new QMenuBar(window);
    menubar->setObjectName("menubar");
    // The titles also serve as keys: Main_window::menu looks for the exact text, "&" included.
    // Changing one here makes callers that use the old title get a second menu.
    menu_File = menu_of(menubar, "menu_File", "&File");
    menu_Edit = menu_of(menubar, "menu_Edit", "&Edit");
    menu_View = menu_of(menubar, "menu_View", "&View");
    menu_Build = menu_of(menubar, "menu_Build", "&Build");
    menu_Select = menu_of(menubar, "menu_Select", "&Select");
    menu_Analyse = menu_of(menubar, "menu_Analyse", "&Analyse");
    menu_Compute = menu_of(menubar, "menu_Compute", "&Compute");
    menu_Tools = menu_of(menubar, "menu_Tools", "&Tools");
    menuSettings = menu_of(menubar, "menuSettings", "Setti&ngs");
    menu_Window = menu_of(menubar, "menu_Window", "&Window");
    menu_Help = menu_of(menubar, "menu_Help", "&Help");
    window->setMenuBar(menubar);

    statusbar = new QStatusBar(window);
    statusbar->setObjectName("statusbar");
    window->setStatusBar(statusbar);

    tabWidget_left->setCurrentIndex(0);
    // Index 2 is the Info page, as Log and Warn were added before it. Inserting a page ahead of it
    // means changing this number.
    tabWidget_middle->setCurrentIndex(2);
    tabWidget_bottom->setCurrentIndex(0);
}

} // namespace CX
