// Collect_scalar: the monitor of one scalar quantity with its running statistics (average,
// standard deviation, averages of blocks of 10 and 100 samples), and its presentations: the
// tab-separated table file under the report prefix and the graph sink.
#pragma once

#include "monitors/monitor.h"
#include "monitors/output_file_claim.h"

#include <vector>

namespace CX
{

class Collect_scalar : public Collect_quantity
{
public:
    Collect_scalar(Atom_group* group, const Text& name) : Collect_quantity(group, name) {}

    // The quantity now.
    virtual double value() = 0;
    // An energy of the group (kcal/mol): a sample beyond what its atoms can hold stops the run.
    virtual bool is_energy() const { return false; }

    // Folds value() into the series; a value that is no number, or an energy beyond any real
    // system's, stops the run with the step instead (Text).
    void add_data() override;
    // Counters, presentations and series start afresh.
    void reset() override;
    Monitor_presentation* new_file_presentation(const Text& file_name) override;
    Monitor_presentation* new_graph_presentation(const Text& name) override;
    Collect_scalar& add_presentation(Monitor_presentation* presentation);

    // Readers over samples 0 .. i; each needs at least one sample (the block forms complete
    // blocks).
    double value_at(int i) const;
    double last_value() const;
    double average() const;
    double rmsd(int i) const;
    double rmsd() const;
    double block_rmsd_10(int i) const;
    double block_rmsd_100(int i) const;
    // The average of the latest complete block, or " " before the first block completes.
    Text block_average_10_text(int i) const;
    Text block_average_10_text() const { return block_average_10_text(sample_total() - 1); }
    Text block_average_100_text(int i) const;
    Text block_average_100_text() const { return block_average_100_text(sample_total() - 1); }
    // The block standard deviation, empty before two blocks complete.
    Text block_rmsd_10_text() const;
    Text block_rmsd_100_text() const;
    // The eight tab-separated fields of a table line, without the line end.
    Text table_line() const;
    bool has_samples() const { return !sums_.empty(); }
    // Samples in the series (0 .. sample_total() - 1).
    int sample_total() const { return static_cast<int>(sums_.size()); }
    // The average of samples 0 .. i.
    double running_average(int i) const { return sums_.at(i) / (i + 1); }
    // The samples that lie in completed blocks of 100, and the average of the block that
    // holds sample i, for i below that count.
    int block_100_samples() const { return static_cast<int>(blocks_100_.averages.size()); }
    double block_average_100(int i) const { return blocks_100_.averages.at(i); }

private:
    // Blocks of a fixed size: the sums of the block in progress, every completed block's
    // average (once per sample), and the running sums of the squared block averages.
    struct Blocks {
        int size;
        std::vector<double> current;
        std::vector<double> averages;
        std::vector<double> square_sums;
        void add(double x);
        void clear();
        Text average_text(int i) const;
        double rmsd(int i, const std::vector<double>& sums) const;
    };

    std::vector<double> sums_;
    std::vector<double> square_sums_;
    Blocks blocks_10_{10, {}, {}, {}};
    Blocks blocks_100_{100, {}, {}, {}};
};

// The graph sink a graph presentation draws into; no implementation exists yet.
class Graph
{
public:
    virtual ~Graph() = default;
    virtual void show(Monitor_presentation& presentation) = 0;
    virtual void update(Monitor_presentation& presentation) = 0;
    virtual bool is_active() const = 0;
};

// The graph every new graph presentation takes; null while no graph exists.
extern Graph* current_graph;

// One line per sample appended to report prefix + file name. The file is claimed and emptied at
// a reset (when a run starts), or by the first line written since the presentation was made,
// so a table from an earlier run is never mixed with a new one and making a monitor never
// wipes one. A file that another monitor writes gets a numbered name (Output_file_claim). A
// file that cannot be opened is reported once and left alone until the next reset.
class Collect_scalar_to_file : public Monitor_presentation
{
public:
    Collect_scalar_to_file(const Text& file_name, Collect_scalar& monitor) : monitor_(&monitor), file_name_(file_name)
    {
    }

    void reset() override;
    Text file_name() const override { return file_name_; }
    // The file written: empty until the first reset or line.
    const Text& path() const { return claim_.path(); }
    void show() override {}
    void refresh() override {}
    void update() override { append_line(); }
    void reset_monitor() override { monitor_->reset(); }

protected:
    void append_line();

private:
    // Claims the file and empties it; false (reported) when it cannot be opened.
    bool start();
    // Opens the file in the mode; false (reported) when it cannot be opened.
    bool write(const char* mode, const Text& line);

    Collect_scalar* monitor_;
    Text file_name_;
    Output_file_claim claim_;
    bool started_ = false;
    bool broken_ = false;
};

// A table file "_<name>.gnuplot.xls" that also feeds a graph; without an active graph it
// does nothing.
class Collect_scalar_to_graph : public Collect_scalar_to_file
{
public:
    Collect_scalar_to_graph(const Text& name, Collect_scalar& monitor);

    void show() override;
    void refresh() override;
    void update() override { refresh(); }

private:
    Graph* graph_;
    Text name_;
};

} // namespace CX
