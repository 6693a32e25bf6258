// Telling text from binary content: the control characters that no text file holds, so that a
// reader refuses a binary file at once and no message carries its raw bytes.
#pragma once

#include <string>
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

// The text with every control character (line ends kept) and every byte that begins no whole
// UTF-8 sequence replaced by '?': what a message may show of a file's content.
inline std::string printable_text(std::string_view text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        bool whole = length > 0 && i + length <= text.size() && (c == '\n' || !is_binary_byte(c));
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (!whole) {
            shown += '?';
            ++i;
            continue;
        }
        shown.append(text.substr(i, length));
        i += length;
    }
    return shown;
}

} // namespace CX
