// The project: the order in which listeners learn of added, removed and current models, the
// current model after removals, the protocol following the current model, and the new model
// made when the current model is asked for while there is none.
#include "simulation/project.h"

#include "core/prototype_repository.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <vector>

namespace CX
{

class Project_test : public Test
{
public:
    Project_test() : Test("correctness") {}

    void run() override
    {
        adding_and_switching();
        end_sub_test();
        removing();
        end_sub_test();
        protocol_follows_the_current_model();
        end_sub_test();
        new_model_on_demand();
        end_sub_test();
    }

private:
    // Writes "<what> <model name>" for each call.
    class Recorder : public Command_1<Model&>
    {
    public:
        Recorder(std::vector<Text>& log, const Text& what) : log_(&log), what_(what) {}
        void execute(Model& model) override
        {
            const bool none = &model == &No_model::instance();
            log_->push_back(what_ + " " + (none ? Text("none") : model.kit().file_name()));
        }

    private:
        std::vector<Text>* log_;
        Text what_;
    };

    static Model* named(const Text& name)
    {
        Model* model = prototype<Model>().clone();
        model->kit().set_file_name(name);
        return model;
    }

    static void watch(Project& project, std::vector<Text>& log)
    {
        project.watch_current(new Recorder(log, "current"), true);
        project.watch_added(new Recorder(log, "added"), true);
        project.watch_removed(new Recorder(log, "removed"), true);
    }

    void adding_and_switching()
    {
        Project_impl project;
        std::vector<Text> log;
        watch(project, log);
        CX_CHECK(project.invariant() && project.model_count() == 0);
        CX_CHECK(project.resources().protocols.size() == 1 && project.resources().protocol->name() == "");
        CX_CHECK(project.resources().monitors.size() == 0 && project.resources().measure_geometry.is_valid());

        Model* a = named("A");
        project.add_model(a);
        project.add_model(named("B"));
        CX_CHECK((log == std::vector<Text>{"current A", "added A", "current B", "added B"}));
        CX_CHECK(project.model_count() == 2 && &project.model(0) == a && project.invariant());

        log.clear();
        project.set_current_model(&project.model(1)); // already current
        CX_CHECK(log.empty());
        project.set_current_model(a);
        CX_CHECK((log == std::vector<Text>{"current A"}) && &project.current_model() == a);

        // A listener removed while the project holds it is deleted; one it does not hold is refused.
        Recorder stranger(log, "stranger");
        CX_CHECK(starts_with(flaw_message([&] { project.watch_current(&stranger, false); }), "No such reference."));
    }

    void removing()
    {
        Project_impl project;
        std::vector<Text> log;
        for (const char* name : {"A", "B", "C"})
            project.add_model(named(name));
        watch(project, log);
        Model& a = project.model(0);

        // C was current; the first remaining model, B, becomes current before A is announced gone.
        Own<Model> removed(project.remove_model(&a));
        CX_CHECK(&removed() == &a && project.model_count() == 2);
        CX_CHECK((log == std::vector<Text>{"current B", "removed A"}));

        // A model the project does not hold: refused, nothing changes.
        log.clear();
        CX_CHECK(starts_with(flaw_message([&] { project.remove_model(&a); }), "No such reference."));
        CX_CHECK(project.model_count() == 2 && log.empty());

        // Removing a model that is not current still makes the first remaining one current.
        project.set_current_model(&project.model(1));
        log.clear();
        Own<Model> c(project.remove_model_at(1));
        CX_CHECK((log == std::vector<Text>{"current B", "removed C"}));
        log.clear();
        Own<Model> b(project.remove_model_at(0));
        CX_CHECK((log == std::vector<Text>{"current none", "removed B"}));
        CX_CHECK(project.model_count() == 0 && project.invariant());
        // The protocol works on no model any more.
        CX_CHECK(&project.resources().protocol->model().kit() == &No_model::instance().kit());
    }

    void protocol_follows_the_current_model()
    {
        Project_impl project;
        Model* a = named("A");
        Model* b = named("B");
        project.add_model(a);
        Protocol& protocol = *project.resources().protocol;
        CX_CHECK(protocol.model().kit().file_name() == "A");
        // A model busy with a run keeps the protocol, while the project switches.
        a->kit().busy = 1;
        project.add_model(b);
        CX_CHECK(&project.current_model() == b && protocol.model().kit().file_name() == "A");
        a->kit().busy = 0;
        project.set_current_model(a);
        project.set_current_model(b);
        CX_CHECK(protocol.model().kit().file_name() == "B");
    }

    // The registered project makes a new model when asked for its current model while it has none.
    void new_model_on_demand()
    {
        Project& project = prototype<Project>();
        std::vector<Model*> held;
        while (project.model_count() > 0)
            held.push_back(project.remove_model_at(0));
        Model& made = project.current_model();
        CX_CHECK(project.model_count() == 1 && &project.model(0) == &made);
        CX_CHECK(made.kit().file_name() == "New.cxm" && made.atom_count() == 0);
        delete project.remove_model(&made);
        for (Model* model : held)
            project.add_model(model);
    }
};

namespace
{
Project_test project_test;
}

} // namespace CX
