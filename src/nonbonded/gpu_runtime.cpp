// Failures of GPU runtime calls, as the system's exception.
#include "nonbonded/gpu_runtime.h"

#include "core/text.h"

namespace CX
{

void check_gpu(Gpu_runtime& runtime, int code, const char* file, int line)
{
    if (code == gpu_success)
        return;
    throw Text("CUDA error '") + runtime.error_text(code) + "'\n in file '" + file + "'\n in line " + Text(line) +
        ".\n";
}

} // namespace CX
