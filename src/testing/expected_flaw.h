// For tests of failures: runs an operation that is expected to fail with a Flaw, with the log
// muted meanwhile, and gives the Flaw's message back.
#pragma once

#include "core/text.h"

#include <functional>

namespace CX
{

// The message of the Flaw the operation threw; empty when it threw none. Other exceptions
// pass through.
Text flaw_message(const std::function<void()>& operation);

// True when the text begins with the start.
bool starts_with(const Text& text, const Text& start);

} // namespace CX
