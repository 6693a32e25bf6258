// The reader of a quantum-chemistry program's standard output, one line at a time: it turns
// marker lines into messages for the user and writes results into the model of the run.
#pragma once

#include "quantum/model_watch.h"

#include <functional>

namespace CX
{

class Model;

class Output_reader
{
public:
    virtual ~Output_reader() = default;

    // A new run on the model (null for none): block state and step count start afresh; the step
    // count starts at 1 for an optimisation, else at 0.
    virtual void begin_run(Model* model, bool optimization) = 0;
    // One line without its line feed.
    virtual void read_line(const char* line) = 0;
    // The run printed the line that its program prints only when it ends normally.
    virtual bool saw_normal_end() const = 0;

    // What the reader calls to end the run itself (a table longer than the model).
    std::function<void()> stop_run = [] {};
};

} // namespace CX
