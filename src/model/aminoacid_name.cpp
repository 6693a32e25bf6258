/*
 * Converts any form of a standard amino acid's name into its one-letter, three-letter or full
 * form. Each conversion finds a row in one shared constant table and reads the wanted column from
 * it; a failed search yields the marker text instead, so callers get a usable reference either
 * way.
 */
#include "model/aminoacid_name.h"

namespace CX
{

const Text Aminoacid_name::wrong = "?";

namespace
{

const Text& answer(const Aminoacid_name_impl::Names* row, Text Aminoacid_name_impl::Names::*column)
{
    return row != nullptr ? row->*column : Aminoacid_name::wrong;
}

} // namespace

const Text& Aminoacid_name::one_letter(const Text& name)
{
    return answer(Aminoacid_name_impl::instance().find(name), &Aminoacid_name_impl::Names::one_letter);
}

const Text& Aminoacid_name::three_letter(const Text& name)
{
    return answer(Aminoacid_name_impl::instance().find(name), &Aminoacid_name_impl::Names::three_letter);
}

const Text& Aminoacid_name::full(const Text& name)
{
    return answer(Aminoacid_name_impl::instance().find(name), &Aminoacid_name_impl::Names::full);
}

// This works because no row has "?" as its one-letter code.
bool Aminoacid_name::is_aminoacid(const Text& name) { return one_letter(name) != wrong; }

Aminoacid_name_impl::Aminoacid_name_impl()
    : rows_{{{"A", "Ala", "Alanine"},       {"R", "Arg", "Arginine"},      {"N", "Asn", "Asparagine"},
             {"D", "Asp", "Aspartic acid"}, {"C", "Cys", "Cysteine"},      {"E", "Glu", "Glutamic acid"},
             {"Q", "Gln", "Glutamine"},     {"G", "Gly", "Glycine"},       {"H", "His", "Histidine"},
             {"I", "Ile", "Isoleucine"},    {"L", "Leu", "Leucine"},       {"K", "Lys", "Lysine"},
             {"M", "Met", "Methionine"},    {"F", "Phe", "Phenylalanine"}, {"P", "Pro", "Proline"},
             {"S", "Ser", "Serine"},        {"T", "Thr", "Threonine"},     {"W", "Trp", "Tryptophan"},
             {"Y", "Tyr", "Tyrosine"},      {"V", "Val", "Valine"}}}
{
}

const Aminoacid_name_impl& Aminoacid_name_impl::instance()
{
    // Built once, on the first call, and never changed, so lookups can return references into it.
    static const Aminoacid_name_impl table;
    return table;
}

const Aminoacid_name_impl::Names* Aminoacid_name_impl::find(const Text& name) const
{
    const Text key = name.upper();
    // The length alone picks the column: "Alanin", with 6 letters, is compared with the full names
    // only and matches none.
    Text Names::*column = name.size() == 1   ? &Names::one_letter
                          : name.size() == 3 ? &Names::three_letter
                                             : &Names::full;
    for (const Names& row : rows_)
        if ((row.*column).upper() == key)
            return &row;
    return nullptr;
}

bool Aminoacid_name_impl::invariant() const
{
    // find picks the column by these lengths, so a code of another length could never be found.
    for (const Names& row : rows_)
        if (row.one_letter.size() != 1 || row.three_letter.size() != 3)
            return false;
    return true;
}

} // namespace CX
