// The atoms of a model as the input writers read them.
#include "quantum/quantum_model.h"

#include "model/atom_kit.h"
#include "model/model.h"

#include <cstdio>
#include <string>

namespace CX
{

// Gives the input writers a model's atoms in index order, as element rows, frozen indices or text
// lines. An element that matches no row gives -1, which callers must not use as an index.
int element_row(const Element& element)
{
    for (int row = 0; row < Element::row_count; ++row)
        if (element == row)
            return row;
    return -1;
}

std::vector<int> frozen_atoms(const Model& model)
{
    std::vector<int> frozen;
    for (int i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).kit().is_frozen())
            frozen.push_back(i);
    return frozen;
}

Text atom_lines(const Model& model, int first_number)
{
    std::string text;
    char buffer[200];
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        // With first_number 1, atom 0 is numbered 1. The widths are minimums: a longer value
        // shifts its line's columns.
        std::snprintf(buffer, sizeof buffer, " %7s %12.8f %12.8f %12.8f   # %d\n", atom.element().symbol(), atom.x(),
                      atom.y(), atom.z(), i + first_number);
        text += buffer;
    }
    return text.c_str();
}

} // namespace CX
