/*
 * Keeps a monitor's samples as running sums, so that averages and deviations up to a given sample
 * need no pass over the series. add_data checks a value, then extends the sums and both block
 * series together; the readers derive their numbers from these, and table_line joins the latest
 * ones into a row. The presentations point back to the monitor and pull that row when updated,
 * claiming and emptying their file before the first append.
 */
#include "monitors/collect_scalar.h"

#include "core/paths.h"
#include "core/text_output.h"
#include "model/atom_group.h"
#include "simulation/run_watch.h"
#include "simulation/simulation.h"

#include <cmath>

namespace CX
{

Graph* current_graph = nullptr;

namespace
{
double last_or_zero(const std::vector<double>& series) { return series.empty() ? 0.0 : series.back(); }

double standard_deviation(double square_sum, double sum, double count)
{
    // The divisor is count, not count - 1, and must not be zero. For nearly equal values rounding
    // can push the difference below zero, where the root would be NaN, hence the cut at 0.
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, square_sum / count - mean * mean));
}
} // namespace

void Collect_scalar::Blocks::add(double x)
{
    current.push_back(last_or_zero(current) + x);
    if (static_cast<int>(current.size()) < size)
        return;
    const double average = current.back() / size;
    square_sums.push_back(last_or_zero(square_sums) + average * average);
    // Repeated once per sample of the block so that a sample number indexes it directly;
    // square_sums grows by one entry per block.
    averages.insert(averages.end(), size, average);
    current.clear();
}

void Collect_scalar::Blocks::clear()
{
    current.clear();
    averages.clear();
    square_sums.clear();
}

Text Collect_scalar::Blocks::average_text(int i) const
{
    if (i < size - 1)
        return " ";
    // Integer division finds the first sample of the latest complete block: with size 10, i = 18
    // gives 19 / 10 * 10 - 10 = 0 and i = 19 gives 10.
    return Text(averages.at((i + 1) / size * size - size));
}

double Collect_scalar::Blocks::rmsd(int i, const std::vector<double>& sums) const
{
    // Samples after the last complete block are left out: with size 10 and i = 24, last is 19 and
    // blocks is 2. The mean of those 20 samples times 2 equals the sum of the two block averages.
    const int last = i - (i + 1) % size;
    const int blocks = (i + 1) / size;
    CX_REQUIRE(blocks > 0, "A block deviation needs a complete block.");
    return standard_deviation(square_sums.at(blocks - 1), sums.at(last) / (last + 1) * blocks, blocks);
}

void Collect_scalar::add_data()
{
    const double x = value();
    // Both checks precede the first push, so a throw leaves the series equally long; a NaN let in
    // would stay in every later sum.
    if (!std::isfinite(x))
        throw blown_up_message(step_count(), title(), x);
    if (is_energy())
        if (const Text beyond = energy_beyond_bound(step_count(), title(), x, group()->atom_count()); beyond.size() > 0)
            throw beyond;
    sums_.push_back(last_or_zero(sums_) + x);
    square_sums_.push_back(last_or_zero(square_sums_) + x * x);
    blocks_10_.add(x);
    blocks_100_.add(x);
}

void Collect_scalar::reset()
{
    Collect_quantity::reset();
    sums_.clear();
    square_sums_.clear();
    blocks_10_.clear();
    blocks_100_.clear();
}

Monitor_presentation* Collect_scalar::new_file_presentation(const Text& file_name)
{
    return new Collect_scalar_to_file(file_name, *this);
}

Monitor_presentation* Collect_scalar::new_graph_presentation(const Text& name)
{
    return new Collect_scalar_to_graph(name, *this);
}

Collect_scalar& Collect_scalar::add_presentation(Monitor_presentation* presentation)
{
    // Qualified because this method hides the base's; a plain call would recurse.
    Monitor_frame::add_presentation(presentation);
    return *this;
}

// Undoes the running sum: sums 1, 3, 6 give 6 - 3 = 3 for i = 2.
double Collect_scalar::value_at(int i) const { return i == 0 ? sums_.at(0) : sums_.at(i) - sums_.at(i - 1); }

double Collect_scalar::last_value() const { return value_at(sample_total() - 1); }

double Collect_scalar::average() const { return sums_.back() / sample_total(); }

double Collect_scalar::rmsd(int i) const { return standard_deviation(square_sums_.at(i), sums_.at(i), i + 1); }

double Collect_scalar::rmsd() const { return rmsd(sample_total() - 1); }

double Collect_scalar::block_rmsd_10(int i) const { return blocks_10_.rmsd(i, sums_); }

double Collect_scalar::block_rmsd_100(int i) const { return blocks_100_.rmsd(i, sums_); }

Text Collect_scalar::block_average_10_text(int i) const { return blocks_10_.average_text(i); }

Text Collect_scalar::block_average_100_text(int i) const { return blocks_100_.average_text(i); }

Text Collect_scalar::block_rmsd_10_text() const
{
    // A single block would always deviate by 0, so two are awaited.
    return sample_total() < 20 ? Text("") : Text(block_rmsd_10(sample_total() - 1));
}

Text Collect_scalar::block_rmsd_100_text() const
{
    return sample_total() < 200 ? Text("") : Text(block_rmsd_100(sample_total() - 1));
}

Text Collect_scalar::table_line() const
{
    const char tab = '\t';
    return Text(step_count()) + tab + Text(last_value()) + tab + Text(average()) + tab + block_average_10_text() + tab +
           block_average_100_text() + tab + Text(rmsd()) + tab + block_rmsd_10_text() + tab + block_rmsd_100_text();
}

// Ignores broken_, so a file that failed earlier is tried again.
void Collect_scalar_to_file::reset() { started_ = start(); }

bool Collect_scalar_to_file::start()
{
    claim_.claim(file_name_);
    return write("w", "");
}

void Collect_scalar_to_file::append_line()
{
    // table_line reads the last sample, so one must exist.
    if (broken_ || !monitor_->has_samples())
        return;
    if (!started_)
        started_ = start();
    if (started_)
        write("a", monitor_->table_line() + "\n");
}

bool Collect_scalar_to_file::write(const char* mode, const Text& line)
{
    // Marked first: the report of a failed open may throw.
    broken_ = true;
    File_text_output file(claim_.path(), mode);
    if (!file.is_open())
        return false;
    file.write(line).flush();
    file.close();
    broken_ = false;
    return true;
}

// The graph is taken once, here; a later change of current_graph does not reach this presentation.
Collect_scalar_to_graph::Collect_scalar_to_graph(const Text& name, Collect_scalar& monitor)
    : Collect_scalar_to_file("_" + name + ".gnuplot.xls", monitor), graph_(current_graph), name_(name)
{
}

void Collect_scalar_to_graph::show()
{
    if (graph_)
        graph_->show(*this);
}

void Collect_scalar_to_graph::refresh()
{
    // Returning before append_line means that samples taken without an active graph are absent
    // from the table file too.
    if (!graph_ || !graph_->is_active())
        return;
    append_line();
    graph_->update(*this);
}

} // namespace CX
