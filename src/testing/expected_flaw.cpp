// Expected flaws with a muted log.
#include "testing/expected_flaw.h"

#include "core/dbc.h"
#include "core/logger.h"

#include <cstring>

namespace CX
{

// The operation runs on the calling thread, and the log's earlier state is restored on each way
// out.
Text flaw_message(const std::function<void()>& operation)
{
    Logger& log = Logger::instance();
    // Restoring the saved state, not simply true, keeps a log that was already muted by the caller
    // muted.
    const bool logging = log.enabled;
    log.enabled = false;
    Text message;
    try {
        operation();
    } catch (const Flaw& flaw) {
        message = flaw.message();
    } catch (...) {
        log.enabled = logging;
        throw;
    }
    log.enabled = logging;
    return message;
}

bool starts_with(const Text& text, const Text& start)
{
    // An empty start matches any text; a text shorter than the start differs at its terminating
    // null.
    return std::strncmp(text.c_str(), start.c_str(), start.size()) == 0;
}

} // namespace CX
