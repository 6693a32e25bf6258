/*
 * Deletes objects by their owner's leave; plain die() passes the owner itself.
 */
#include "model/living.h"

namespace CX
{

void Living_frame::die(const void* requester)
{
    if (owner_ != nullptr && requester != owner_)
        return;
    delete this;
}

void Living_frame::die() { die(owner_); }

} // namespace CX
