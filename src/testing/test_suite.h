// Named, ordered lists of tests run and reported together, in one process-wide registry
// holding "correctness", "performance", "demo" and "temporary".
#pragma once

#include "core/dbc.h"
#include "core/own.h"
#include "core/text_output.h"
#include "testing/test.h"

#include <vector>

namespace CX
{

class Test_suite : public DbC
{
public:
    // The output of every suite: each text becomes an information message of the user.
    class Default_output : public Text_output
    {
    public:
        Default_output& write(const Text& text) override;
        Default_output& write_line(const Text& text) override;
    };

    Test_suite(const Text& name, Text_output* output);
    // The one output that every suite of the registry shares.
    static Default_output& default_output();

    // Appends the test; its reports go to this suite's output.
    void add(Test& test);
    // Logs the framed header, runs every test in order, and sends the closing count of
    // failures ("====>   N failures  (name)") to the output.
    void run();
    // Orders the tests by class name and keeps one test of each class.
    void sort();

    const Text& name() const { return name_; }
    const std::vector<Test*>& tests() const { return tests_; }
    // Checks passed and failed (crashes included) in the last run of the suite's tests.
    int passed() const;
    int failed() const;

    static std::vector<Own<Test_suite>>& registry();
    static bool exists(const Text& name);
    static void create(const Text& name);
    // The suite of that name; the four suites are made on the first lookup.
    static Test_suite& get(const Text& name);
    // The registered test of that class name ("Example_test"), or null.
    static Test* find_test(const Text& name);

private:
    Text_output* output_;
    Text name_;
    std::vector<Test*> tests_;
};

} // namespace CX
