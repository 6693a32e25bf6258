// What the benchmarks share: a user that keeps progress quiet and sends problems to standard
// error, and the report of a run that failed.
#pragma once

#include "core/dbc.h"
#include "core/text.h"
#include "core/user.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace CX
{

class Quiet_user : public User
{
public:
    void status(const Text&) override {}
    void info(const Text&) override {}
    void warning(const Text& text) override { std::fprintf(stderr, "Warning: %s\n", text.c_str()); }
    void error(const Text& text) override { std::fprintf(stderr, "Error: %s\n", text.c_str()); }
    void fatal_error(const Text& text) override { std::fprintf(stderr, "Fatal error: %s\n", text.c_str()); }
    void clock() override {}
    bool question(const Text&) override { return false; }
    bool choose(const Text&, const std::vector<Text>&, int&) override { return false; }
    bool choose(const Text&, const std::vector<Text>&, Text&) override { return false; }
};

// Prints the message of the exception being handled; the exit status of a failed benchmark.
inline int report_failure()
{
    try {
        throw;
    } catch (const Flaw& flaw) {
        std::fprintf(stderr, "%s\n", flaw.message().c_str());
    } catch (const Text& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown failure\n");
    }
    return 1;
}

} // namespace CX
