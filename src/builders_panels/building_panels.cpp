#include "builders_panels/building_panels.h"

#include "builders_panels/panel_matching.h"
#include "builders_panels/panel_sequence.h"
#include "builders_panels/panel_sequence_editor.h"
#include "core/registrations.h"
#include "formats/pdb_file.h"
#include "shell/model_commands.h"

namespace CX
{

void show_matching_after_pdb_reads()
{
    Pdb_file::set_follow_up([] { Panel_matching::show_theme("Match pdb"); });
}

namespace
{

template <class P>
void opener(const char* panel_class)
{
    register_panel_opener(panel_class, [] { P::instance()->bring_to_front(); });
}

struct Openers {
    Openers()
    {
        opener<Panel_sequence>("Panel_sequence");
        opener<Panel_sequence_editor>("Panel_sequence_editor");
        register_panel_opener("Panel_matching Match pdb", [] { Panel_matching::show_theme("Match pdb"); });
    }
};

const Openers openers;
const Registration matching_after_pdb(graphic_registrations(), 63, "matching panel after PDB reads",
                                      show_matching_after_pdb_reads);

} // namespace

} // namespace CX
