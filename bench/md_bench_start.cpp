// md_bench's start-up tables, added before its main runs the core prototypes' list.
#include "bench_start.h"

namespace
{

const bool started = (CX::start_up_to_simulation(), true);

} // namespace
