// The View menu and the "Fast View" tool bar: the five drawing styles in the focused 3-D view of
// the current model, and the view along the Z axis.
#include "core/module.h"
#include "core/prototype_repository.h"
#include "model/model.h"
#include "model/model_editing.h"
#include "model/visual_style.h"
#include "shell/feature_modules.h"
#include "shell/model_commands.h"
#include "shell/panel.h"
#include "shell/qt_interface.h"
#include "shell/shell_commands.h"

namespace CX
{

namespace
{

class Style_command : public Command, public Usable_during_work
{
public:
    explicit Style_command(int kind) : kind_(kind) {}
    void execute() override
    {
        Model& model = current_model();
        set_visual_style(model, focused_view(model), Visual_style(kind_));
    }

private:
    int kind_;
};

// The 3-D view subsystem registers the command that turns the view.
class Z_viewpoint : public Registered_command<Set_Z_viewpoint>, public Usable_during_work
{
};

class Module_view : public Module
{
public:
    Module_view() : Module("View", 200) {}

    void init() override
    {
        static const struct {
            const char* item;
            const char* tip;
            const char* icon;
            int kind;
        } styles[] = {{"&Wire Frame", "Wire Frame", "wireframe.png", Visual_style::wire_frame},
                      {"Wire &Frame CPK", "CPK Wire Frame", "wireframe_CPK.png", Visual_style::cpk_wire_frame},
                      {"&Ball and Stick", "Ball and Stick", "ball_and_stick.png", Visual_style::ball_and_stick},
                      {"&Stick", "Stick", "stick.png", Visual_style::stick},
                      {"&CPK", "CPK", "CPK.png", Visual_style::cpk}};
        const Text menu = "&View";
        for (const auto& style : styles)
            add_command(new Style_command(style.kind))
                .toolbar("Fast View", style.icon)
                .tip(style.tip)
                .menu(menu, style.item);
        add_separator(menu);
        add_command(new Z_viewpoint)
            .toolbar("Fast View", "flush_camera.png")
            .tip("Setup viewpoint along Z axis. X - right. Y - up.")
            .menu(menu, "Set &Z viewpoint");
        add_separator(menu);
    }
};

} // namespace

void add_view_module() { static Module_view module_view; }

} // namespace CX
