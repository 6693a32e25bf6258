#include "model/bond_detector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/logger.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/atom_grid.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/visual_style.h"

namespace CX
{

namespace
{

constexpr double cell_size = 2.7;
constexpr double search_radius = 2.5;

// The longest bond any two atoms of the model can make: 1.15 times twice the largest covalent radius.
double longest_bond(const Model& model)
{
    double radius = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        radius = std::max(radius, model.atom(i).element().covalent_radius());
    return 1.15 * 2 * radius;
}

// The lines of the warnings that the user is shown; the log holds them all.
constexpr int shown_lines = 10;

// The first lines of a text of whole lines, and how many more there are.
Text first_lines(const Text& text)
{
    const std::string all = text.c_str();
    std::size_t end = 0;
    for (int line = 0; line < shown_lines && end != std::string::npos; ++line)
        end = all.find('\n', end == 0 ? 0 : end + 1);
    if (end == std::string::npos || end + 1 >= all.size())
        return text;
    const long more = std::count(all.begin() + long(end) + 1, all.end(), '\n');
    return Text(all.substr(0, end + 1).c_str()) + "... and " + Text(more) +
           " more pairs of atoms are too close; the log holds them all.\n";
}

} // namespace

void Bond_detector::detect()
{
    warnings_.clear();
    numbered_ = false;
    Atom_grid grid(*model_, cell_size);
    // Cells beyond the longest possible bond hold no partner, bonded or too close.
    const double limit = longest_bond(*model_);
    std::vector<std::unique_ptr<Bond>> found;
    std::vector<Atom*> near;
    for (int i = 0; i < model_->atom_count(); ++i) {
        Atom& a = model_->atom(i);
        const Point_3D& p = a.position();
        const Element ea = a.element();
        grid.near_within(p, search_radius, limit, near);
        for (Atom* candidate : near) {
            Atom& b = *candidate;
            if (&b == &a)
                continue;
            const Element eb = b.element();
            const double c = ea.covalent_radius() + eb.covalent_radius();
            const double w = ea.van_der_Waals_radius() + eb.van_der_Waals_radius();
            const double minimum = 0.7 * c;
            const double longest = std::min(0.15 * w + 0.85 * c, 1.15 * c);
            const double d2 = p.squared_distance(b.position());
            if (d2 < minimum * minimum)
                report_too_close(a, b, std::sqrt(d2), minimum);
            else if (d2 < longest * longest && a.not_bound_with(b))
                // The new bond registers itself in both atoms, so the pair's second meeting makes none.
                found.emplace_back(model_->bond_prototype().clone(a, b, Order(1)));
        }
    }
    if (!warnings_.is_blank()) {
        Logger::instance() << (Text("\n=== Warning: ") + warnings_);
        user().warning(Text("Bonds not detected.\n") + first_lines(warnings_));
    }
    for (auto& bond : found) {
        bond->kit().visual_bonds().set_type(Visual_style(Visual_style::ball_and_stick));
        model_->add_bond(bond.release());
    }
    if (!found.empty())
        model_->kit().notify(Model_event::structure_changed);
}

void Bond_detector::report_too_close(Atom& a, Atom& b, double d, double minimum)
{
    if (!numbered_)
        Atom_numerator numbers(*model_);
    numbered_ = true;
    model_->kit().selection().select(a, true);
    model_->kit().selection().select(b, true);
    warnings_ += Text("Selected atoms ") + Text(a.element().symbol()) + Text(" ") + Text(a.kit().number() + 1) +
                 Text(" and ") + Text(b.element().symbol()) + Text(" ") + Text(b.kit().number() + 1) +
                 Text(" are too close to each other.") + Text(" Distance is ") + Text(d) + Text(". Min distance is ") +
                 Text(minimum) + Text(".\n");
}

} // namespace CX
