// Views of one model (the 3-D windows implement Model_view) and the composite through which a
// model kit holds all views of its model.
#pragma once

#include "core/array.h"

namespace CX
{

class Model;

class Model_view
{
public:
    // A view of the same kind for another model.
    virtual Model_view* clone_for(Model& model, int kind) = 0;
    virtual ~Model_view() = default;
    virtual bool is_visible() const = 0;
    virtual Model& model() = 0;
    virtual void fit_to_screen() = 0;
    virtual void flush_camera() = 0;
    virtual void set_level_of_details(int level) = 0;
    virtual void set_focus() = 0;
    virtual void idle() = 0;
    virtual void renew() = 0;
};

class Model_view_composite : public Model_view
{
public:
    explicit Model_view_composite(Model& model) : model_(&model) {}

    Model_view_composite* clone_for(Model& model, int kind) override;
    bool is_visible() const override;
    Model& model() override { return *model_; }
    void fit_to_screen() override;
    void flush_camera() override;
    void set_level_of_details(int level) override;
    void set_focus() override;
    void idle() override {}
    // Renews the visuals of every atom and bond of the model, whatever the views.
    void renew() override;

    // Takes ownership of the view.
    void add(Model_view* view) { views_.add(view); }
    int view_count() const { return views_.size(); }

private:
    Model* model_;
    Array_of_own<Model_view> views_;
};

} // namespace CX
