#include "core/worker_context.h"

#include "core/logger.h"

namespace CX
{

namespace
{
thread_local Worker_context* current = nullptr;
} // namespace

// Holds what the work says; questions cannot be asked from a worker and are answered no.
class Worker_context::Held_user : public User
{
public:
    explicit Held_user(Worker_context& context) : context_(context) {}
    void status(const Text& text) override { context_.hold(1, text); }
    void info(const Text& text) override { context_.hold(2, text); }
    void warning(const Text& text) override { context_.hold(3, text); }
    void error(const Text& text) override { context_.hold(4, text); }
    // The callers pass the failure on themselves.
    void fatal_error(const Text& text) override { context_.hold(5, text); }
    void clock() override {}
    bool question(const Text& text) override
    {
        context_.hold(4, "Not asked during parallel work: " + text);
        return false;
    }
    bool choose(const Text& title, const std::vector<Text>&, int&) override { return question(title); }
    bool choose(const Text& title, const std::vector<Text>&, Text&) override { return question(title); }

private:
    Worker_context& context_;
};

// The thermostats' stream starts from a seed in 1 ... 2^31 - 2 taken from the same seed.
Worker_context::Worker_context(std::uint32_t seed)
    : user_(new Held_user(*this)), normals_(seed),
      thermostat_deviates_(-static_cast<std::int32_t>(1 + seed % 2147483646u))
{
    profiler_.enabled = false;
}

Worker_context::~Worker_context() = default;

User& Worker_context::user() { return *user_; }

void Worker_context::hold_record(const Text& text) { hold(0, text); }

void Worker_context::deliver()
{
    std::vector<Entry> entries;
    entries.swap(entries_);
    for (const Entry& entry : entries) {
        try {
            User& u = CX::user();
            switch (entry.kind) {
            case 0:
                Logger::instance() << entry.text;
                break;
            case 1:
                u.status(entry.text);
                break;
            case 2:
                u.info(entry.text);
                break;
            case 3:
                u.warning(entry.text);
                break;
            case 4:
                u.error(entry.text);
                break;
            default:
                u.fatal_error(entry.text);
            }
        } catch (...) {
            // A console fatal error ends its operation by throwing; the rest still arrive.
        }
    }
}

Worker_context::Scope::Scope(Worker_context& context) : previous_(current) { current = &context; }

Worker_context::Scope::~Scope() { current = previous_; }

Worker_context* worker_context() { return current; }

} // namespace CX
