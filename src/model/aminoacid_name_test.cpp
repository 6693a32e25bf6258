// Amino-acid names: every form of each of the twenty amino acids converts to every other,
// the length of the input alone chooses the form it is read as, and case does not matter.
#include "model/aminoacid_name.h"

#include "testing/test.h"

namespace CX
{

class Aminoacid_name_test : public Test
{
public:
    Aminoacid_name_test() : Test("correctness") {}

    void run() override
    {
        every_form_to_every_form();
        end_sub_test();
        mixed_case_and_strangers();
        end_sub_test();
    }

private:
    struct Row {
        const char* one;
        const char* three;
        const char* full;
    };

    static constexpr Row rows[] = {
        {"A", "Ala", "Alanine"},       {"R", "Arg", "Arginine"},  {"N", "Asn", "Asparagine"},
        {"D", "Asp", "Aspartic acid"}, {"V", "Val", "Valine"},    {"H", "His", "Histidine"},
        {"G", "Gly", "Glycine"},       {"Q", "Gln", "Glutamine"}, {"E", "Glu", "Glutamic acid"},
        {"I", "Ile", "Isoleucine"},    {"L", "Leu", "Leucine"},   {"K", "Lys", "Lysine"},
        {"M", "Met", "Methionine"},    {"P", "Pro", "Proline"},   {"S", "Ser", "Serine"},
        {"Y", "Tyr", "Tyrosine"},      {"T", "Thr", "Threonine"}, {"W", "Trp", "Tryptophan"},
        {"F", "Phe", "Phenylalanine"}, {"C", "Cys", "Cysteine"}};

    void every_form_to_every_form()
    {
        for (const Row& row : rows) {
            const Text one = row.one, three = row.three, full = row.full;
            const Text inputs[] = {three.upper(), full, one.lower(), three};
            for (const Text& input : inputs) {
                CX_CHECK_MSG(input, Aminoacid_name::one_letter(input) == one);
                CX_CHECK_MSG(input, Aminoacid_name::three_letter(input) == three);
                CX_CHECK_MSG(input, Aminoacid_name::full(input) == full);
                CX_CHECK_MSG(input, Aminoacid_name::is_aminoacid(input));
            }
        }
    }

    void mixed_case_and_strangers()
    {
        CX_CHECK(Aminoacid_name::one_letter("ala") == "A");
        CX_CHECK(Aminoacid_name::one_letter("ALA") == "A");
        CX_CHECK(Aminoacid_name::one_letter("aLA") == "A");
        CX_CHECK(Aminoacid_name::full("CySteIne") == "Cysteine");
        CX_CHECK(Aminoacid_name::one_letter("gLUTAMIC ACID") == "E");
        CX_CHECK(Aminoacid_name::full("y") == "Tyrosine");
        // Not amino acids: the answer is "?", never an empty text.
        for (const char* stranger : {"aaa", "", "Hi", "HOH", "Alanin", "X", "Alanine "}) {
            CX_CHECK_MSG(stranger, Aminoacid_name::one_letter(stranger) == Aminoacid_name::wrong);
            CX_CHECK_MSG(stranger, !Aminoacid_name::is_aminoacid(stranger));
        }
        CX_CHECK(Aminoacid_name::wrong == "?");
        // The length decides the form: a three-letter word is never read as a full name.
        CX_CHECK(Aminoacid_name::three_letter("HIS") == "His" && Aminoacid_name::three_letter("H") == "His");
    }
};

namespace
{
Aminoacid_name_test aminoacid_name_test;
}

} // namespace CX
