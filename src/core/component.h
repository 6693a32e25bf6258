// A component bundles three owned parts, one of them a builder; the graphic configuration
// registers an empty one as the Component prototype.
#pragma once

#include "core/dbc.h"

#include <memory>

namespace CX
{

class Builder;

// An owned part whose deleter is made where the part's class is complete, so that a core
// object can own parts of classes that later layers define.
template <class T>
using Part = std::unique_ptr<T, void (*)(T*)>;

template <class T, class Concrete>
Part<T> make_part(Concrete* object)
{
    return Part<T>(object, [](T* p) { delete static_cast<Concrete*>(p); });
}

template <class T>
Part<T> no_part()
{
    return Part<T>(nullptr, [](T*) {});
}

class Component : public DbC
{
public:
    // A new component of the same kind.
    virtual Component* clone() const = 0;
    // Each setter replaces one owned part and deletes the previous one.
    virtual void set_first_part(Part<DbC> part) = 0;
    virtual void set_builder(Part<Builder> builder) = 0;
    virtual void set_third_part(Part<DbC> part) = 0;
};

class Default_component : public Component
{
public:
    Default_component();
    // Deletes the third part, then the builder, then the first part.
    ~Default_component() override;

    // A new, empty component: the parts are not copied.
    Component* clone() const override { return new Default_component; }
    void set_first_part(Part<DbC> part) override { first_ = std::move(part); }
    void set_builder(Part<Builder> builder) override { builder_ = std::move(builder); }
    void set_third_part(Part<DbC> part) override { third_ = std::move(part); }

private:
    Part<DbC> first_;
    Part<Builder> builder_;
    Part<DbC> third_;
};

} // namespace CX
