// Minimizer: a local minimum of a function of n real variables by non-linear conjugate
// gradients with ten choices of β, a line search along each direction (bracketing and Brent's
// method, or a quadratic/cubic interpolation), three convergence measures and a stop logic.
// The function and its variables are reached through the small interfaces below.
// (Y.-H. Dai and Y. Yuan, Ann. Oper. Res. 103, 33-47, 2001; W. W. Hager and H. Zhang, Pacific
// J. Optim. 2, 35-58, 2006; R. P. Brent, Algorithms for Minimization without Derivatives, 1973.)
#pragma once

#include "core/dbc.h"
#include "core/performance_counter.h"

#include <functional>
#include <vector>

namespace CX
{

class functional_interface
{
public:
    virtual ~functional_interface() = default;
    // The function at the current variables.
    virtual double value() = 0;
};

class differentiable_interface : public functional_interface
{
public:
    // ∂f/∂x_i into g.
    virtual void gradient(std::vector<double>& g) = 0;
    // The gradient into g, then the value.
    virtual double value_and_gradient(std::vector<double>& g) = 0;
};

// The variables, visited with a cursor.
class coordinates_interface
{
public:
    virtual ~coordinates_interface() = default;
    virtual int size() = 0;
    // The cursor to variable 0, and one further.
    virtual void first() = 0;
    virtual void next() = 0;
    // The variable under the cursor.
    virtual double get() = 0;
    virtual void set(double value) = 0;
    virtual void add(double delta) = 0;
};

// A reference point the variables can return to.
class retrievable_interface
{
public:
    virtual ~retrievable_interface() = default;
    // The current values become the reference point.
    virtual void keep() = 0;
    // Every variable returns to the reference point.
    virtual void restore() = 0;
};

class retrievable_coordinates_interface : public coordinates_interface, public retrievable_interface
{
};

class Minimizer : public DbC
{
public:
    // How β of the direction update d := β·d − g is formed.
    enum Type {
        Hestenes_Stiefel,
        Liu_Storey,
        Polak_Ribiere,
        Fletcher_Reeves,
        Dai_Yuan,
        Conjugate_descent,
        Hybrid_Hu_Storey,
        Hybrid_Dai_Yuan_zero,
        Hybrid_Liu_Storey_conjugate_descent,
        Steepest_descent
    };
    static constexpr int type_count = 10;
    // The label of a type as the panels show it ("PR - Polak Ribiere").
    static const char* type_label(Type type);
    // Its one-word name in protocol lines ("PR", "HLSCD", "SD").
    static const char* type_code(Type type);

    // Bits of the status word.
    enum Status : int {
        gradient_reached = 1,
        step_reached = 2,
        function_reached = 4,
        no_improvement = 8,
        iterations_exceeded = 16,
        stop = 32
    };

    // Evaluates the function once and keeps the point. typical_x is the typical magnitude of
    // every variable; bracketing_factor the first trial and expansion factor of the searches.
    Minimizer(functional_interface& function, retrievable_coordinates_interface& coordinates, double typical_f,
              double spare, double typical_x, double bracketing_factor, int max_iterations, int stop_logic,
              double function_tolerance, double step_tolerance, double gradient_tolerance);

    virtual double func_val();
    // Forward differences of the function.
    virtual void gradient(std::vector<double>& g);
    virtual double value_and_gradient(std::vector<double>& g);
    // Writes every component of the gradient to "Minimizer relative_gradient.txt" under the
    // report prefix; returns |g| / n.
    virtual double check_relative_gradient();
    virtual double gradient_measure() const { return gradient_measure_; }
    virtual double step_measure() const { return step_measure_; }
    virtual double function_measure() const { return function_measure_; }
    virtual void set_gradient_tolerance(double tolerance) { gradient_tolerance_ = tolerance; }
    virtual void set_step_tolerance(double tolerance) { step_tolerance_ = tolerance; }
    virtual void set_function_tolerance(double tolerance) { function_tolerance_ = tolerance; }
    virtual functional_interface& function() { return *function_; }
    virtual retrievable_coordinates_interface& coordinates() { return *coordinates_; }
    // Evaluations in total and by the phase of the search in which they happened.
    virtual int function_calls() const { return function_calls_; }
    virtual int gradient_calls() const { return gradient_calls_; }
    virtual int bracketing_calls() const { return phase_calls_[bracketing]; }
    virtual int Brent_calls() const { return phase_calls_[Brent]; }
    virtual int quadratic_calls() const { return phase_calls_[quadratic]; }
    virtual int cubic_calls() const { return phase_calls_[cubic]; }
    virtual int other_calls() const { return phase_calls_[other]; }
    // Seconds on the performance counter; the hook's own time can be left out.
    virtual double start_time() const { return start_; }
    virtual double finish_time() const { return finish_; }
    virtual double iteration_end_time() const { return iteration_end_; }
    virtual double iteration_time() const { return iteration_end_ - previous_iteration_end_; }
    virtual double iteration_time_without_hook() const;
    virtual double run_time() const { return finish_ - start_; }
    virtual double run_time_without_hook() const;
    // The texts of the reasons in the status word, run together; empty after a user break.
    virtual Text stop_reason() const;
    virtual int iteration_count() const { return iteration_; }
    // Runs until the stop logic holds or max_iterations (the stored limit when 0) have passed.
    virtual void conjugate_gradient(Type type, int max_iterations);
    // Computes the three measures and returns the status word.
    virtual int check_convergence();

    // Stored for the callers; no search reads it.
    void set_bracket_ratio(double ratio) { bracket_ratio_ = ratio; }
    double bracket_ratio() const { return bracket_ratio_; }
    double typical_f() const { return typical_f_; }
    // Stops the run at its next convergence test (the caller's stop button, while the run lets
    // the user interface process events).
    void user_break();
    int status() const { return status_; }
    // The function at the current point.
    double value() const { return f_; }

    // Every accepted step is multiplied by it.
    double scale = 1.0;
    // 0: stop when the gradient, step and function conditions all hold; 1: when any holds.
    int stop_logic;
    // 0: bracketing and Brent; 1: quadratic/cubic interpolation.
    int line_search = 0;
    // Optional, called at the start and the end of a run and after every iteration.
    void (*start_hook)(Minimizer&) = nullptr;
    void (*finish_hook)(Minimizer&) = nullptr;
    std::function<void(Minimizer&)> iteration_hook;

protected:
    // The function value of the current point (the kept one after a trial).
    double f_ = 0;
    double f_kept_ = 0;
    std::vector<double> g_;
    int gradient_calls_ = 0;

private:
    enum Phase { bracketing, Brent, quadratic, cubic, other, phase_count };
    struct Bracket {
        double a, b, c, fa, fb, fc;
    };

    // The first step of every run: counters, vectors, times, and a fresh value kept.
    void reset();
    void fill_work_vectors();
    // Moves along the direction to the minimum found by the line search and keeps the point.
    void line_min();
    void Brent_search();
    void cubic_search();
    // The function at the current point moved by s·u; the point and f stay as they were.
    double value_at_step(double s);
    // Moves every variable by scale·t·u_i, which becomes the step taken.
    void take_step();
    Bracket bracket(double a, double b);
    double Brent_minimum(double a, double b, double c, double fb);
    // A cubic through (0, f0) with slope D0 and the two points, v the lower one.
    void cubic_step(double f0, double D0, double v, double fv, double w, double fw);
    void fallback(double b, int& marks);
    double beta(Type type) const;
    void end_iteration();

    functional_interface* function_;
    retrievable_coordinates_interface* coordinates_;
    double f_previous_ = 0;
    double typical_f_;
    std::vector<double> typical_x_;
    int iteration_ = 0;
    int max_iterations_;
    int n_;
    double bracketing_factor_;
    double bracket_ratio_ = 1.618034;
    double function_measure_ = 0, step_measure_ = 0, gradient_measure_ = 0;
    double function_tolerance_, step_tolerance_, gradient_tolerance_;
    std::vector<double> g_previous_;
    std::vector<double> d_;
    std::vector<double> u_;
    double t_;
    int function_calls_ = 0;
    int phase_calls_[phase_count] = {};
    double start_ = 0, finish_ = 0, iteration_end_ = 0, previous_iteration_end_ = 0;
    Performance_counter::Ticks last_hook_ticks_ = 0, total_hook_ticks_ = 0;
    Phase phase_ = other;
    bool gradient_available_ = false;
    int status_ = 0;
};

// The minimiser with analytic gradients (a Model_adapter's forces, for a model).
class Gradient_minimizer : public Minimizer
{
public:
    // The adapter serves as function and as gradient source; coordinates is its own
    // coordinates part.
    Gradient_minimizer(differentiable_interface& adapter, retrievable_coordinates_interface& coordinates,
                       double typical_f, double spare, double typical_x, double bracketing_factor, int max_iterations,
                       int stop_logic, double function_tolerance, double step_tolerance, double gradient_tolerance);

    void gradient(std::vector<double>& g) override;
    double value_and_gradient(std::vector<double>& g) override;

private:
    differentiable_interface* adapter_;
};

} // namespace CX
