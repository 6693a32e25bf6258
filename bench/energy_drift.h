// A run's total energy over time and its drift: the slope of a straight line fitted by least
// squares past an equilibration, per atom, with its standard error; and the two-column tables the
// programs write it to.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench
{

// Values over time, such as total energies (kcal/mol) at times in ps.
struct Time_series {
    std::vector<double> t, value;
    void add(double time, double v) { t.push_back(time), value.push_back(v); }
};

// The first two columns of a table's rows as times and values, skipping empty rows, rows that start with
// the comment character or '@' (GROMACS's xvg headers), and rows whose first two words are not
// numbers.
inline Time_series read_columns(const std::filesystem::path& table, char comment)
{
    std::ifstream in(table);
    if (!in)
        throw std::runtime_error("cannot read " + table.string());
    Time_series columns;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == comment || line[0] == '@')
            continue;
        std::istringstream row(line);
        double x = 0, y = 0;
        if (row >> x >> y)
            columns.add(x, y);
    }
    return columns;
}

// A drift and the standard error of its slope, kcal/mol/ns per atom.
struct Drift {
    double per_atom = 0, error = 0;
};

// The slope of the total energy from the time `from` (ps) on, per atom, in kcal/mol/ns.
inline Drift drift_per_atom(const Time_series& series, int atoms, double from)
{
    std::vector<double> t, e;
    for (std::size_t i = 0; i < series.t.size(); ++i)
        if (series.t[i] >= from)
            t.push_back(series.t[i]), e.push_back(series.value[i]);
    const double n = static_cast<double>(t.size());
    if (n < 3)
        throw std::runtime_error("fewer than three energies past " + std::to_string(from) + " ps to fit a drift to");
    double mean_t = 0, mean_e = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        mean_t += t[i] / n, mean_e += e[i] / n;
    double tt = 0, te = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        tt += (t[i] - mean_t) * (t[i] - mean_t), te += (t[i] - mean_t) * (e[i] - mean_e);
    const double slope = te / tt;
    double residuals = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double r = e[i] - mean_e - slope * (t[i] - mean_t);
        residuals += r * r;
    }
    const double per_ns_atom = 1000.0 / atoms;
    return {slope * per_ns_atom, std::sqrt(residuals / (n - 2) / tt) * per_ns_atom};
}

} // namespace bench
