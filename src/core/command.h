// Callbacks: menu and toolbar commands, model listeners, simulator hooks and test actions.
// Command_template* bind an object and one of its member functions; lists of commands are
// run in order by execute_all and execute_each.
#pragma once

#include "core/array.h"

#include <type_traits>

namespace CX
{

class Command
{
public:
    virtual void execute() = 0;
    virtual ~Command() = default;
};

template <class A>
class Command_1
{
public:
    virtual void execute(A a) = 0;
    virtual ~Command_1() = default;
};

template <class A, class B>
class Command_2
{
public:
    virtual void execute(A a, B b) = 0;
    virtual ~Command_2() = default;
};

template <class A, class B, class C>
class Command_3
{
public:
    virtual void execute(A a, B b, C c) = 0;
    virtual ~Command_3() = default;
};

// A command that can copy itself (the file commands).
class Cloneable_command : public Command
{
public:
    virtual Cloneable_command* clone() const = 0;
};

template <class T>
class Command_template : public Command
{
public:
    using Method = void (T::*)();
    Command_template(T* object, Method method) : object_(object), method_(method) {}
    void execute() override { (object_->*method_)(); }

private:
    T* object_;
    Method method_;
};

template <class T, class A>
class Command_template_1 : public Command_1<A>
{
public:
    using Method = void (T::*)(A);
    Command_template_1(T* object, Method method) : object_(object), method_(method) {}
    void execute(A a) override { (object_->*method_)(static_cast<A>(a)); }

private:
    T* object_;
    Method method_;
};

template <class T, class A, class B>
class Command_template_2 : public Command_2<A, B>
{
public:
    using Method = void (T::*)(A, B);
    Command_template_2(T* object, Method method) : object_(object), method_(method) {}
    void execute(A a, B b) override { (object_->*method_)(static_cast<A>(a), static_cast<B>(b)); }

private:
    T* object_;
    Method method_;
};

template <class T, class A, class B, class C>
class Command_template_3 : public Command_3<A, B, C>
{
public:
    using Method = void (T::*)(A, B, C);
    Command_template_3(T* object, Method method) : object_(object), method_(method) {}
    void execute(A a, B b, C c) override
    {
        (object_->*method_)(static_cast<A>(a), static_cast<B>(b), static_cast<C>(c));
    }

private:
    T* object_;
    Method method_;
};

// Runs f on every element, index 0 upwards, reading the size again after each call: an
// element added during the pass runs in the same pass; a list that shrinks ends early.
template <class T, class F>
void for_each_current(Array_of<T>& list, F f)
{
    for (int i = 0; i < list.size(); ++i)
        f(list.at(i));
}

inline void execute_all(Array_of<Command>& commands)
{
    for_each_current(commands, [](Command& command) { command.execute(); });
}

template <class A>
void execute_each(Array_of<Command_1<A>>& commands, std::type_identity_t<A> a)
{
    for_each_current(commands, [&](Command_1<A>& command) { command.execute(static_cast<A>(a)); });
}

template <class A, class B>
void execute_each(Array_of<Command_2<A, B>>& commands, std::type_identity_t<A> a, std::type_identity_t<B> b)
{
    for_each_current(commands,
                     [&](Command_2<A, B>& command) { command.execute(static_cast<A>(a), static_cast<B>(b)); });
}

template <class A, class B, class C>
void execute_each(Array_of<Command_3<A, B, C>>& commands, std::type_identity_t<A> a, std::type_identity_t<B> b,
                  std::type_identity_t<C> c)
{
    for_each_current(commands, [&](Command_3<A, B, C>& command) {
        command.execute(static_cast<A>(a), static_cast<B>(b), static_cast<C>(c));
    });
}

} // namespace CX
