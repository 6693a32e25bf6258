// Graphs of monitor samples drawn by gnuplot: the samples of one scalar monitor over the steps
// (with their 100-sample block averages and running average), or the samples of two monitors
// against each other, written as a data file and a script into the per-user work folder and
// turned into a PNG picture by the gnuplot program, started with an argument list.
#pragma once

#include "core/text.h"

namespace CX
{

class Collect_scalar;

// The gnuplot program: "gnuplot" (found on the PATH) unless set.
Text gnuplot_program();
void set_gnuplot_program(const Text& program);
// The longest wait for gnuplot, ms (10000 unless set).
int gnuplot_timeout();
void set_gnuplot_timeout(int milliseconds);

// The picture's size in pixels for a label of w by h pixels with a frame f wide.
int gnuplot_picture_width(int w, int f);
int gnuplot_picture_height(int h, int f);

class Gnuplot_graph
{
public:
    // The exchange files go into the folder (a path ending in "/").
    explicit Gnuplot_graph(const Text& folder);

    // "_gnuplot.data": one line per sample i: the step (i + 1) x period, the sample, the
    // running average and, for samples in completed blocks of 100, the block's average, each
    // followed by a tab. Throws a Text when the file cannot be written.
    void write_samples(const Collect_scalar& monitor) const;
    // "_gnuplot.corr": sample i of the first monitor, a tab, sample i of the second.
    void write_pairs(const Collect_scalar& first, const Collect_scalar& second) const;
    // The script for one monitor (pairs false) or two; width and height in pixels.
    Text script(bool pairs, int width, int height) const;

    // Draws the graph of the monitor, or of the two monitors against each other when second
    // is given, into "_gnuplot.png" and returns that file's path. Returns an empty text, and
    // writes nothing, when there is nothing to draw: a monitor without samples, or two
    // monitors of different periods or sample counts. Throws a Text naming the cause when
    // gnuplot is missing, fails, times out or writes no picture; no earlier picture is left
    // behind then.
    Text draw(const Collect_scalar& first, const Collect_scalar* second, int width, int height) const;

    Text data_file() const { return folder_ + "_gnuplot.data"; }
    Text pairs_file() const { return folder_ + "_gnuplot.corr"; }
    Text script_file() const { return folder_ + "_gnuplot.opt"; }
    Text picture_file() const { return folder_ + "_gnuplot.png"; }

private:
    void run_gnuplot() const;

    Text folder_;
};

} // namespace CX
