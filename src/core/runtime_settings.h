// The settings the OpenMP runtime and the C library read only as the process loads: the program
// and the benchmarks that time it start themselves again with them.
#pragma once

namespace CX
{

// Unless the user has chosen otherwise, starts the process again with the same arguments and:
// - A short spin of waiting threads, unless OMP_WAIT_POLICY or GOMP_SPINCOUNT is set. A step's
//   threads wait for each other dozens of times a step; by default the OpenMP runtime lets a
//   waiting thread spin for a long while, and on a machine busy with other work the spinning
//   threads take the processors from the ones that have work: eight threads ran tens of times
//   slower than one. On an idle machine the short spin waits about as fast as the default.
// - Memory in huge pages where the system gives them on request, unless GLIBC_TUNABLES is set.
//   The pair lists of large models run to hundreds of megabytes: in small pages, faulting them in
//   at each first build took seconds, and the walks over them and over the atoms' arrays missed
//   the address translations more often.
//   Freed memory stays with the process up to half a gigabyte, and blocks up to 32 MB come from
//   the heap: the software OpenGL driver takes and frees megabytes for each frame's items, and
//   the system zeroed fresh huge pages for them every frame.
// Should the start fail, it returns and the defaults hold.
void apply_runtime_settings(char** argv);

} // namespace CX
