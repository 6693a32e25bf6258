/*
 * Looks a symbol up once, at construction, and keeps only its row in a constant table; the
 * property getters then index that table directly. A failed lookup gives -1, which the constructor
 * turns into a Flaw and the yes-or-no query into false.
 */
#include "model/element.h"

#include "core/dbc.h"

#include <cstring>

namespace CX
{

namespace
{

// The field order must match the columns of the included rows. Too few rows would still compile
// and leave null symbols for the search to compare.
struct Element_record {
    const char* symbol;
    const char* name;
    double mass;
    double covalent_radius;
    double van_der_Waals_radius;
    const char* electron_configuration;
};

// Sources and the command that regenerates the rows: tools/elements/make_element_table.py.
constexpr Element_record element_table[Element::row_count] = {
#include "model/element_table.inc"
};

} // namespace

int Element::find(const char* symbol)
{
    if (symbol == nullptr)
        return -1;
    // Testing the first character before the second keeps an empty symbol from being read past its
    // end. "Cl" fails the second test, so it is not taken for carbon; "S" passes but falls through
    // to the scan.
    if (symbol[0] != '\0' && symbol[1] == '\0') {
        // Models are built mostly from these four.
        switch (symbol[0]) {
        case 'H':
            return 1;
        case 'C':
            return 6;
        case 'N':
            return 7;
        case 'O':
            return 8;
        }
    }
    for (int row = 0; row < row_count; ++row)
        if (std::strcmp(symbol, element_table[row].symbol) == 0)
            return row;
    return -1;
}

Element::Element(const char* symbol) : row_(find(symbol))
{
    // A null symbol also ends here, shown as empty quotes in the message.
    if (row_ < 0)
        CX_FLAW(Text("\"") + (symbol ? symbol : "") + "\" - no such element");
}

bool Element::is_element(const char* symbol) { return find(symbol) >= 0; }

const char* Element::symbol() const { return element_table[row_].symbol; }
const char* Element::name() const { return element_table[row_].name; }
const char* Element::electron_configuration() const { return element_table[row_].electron_configuration; }
double Element::mass() const { return element_table[row_].mass; }
double Element::covalent_radius() const { return element_table[row_].covalent_radius; }
double Element::van_der_Waals_radius() const { return element_table[row_].van_der_Waals_radius; }

bool Element::is_transition_metal() const
{
    const auto in = [this](int first, int last) { return first <= row_ && row_ <= last; };
    return in(20, 30) || in(38, 48) || in(56, 80) || in(88, 112);
}

} // namespace CX
