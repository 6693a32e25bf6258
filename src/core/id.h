// Identity tokens that atoms and bonds carry to recognise themselves; every new atom and
// bond clones the registered ID prototype and so gets an identity of its own.
#pragma once

#include "core/dbc.h"
#include "core/slot_pool.h"

namespace CX
{

class ID : public DbC
{
public:
    virtual ID* clone() const = 0;
    virtual bool equals(const ID& other) const = 0;
    bool operator==(const ID& other) const { return equals(other); }
    bool operator!=(const ID& other) const { return !equals(other); }
};

// The identity is the object itself: a clone is a new identity, never equal to its source.
// Not copyable, since a copy would be a second object claiming the same identity.
class Default_id : public ID
{
public:
    Default_id() : token_(this) {}
    Default_id(const Default_id&) = delete;
    Default_id& operator=(const Default_id&) = delete;
    // One per atom and per bond: from a pool of slots rather than one by one from the heap.
    static void* operator new(std::size_t size) { return pooled_new<Default_id>(size); }
    static void operator delete(void* object, std::size_t size) noexcept { pooled_delete<Default_id>(object, size); }

    ID* clone() const override { return new Default_id; }
    bool equals(const ID& other) const override;

private:
    const void* token_;
};

} // namespace CX
