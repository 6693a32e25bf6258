// The names of the twenty standard amino acids: full name, three-letter and one-letter code,
// converted into one another, and whether a residue name denotes an amino acid.
#pragma once

#include "core/dbc.h"
#include "core/text.h"

#include <array>

namespace CX
{

// A name of length 1 is looked up among the one-letter codes, of length 3 among the
// three-letter codes, of any other length among the full names; case does not matter.
class Aminoacid_name
{
public:
    static const Text& one_letter(const Text& name);
    // As the table writes it ("Ala").
    static const Text& three_letter(const Text& name);
    // "Aspartic acid".
    static const Text& full(const Text& name);
    static bool is_aminoacid(const Text& name);
    // "?": the answer of every lookup that finds nothing.
    static const Text wrong;
};

// The table, made on first use.
class Aminoacid_name_impl : public DbC
{
public:
    struct Names {
        Text one_letter;
        Text three_letter;
        Text full;
    };

    static const Aminoacid_name_impl& instance();
    // The row of the name, or null.
    const Names* find(const Text& name) const;
    bool invariant() const override;

private:
    Aminoacid_name_impl();

    std::array<Names, 20> rows_;
};

} // namespace CX
