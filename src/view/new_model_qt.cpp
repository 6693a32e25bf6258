#include "view/new_model_qt.h"

#include "core/dbc.h"
#include "core/prototype_repository.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/project.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/panel.h"
#include "shell/qt_interface.h"
#include "shell/shell_commands.h"
#include "view/model_rm_widget.h"
#include "view/model_rm_window.h"
#include "view/openrm_atom.h"

namespace CX
{

namespace
{

class Qt_set_Z_viewpoint : public Set_Z_viewpoint, public Usable_during_work
{
public:
    void execute() override
    {
        if (auto* view = qobject_cast<OpenRMWidget*>(current_model_widget()))
            view->flush_camera();
    }
    Set_Z_viewpoint* clone() const override { return new Qt_set_Z_viewpoint; }
};

// The index of the view of the current model window that has the keyboard focus (else of its
// first view), found by the view that draws the model's first atom. A model without drawings
// (no atoms, or no 3-D view) has nothing to tell apart: 0.
int focused_view_index(Model& model)
{
    if (model.atom_count() == 0 || !model.atom(0).kit().has_visual_atoms())
        return 0;
    auto* window = dynamic_cast<Model_RM_window*>(current_model_window());
    const QWidget* focused = window != nullptr ? window->current_widget() : nullptr;
    Visual_atom_composite& drawings = model.atom(0).kit().visual_atoms();
    for (int view = 0; view < drawings.part_count(); ++view) {
        const auto* drawing = dynamic_cast<const OpenRM_atom*>(&drawings.part(view));
        if (focused != nullptr && drawing != nullptr && drawing->widget() == focused)
            return view;
    }
    CX_FLAW("@ Module_view::view_index");
}

} // namespace

void New_model_Qt::create(const Text& name)
{
    Model* model = prototype<Model>().clone();
    prototype<Project>().add_model(model);
    make_model_window(*model, name);
}

void New_model_Qt::make_model_window(Model& model, const Text& name)
{
    if (no_GL_mode)
        return;
    auto* window = new Model_RM_window(&model);
    Main_window::instance()->add_model_window(window, name.to_QString());
    model.kit().set_file_name(name);
    window->attach_to_model();
}

void register_view_services()
{
    adopt_prototype<Set_Z_viewpoint>(new Qt_set_Z_viewpoint);
    register_view_index(focused_view_index);
}

} // namespace CX
