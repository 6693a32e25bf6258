/*
 * Builds the texts that a file dialog lists as filters and turns a chosen one back into a format
 * name. One pass over the registry fills both the entries and the combined pattern list, so the
 * two agree on the formats offered. The way back relies on the name standing before the first "(".
 */
#include "formats/file_filters.h"

#include "formats/model_file.h"

#include <string>

namespace CX
{

namespace
{

const char* const native_format = "Corvex";

// "Name  (" with two blanks for every character the name lacks of twelve.
std::string entry_head(const Text& name)
{
    std::string head = name.c_str();
    // "XYZ" lacks nine characters and gets eighteen blanks here; a name of twelve or more gets
    // none.
    for (std::size_t n = head.size(); n < 12; ++n)
        head += "  ";
    return head + "  (";
}

bool offered(const Model_file& format, File_dialog_mode mode)
{
    // The native format has its own fixed entry in file_filters() and would otherwise be listed
    // twice.
    if (format.format_name() == Text(native_format))
        return false;
    return mode == File_dialog_mode::read ? format.can_read() : format.can_write();
}

} // namespace

std::vector<Text> file_filters(File_dialog_mode mode, const Text& remembered)
{
    std::vector<Text> filters;
    if (remembered.size() > 0)
        filters.push_back(remembered);
    std::string chemical = "Any chemical (*.cxm ";
    std::vector<Text> entries;
    for (int i = 0; i < file_type_count(); ++i) {
        const Model_file& format = file_type(i);
        if (!offered(format, mode))
            continue;
        std::string entry = entry_head(format.format_name());
        // The first format needs no blank, as the opening text already ends with one.
        if (!entries.empty())
            chemical += " ";
        for (int e = 0; e < format.extension_count(); ++e) {
            const std::string pattern = std::string(e > 0 ? " " : "") + "*." + format.extension(e).c_str();
            entry += pattern;
            chemical += pattern;
        }
        entries.push_back(Text((entry + ")").c_str()));
    }
    chemical += ")";
    if (mode == File_dialog_mode::read) {
        filters.push_back(Text(chemical.c_str()));
        filters.push_back("Any files           (*.*)");
    }
    filters.push_back("Corvex      (*.cxm)");
    filters.insert(filters.end(), entries.begin(), entries.end());
    return filters;
}

Text file_type_of_filter(const Text& filter)
{
    std::string name = filter.c_str();
    // Without a "(" find() gives npos and the whole text is kept.
    name = name.substr(0, name.find('('));
    const auto first = name.find_first_not_of(' ');
    name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (name.empty() || name == "Any files" || name == "Any chemical")
        return "auto detect";
    return Text(name.c_str());
}

} // namespace CX
