// Whether a text holds a part: how tests look for a phrase in messages, logs and files.
#pragma once

#include "core/text.h"

#include <cstring>

namespace CX
{

inline bool text_has(const Text& text, const char* part) { return std::strstr(text.c_str(), part) != nullptr; }

} // namespace CX
