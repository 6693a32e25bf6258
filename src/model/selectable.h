// Pick and selection states of model objects (atoms and bonds), driven by the model's selection.
#pragma once

namespace CX
{

class Pickable
{
public:
    virtual bool is_picked() const = 0;
    virtual ~Pickable() = default;
};

class Selectable : public Pickable
{
public:
    virtual bool is_selected() const = 0;
    virtual void select(bool on) = 0;
};

} // namespace CX
