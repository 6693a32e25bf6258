// The conjugate-gradient minimiser on analytic functions: every β rule with both line searches
// reaches the minimum of the Rosenbrock function; the stop logic, counters, trace and breaks.
#include "simulation/minimizer.h"

#include "core/text.h"
#include "testing/expected_flaw.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace CX
{

namespace
{
// A function of a vector of variables with its gradient, visited like the model's coordinates.
class Test_function : public differentiable_interface, public retrievable_coordinates_interface
{
public:
    using Value = std::function<double(const std::vector<double>&)>;
    using Gradient = std::function<void(const std::vector<double>&, std::vector<double>&)>;

    Test_function(std::vector<double> start, Value f, Gradient df)
        : x(std::move(start)), kept(x), f_(std::move(f)), df_(std::move(df))
    {
    }

    double value() override
    {
        ++values;
        return f_(x);
    }
    void gradient(std::vector<double>& g) override
    {
        g.resize(x.size());
        df_(x, g);
    }
    double value_and_gradient(std::vector<double>& g) override
    {
        gradient(g);
        return value();
    }
    int size() override { return static_cast<int>(x.size()); }
    void first() override { cursor = 0; }
    void next() override { ++cursor; }
    double get() override { return x[cursor]; }
    void set(double v) override { x[cursor] = v; }
    void add(double delta) override { x[cursor] += delta; }
    void keep() override
    {
        kept = x;
        ++keeps;
    }
    void restore() override { x = kept; }

    std::vector<double> x, kept;
    int cursor = 0;
    int values = 0;
    int keeps = 0;

private:
    Value f_;
    Gradient df_;
};

Test_function rosenbrock()
{
    return Test_function(
        {-1.2, 1.0},
        [](const std::vector<double>& x) { return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2); },
        [](const std::vector<double>& x, std::vector<double>& g) {
            g[0] = -400 * x[0] * (x[1] - x[0] * x[0]) - 2 * (1 - x[0]);
            g[1] = 200 * (x[1] - x[0] * x[0]);
        });
}

// A quadratic bowl Σ (i + 1)·(x_i − 1)².
Test_function bowl(int n)
{
    return Test_function(
        std::vector<double>(n, 0.0),
        [](const std::vector<double>& x) {
            double sum = 0;
            for (std::size_t i = 0; i < x.size(); ++i)
                sum += (i + 1.0) * (x[i] - 1) * (x[i] - 1);
            return sum;
        },
        [](const std::vector<double>& x, std::vector<double>& g) {
            for (std::size_t i = 0; i < x.size(); ++i)
                g[i] = 2 * (i + 1.0) * (x[i] - 1);
        });
}

// The minimiser with analytic gradients and the tolerances of a tight minimisation.
struct Tight_minimizer : Gradient_minimizer {
    Tight_minimizer(Test_function& f, int line_search_kind, int max_iterations = 20000)
        : Gradient_minimizer(f, f, 1, 1, 1, 2, max_iterations, 0, 1e-12, 1e-6, 1e-4)
    {
        line_search = line_search_kind;
    }
};
} // namespace

class Minimizer_test : public Test
{
public:
    Minimizer_test() : Test("correctness") {}

    void run() override
    {
        every_rule_reaches_the_minimum();
        end_sub_test();
        forward_differences();
        end_sub_test();
        stop_logic_and_limits();
        end_sub_test();
        breaks_and_counters();
        end_sub_test();
        cubic_search_trace();
        end_sub_test();
    }

private:
    void every_rule_reaches_the_minimum()
    {
        for (int type = 0; type < Minimizer::type_count; ++type)
            for (int search : {0, 1}) {
                Test_function f = rosenbrock();
                Tight_minimizer m(f, search);
                {
                    Standard_output_capture trace;
                    m.conjugate_gradient(Minimizer::Type(type), 0);
                }
                const Text what = Text(Minimizer::type_label(Minimizer::Type(type))) + ", line search " + Text(search) +
                                  ": " + m.stop_reason() + Text(m.iteration_count()) + " iterations at " +
                                  Text(f.x[0], 10) + ", " + Text(f.x[1], 10);
                CX_CHECK_MSG(what, std::fabs(f.x[0] - 1) < 1e-3 && std::fabs(f.x[1] - 1) < 1e-3);
                CX_CHECK_MSG(what, (m.status() & 7) == 7 && m.gradient_measure() <= 1e-4);
                // The minimiser's value is the function's at the final, kept point.
                CX_CHECK_MSG(what, f.x == f.kept && m.func_val() == f.value());
            }
    }

    // Without analytic gradients the forward differences still lead to the minimum.
    void forward_differences()
    {
        for (int search : {0, 1}) {
            Test_function f = bowl(5);
            Minimizer m(f, f, 1, 1, 1, 2, 200, 0, 1e-12, 1e-6, 1e-6);
            m.line_search = search;
            {
                Standard_output_capture trace;
                m.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
            }
            double worst = 0;
            for (double x : f.x)
                worst = std::max(worst, std::fabs(x - 1));
            CX_CHECK_MSG("line search " + Text(search) + ": " + Text(worst), worst < 1e-5);
            // Each forward-difference gradient evaluates the point and every variable moved.
            CX_CHECK(m.gradient_calls() == m.iteration_count() + 1);
            CX_CHECK(m.function_calls() >= 6 * m.gradient_calls());
        }
    }

    void stop_logic_and_limits()
    {
        // Logic 1 stops at the first condition that holds; logic 0 needs all three.
        Test_function loose = rosenbrock(), strict = rosenbrock();
        Gradient_minimizer any(loose, loose, 1, 1, 1, 2, 1000, 1, 1e-3, 1e-12, 1e-12);
        Gradient_minimizer all(strict, strict, 1, 1, 1, 2, 1000, 0, 1e-3, 1e-12, 1e-12);
        any.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
        all.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
        CX_CHECK(any.status() & Minimizer::stop);
        CX_CHECK(any.iteration_count() < all.iteration_count());
        CX_CHECK((all.status() & 7) == 7 || (all.status() & Minimizer::iterations_exceeded));

        // The iteration limit stops either logic and names itself.
        Test_function f = rosenbrock();
        Gradient_minimizer limited(f, f, 1, 1, 1, 2, 1000, 0, 0, 0, 0);
        limited.conjugate_gradient(Minimizer::Fletcher_Reeves, 3);
        CX_CHECK(limited.iteration_count() == 3);
        CX_CHECK(limited.stop_reason() == "Iterations exceeding ");
        // A limit of 0 keeps the stored one.
        limited.conjugate_gradient(Minimizer::Fletcher_Reeves, 0);
        CX_CHECK(limited.iteration_count() == 3);

        // A stored limit of 0 makes no iteration and says so.
        {
            Test_function g = rosenbrock();
            Gradient_minimizer none(g, g, 1, 1, 1, 2, 0, 0, 0, 0, 0);
            Standard_output_capture output;
            none.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
            CX_CHECK(none.iteration_count() == 0 && g.x[0] == -1.2);
            CX_CHECK(text_has(output.text(), "Minimizer::conjugate_gradient"));
        }

        // At the exact minimum the direction is zero: nothing moves, yet the iteration tests
        // convergence, and with no step taken every condition holds at once.
        Test_function at_minimum = bowl(3);
        at_minimum.x.assign(3, 1.0);
        Tight_minimizer resting(at_minimum, 0);
        resting.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
        CX_CHECK(resting.iteration_count() == 1 && (resting.status() & 7) == 7);
        CX_CHECK(at_minimum.x == std::vector<double>(3, 1.0));

        // A type outside the ten is a broken contract, and nothing moves.
        Test_function h = rosenbrock();
        Tight_minimizer wrong(h, 0);
        CX_CHECK(
            text_has(flaw_message([&] { wrong.conjugate_gradient(Minimizer::Type(10), 0); }), "Wrong Minimizer::Type"));
        CX_CHECK(h.x[0] == -1.2);

        // An unknown line search or stop logic is reported, and the run goes on.
        Test_function k = bowl(2);
        Tight_minimizer odd(k, 7, 2);
        odd.stop_logic = 5;
        Standard_output_capture output;
        odd.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
        CX_CHECK(text_has(output.text(), "Minimizer::line_min") &&
                 text_has(output.text(), "Undefined logic in minimizer"));
        CX_CHECK(k.x == std::vector<double>(2, 0.0) && odd.iteration_count() == 2);
    }

    void breaks_and_counters()
    {
        // A user break at the end of the second iteration stops the run at the third test.
        Test_function f = rosenbrock();
        Tight_minimizer m(f, 0);
        m.iteration_hook = [](Minimizer& minimizer) {
            if (minimizer.iteration_count() == 2)
                minimizer.user_break();
        };
        {
            Standard_output_capture trace;
            m.conjugate_gradient(Minimizer::Hybrid_Liu_Storey_conjugate_descent, 0);
        }
        CX_CHECK(m.status() == Minimizer::stop && m.iteration_count() == 3);
        CX_CHECK(m.stop_reason() == "");
        CX_CHECK(m.run_time() >= 0 && m.run_time_without_hook() <= m.run_time());

        // Every evaluation is counted once, in total and in the phase it happened in; the
        // values that come with the gradients (one per iteration) and the one of the
        // construction are not counted.
        const int phases =
            m.bracketing_calls() + m.Brent_calls() + m.quadratic_calls() + m.cubic_calls() + m.other_calls();
        CX_CHECK(f.values == 1 + m.function_calls() + m.iteration_count());
        // Each bracketing also counts its entry.
        CX_CHECK(phases == m.function_calls() + m.iteration_count());
        CX_CHECK(m.gradient_calls() == 4 && m.other_calls() == 1);
        // A second run starts afresh, counters and status reset, from where the first ended.
        const int values_before = f.values;
        m.iteration_hook = nullptr;
        m.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
        CX_CHECK(m.status() & Minimizer::gradient_reached);
        CX_CHECK(f.values - values_before == m.function_calls() + m.iteration_count());
    }

    // The interpolating search writes two characters per search; a first trial below the
    // linear prediction (a concave start) goes straight to bracketing ("! ").
    void cubic_search_trace()
    {
        Test_function well(
            {0.0}, [](const std::vector<double>& x) { return -std::exp(-(x[0] - 5) * (x[0] - 5) / 8); },
            [](const std::vector<double>& x, std::vector<double>& g) {
                g[0] = (x[0] - 5) / 4 * std::exp(-(x[0] - 5) * (x[0] - 5) / 8);
            });
        Gradient_minimizer m(well, well, 1, 1, 1, 2, 1, 0, 0, 0, 0);
        m.line_search = 1;
        Standard_output_capture output;
        m.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
        CX_CHECK_MSG(output.text(), output.text() == "! ");
        CX_CHECK_EQUAL(well.x[0], 5.0, 1e-5);

        // On a quadratic the interpolation lands on the minimum along the line.
        Test_function bowl1 = bowl(1);
        Gradient_minimizer q(bowl1, bowl1, 1, 1, 1, 2, 40, 1, 0, 1e-12, 1e-10);
        q.line_search = 1;
        Standard_output_capture quadratic_output;
        q.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
        CX_CHECK_EQUAL(bowl1.x[0], 1.0, 1e-6);
        CX_CHECK(quadratic_output.text().size() == 2 * q.iteration_count());
    }
};

namespace
{
Minimizer_test minimizer_test;
} // namespace

} // namespace CX
