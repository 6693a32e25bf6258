// For the scripting tests: a model that joins the project for a test's duration, and the
// evaluation of a script in a Script's engine.
#pragma once

#include "core/prototype_repository.h"
#include "model/model.h"
#include "model/project.h"
#include "scripting/script.h"

#include <cstring>

namespace CX::script_test
{

// A new model, added to the project and made current; taken out and deleted at the end, unless
// a script closed it meanwhile.
class Project_model
{
public:
    Project_model() : model_(prototype<Model>().clone()) { prototype<Project>().add_model(model_); }
    Project_model(const Project_model&) = delete;
    Project_model& operator=(const Project_model&) = delete;
    ~Project_model()
    {
        Project& project = prototype<Project>();
        for (int i = 0; i < project.model_count(); ++i)
            if (&project.model(i) == model_) {
                delete project.remove_model(model_);
                return;
            }
    }
    Model& operator*() const { return *model_; }
    Model* operator->() const { return model_; }
    // Takes the model out of the project and deletes it, as closing its window does.
    void close() { delete prototype<Project>().remove_model(model_); }

private:
    Model* model_;
};

inline bool contains(const Text& text, const char* part) { return std::strstr(text.c_str(), part) != nullptr; }

inline Script::Outcome evaluate_in(Script& script, const char* program)
{
    return script.evaluate(script.engine, program);
}

// Makes a script object reachable from scripts as a global name (owned by the caller).
inline void expose(Script& script, const char* name, QObject* object) { set_global(script.engine, name, object); }

} // namespace CX::script_test
