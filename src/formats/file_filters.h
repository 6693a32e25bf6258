// The file dialogs' filters, made from the registry of formats, and the format a chosen filter
// names: "Any chemical (*.cxm *.hin ...)", "Any files           (*.*)", "Corvex      (*.cxm)" and
// one entry per other format, its name padded to twelve characters, then its patterns.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

enum class File_dialog_mode { read = 0, write = 1 };

// The filters for a dialog that reads or writes; a remembered filter, when not empty, comes first
// (it is then listed twice). Formats that cannot be read (written) are left out.
std::vector<Text> file_filters(File_dialog_mode mode, const Text& remembered);

// The text of a filter before its "(", trimmed: the format name, or "auto detect" for "Any
// files", "Any chemical" and an empty text.
Text file_type_of_filter(const Text& filter);

} // namespace CX
