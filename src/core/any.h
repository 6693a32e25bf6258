// Any: a type-erased value that holds a copy of a value, or adopts a pointer, and gives it
// back only under the exact type it was stored with. The payload of the prototype
// repository and of table cells.
#pragma once

#include "core/dbc.h"
#include "core/type_name.h"

#include <type_traits>
#include <typeinfo>
#include <utility>

namespace CX
{

class Any
{
public:
    class Placeholder
    {
    public:
        virtual ~Placeholder() = default;
        virtual Placeholder* clone() const = 0;
        virtual const std::type_info& type() const = 0;
        // Deletes an adopted object and answers true; a plain holder deletes nothing.
        virtual bool destroy() = 0;
    };

    template <class T>
    class Holder : public Placeholder
    {
    public:
        template <class U>
        explicit Holder(U&& value) : held(std::forward<U>(value))
        {
        }
        // Copies the held value; an owning pointer held here moves into the clone.
        Placeholder* clone() const override { return new Holder(held); }
        const std::type_info& type() const override { return typeid(T); }
        bool destroy() override { return false; }

        mutable T held;
    };

    // Adopts the pointee; its clones share it, and exactly one of them is destroyed.
    template <class P>
    class Adopt_holder : public Holder<P>
    {
        static_assert(std::is_pointer_v<P>, "Adopt_holder holds a pointer");

    public:
        explicit Adopt_holder(P pointer) : Holder<P>(pointer) {}
        Any::Placeholder* clone() const override { return new Adopt_holder(this->held); }
        bool destroy() override
        {
            delete this->held;
            return true;
        }
    };

    Any() : content_(nullptr) {}
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Any>>>
    Any(T&& value) : content_(new Holder<std::decay_t<T>>(std::forward<T>(value)))
    {
    }
    Any(const Any& other) : content_(other.content_ ? other.content_->clone() : nullptr) {}
    Any& operator=(const Any& other)
    {
        Placeholder* copy = other.content_ ? other.content_->clone() : nullptr;
        delete content_;
        content_ = copy;
        return *this;
    }
    ~Any() { delete content_; }

    // An Any that takes over a ready-made holder.
    static Any with_holder(Placeholder* holder)
    {
        Any any;
        any.content_ = holder;
        return any;
    }

    const std::type_info& type() const { return content_ ? content_->type() : typeid(void); }
    bool is_empty() const { return content_ == nullptr; }
    bool destroy() { return content_ != nullptr && content_->destroy(); }
    Placeholder* placeholder() const { return content_; }

private:
    template <class T>
    friend T* any_cast(Any* any);

    Placeholder* content_;
};

// The held value when it is exactly of type T; else a Flaw naming both types.
template <class T>
T* any_cast(Any* any)
{
    const std::type_info& held = any ? any->type() : typeid(void);
    if (held != typeid(T))
        CX_FLAW(Text("'") + type_name(typeid(T)) + "' and '" + type_name(held) + "' are different types.");
    return &static_cast<Any::Holder<T>*>(any->content_)->held;
}

template <class T>
T& any_cast(Any& any)
{
    return *any_cast<T>(&any);
}

// The held value of a temporary, such as a table cell, as a copy.
template <class T>
T any_cast(Any&& any)
{
    return *any_cast<T>(&any);
}

} // namespace CX
