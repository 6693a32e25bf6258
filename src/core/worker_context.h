// Worker_context: what one unit of parallel work (a replica's step) uses in place of the
// process-wide services that belong to the main thread. Its messages to the user and its log
// records are held and delivered afterwards on the main thread, it books profiling time into a
// profiler of its own, and it draws normal deviates and the thermostats' deviates from generators
// of its own, so that the work gives the same results on whatever thread, and in whatever order,
// it runs.
#pragma once

#include "core/mersenne_twister.h"
#include "core/park_miller.h"
#include "core/profiler.h"
#include "core/text.h"
#include "core/user.h"

#include <memory>
#include <vector>

namespace CX
{

class Worker_context
{
public:
    explicit Worker_context(std::uint32_t seed);
    Worker_context(const Worker_context&) = delete;
    Worker_context& operator=(const Worker_context&) = delete;
    ~Worker_context();

    // While a Scope lives, the calling thread's user(), profiler(), log records,
    // standard_normal() and thermostat_deviates() are the context's.
    class Scope
    {
    public:
        explicit Scope(Worker_context& context);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        Worker_context* previous_;
    };

    // Hands the held messages and log records, in the order they came, to the user and the
    // log of the calling (main) thread, and forgets them. A failure of one delivery does not
    // stop the others.
    void deliver();

    User& user();
    Profiler& profiler() { return profiler_; }
    Mersenne_twister& normals() { return normals_; }
    Park_Miller& thermostat_deviates() { return thermostat_deviates_; }
    void hold_record(const Text& text);

private:
    class Held_user;
    struct Entry {
        int kind; // 0 a log record; 1 to 5 status, info, warning, error, fatal error
        Text text;
    };
    void hold(int kind, const Text& text) { entries_.push_back({kind, text}); }

    std::unique_ptr<Held_user> user_;
    Profiler profiler_;
    Mersenne_twister normals_;
    Park_Miller thermostat_deviates_;
    std::vector<Entry> entries_;
};

// The context the calling thread works in, or null outside any.
Worker_context* worker_context();

} // namespace CX
