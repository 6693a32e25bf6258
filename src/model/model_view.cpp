/*
 * Lets a caller drive several views of one model as if they were one. Fitting, camera, detail and
 * focus commands go to each owned view in index order, whereas renewal bypasses the views and
 * works on the model's atoms and bonds.
 */
#include "model/model_view.h"

#include "model/atom_kit.h"
#include "model/model.h"

namespace CX
{

Model_view_composite* Model_view_composite::clone_for(Model& model, int kind)
{
    // The copy belongs to the new model, so the nested views are cloned for that same model.
    auto* copy = new Model_view_composite(model);
    for (int i = 0; i < views_.size(); ++i)
        copy->add(views_.at(i).clone_for(model, kind));
    return copy;
}

bool Model_view_composite::is_visible() const
{
    // One visible view is enough; without views the answer is false.
    for (int i = 0; i < views_.size(); ++i)
        if (views_.at(i).is_visible())
            return true;
    return false;
}

void Model_view_composite::fit_to_screen()
{
    for (int i = 0; i < views_.size(); ++i)
        views_.at(i).fit_to_screen();
}

void Model_view_composite::flush_camera()
{
    for (int i = 0; i < views_.size(); ++i)
        views_.at(i).flush_camera();
}

void Model_view_composite::set_level_of_details(int level)
{
    for (int i = 0; i < views_.size(); ++i)
        views_.at(i).set_level_of_details(level);
}

void Model_view_composite::set_focus()
{
    for (int i = 0; i < views_.size(); ++i)
        views_.at(i).set_focus();
}

void Model_view_composite::renew()
{
    for (int i = 0; i < model_->atom_count(); ++i)
        model_->atom(i).kit().visual_atoms().renew();
    for (int i = 0; i < model_->bond_count(); ++i)
        model_->bond(i).kit().visual_bonds().renew();
}

} // namespace CX
