// The settings the OpenMP runtime and the C library read only as the process loads: the program
// and the benchmarks that time it start themselves again with them.
#pragma once

namespace CX
{

// Unless the user has chosen otherwise, starts the process again with the same arguments and:
// - A short spin of waiting threads, unless OMP_WAIT_POLICY or GOMP_SPINCOUNT is set. A step's
//   threads wait for each other dozens of times a step; on a machine busy with other work, the
//   runtime's long default spin lets waiting threads take the processors from those with work.
// - Memory in huge pages where the system gives them on request, unless GLIBC_TUNABLES is set:
//   the pair lists of large models run to hundreds of megabytes, which small pages fault in
//   slowly and whose walks miss the address translations more often.
//   Freed memory stays with the process up to half a gigabyte, and blocks up to 32 MB come from
//   the heap: the software OpenGL driver takes and frees megabytes for each frame's items, which
//   would otherwise be fresh huge pages the system zeroes every frame.
// Should the start fail, it returns and the defaults hold.
void apply_runtime_settings(char** argv);

} // namespace CX
