/*
 * Minimises a function of many coordinates by nonlinear conjugate gradients. conjugate_gradient
 * resets the state, then repeats a line search along d_, a new gradient, the convergence test and
 * the choice of the next direction. A search leaves its step length in t_, and take_step moves the
 * coordinates by it. Trials start from the kept point and put the coordinates and f_ back, so a
 * point must be kept before any trial. Gradient_minimizer takes derivatives from its adapter
 * instead of finite differences.
 */
#include "simulation/minimizer.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/text_output.h"
#include "core/tolerances.h"
#include "core/user.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace CX
{

namespace
{
// The golden ratio by which the interpolating search shrinks and widens its trials.
constexpr double phi = 1.618034;

const char* const type_labels[Minimizer::type_count] = {
    "HS - Hestenes Stiefel",  "LS - Lui Storey",  "PR - Polak Ribiere",   "FR - Fletcher Reeves", "DY - Dai Yuan",
    "CD - Conjugate Descent", "Hybrid Hu Storey", "Hybrid Dai Yuan zero", "Hybrid LS and CD",     "Steepest Descent"};

// The one-word names of the types, as protocol lines give them.
const char* const type_codes[Minimizer::type_count] = {"HS", "LS",  "PR",   "FR",    "DY",
                                                       "CD", "HHS", "HDYZ", "HLSCD", "SD"};

bool is_type(Minimizer::Type type) { return type >= 0 && type < Minimizer::type_count; }

double norm(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x * x;
    return std::sqrt(sum);
}
} // namespace

const char* Minimizer::type_label(Type type)
{
    CX_REQUIRE(is_type(type), "Wrong Minimizer::Type");
    return type_labels[type];
}

const char* Minimizer::type_code(Type type)
{
    CX_REQUIRE(is_type(type), "Wrong Minimizer::Type");
    return type_codes[type];
}

// The fourth argument is ignored. The number of coordinates is read once and must not change
// afterwards. As t_ starts at the bracketing factor, a factor of 2 makes the first trial step 2 ·
// 2 = 4.
Minimizer::Minimizer(functional_interface& function, retrievable_coordinates_interface& coordinates, double typical_f,
                     double, double typical_x, double bracketing_factor, int max_iterations, int stop_logic,
                     double function_tolerance, double step_tolerance, double gradient_tolerance)
    : stop_logic(stop_logic), function_(&function), coordinates_(&coordinates), typical_f_(typical_f),
      max_iterations_(max_iterations), n_(coordinates.size()), bracketing_factor_(bracketing_factor),
      function_tolerance_(function_tolerance), step_tolerance_(step_tolerance), gradient_tolerance_(gradient_tolerance),
      t_(bracketing_factor)
{
    typical_x_.assign(n_, typical_x);
    fill_work_vectors();
    f_ = f_kept_ = func_val();
    coordinates_->keep();
}

void Minimizer::fill_work_vectors()
{
    u_.assign(n_, 0.0);
    g_.assign(n_, 1.0);
    g_previous_.assign(n_, 1.0);
    d_.assign(n_, 1.0);
}

// Counts the call in total and under the current phase, so a search sets phase_ before its trials.
// f_ is overwritten even by a trial.
double Minimizer::func_val()
{
    ++function_calls_;
    f_ = function_->value();
    ++phase_calls_[phase_];
    return f_;
}

// Forward differences, with one evaluation at the point and one more for each coordinate. The
// point is kept first because restore returns to it; restore must leave the cursor in place, as
// next goes on from there.
void Minimizer::gradient(std::vector<double>& g)
{
    ++gradient_calls_;
    const double f0 = func_val();
    f_kept_ = f_;
    coordinates_->keep();
    coordinates_->first();
    g.resize(n_);
    for (int i = 0; i < n_; ++i) {
        const double x = coordinates_->get();
        // The difference as stored, not the nominal step, divides the change.
        const double h = (x + sqrt_tolerance_double * std::max(std::fabs(x), 1.0)) - x;
        coordinates_->add(h);
        g[i] = (func_val() - f0) / h;
        f_ = f_kept_;
        coordinates_->restore();
        coordinates_->next();
    }
}

double Minimizer::value_and_gradient(std::vector<double>& g)
{
    gradient(g);
    return f_;
}

double Minimizer::check_relative_gradient()
{
    File_text_output file(report_prefix() + "Minimizer relative_gradient.txt", "w");
    for (int i = 0; i < n_; ++i) {
        file.write("g_[" + Text(i) + "] ");
        file.write_line(Text(g_[i]));
    }
    return norm(g_) / n_;
}

double Minimizer::iteration_time_without_hook() const
{
    return iteration_time() -
           static_cast<double>(last_hook_ticks_) / static_cast<double>(Performance_counter::ticks_per_second());
}

double Minimizer::run_time_without_hook() const
{
    return run_time() -
           static_cast<double>(total_hook_ticks_) / static_cast<double>(Performance_counter::ticks_per_second());
}

// The texts of all bits set are joined. After a user break the status is stop alone and the text
// is empty.
Text Minimizer::stop_reason() const
{
    static const struct {
        int bit;
        const char* text;
    } reasons[] = {{gradient_reached, "Gradient tolerance reached, "},
                   {step_reached, "Step tolerance reached, "},
                   {function_reached, "Function tolerance reached, "},
                   {no_improvement, "No improvement, "},
                   {iterations_exceeded, "Iterations exceeding "}};
    Text text;
    for (const auto& reason : reasons)
        if (status_ & reason.bit)
            text += reason.text;
    return text;
}

// check_convergence passes a status of exactly stop through untested, so the run ends at its next
// test. A break from the iteration hook still lets one more line search and gradient finish.
void Minimizer::user_break()
{
    Logger::instance() << "User break.\n";
    status_ = stop;
}

// The counters and the phase are cleared before the evaluation, so the value at the starting point
// counts as the first call, under other.
void Minimizer::reset()
{
    f_kept_ = f_previous_ = 0;
    phase_ = other;
    std::fill(std::begin(phase_calls_), std::end(phase_calls_), 0);
    function_calls_ = gradient_calls_ = status_ = iteration_ = 0;
    t_ = bracketing_factor_;
    start_ = Performance_counter::now_seconds();
    finish_ = iteration_end_ = previous_iteration_end_ = 0;
    last_hook_ticks_ = total_hook_ticks_ = 0;
    fill_work_vectors();
    f_ = f_kept_ = func_val();
    coordinates_->keep();
}

void Minimizer::conjugate_gradient(Type type, int max_iterations)
{
    CX_REQUIRE(is_type(type), "Wrong Minimizer::Type");
    if (start_hook)
        start_hook(*this);
    reset();
    gradient_available_ = true;
    if (max_iterations != 0)
        max_iterations_ = max_iterations;
    gradient(g_);
    for (int i = 0; i < n_; ++i)
        d_[i] = -g_[i];
    // cubic_search takes its slope from g_previous_, which must therefore hold the gradient at the
    // start of the line search in the first iteration too.
    g_previous_ = g_;
    for (int k = 1; k <= max_iterations_; ++k) {
        iteration_ = k;
        line_min();
        // Trials put f_ back and take_step evaluates nothing, so f_ is still the value before the
        // step, which check_convergence needs.
        f_previous_ = f_;
        value_and_gradient(g_);
        // The value_and_gradient of Gradient_minimizer sets f_ alone. Without this copy the trials
        // of the next search would put the value of the former point back into f_.
        f_kept_ = f_;
        status_ = check_convergence();
        if (status_ & stop) {
            finish_ = Performance_counter::now_seconds();
            if (finish_hook)
                finish_hook(*this);
            return;
        }
        // No restart rule: a negative hybrid β is clipped to 0, which restarts along −g.
        const double b = beta(type);
        for (int i = 0; i < n_; ++i) {
            d_[i] = b * d_[i] - g_[i];
            g_previous_[i] = g_[i];
        }
        end_iteration();
    }
    user().error("Minimizer::conjugate_gradient");
}

// The end time is taken before the hook runs, so the hook's time falls into the next interval. The
// first lap_ticks call starts the lap that the second one reads.
void Minimizer::end_iteration()
{
    previous_iteration_end_ = iteration_end_;
    iteration_end_ = Performance_counter::now_seconds();
    Performance_counter::lap_ticks();
    if (iteration_hook)
        iteration_hook(*this);
    // A lap less the counter's own cost comes out below zero for a hook that does next to nothing;
    // the time spent in the hook is never less than none.
    last_hook_ticks_ = std::max<Performance_counter::Ticks>(0, Performance_counter::lap_ticks());
    total_hook_ticks_ += last_hook_ticks_;
}

// The tolerance in the denominators avoids 0 / 0 when the gradients vanish. In one dimension,
// leaving it aside, a gradient going from 2 to 1 with d = −2 gives LS = −0.25 and CD = 0.25, so
// their hybrid is 0.
double Minimizer::beta(Type type) const
{
    // y = g − g_previous; d is the direction of the iteration just finished.
    double yg = 0, yd = 0, dgp = 0, gp2 = tolerance_double, g2 = 0;
    for (int i = 0; i < n_; ++i) {
        const double y = g_[i] - g_previous_[i];
        yg += y * g_[i];
        yd += y * d_[i];
        dgp += d_[i] * g_previous_[i];
        gp2 += g_previous_[i] * g_previous_[i];
        g2 += g_[i] * g_[i];
    }
    const double E = tolerance_double;
    const double HS = yg / (E + yd), LS = -yg / (E + dgp), PR = yg / gp2, FR = g2 / gp2, DY = g2 / (E + yd),
                 CD = -g2 / (E + dgp);
    switch (type) {
    case Hestenes_Stiefel:
        return HS;
    case Liu_Storey:
        return LS;
    case Polak_Ribiere:
        return PR;
    case Fletcher_Reeves:
        return FR;
    case Dai_Yuan:
        return DY;
    case Conjugate_descent:
        return CD;
    case Hybrid_Hu_Storey:
        return std::max(0.0, std::min(PR, FR));
    case Hybrid_Dai_Yuan_zero:
        return std::max(0.0, std::min(HS, DY));
    case Hybrid_Liu_Storey_conjugate_descent:
        return std::max(0.0, std::min(LS, CD));
    case Steepest_descent:
        return 0;
    }
    CX_FLAW("Wrong Minimizer::Type");
}

int Minimizer::check_convergence()
{
    if (status_ == stop)
        return status_;
    status_ = 0;
    step_measure_ = gradient_measure_ = 0;
    if (gradient_available_) {
        coordinates_->first();
        for (int i = 0; i < n_; ++i) {
            // After take_step u_ holds the displacement itself. With a typical value of 1, a move
            // of 0.002 counts as 0.00025 for a coordinate of 8 but as 0.002 for one of 0.1.
            step_measure_ =
                std::max(step_measure_, std::fabs(u_[i]) / std::max(std::fabs(coordinates_->get()), typical_x_[i]));
            coordinates_->next();
        }
        gradient_measure_ = norm(g_) / n_;
    }
    if (step_tolerance_ >= step_measure_)
        status_ |= step_reached;
    // Without a gradient the bit is given for logic 0, which needs all three, and withheld for
    // logic 1, where one bit ends the run.
    if (gradient_available_ ? gradient_tolerance_ >= gradient_measure_ : stop_logic == 0)
        status_ |= gradient_reached;
    function_measure_ =
        2 * std::fabs(f_previous_ - f_) / (std::fabs(f_previous_) + std::fabs(f_) + sqrt_tolerance_double);
    if (function_measure_ <= function_tolerance_)
        status_ |= function_reached;
    if (iteration_ >= max_iterations_)
        status_ |= iterations_exceeded;
    const int all = gradient_reached | step_reached | function_reached;
    if (stop_logic == 0) {
        if ((status_ & all) == all || (status_ & iterations_exceeded))
            status_ |= stop;
    } else if (stop_logic == 1) {
        if (status_ & (all | no_improvement | iterations_exceeded))
            status_ |= stop;
    } else
        user().error("Undefined logic in minimizer");
    return status_;
}

// --- line searches

void Minimizer::line_min()
{
    const double length = norm(d_);
    // The step actually taken stays zero unless a search moves.
    std::fill(u_.begin(), u_.end(), 0.0);
    // For a vanishing direction nothing moves and u_ stays zero, so the step measure becomes 0 and
    // the division below is not by zero.
    if (length < sqrt_tolerance_double)
        return;
    for (int i = 0; i < n_; ++i)
        u_[i] = d_[i] / length;
    if (line_search == 0)
        Brent_search();
    else if (line_search == 1)
        cubic_search();
    else {
        user().error("Minimizer::line_min");
        std::fill(u_.begin(), u_.end(), 0.0);
    }
    f_kept_ = f_;
    coordinates_->keep();
}

double Minimizer::value_at_step(double s)
{
    coordinates_->first();
    for (int i = 0; i < n_; ++i) {
        coordinates_->add(s * u_[i]);
        coordinates_->next();
    }
    const double v = func_val();
    f_ = f_kept_;
    coordinates_->restore();
    return v;
}

// Turns u_ from a unit direction into the displacement, so it may run only once in a line search:
// (0.6, 0.8) with t_ = 0.5 and scale 1 becomes (0.3, 0.4).
void Minimizer::take_step()
{
    coordinates_->first();
    for (int i = 0; i < n_; ++i) {
        u_[i] *= scale * t_;
        coordinates_->add(u_[i]);
        coordinates_->next();
    }
}

void Minimizer::Brent_search()
{
    const Bracket br = bracket(0, bracketing_factor_ * t_);
    Brent_minimum(br.a, br.b, br.c, br.fb);
    take_step();
}

// Finds three steps with the value at the middle one, b, below those at both ends. f_ serves as
// the value at a, so a must be step 0. For (s − 1)² with b = 4 and a factor of 2, c is 12; two
// halvings then give the bracket 0, 1, 2.
Minimizer::Bracket Minimizer::bracket(double a, double b)
{
    const double E = tolerance_double, R = bracketing_factor_;
    ++phase_calls_[bracketing];
    phase_ = bracketing;
    double fa = f_;
    double fb = value_at_step(b);
    double c = b + (b - a) * R;
    double fc = value_at_step(c);
    int k = 0;
    // Shrink towards a until b lies below a; when that fails, the minimum lies behind a.
    while (fb + E > fa) {
        c = b;
        fc = fb;
        b = (b - a) * 0.5;
        fb = value_at_step(b);
        // After 101 halvings b has practically met a. The search turns round and a runs to ever
        // more negative steps, so the step found can point backwards. A flat function ends in the
        // Flaw.
        if (++k > 100) {
            k = 0;
            c = c + R;
            fc = value_at_step(c);
            while (fb + E > fa) {
                b = a;
                fb = fa;
                a = b - (c - b) * R;
                fa = value_at_step(a);
                if (++k > 100)
                    CX_FLAW("Infinite loop");
            }
        }
    }
    // Expand beyond b until c lies above it.
    k = 0;
    while (fb + E > fc) {
        b = c;
        fb = fc;
        c = b + (b - a) * R;
        fc = value_at_step(c);
        if (++k > 100)
            CX_FLAW("Infinite loop");
    }
    phase_ = other;
    return {a, b, c, fa, fb, fc};
}

// Brent's method: x is the best step so far, w the second best and v the previous w. fb must be
// the value at b, which is not evaluated again. After at most 29 passes x goes to t_, which also
// sets the first trial of the next search.
double Minimizer::Brent_minimum(double a, double b, double c, double fb)
{
    phase_ = Brent;
    static const double golden = (3 - std::sqrt(5.0)) / 2;
    double x = b, w = b, v = b, fx = fb, fw = fb, fv = fb;
    double e = 0, d = 0;
    for (int k = 1; k < 30; ++k) {
        const double xm = (a + c) / 2;
        const double tol1 = sqrt_tolerance_double * std::fabs(x) + 3.333333333333333e-07;
        const double tol2 = 2 * tol1;
        if (std::fabs(x - xm) <= tol2 - (c - a) / 2)
            break;
        bool parabolic = false;
        if (std::fabs(e) > tol1) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            else
                q = -q;
            const double e_old = e;
            e = d;
            // A parabola is accepted when its step is less than half the one before last and stays
            // inside the bracket. On the first pass e is 0, so a golden section comes first.
            if (std::fabs(p) < std::fabs(q * e_old / 2) && q * (a - x) < p && p < q * (c - x)) {
                parabolic = true;
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || c - u < tol2)
                    d = xm > x ? tol1 : -tol1;
            }
        }
        if (!parabolic) {
            e = x < xm ? c - x : a - x;
            d = golden * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : (d > 0 ? x + tol1 : x - tol1);
        const double fu = value_at_step(u);
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                c = x;
            v = w, fv = fw;
            w = x, fw = fx;
            x = u, fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                c = u;
            if (fu <= fw || w == x) {
                v = w, fv = fw;
                w = u, fw = fu;
            } else if (fu <= fv || v == x || v == w)
                v = u, fv = fu;
        }
    }
    t_ = x;
    phase_ = other;
    return fx;
}

// Uses a cubic when step 0 and the two trials X1 and X2 enclose a minimum, and a bracket with
// Brent's method otherwise. D0 is the slope along u_ at the starting point.
void Minimizer::cubic_search()
{
    const double f0 = f_;
    double D0 = 0;
    for (int i = 0; i < n_; ++i)
        D0 += u_[i] * g_previous_[i];
    double X2 = bracketing_factor_ * t_;
    int marks = 0;
    phase_ = bracketing;
    double F2 = value_at_step(X2);
    // At or below the tangent the function shows no upward curvature to interpolate, so the
    // bracket has to look for the minimum.
    if (F2 <= f0 + X2 * D0) {
        fallback(X2, marks);
    } else {
        phase_ = quadratic;
        double X1 = -D0 * X2 / (2 * (F2 - f0 - D0));
        if (!(std::isfinite(X1) && X1 > 0)) {
            // No usable interpolation ahead of the point: search the bracket instead.
            fallback(X2, marks);
        } else {
            double F1 = value_at_step(X1);
            if (X1 < X2) {
                if (F1 >= f0)
                    fallback(X1 / phi, marks);
                else if (F1 < F2)
                    cubic_step(f0, D0, X1, F1, X2, F2);
                else
                    fallback(X2, marks);
            } else if (X1 > X2) {
                if (F2 > f0)
                    fallback(X2 / phi, marks);
                else if (F2 <= F1)
                    cubic_step(f0, D0, X2, F2, X1, F1);
                else {
                    std::fputs(".", stdout);
                    marks = 1;
                    X2 = X1;
                    F2 = F1;
                    X1 = X1 * phi;
                    F1 = value_at_step(X1);
                    if (F2 <= F1)
                        cubic_step(f0, D0, X2, F2, X1, F1);
                    else
                        fallback(X1, marks);
                }
            } else
                fallback(X2, marks);
        }
    }
    // Each search prints two characters: a dot for a widened trial, an exclamation mark for a
    // fallback, and spaces for the rest.
    for (; marks < 2; ++marks)
        std::fputs(" ", stdout);
    take_step();
    phase_ = other;
}

void Minimizer::cubic_step(double f0, double D0, double v, double fv, double w, double fw)
{
    phase_ = cubic;
    const double r1 = fv - f0 - D0 * v;
    const double r2 = fw - f0 - D0 * w;
    const double A = (r1 / (v * v) - r2 / (w * w)) / (v - w);
    const double B = (-w * r1 / (v * v) + v * r2 / (w * w)) / (v - w);
    const double disc = B * B - 3 * A * D0;
    const double t = disc >= 0 ? (std::sqrt(disc) - B) / (3 * A) : NAN;
    if (std::isfinite(t))
        t_ = t;
    else
        Brent_minimum(0, v, w, fv);
}

void Minimizer::fallback(double b, int& marks)
{
    const Bracket br = bracket(0, b);
    std::fputs("!", stdout);
    ++marks;
    Brent_minimum(br.a, br.b, br.c, br.fb);
}

// --- Gradient_minimizer

Gradient_minimizer::Gradient_minimizer(differentiable_interface& adapter,
                                       retrievable_coordinates_interface& coordinates, double typical_f, double spare,
                                       double typical_x, double bracketing_factor, int max_iterations, int stop_logic,
                                       double function_tolerance, double step_tolerance, double gradient_tolerance)
    : Minimizer(adapter, coordinates, typical_f, spare, typical_x, bracketing_factor, max_iterations, stop_logic,
                function_tolerance, step_tolerance, gradient_tolerance),
      adapter_(&adapter)
{
}

// Evaluates no value, so f_ must already belong to the present coordinates, as it does after
// reset.
void Gradient_minimizer::gradient(std::vector<double>& g)
{
    ++gradient_calls_;
    adapter_->gradient(g);
    f_kept_ = f_;
    coordinates().keep();
}

// The value comes with the gradient and is not counted as a function call. Nothing is kept here,
// because line_min has already kept the point.
double Gradient_minimizer::value_and_gradient(std::vector<double>& g)
{
    ++gradient_calls_;
    f_ = adapter_->value_and_gradient(g);
    return f_;
}

} // namespace CX
