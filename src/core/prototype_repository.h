// The prototype repository: the one registry of prototypes (cloned to make atoms, bonds,
// models ...) and of process-wide services (User, User_interface, Application ...), keyed
// by name or by type. prototype<T>() finds the object registered for T.
#pragma once

#include "core/any.h"
#include "core/dbc.h"
#include "core/own.h"

#include <deque>
#include <map>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace CX
{

class Prototype_repository_protocol
{
public:
    virtual ~Prototype_repository_protocol() = default;
    virtual Any& get(const Text& name) = 0;
    virtual Any& get(const std::type_info& type) = 0;
    virtual void set(const Text& name, Own<Any::Placeholder>& holder) = 0;
    virtual void set(Own<Any::Placeholder>& holder, const std::type_info& type) = 0;
};

class Prototype_repository_impl : public Prototype_repository_protocol, public DbC
{
public:
    Prototype_repository_impl() = default;
    // Deletes the adopted objects, newest first, with one "destroy " or "remove  " log line
    // per registration.
    ~Prototype_repository_impl() override;

    Any& get(const Text& name) override;
    Any& get(const std::type_info& type) override;
    void set(const Text& name, Own<Any::Placeholder>& holder) override;
    void set(Own<Any::Placeholder>& holder, const std::type_info& type) override;

private:
    std::map<Text, Any> entries_;
    std::deque<Own<Any::Placeholder>> registered_;
    // The entries found by type so far: every new atom and bond asks for its identity's
    // prototype, and naming a type (demangling) costs far more than the look-up. Entries are
    // never removed, so the addresses stay valid; atoms may be made on several threads.
    std::unordered_map<std::type_index, Any*> by_type_;
    std::mutex by_type_mutex_;
};

// The process-wide handle of the repository.
class Prototype_repository
{
public:
    Prototype_repository();
    // Registers the holder under its held type; the holder is consumed.
    void add(Own<Any::Placeholder>& holder);
    void add(Own<Any::Placeholder>&& holder) { add(holder); }
    Any& get(const std::type_info& type);
    Any& get(const Text& name);
    void set(const Text& name, Own<Any::Placeholder>& holder);
    // Tears the repository down; a second call does nothing.
    void destroy();
    bool is_alive() const { return implementation_.is_valid(); }

private:
    Own<Prototype_repository_impl> implementation_;
};

Prototype_repository& prototype_repository();

void destroy_prototype_repository();

// The object registered for T (under the type T*).
template <class T>
T& prototype()
{
    return **any_cast<T*>(&prototype_repository().get(typeid(T*)));
}

// Registers an object under the type Interface*, adopted: the repository deletes it at
// teardown.
template <class Interface>
void adopt_prototype(Interface* object)
{
    prototype_repository().add(Own<Any::Placeholder>(new Any::Adopt_holder<Interface*>(object)));
}

// Registers an object under the type Interface*, held: its owner deletes it.
template <class Interface>
void hold_prototype(Interface* object)
{
    prototype_repository().add(Own<Any::Placeholder>(new Any::Holder<Interface*>(object)));
}

// The null object of T: one fixed address, the same on every call, that no real T has.
template <class T>
T& nil()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    return *reinterpret_cast<T*>(storage);
}

} // namespace CX
