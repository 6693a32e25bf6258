// For the model's tests: a listener that records the hints a model sends.
#pragma once

#include <vector>

#include "core/command.h"
#include "model/model.h"

namespace CX
{

class Hint_log : public Command_1<Model_event::Hint>
{
public:
    // Registers a new log with the model, which owns it.
    static std::vector<int>& attach(Model& model)
    {
        auto* log = new Hint_log;
        model.kit().events().add(log);
        return log->hints;
    }
    void execute(Model_event::Hint hint) override { hints.push_back(hint); }

    std::vector<int> hints;
};

} // namespace CX
