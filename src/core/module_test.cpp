// Tests of feature modules: the order of the registry, and the handles that hand menu and
// toolbar entries to the registered user interface.
#include "core/console.h"
#include "core/module.h"
#include "core/prototype_repository.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <algorithm>
#include <cstring>

namespace CX
{

class Module_test : public Test
{
public:
    Module_test() : Test("correctness") {}

    // A module of the test whose start-up adds no entry.
    struct Probe_module : Module {
        Probe_module(const Text& name, int place) : Module(name, place) {}
        void init() override {}
        void nothing() {}
    };

    // Records the entries handed to it and gives each command back wrapped as itself.
    struct Recording_interface : User_interface {
        Command_1<bool>* add_bool_command(Module_bool_handle& handle) override
        {
            entries += handle.menu_title + "|" + handle.item + "|" + Text(handle.initial_state) + ";";
            // Taking the toggle empties the handle's Own, so the handle's destructor does not
            // delete what the module is about to keep.
            return handle.toggle.take();
        }
        Command* add_command(Module_void_handle& handle) override
        {
            // The texts are joined in a fixed order, whatever the order in which the setters were
            // called.
            entries += handle.menu_title + "|" + handle.item + "|" + handle.shortcut_text + "|" + handle.toolbar_name +
                       "|" + handle.icon + "|" + handle.tip_text + ";";
            return handle.command.take();
        }
        void add_separator(const Text& menu) override { entries += "separator " + menu + ";"; }
        Text entries;
    };

    struct Toggle : Command_1<bool> {
        void execute(bool) override {}
    };

    void run() override
    {
        registry_order();
        end_sub_test();
        handles();
        end_sub_test();
        refused_entries();
        end_sub_test();
    }

private:
    static Probe_module& early();
    static Probe_module& late();

    void registry_order()
    {
        const std::vector<Module*>& modules = Module::registry();
        // A name that is not found gives the size of the registry. A missing probe therefore fails
        // the strict comparisons below, and a missing "Test" is caught by the check of the last
        // module.
        const auto position = [&](const char* name) {
            return std::find_if(modules.begin(), modules.end(), [&](const Module* m) { return m->name == name; }) -
                   modules.begin();
        };
        CX_CHECK_MSG("Modules in the order of their places",
                     position("Probe early") < position("Probe late") && position("Probe late") < position("Test"));
        CX_CHECK_MSG("The test module comes last", modules.back()->name == "Test");
    }

    void handles()
    {
        // The plain pointer is kept beside the registration so that the recorded entries can be
        // read back later.
        Recording_interface* interface = new Recording_interface;
        adopt_prototype<User_interface>(interface);
        Probe_module& module = early();
        // The probe is a static object that may already hold entries, so the checks compare
        // against these starting counts rather than against 0.
        const int commands = module.commands.size();
        const int toggles = module.toggles.size();
        // The handle is a temporary that lives to the semicolon, and each setter returns a
        // reference to it. The entry is therefore handed over once, after menu has run, with all
        // the texts set.
        module.add_command(new Command_template<Probe_module>(&module, &Probe_module::nothing))
            .toolbar("File", "open.png")
            .tip("Open a file")
            .shortcut("Ctrl+O")
            .menu("&File", "&Open");
        // A separator has no handle and reaches the interface at once. It appears between the two
        // entries only because the first handle has already been destroyed.
        module.add_separator("&File");
        module.add_command(new Toggle).menu("&Compute", "&Ad hoc", true);
        // The text is copied before the next line replaces the interface, after which the pointer
        // should no longer be used.
        const Text entries = interface->entries;
        // The recording interface accepts entries, whereas refused_entries, which runs next, needs
        // one that refuses them.
        adopt_prototype<User_interface>(new Console_interface);
        CX_CHECK_MSG("Each entry reaches the interface when its statement ends, in order",
                     entries == "&File|&Open|Ctrl+O|File|open.png|Open a file;separator &File;&Compute|&Ad hoc|true;");
        CX_CHECK_MSG("The module keeps what the interface returns",
                     module.commands.size() == commands + 1 && module.toggles.size() == toggles + 1);
    }

    void refused_entries()
    {
        Probe_module& module = late();
        const int commands = module.commands.size();
        Text shown;
        {
            // Both captures cover just this block, so the check after it runs with them ended. The
            // text has to be copied out before the block closes.
            Standard_output_capture output;
            Log_capture quiet;
            // The handle's destructor runs at the end of this statement, while output is still
            // captured. The refusal stops inside that destructor, so the test simply goes on to
            // the next line.
            module.add_command(new Command_template<Probe_module>(&module, &Probe_module::nothing)).menu("&X", "&Y");
            shown = output.text();
        }
        CX_CHECK_MSG("A refused entry is reported to the user and goes no further",
                     starts_with(shown, "Error:  Fix me\n") && module.commands.size() == commands);
    }
};

namespace
{
// Constructing these objects is what registers them. Places 5 and 6 give registry_order two
// neighbours to compare.
Module_test::Probe_module early_module("Probe early", 5);
Module_test::Probe_module late_module("Probe late", 6);
Module_test module_test;
} // namespace

// The two accessors are defined down here because the objects they return must be declared first.
Module_test::Probe_module& Module_test::early() { return early_module; }
Module_test::Probe_module& Module_test::late() { return late_module; }

} // namespace CX
