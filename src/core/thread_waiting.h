// How long the OpenMP runtime's waiting threads spin before they sleep: the program and the
// benchmarks that time it start themselves again with a short spin.
#pragma once

namespace CX
{

// A step's threads wait for each other dozens of times a step. By default the OpenMP runtime lets
// a waiting thread spin for a long while, and on a machine busy with other work the spinning
// threads take the processors from the ones that have work: eight threads ran tens of times
// slower than one. The runtime reads its wait policy only as it loads, so unless the user has
// chosen one (OMP_WAIT_POLICY or GOMP_SPINCOUNT), this starts the process again with the same
// arguments and a short spin: on an idle machine it waits about as fast as the default, on a busy
// one it lets the processors go. Should that fail, it returns and the runtime's default holds.
void limit_thread_spinning(char** argv);

} // namespace CX
