// The prototype repository and its teardown.
#include "core/prototype_repository.h"

#include "core/logger.h"
#include "core/type_name.h"
#include "core/user.h"

namespace CX
{

void forget_cached_user();

namespace
{

// Adding and looking up by type both go through this one function, so their keys agree.
Text key_of(const std::type_info& type) { return type_name(type); }

} // namespace

Prototype_repository_impl::~Prototype_repository_impl()
{
    // Works from the newest registration to the oldest, so a prototype goes before those
    // registered ahead of it. The name is taken first, while the prototype it is asked from still
    // exists.
    while (!registered_.empty()) {
        Own<Any::Placeholder>& newest = registered_.back();
        const Text name = type_name(newest().type());
        const bool destroyed = newest().destroy();
        Logger::instance().detail((destroyed ? "destroy " : "remove  ") + name + "\n");
        registered_.pop_back();
    }
}

Any& Prototype_repository_impl::get(const Text& name)
{
    const auto found = entries_.find(name);
    if (found == entries_.end())
        CX_FLAW(Text("Prototype of \"") + name + "\" exist");
    return found->second;
}

// Remembers the entry found for each type, so the name is built and looked up only the first time.
// set() assigns into an existing entry, so a remembered pointer also shows a prototype that has
// since been replaced. The lock guards this table of pointers.
Any& Prototype_repository_impl::get(const std::type_info& type)
{
    const std::lock_guard<std::mutex> lock(by_type_mutex_);
    const auto found = by_type_.find(std::type_index(type));
    if (found != by_type_.end())
        return *found->second;
    Any& entry = get(key_of(type));
    by_type_.emplace(std::type_index(type), &entry);
    return entry;
}

// Makes two clones: one to be found by name, one kept in order of registration for the teardown.
// Setting a name again replaces the first, while the earlier clones stay in the list until then.
void Prototype_repository_impl::set(const Text& name, Own<Any::Placeholder>& holder)
{
    entries_[name] = Any::with_holder(holder().clone());
    registered_.emplace_back(holder().clone());
}

void Prototype_repository_impl::set(Own<Any::Placeholder>& holder, const std::type_info& type)
{
    set(key_of(type), holder);
}

Prototype_repository::Prototype_repository() : implementation_(new Prototype_repository_impl) {}

void Prototype_repository::add(Own<Any::Placeholder>& holder)
{
    // The repository keeps only the clones made in set(), so this local holder can end with the
    // call.
    Own<Any::Placeholder> consumed(holder);
    implementation_().set(consumed, consumed().type());
}

Any& Prototype_repository::get(const std::type_info& type) { return implementation_().get(type); }

Any& Prototype_repository::get(const Text& name) { return implementation_().get(name); }

void Prototype_repository::set(const Text& name, Own<Any::Placeholder>& holder) { implementation_().set(name, holder); }

void Prototype_repository::destroy()
{
    if (!implementation_.is_valid())
        return;
    CX_REQUIRE(implementation_().invariant(), "Prototype repository is inconsistent.");
    // The registered user is deleted with the rest: later messages go to the log.
    forget_cached_user();
    // The teardown runs at the end of this scope, when the local owner goes and the
    // implementation's destructor logs each prototype; the cached user must be forgotten before
    // that.
    Own<Prototype_repository_impl> implementation(implementation_);
}

Prototype_repository& prototype_repository()
{
    // Built at the first call, so statics in other source files can use it during start-up,
    // whatever order they are constructed in.
    static Prototype_repository repository;
    return repository;
}

void destroy_prototype_repository() { prototype_repository().destroy(); }

} // namespace CX
