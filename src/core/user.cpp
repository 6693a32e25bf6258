// The cached user and the failure-reporting convention of operations started for the user.
#include "core/user.h"

#include "core/allocation.h"
#include "core/dbc.h"
#include "core/logger.h"
#include "core/prototype_repository.h"
#include "core/worker_context.h"

#include <exception>
#include <new>

namespace CX
{

namespace
{

// The user after the repository's teardown: every message goes to the log.
class Log_user : public User
{
public:
    void status(const Text& text) override { log("Status:  ", text); }
    void info(const Text& text) override { log("Info:  ", text); }
    void warning(const Text& text) override { log("Warning:  ", text); }
    void error(const Text& text) override { log("Error:  ", text); }
    void fatal_error(const Text& text) override { log("Fatal error:  ", text); }
    void clock() override {}
    bool question(const Text& text) override
    {
        log("Question:  ", text);
        // Nobody can answer at this point, so a question counts as no and a choice as not made;
        // the choose overloads leave their output argument untouched.
        return false;
    }
    bool choose(const Text& title, const std::vector<Text>&, int&) override
    {
        log("Choice:  ", title);
        return false;
    }
    bool choose(const Text& title, const std::vector<Text>&, Text&) override
    {
        log("Choice:  ", title);
        return false;
    }

private:
    static void log(const char* prefix, const Text& text) { Logger::instance() << prefix + text + "\n"; }
};

// Gives the pointer itself by reference, so user(), exchange_user() and forget_cached_user() read
// and replace the same slot.
User*& cached_user()
{
    static User* cached = nullptr;
    return cached;
}

} // namespace

void forget_cached_user()
{
    static Log_user log_user;
    cached_user() = &log_user;
}

User& user()
{
    // Checked before the cache, so work inside a context neither reads nor fills the shared
    // pointer.
    if (Worker_context* worker = worker_context())
        return worker->user();
    User*& cached = cached_user();
    // Once forget_cached_user() has set the log user, the pointer is not null and the repository
    // is not asked again.
    if (cached == nullptr)
        cached = &prototype<User>();
    return *cached;
}

User& exchange_user(User& replacement)
{
    User& previous = user();
    cached_user() = &replacement;
    return previous;
}

Text failure_text()
{
    try {
        // Rethrows the exception being handled to sort it by type, so this must run inside a catch
        // block; with none active, the program terminates.
        throw;
    } catch (const Text& text) {
        return text;
    } catch (const Flaw& flaw) {
        return flaw.text();
    } catch (const DbC::Contract_violation& violation) {
        return violation.message();
    } catch (const std::bad_alloc&) {
        return out_of_memory_message();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return Text();
    }
}

bool run_for_user(const std::function<void()>& operation)
{
    try {
        operation();
        return true;
    } catch (...) {
        const Text text = failure_text();
        // An exception with an empty message also lands in the fatal branch.
        if (text.size() > 0)
            user().error(text);
        else
            user().fatal_error("Unknown error.");
    }
    // Reached after any reported failure, not only a failed allocation, and skipped on success.
    restore_allocation_reserve();
    return false;
}

} // namespace CX
