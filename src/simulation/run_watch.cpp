// The checks of a run's physics, and the messages that name what went wrong.
#include "simulation/run_watch.h"

#include "core/allocation.h"
#include "core/memory_room.h"
#include "core/paths.h"
#include "forcefield/force_field.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/format_attributes.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "nonbonded/list_memory.h"
#include "simulation/md_subject.h"
#include "simulation/thermostat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

namespace CX
{

namespace
{

using Position = std::array<double, 3>;

// The edges of a model's periodic box (Å); none for a model without one.
struct Edges {
    bool periodic = false;
    Position length{0, 0, 0};
};

Edges edges_of(Model& model)
{
    Edges edges;
    Boundary_conditions& conditions = model.kit().boundary_conditions();
    if (conditions.is_box()) {
        const Box& box = conditions.box();
        edges = {true, {box.lx(), box.ly(), box.lz()}};
    }
    return edges;
}

std::vector<Position> positions_of(Model& model)
{
    std::vector<Position> positions(model.atom_count());
    for (int i = 0; i < model.atom_count(); ++i)
        positions[i] = {model.atom(i).x(), model.atom(i).y(), model.atom(i).z()};
    return positions;
}

// The squared distance (Å²) of two atoms, at their nearest images in a box.
double squared_distance(const Edges& edges, const Position& a, const Position& b)
{
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        double d = a[k] - b[k];
        if (edges.periodic)
            d -= edges.length[k] * std::round(d / edges.length[k]);
        sum += d * d;
    }
    return sum;
}

Text without_blanks(const Text& text)
{
    std::string s = text.c_str();
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s.c_str();
}

// "atom 12 (H, water_H)", "atom 310 (N of ALA 21)": numbered from 1 in the model's order.
Text atom_text(Model& model, int i)
{
    const Atom& atom = model.atom(i);
    Text text = "atom " + Text(i + 1) + " (" + atom.element().symbol();
    const Atom_kit& kit = atom.kit();
    if (kit.has_pdb_attributes()) {
        const Pdb_attributes& pdb = kit.pdb();
        text += " " + without_blanks(pdb.name()) + " of " + without_blanks(pdb.residue_name()) + " " +
                Text(pdb.residue_number());
    } else if (kit.has_fine_type()) {
        text += Text(", ") + kit.fine_type();
    }
    return text + ")";
}

// The two atoms closest together among those nearer than the overlap distance, and how many such
// pairs there are: atoms sorted into cells as wide as that distance, each pair looked at once.
struct Overlaps {
    int a = -1, b = -1;
    double distance = std::numeric_limits<double>::infinity();
    long pairs = 0;
};

Overlaps overlaps_of(const std::vector<Position>& positions, const Edges& edges)
{
    // Cells along each axis: in a box, whole cells that fill its edge; else cells of the distance,
    // their index held within a range that keeps the key exact (farther atoms share far cells).
    constexpr long most_cells = 1L << 20;
    std::array<long, 3> cells{most_cells, most_cells, most_cells};
    if (edges.periodic)
        for (int k = 0; k < 3; ++k)
            cells[k] = std::clamp(static_cast<long>(edges.length[k] / overlap_distance), 1L, most_cells);
    const auto cell_of = [&](const Position& p) {
        std::array<long, 3> c{};
        for (int k = 0; k < 3; ++k) {
            const double x = edges.periodic ? p[k] / edges.length[k] - std::floor(p[k] / edges.length[k])
                                            : p[k] / overlap_distance + most_cells / 2;
            c[k] = std::clamp(static_cast<long>(edges.periodic ? x * cells[k] : std::floor(x)), 0L, cells[k] - 1);
        }
        return c;
    };
    const auto key = [](const std::array<long, 3>& c) { return (c[0] << 42) | (c[1] << 21) | c[2]; };
    std::unordered_map<long, std::vector<int>> members;
    std::vector<std::array<long, 3>> cell(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        cell[i] = cell_of(positions[i]);
        members[key(cell[i])].push_back(static_cast<int>(i));
    }
    // The neighbour cells of a cell along one axis, each once (a box of one or two cells wraps
    // onto itself).
    const auto neighbours = [&](long c, int k) {
        std::vector<long> around;
        for (long d = -1; d <= 1; ++d) {
            long n = c + d;
            if (edges.periodic)
                n = (n + cells[k]) % cells[k];
            if (n >= 0 && n < cells[k] && std::find(around.begin(), around.end(), n) == around.end())
                around.push_back(n);
        }
        return around;
    };
    Overlaps found;
    const double limit = overlap_distance * overlap_distance;
    for (std::size_t i = 0; i < positions.size(); ++i)
        for (long x : neighbours(cell[i][0], 0))
            for (long y : neighbours(cell[i][1], 1))
                for (long z : neighbours(cell[i][2], 2)) {
                    const auto at = members.find(key({x, y, z}));
                    if (at == members.end())
                        continue;
                    for (int j : at->second) {
                        if (j <= static_cast<int>(i))
                            continue;
                        const double d2 = squared_distance(edges, positions[i], positions[j]);
                        if (!(d2 < limit))
                            continue;
                        ++found.pairs;
                        if (d2 < found.distance * found.distance)
                            found = {static_cast<int>(i), j, std::sqrt(d2), found.pairs};
                    }
                }
    return found;
}

// The cut-off the model's force field sets (Å), infinite when it sets none: the kernels then cut
// at half the box's shortest edge.
double requested_cutoff(Model& model)
{
    if (!model.kit().has_parts())
        return std::numeric_limits<double>::infinity();
    const double Rm = model.kit().force_field().Rm;
    return Rm < no_cutoff ? Rm : std::numeric_limits<double>::infinity();
}

Text box_problem_of(Model& model, const Edges& edges)
{
    if (!edges.periodic)
        return "";
    const double shortest = *std::min_element(edges.length.begin(), edges.length.end());
    const Text box = Text(edges.length[0]) + " × " + Text(edges.length[1]) + " × " + Text(edges.length[2]) + " Å";
    if (!(shortest >= overlap_distance))
        return "the periodic box (" + box + ") is too small for any atom: each one lies within " +
               Text(overlap_distance) + " Å of its own images.";
    const double cutoff = requested_cutoff(model);
    if (std::isfinite(cutoff) && shortest < 2 * cutoff)
        return "the shortest edge of the periodic box (" + box + ") is shorter than twice the cut-off of " +
               Text(cutoff) +
               " Å: an atom would meet two images of another. Make the box larger or the cut-off "
               "shorter.";
    return "";
}

// Why a run's pair lists will not fit into the memory the process can take, or empty. Models
// without a box walk their pairs without storing them; in a box the pairs within the cut-off and
// the lists' skin are stored, or walked where stored lists would take more than half of that
// memory (list_memory): the walk then takes memory linear in the atoms.
Text memory_problem_of(Model& model, const Edges& edges, double skin)
{
    if (!edges.periodic)
        return "";
    const double shortest = *std::min_element(edges.length.begin(), edges.length.end());
    const double requested = requested_cutoff(model);
    const double cutoff = std::min(requested, shortest / 2);
    const double radius = cutoff + skin;
    const Memory_room room = memory_room();
    const List_memory memory = list_memory(model.atom_count(), edges.length.data(), radius, room.least());
    const double needed = memory.walk ? memory.walked : memory.stored;
    if (needed <= room.least())
        return "";
    const Text reach =
        std::isfinite(requested) && requested <= shortest / 2
            ? "the force field's cut-off of " + Text(cutoff, 4) + " Å"
            : "the cut-off of half the box's shortest edge, " + Text(cutoff, 4) + " Å, as the force field sets none";
    const Text lists = "its pair lists would take about " + byte_size_text(memory.stored) + " (" +
                       Text(model.atom_count()) + " atoms, each with the atoms within " + Text(radius, 4) +
                       " Å: " + reach + ", and " + Text(skin) + " Å to spare)";
    const Text taken =
        memory.walk ? lists + ", and its pairs walked without lists about " + byte_size_text(memory.walked) + ", "
                    : lists + ", ";
    return taken + "more than the " + byte_size_text(room.least()) + " this process can still take (" + room.bound() +
           "). Set a shorter cut-off: Rm on the Force Field panel, or for runs from the command " +
           "line the first number of the \"Rough_hydrophobic\" line of the force field's definition file (" +
           force_field_folder() + model.kit().force_field().name + ".ff); 8 to 12 Å is usual for water.";
}

// The atom that moves fastest (a speed that is no number counts as the fastest), and its speed
// (Å per AKMA time unit).
std::pair<int, double> fastest_atom(Model& model)
{
    int fastest = -1;
    double top = -1;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Vector_3D_impl& v = model.atom(i).kit().velocity();
        const double speed = std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z());
        if (!(speed <= top) || fastest < 0) {
            fastest = i;
            top = speed;
            if (std::isnan(speed))
                break;
        }
    }
    return {fastest, top};
}

// 1 fs in AKMA time units.
constexpr double femtosecond = 0.02045482949774598;

const char* const blew_up = " (the model blew up: a too long time step, overlapping atoms or missing parameters).";

} // namespace

Text box_problem(Model& model) { return box_problem_of(model, edges_of(model)); }

Text memory_problem(Model& model, double skin) { return memory_problem_of(model, edges_of(model), skin); }

Text run_start_problem(Model& model, double skin)
{
    if (model.atom_count() == 0)
        return "";
    const Edges edges = edges_of(model);
    const Text box = box_problem_of(model, edges);
    if (box.size() > 0)
        return "The run cannot start: " + box;
    if (const Text memory = memory_problem_of(model, edges, skin); memory.size() > 0)
        return "The run cannot start: " + memory;
    const Overlaps found = overlaps_of(positions_of(model), edges);
    if (found.pairs == 0)
        return "";
    Text text = "The run cannot start: " + atom_text(model, found.a) + " and " + atom_text(model, found.b) +
                " overlap, " + Text(found.distance, 3) + " Å apart";
    if (edges.periodic)
        text += " at their nearest images in the box";
    if (found.pairs > 1)
        text +=
            ", and " + Text(found.pairs - 1) + " more pairs of atoms lie closer than " + Text(overlap_distance) + " Å";
    return text + ". Move or remove the overlapping atoms, or minimise the model first (the Optimize panel, or an "
                  "'Optimization' line before the run's stages in a protocol file).";
}

void Run_watch::start(MD_subject& subject, double desired_temperature)
{
    subject.take_step_motion();
    degrees_of_freedom_ = subject.degrees_of_freedom();
    const double now = degrees_of_freedom_ > 0 ? 2 * subject.K() / (degrees_of_freedom_ * gas_constant()) : 0;
    limit_ = temperature_bound * std::max({desired_temperature, std::isfinite(now) ? now : 0.0, 300.0});
}

void Run_watch::check(MD_subject& subject, int step, double time_step)
{
    const Step_motion motion = subject.take_step_motion();
    if (!motion.watched || degrees_of_freedom_ <= 0)
        return;
    const double temperature = 2 * motion.kinetic / (degrees_of_freedom_ * gas_constant());
    if (!motion.beyond && temperature <= limit_)
        return;
    // Only now, with the run stopping, are the atoms' places fetched for the message.
    subject.store_held_positions();
    Model* model = subject.model();
    const Text temperature_text = "the temperature reached " + Text(temperature, 3) + " K, over " +
                                  Text(temperature_bound, 4) + " times what the run asks for (" +
                                  Text(limit_ / temperature_bound, 4) + " K)";
    // The fastest atom of the velocities the temperature was taken from, when the subject tells:
    // those the atoms hold now have had the next kick, at the places the step went to.
    const auto [fastest, speed] = motion.fastest >= 0 && model ? std::pair{motion.fastest, motion.fastest_speed}
                                  : model                      ? fastest_atom(*model)
                                                               : std::pair<int, double>{-1, 0};
    Text what;
    if (fastest < 0) {
        what = motion.beyond ? Text("an atom was to move farther in one step than the pair lists allow (1 Å)")
                             : temperature_text;
    } else {
        const Text atom = atom_text(*model, fastest);
        const Text moves = Text(speed * time_step, 3) + " Å in a step of " + Text(time_step / femtosecond, 3) +
                           " fs (" + Text(speed * femtosecond, 3) + " Å per fs)";
        if (!std::isfinite(speed))
            what = "the velocity of " + atom + " is no longer a number";
        else if (motion.beyond)
            what = atom + " was to move " + moves + ", farther than the pair lists allow (1 Å)";
        else
            what = temperature_text + "; the fastest atom, " + atom + ", moves " + moves;
    }
    throw "The run is stopped at step " + Text(step) + ": " + what + blew_up;
}

Text energy_beyond_bound(int step, const Text& quantity, double value, int atom_count)
{
    const double bound = energy_bound_per_atom * std::max(1, atom_count);
    if (std::fabs(value) <= bound)
        return "";
    return "The run is stopped at step " + Text(step) + ": " + quantity + " reached " + Text(value, 3) +
           " kcal/mol, beyond what " + Text(atom_count) + " atoms can hold (" + Text(energy_bound_per_atom, 3) +
           " kcal/mol each)" + blew_up;
}

} // namespace CX
