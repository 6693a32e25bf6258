// Elements from symbols, the table's values and the transition-metal ranges.
#include "model/element.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <initializer_list>

namespace CX
{

// Covers both ways a symbol is found, the shortcut for common letters and the table scan, then the
// values read through the row. Each group of checks ends with its own end_sub_test call.
class Element_test : public Test
{
public:
    Element_test() : Test("correctness") {}

    void run() override
    {
        symbols();
        end_sub_test();
        table();
        end_sub_test();
        transition_metals();
        end_sub_test();
    }

private:
    void symbols()
    {
        CX_CHECK(Element("Cl") == 17);
        CX_CHECK(Element("Mn") == 25);
        CX_CHECK(Element("Dummy") == 0);
        // One side comes from the table and the other from the default row constant, so this fails
        // if the two drift apart.
        CX_CHECK(Element("Unknown") == Element());
        // A single letter outside the shortcut, and the last row, so the scan must run to its end.
        CX_CHECK(Element("X") == 124);
        // Both start with C; the shortcut must not swallow the longer symbol.
        CX_CHECK(Element("C") != Element("Cl"));
        // Case-sensitive, whole text only.
        for (const char* bad : {"h", "CL", "", "Cx", "C "}) {
            CX_CHECK_MSG(Text("\"") + bad + "\" is no element", !Element::is_element(bad));
            // The braces matter: with parentheses the statement would declare a default Element
            // named bad and look nothing up. Only the start of the message is compared, so
            // whatever follows "in" is free to vary.
            CX_CHECK_MSG(Text("Flaw for \"") + bad + "\"", starts_with(flaw_message([bad] { Element{bad}; }),
                                                                       Text("\"") + bad + "\" - no such element in "));
        }
    }

    void table()
    {
        struct Row {
            const char* symbol;
            int number;
            const char* name;
            double mass, covalent, van_der_Waals;
        };
        // The first four rows take the shortcut and the others the scan; "Lp" and "Bead" stand for
        // the pseudo-elements above 118.
        const Row rows[] = {
            {"H", 1, "Hydrogen", 1.007947, 0.32, 1.5},
            {"C", 6, "Carbon", 12.011, 0.75, 1.96},
            {"N", 7, "Nitrogen", 14.0067, 0.71, 1.79},
            {"O", 8, "Oxygen", 15.9994, 0.63, 1.71},
            {"S", 16, "Sulfur", 32.06, 1.03, 2.06},
            {"Fe", 26, "Iron", 55.847, 1.16, 2.27},
            {"Al", 13, "Aluminium", 26.9815386, 1.26, 2.1},
            {"Cs", 55, "Caesium", 132.9054519, 2.32, 3},
            {"Uuo", 118, "Ununoctium", 294, 1.57, 2.0},
            {"Bead", 122, "Bead", 1000, 1.5, 0},
            {"Lp", 119, "Lone pair", 0, 0, 2.0},
        };
        for (const Row& row : rows) {
            const Element e(row.symbol);
            CX_CHECK_MSG(row.symbol, e == row.number);
            CX_CHECK_MSG(row.symbol, Text(e.symbol()) == row.symbol && Text(e.name()) == row.name);
            CX_CHECK_EQUAL(e.mass(), row.mass, 1e-12);
            CX_CHECK_EQUAL(e.covalent_radius(), row.covalent, 1e-12);
            CX_CHECK_EQUAL(e.van_der_Waals_radius(), row.van_der_Waals, 1e-12);
        }
        // Configurations leave out the noble-gas core: carbon's 1s electrons do not appear, nor
        // does iron's argon core.
        CX_CHECK(Text(Element("C").electron_configuration()) == "(2s)<sup>2</sup>(2p)<sup>2</sup>");
        CX_CHECK(Text(Element("Fe").electron_configuration()) == "(3d)<sup>6</sup>(4s)<sup>2</sup>");
        CX_CHECK(Text(Element("Rg").electron_configuration()) == "");
        CX_CHECK(Text(Element().name()) == "Unknown" && Element().mass() == 1.0);
    }

    void transition_metals()
    {
        // Includes both ends of each range: Ca 20 and Zn 30, Sr 38 and Cd 48, Ba 56 and Hg 80, Ra
        // 88 and Cn 112.
        for (const char* metal : {"Ca", "Sc", "Zn", "Sr", "Cd", "Ba", "La", "Hg", "Ra", "Cn"})
            CX_CHECK_MSG(metal, Element(metal).is_transition_metal());
        // The neighbours just outside each range, such as K 19 and Ga 31, catch a bound that is
        // off by one.
        for (const char* other : {"K", "Ga", "Rb", "In", "Cs", "Tl", "Fr", "Uut", "C"})
            CX_CHECK_MSG(other, !Element(other).is_transition_metal());
    }
};

namespace
{
Element_test element_test;
}

} // namespace CX
