// Text helpers shared by the quantum-chemistry input writers and output readers: user text made
// safe for an input file, whitespace fields of an output line, and the energy and number forms
// of the messages. Energies in Hartree, dipoles in atomic units.
#pragma once

#include "core/text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace CX
{

// kcal/mol per Hartree and Debye per atomic unit of dipole moment, as the messages convert them.
constexpr double kcal_per_hartree = 627.509608;
constexpr double debye_per_atomic_unit = 2.54175;

// The text with every character that could end a quoted string, a comment or a directive of an
// input file dropped: control characters (line breaks among them), quotes, ";", "#" and "\".
// Model names and other texts from the user pass through it before they reach an input file.
Text input_safe(const Text& text);
// The characters of a number as NWChem and ORCA read it (digits, sign, point, exponent letters
// e, E, d and D); the rest is dropped, so a typed tolerance can carry no directive.
Text number_characters(const Text& text);

// The report of a fatal error through User, which the console's user throws on: the operation
// that reported it goes on.
void report_fatal_error(const Text& text);

bool contains(const Text& text, const char* part);
// The text equals one of the first count names (all of them by default).
template <std::size_t N>
bool is_one_of(const Text& text, const char* const (&names)[N], std::size_t count = N)
{
    for (std::size_t i = 0; i < count && i < N; ++i)
        if (text == names[i])
            return true;
    return false;
}
bool contains(const char* text, const char* part);

// The whitespace-separated words of a line.
std::vector<std::string> fields_of(const char* line);
// Field n (counted from 1) as a number, when it is there and is a number from end to end.
std::optional<double> number_field(const char* line, int n);

// "%.15lg" of the value, then " Hartree" and the separator, then the kcal/mol value in the same
// form and " kcal/mol": the energy part of the readers' messages.
Text energy_in_both_units(double hartree, const char* separator);
// The value in fixed notation with the given decimals, followed by blanks up to width characters.
Text fixed_left(double value, int decimals, int width);

} // namespace CX
