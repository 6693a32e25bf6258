// The graph panel: the samples of the monitor selected in the monitor panel drawn over the steps
// by gnuplot, or of two selected monitors against each other, shown scaled into the panel with the
// first monitor's title below. A gnuplot that is missing or fails is reported and leaves the
// picture empty.
#pragma once

#include "shell/panel.h"

class QLabel;
class QVBoxLayout;

namespace CX
{

class Panel_monitors;

class Ui_Panel_gnuplot_graph
{
public:
    void setupUi(QWidget* panel);

    QVBoxLayout* verticalLayout;
    QLabel* label;
    QLabel* title;
};

class Panel_gnuplot_graph : public Panel, public Ui_Panel_gnuplot_graph, public Dynamic_singleton<Panel_gnuplot_graph>
{
public:
    Panel_gnuplot_graph();

    // Draws the graph of the rows selected in the monitor panel: one or two rows of scalar
    // monitors with samples (two of equal period and sample count); otherwise the picture stays
    // empty. Nothing happens before the panel was first painted.
    void renew(Panel_monitors& monitors);
    // Whether the last renewal drew a picture.
    bool has_picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool painted_ = false;
};

// Renews the graph panel from the monitor panel when both exist.
void renew_graph_panel();

} // namespace CX
