// The file dialogs' filters from the registry of formats, for reading and for writing, with a
// remembered filter first, and the format named by a chosen filter.
#include "formats/file_filters.h"

#include "testing/test.h"

namespace CX
{

// The expected texts are spelled out with their blanks, so a change of padding, order or
// extensions shows up here.
class File_filters_test : public Test
{
public:
    File_filters_test() : Test("correctness") {}

    void run() override
    {
        filters_for_reading_and_writing();
        end_sub_test();
        format_of_a_filter();
        end_sub_test();
    }

private:
    void filters_for_reading_and_writing()
    {
        // The order is that of the places in start_formats(), except that Corvex, at place 2
        // there, has its fixed entry ahead of the others. "HyperChem" lacks three of twelve
        // characters, which makes six blanks and the two before the bracket.
        const std::vector<Text> read = {"Any chemical (*.cxm *.hin *.mol2 *.ml2 *.pdb *.ent *.xyz *.xmol)",
                                        "Any files           (*.*)",
                                        "Corvex      (*.cxm)",
                                        "HyperChem        (*.hin)",
                                        "SYBYL mol2      (*.mol2 *.ml2)",
                                        "Protein Data Bank  (*.pdb *.ent)",
                                        "XYZ                    (*.xyz *.xmol)"};
        CX_CHECK(file_filters(File_dialog_mode::read, "") == read);
        // SYBYL mol2 is read only.
        const std::vector<Text> write = {"Corvex      (*.cxm)", "HyperChem        (*.hin)",
                                         "Protein Data Bank  (*.pdb *.ent)", "XYZ                    (*.xyz *.xmol)"};
        CX_CHECK(file_filters(File_dialog_mode::write, "") == write);
        // Four entries and the remembered one make five; the last must still be XYZ, which shows
        // that the regular entry is not dropped as a duplicate.
        const std::vector<Text> remembered = file_filters(File_dialog_mode::write, "XYZ                    (*.xyz *.xmol)");
        CX_CHECK(remembered.size() == 5 && remembered.front() == write.back() && remembered.back() == write.back());
    }

    void format_of_a_filter()
    {
        // "Protein Data Bank" checks that blanks inside a name survive the trimming.
        const struct {
            const char* filter;
            const char* type;
        } cases[] = {{"Any files           (*.*)", "auto detect"},
                     {"Any chemical (*.cxm *.hin)", "auto detect"},
                     {"", "auto detect"},
                     {"XYZ                    (*.xyz *.xmol)", "XYZ"},
                     {"Protein Data Bank  (*.pdb *.ent)", "Protein Data Bank"},
                     {"Corvex      (*.cxm)", "Corvex"}};
        // The filter itself is the message, so a failure tells which case it was.
        for (const auto& c : cases)
            CX_CHECK_MSG(c.filter, file_type_of_filter(c.filter) == Text(c.type));
    }
};

static File_filters_test file_filters_test;

} // namespace CX
