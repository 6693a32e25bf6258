// Identity tokens that atoms and bonds carry to recognise themselves; every new atom and
// bond clones the registered ID prototype and so gets an identity of its own.
#pragma once

#include "core/dbc.h"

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

    ID* clone() const override { return new Default_id; }
    bool equals(const ID& other) const override;

private:
    const void* token_;
};

} // namespace CX
