// One writer per report folder: a run takes a lock on the folder it writes its log and tables to,
// so that two runs of the program never mix their output. A folder that another living run holds
// is left to it, and this run writes into the next free one ("Report-2/", "Report-3/" ...).
#pragma once

#include "core/text.h"

namespace CX
{

// What claiming a report folder found.
struct Report_claim {
    // The folder asked for, and the folder this run writes to, each ending in "/".
    Text wanted;
    Text folder;
    // The process that holds the wanted folder, 0 when this run has it.
    long holder = 0;
    // Why no folder could be written, empty when one could.
    Text failure;
    // What the user is told: the folder held by another run and the one taken instead, or the
    // folder that cannot be written; empty when the wanted folder was taken.
    Text message() const;
};

// Locks `wanted` (a folder ending in "/", made when missing) or, when another living process
// holds it, the first free folder of the same name with "-2", "-3" ... appended, for the life of
// the process; the lock file ".lock" in it names the holder's process id. Locks die with their
// process, however it ends.
Report_claim lock_report_folder(const Text& wanted);

// The program's claim on the per-user report folder, made once at start-up, before the log opens:
// report_prefix() then names the folder taken.
const Report_claim& claim_report_folder();
// Whether the report folder of this run can be written (true before it is claimed).
bool report_folder_writable();

} // namespace CX
