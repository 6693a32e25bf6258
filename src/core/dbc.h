// Design by contract: the DbC base with its consistency check, and Flaw, the exception of
// every failed check and unimplemented path ("<text> in <source path>, line <n>, <time>" in the
// log; the text alone for the person at the screen).
#pragma once

#include "core/text.h"

namespace CX
{

class DbC
{
public:
    // A second contract exception, handled wherever Flaw is.
    class Contract_violation
    {
    public:
        explicit Contract_violation(const Text& message) : message_(message) {}
        const Text& message() const { return message_; }

    private:
        Text message_;
    };

    virtual ~DbC() = default;
    virtual bool invariant() const { return true; }
};

class Flaw
{
public:
    // Adds ", " and the local date and time to the text (after " in <file>, line <line>" when a
    // place is given) and writes "!!! Flaw:" with the message to the log, whether or not the
    // flaw is thrown.
    explicit Flaw(const Text& text, const char* file = nullptr, int line = 0);
    const Text& message() const { return message_; }
    // The text alone, without place and time: what the user is shown (the log has the rest).
    const Text& text() const { return text_; }

private:
    Text text_;
    Text message_;
};

// "<text> in <file>, line <line>": the failure text of a check at that place.
Text located(const Text& text, const char* file, int line);

} // namespace CX

// Throws a Flaw naming this source file and line.
#define CX_FLAW(text) throw ::CX::Flaw((text), __FILE__, __LINE__)

// Throws a Flaw naming this source file and line when the condition does not hold.
#define CX_REQUIRE(condition, text)                                                                                    \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            CX_FLAW(text);                                                                                             \
    } while (false)
