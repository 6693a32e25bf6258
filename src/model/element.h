// A chemical element as a small value: the row of the constant element table (row = atomic
// number; row 0 "Dummy", rows 119 to 124 pseudo-elements). Masses in amu, radii in ångström.
#pragma once

namespace CX
{

class Element
{
public:
    static constexpr int row_count = 125;

    // The unknown element (row 120).
    Element() = default;
    // The element of a symbol (exact, case-sensitive); Flaw for a symbol of no element.
    Element(const char* symbol);
    static bool is_element(const char* symbol);

    const char* symbol() const;
    const char* name() const;
    // Ground-state configuration in HTML, "(2s)<sup>2</sup>(2p)<sup>2</sup>" for carbon.
    const char* electron_configuration() const;
    double mass() const;
    double covalent_radius() const;
    double van_der_Waals_radius() const;
    // Rows 20-30, 38-48, 56-80 and 88-112: each range starts at its group-2 metal and takes in
    // the lanthanides and actinides.
    bool is_transition_metal() const;
    bool operator==(const Element& e) const { return row_ == e.row_; }
    bool operator!=(const Element& e) const { return row_ != e.row_; }
    bool operator==(int atomic_number) const { return row_ == atomic_number; }

private:
    static constexpr int unknown_row = 120;
    // The row of a symbol, or -1.
    static int find(const char* symbol);

    int row_ = unknown_row;
};

} // namespace CX
