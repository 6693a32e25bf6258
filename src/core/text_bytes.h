// Telling text from binary content: the control characters that no text file holds, so that a
// reader refuses a binary file at once and no message carries its raw bytes.
#pragma once

#include <string_view>

namespace CX
{

// A control character other than the line ends, the tab and the form feed.
inline bool is_binary_byte(unsigned char c)
{
    return (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f') || c == 0x7f;
}

inline bool has_binary_bytes(std::string_view text)
{
    for (char c : text)
        if (is_binary_byte(static_cast<unsigned char>(c)))
            return true;
    return false;
}

} // namespace CX
