/*
 * Sets up the list slots of a run and passes list storage between keepers; a slot starts without a
 * build, so its largest move reads infinite until one is noted.
 */
#include "nonbonded/list_keeper.h"

namespace CX
{

List_keeper::List_keeper(int slots)
    : records_(slots), blocks_(slots), built_(slots), whole_(slots, false), sources_(slots, 0),
      by_oxygens_(slots, false), source_builds_(slots, 0), moves_(slots, 0.0), move_known_(slots, false)
{
}

void List_keeper::take_storage(List_keeper& earlier)
{
    auto take = [](auto& mine, auto& theirs) {
        // With unequal slot counts only the slots both keepers have are exchanged.
        for (std::size_t s = 0; s < mine.size() && s < theirs.size(); ++s) {
            mine[s].swap(theirs[s]);
            mine[s].clear();
            theirs[s].clear();
        }
    };
    take(records_, earlier.records_);
    take(blocks_, earlier.blocks_);
}

} // namespace CX
