// The graph panel.
#include "panels/panel_gnuplot_graph.h"

#include "core/paths.h"
#include "core/user.h"
#include "monitors/collect_scalar.h"
#include "monitors/gnuplot_graph.h"
#include "panels/form_tools.h"
#include "panels/panel_monitors.h"
#include "shell/main_window.h"

#include <QLabel>
#include <QPixmap>
#include <QSplitter>
#include <QVBoxLayout>

namespace CX
{

// Shows a gnuplot picture of one or two selected scalar monitors in a label, with a title line
// below. Panel_gnuplot_graph::renew does the work: it empties the label, reads the selection from
// the monitor panel, has Gnuplot_graph draw a picture file and loads that file scaled to the
// label. It is reached from the monitor panel, from renew_graph_panel and from each resize, and
// does nothing until paintEvent has set painted_.
void Ui_Panel_gnuplot_graph::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_gnuplot_graph");
    panel->setWindowTitle("Form");
    panel->resize(352, 313);
    verticalLayout = named(new QVBoxLayout(panel), "verticalLayout");
    verticalLayout->setSpacing(1);
    verticalLayout->setContentsMargins(1, 1, 1, 1);
    label = named(new QLabel(panel), "label");
    // With the Ignored policy the size of the pixmap does not count in the layout. Otherwise a
    // large picture would keep the panel from shrinking again.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setMinimumSize(350, 0);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    title = named(new QLabel(panel), "title");
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    title->setMinimumSize(200, 0);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setMargin(4);
    title->setWordWrap(true);
    verticalLayout->addWidget(label);
    verticalLayout->addWidget(title);
}

Panel_gnuplot_graph::Panel_gnuplot_graph() : Panel("Gnuplot", "right")
{
    setupUi(this);
    show_form(this);
    QSplitter* splitter = Main_window::instance()->splitter;
    QList<int> sizes = splitter->sizes();
    // The third pane gets 420 and the middle one takes up the difference, so the sum stays the
    // same: 200, 900, 300 becomes 200, 780, 420. With another number of panes the sizes are left
    // alone.
    if (sizes.size() == 3) {
        sizes[1] += sizes[2] - 420;
        sizes[2] = 420;
        splitter->setSizes(sizes);
    }
}

bool Panel_gnuplot_graph::has_picture() const { return !label->pixmap().isNull(); }

void Panel_gnuplot_graph::renew(Panel_monitors& monitors)
{
    // The flag turns away a call that arrives while a picture is still being drawn. It is reset at
    // the end, so run_for_user has to return normally for later renewals to work.
    static bool renewing = false;
    if (!painted_ || renewing)
        return;
    renewing = true;
    // Emptying comes first, so that each early return below leaves no old picture and
    // has_picture() gives false.
    label->setPixmap(QPixmap());
    title->clear();
    run_for_user([&] {
        const std::vector<Monitor*> selected = monitors.selected_monitors();
        // The returns in here leave just the lambda; update() and the reset of the flag still run.
        if (selected.empty() || selected.size() > 2)
            return;
        auto* first = dynamic_cast<Collect_scalar*>(selected[0]);
        auto* second = selected.size() == 2 ? dynamic_cast<Collect_scalar*>(selected[1]) : nullptr;
        // A selected row may give a null monitor, which the cast passes on as null. A null second
        // is accepted when one row is selected, and then means a graph over the steps.
        if (first == nullptr || (selected.size() == 2 && second == nullptr))
            return;
        const QRect area = label->contentsRect();
        const int frame = label->frameWidth();
        const Text picture = Gnuplot_graph(work_folder())
                                 .draw(*first, second, gnuplot_picture_width(area.width(), frame),
                                       gnuplot_picture_height(area.height(), frame));
        if (picture.size() == 0)
            return;
        title->setText(first->title().to_QString() +
                       (second != nullptr ? " against " + second->title().to_QString() : QString()));
        // The picture was requested for this same area, so stretching it without regard to the
        // aspect ratio fills the label exactly.
        label->setPixmap(
            QPixmap(picture.to_QString()).scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    });
    update();
    renewing = false;
}

void Panel_gnuplot_graph::paintEvent(QPaintEvent* event)
{
    Panel::paintEvent(event);
    // From now on the label has its laid-out size, from which renew derives the size of the
    // picture.
    painted_ = true;
}

void Panel_gnuplot_graph::resizeEvent(QResizeEvent* event)
{
    Panel::resizeEvent(event);
    if (painted_)
        if (Panel_monitors* monitors = Dynamic_singleton<Panel_monitors>::existing())
            renew(*monitors);
}

void renew_graph_panel()
{
    Panel_gnuplot_graph* graph = Dynamic_singleton<Panel_gnuplot_graph>::existing();
    Panel_monitors* monitors = Dynamic_singleton<Panel_monitors>::existing();
    if (graph != nullptr && monitors != nullptr)
        graph->renew(*monitors);
}

} // namespace CX
