#include "core/thread_team.h"

#include "core/allocation.h"
#include "core/machine_info.h"
#include "core/processor_load.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace CX
{

namespace
{

// The count OMP_NUM_THREADS asks for; 0 where it is not set or not a count.
int environment_threads()
{
    const char* asked = std::getenv("OMP_NUM_THREADS");
    return asked ? std::max(0, std::atoi(asked)) : 0;
}

int threads_asked()
{
    const int asked = environment_threads();
    return asked > 0 ? asked : std::max(1, machine_info().cores);
}

std::atomic<int> asked_threads{0};

thread_local int task_depth = 0;

struct Task_scope {
    Task_scope() { ++task_depth; }
    ~Task_scope() { --task_depth; }
    Task_scope(const Task_scope&) = delete;
    Task_scope& operator=(const Task_scope&) = delete;
};

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Spins while `waiting` holds, for at most `seconds`; whether it stopped holding.
template <class Waiting>
bool spin_while(Waiting waiting, double seconds)
{
    const double until = seconds_now() + seconds;
    for (int round = 0;; ++round) {
        for (int k = 0; k < 64; ++k) {
            if (!waiting())
                return true;
            _mm_pause();
        }
        if (seconds_now() > until)
            return false;
    }
}

// Sleeps while the word holds the value; wakes the threads that sleep on the word.
void sleep_while(std::atomic<std::uint32_t>& word, std::uint32_t value)
{
    static_assert(sizeof word == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}
void wake_all(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1 << 30, nullptr, nullptr, 0);
}

// The team's words: the work's number with its task count and the count of slots it is shared
// among, and per slot the work's number with the end and the next of the tasks left in its
// range, changed by one compare-and-swap, so that a thread that comes late to a piece of work can
// never take a task of the next.
constexpr int count_bits = 16;
constexpr std::uint64_t count_mask = (1u << count_bits) - 1;
std::uint64_t pack(std::uint32_t work, int n, int next)
{
    return static_cast<std::uint64_t>(work) << 2 * count_bits | static_cast<std::uint64_t>(n) << count_bits |
           static_cast<std::uint64_t>(next);
}
std::uint32_t work_of(std::uint64_t s) { return static_cast<std::uint32_t>(s >> 2 * count_bits); }
int count_of(std::uint64_t s) { return static_cast<int>(s >> count_bits & count_mask); }
int next_of(std::uint64_t s) { return static_cast<int>(s & count_mask); }

// A posted work: its number, how many workers help, and how many the load leaves room for.
std::uint64_t post(std::uint32_t work, int helpers, int room)
{
    return static_cast<std::uint64_t>(work) << 2 * count_bits | static_cast<std::uint64_t>(room) << count_bits |
           static_cast<std::uint64_t>(helpers);
}
int helpers_of_post(std::uint64_t p) { return static_cast<int>(p & count_mask); }
int room_of_post(std::uint64_t p) { return static_cast<int>(p >> count_bits & count_mask); }

// The first task of slot p's range among `slots`, consecutive ranges in slot order: a loop's
// share for a thread, share_of's, stays with that thread from work to work, and so does the
// memory it touches.
int range_start(int n, int p, int slots) { return static_cast<int>(static_cast<long long>(n) * p / slots); }

// How long a thread that ran out of tasks looks for more before it sleeps, and how long the
// calling thread looks for the last tasks to end. A step's works follow each other within a
// millisecond or so (serial parts of the step lie between them), and waking a sleeping thread
// costs the waker a system call of some microseconds per thread, more on virtual machines: with
// a shorter look a run's calling thread spent a third of its time waking the team.
constexpr double spin_seconds = 1e-3;
// How often the threads that take part are matched to the processors that other work leaves free.
constexpr double load_period = 0.2;
// The share of that time a thread that takes tasks may wait to run before the team gives its
// processor up: waking from sleep costs some.
constexpr double kept_share = 0.1;
// The measures without a wait before the team takes one more thread.
constexpr int quiet_periods = 5;

class Team
{
public:
    ~Team() { resize(0); }

    void run(int n, int threads, Function_ref<void(int, int)> task)
    {
        if (static_cast<int>(workers_.size()) + 1 != asked_size())
            resize(asked_size() - 1);
        follow_load();
        const int helpers = std::min({threads - 1, static_cast<int>(workers_.size()), takers_ - 1});
        const int slots = std::min(threads, static_cast<int>(workers_.size()) + 1);
        task_ = &task;
        operation_ = innermost_operation();
        failure_ = nullptr;
        done_.store(0, std::memory_order_relaxed);
        helpers_.store(helpers, std::memory_order_relaxed);
        ++work_number_;
        for (int p = 0; p < slots; ++p)
            range(p).store(pack(work_number_, range_start(n, p + 1, slots), range_start(n, p, slots)),
                           std::memory_order_relaxed);
        state_.store(pack(work_number_, n, slots), std::memory_order_seq_cst);
        // One store reaches every thread that looks for work; only those asleep cost a word each.
        posted_.store(post(work_number_, helpers, takers_ - 1), std::memory_order_seq_cst);
        for (int w = 0; w < helpers; ++w)
            if (workers_[w]->sleeping.load(std::memory_order_seq_cst))
                wake(*workers_[w]);
        take_tasks(0);
        wait_for_tasks(n);
        task_ = nullptr;
        operation_ = nullptr;
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    // A thread of the team. It looks for work in the posted work's number, which one store
    // changes for all; asleep, it waits on a word of its own, so that waking the helpers of a
    // piece of work leaves the others asleep.
    struct alignas(64) Worker {
        std::atomic<std::uint32_t> wake{0};
        std::atomic<bool> sleeping{false};
        // The thread's system number, once it runs.
        std::atomic<int> id{0};
        std::thread thread;
        // The tasks its slot has left: it takes them from the front, others that ran out of their
        // own take them from the back.
        alignas(64) std::atomic<std::uint64_t> range{0};
    };

    // Slot 0 is the calling thread's.
    std::atomic<std::uint64_t>& range(int slot) { return slot == 0 ? caller_range_ : workers_[slot - 1]->range; }

    static int asked_size()
    {
        const int asked = asked_threads.load(std::memory_order_relaxed);
        return std::min(asked > 0 ? asked : threads_asked(), static_cast<int>(count_mask));
    }

    void resize(int workers)
    {
        stopping_.store(true, std::memory_order_seq_cst);
        // A number of its own, so that no later work looks like the stop.
        posted_.store(post(++work_number_, 0, 0), std::memory_order_seq_cst);
        for (auto& worker : workers_)
            wake(*worker);
        for (auto& worker : workers_)
            worker->thread.join();
        workers_.clear();
        stopping_.store(false, std::memory_order_seq_cst);
        // Where memory or threads run out the team stays smaller, each worker with its thread.
        workers_.reserve(workers);
        const std::uint64_t seen = posted_.load(std::memory_order_seq_cst);
        for (int w = 0; w < workers; ++w) {
            auto worker = std::make_unique<Worker>();
            worker->thread = std::thread([this, at = worker.get(), w, seen] { serve(*at, w + 1, seen); });
            workers_.push_back(std::move(worker));
        }
    }

    // Matches the threads that take tasks to the processors other work leaves: no more than the
    // processors others left unused, one fewer for each that waited to run, and once none waited
    // for a while, one more at a time.
    void follow_load()
    {
        const double now = seconds_now(), period = now - measured_;
        if (period < load_period)
            return;
        measured_ = now;
        const int kept = threads_kept_waiting(period);
        if (kept > 0)
            takers_ -= kept, quiet_ = 0;
        else if (++quiet_ > quiet_periods)
            ++takers_;
        const double others = load_.others_busy();
        if (others >= 0)
            takers_ = std::min(takers_, static_cast<int>(load_.processors() - others + 0.5));
        takers_ = std::clamp(takers_, 1, static_cast<int>(count_mask));
    }

    // How many of the threads that took tasks waited to run for more than a share of the period.
    int threads_kept_waiting(double period)
    {
        const int slots = std::min(takers_, static_cast<int>(workers_.size()) + 1);
        watched_.resize(workers_.size() + 1);
        int kept = 0;
        for (int p = 0; p < static_cast<int>(watched_.size()); ++p) {
            Watched& w = watched_[p];
            const int id = p == 0 ? thread_id() : workers_[p - 1]->id.load(std::memory_order_acquire);
            // A thread left out starts its measure again when it takes part.
            const double delay = p < slots && id > 0 ? run_delay_seconds(id) : -1;
            if (id == w.id && delay >= 0 && w.delay >= 0 && delay - w.delay > kept_share * period)
                ++kept;
            w = {id, delay};
        }
        return kept;
    }

    static void wake(Worker& worker)
    {
        worker.wake.fetch_add(1, std::memory_order_seq_cst);
        wake_all(worker.wake);
    }

    // A worker's loop: waits for a work to be posted after the one it saw last, then takes tasks;
    // looks for the next work a while before it sleeps. The caller posts, then looks whether the
    // worker sleeps; the worker says it sleeps, then looks for a post: one of them sees the other.
    void serve(Worker& worker, int slot, std::uint64_t seen)
    {
        worker.id.store(thread_id(), std::memory_order_release);
        bool room = true;
        while (true) {
            const auto same = [&] { return posted_.load(std::memory_order_acquire) == seen; };
            // A thread the load leaves out sleeps at once: the works that follow leave it out too
            // until the load is measured again, and its spinning would take a processor from the
            // threads that take tasks or from the other work.
            if (!room || !spin_while(same, spin_seconds)) {
                worker.sleeping.store(true, std::memory_order_seq_cst);
                for (std::uint32_t word = worker.wake.load(std::memory_order_seq_cst);
                     posted_.load(std::memory_order_seq_cst) == seen;
                     word = worker.wake.load(std::memory_order_seq_cst))
                    sleep_while(worker.wake, word);
                worker.sleeping.store(false, std::memory_order_relaxed);
            }
            seen = posted_.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_seq_cst))
                return;
            // A thread the work does not ask for leaves its lines alone.
            room = slot <= room_of_post(seen);
            if (slot <= helpers_of_post(seen))
                take_tasks(slot);
        }
    }

    // Takes the tasks of the slot's own range, then those left in the others', while the work
    // under way has any, when the slot is one of its helpers.
    void take_tasks(int slot)
    {
        Task_scope scope;
        const std::uint64_t s = state_.load(std::memory_order_acquire);
        // Read after the work's number: the work's own count, or a later one's once it has ended.
        const int helpers = helpers_.load(std::memory_order_acquire);
        if (slot > helpers)
            return;
        const std::uint32_t work = work_of(s);
        std::uint32_t ran = take_range(range(slot), work, slot, true);
        // The ranges of slots no thread takes part in, from the front, so that their larger tasks
        // go first; then what the others left, from the back.
        const int absent = next_of(s) - helpers - 1;
        for (int j = 0; j < absent; ++j)
            ran += take_range(range(helpers + 1 + (slot + j) % absent), work, slot, true);
        for (int p = 1; p <= helpers; ++p)
            ran += take_range(range((slot + p) % (helpers + 1)), work, slot, false);
        // Counted once a thread has none left: one count per task was a line every thread wrote
        // in turn, which cost a work of many short tasks more than the tasks.
        if (ran > 0 &&
            done_.fetch_add(ran, std::memory_order_seq_cst) + ran == static_cast<std::uint32_t>(count_of(s)) &&
            caller_sleeping_.load(std::memory_order_seq_cst))
            wake_all(done_);
    }

    // Takes tasks of one range of the work, the first left or the last. Returns how many it ran.
    std::uint32_t take_range(std::atomic<std::uint64_t>& range, std::uint32_t work, int slot, bool first)
    {
        std::uint32_t ran = 0;
        std::uint64_t r = range.load(std::memory_order_acquire);
        while (work_of(r) == work && next_of(r) < count_of(r)) {
            const std::uint64_t left = first ? r + 1 : r - (std::uint64_t{1} << count_bits);
            if (!range.compare_exchange_weak(r, left, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            run_task(first ? next_of(r) : count_of(r) - 1, slot);
            ++ran;
            r = range.load(std::memory_order_acquire);
        }
        return ran;
    }

    void run_task(int k, int slot)
    {
        // The work cannot end before this task does: task_ and operation_ hold until then.
        try {
            const Operation_on_behalf operation(operation_);
            (*task_)(k, slot);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failure_mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }

    void wait_for_tasks(int n)
    {
        const std::uint32_t all = static_cast<std::uint32_t>(n);
        const auto running = [&] { return done_.load(std::memory_order_acquire) != all; };
        if (spin_while(running, spin_seconds))
            return;
        caller_sleeping_.store(true, std::memory_order_seq_cst);
        for (std::uint32_t done = done_.load(std::memory_order_seq_cst); done != all;
             done = done_.load(std::memory_order_seq_cst))
            sleep_while(done_, done);
        caller_sleeping_.store(false, std::memory_order_relaxed);
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    // The latest work posted (or a stop), with the count of its helpers, on a line of its own that
    // the waiting threads read.
    alignas(64) std::atomic<std::uint64_t> posted_{0};
    // The caller's range; the work's words, which every thread reads as it starts and runs its
    // tasks; the count each writes as it ends; the first failure: on lines apart, since together
    // the caller's taking of its tasks and the others' reads and counts sent one line from
    // processor to processor many times a work.
    alignas(64) std::atomic<std::uint64_t> caller_range_{0};
    alignas(64) std::atomic<std::uint64_t> state_{0};
    std::atomic<int> helpers_{0};
    std::atomic<bool> stopping_{false};
    const Function_ref<void(int, int)>* task_ = nullptr;
    const Operation_scope* operation_ = nullptr;
    std::uint32_t work_number_ = 0;
    alignas(64) std::atomic<std::uint32_t> done_{0};
    std::atomic<bool> caller_sleeping_{false};
    alignas(64) std::exception_ptr failure_;
    std::mutex failure_mutex_;
    Processor_load load_;
    double measured_ = 0;
    // The threads that take tasks, the caller's among them.
    int takers_ = static_cast<int>(count_mask);
    // The measures since one last waited.
    int quiet_ = 0;
    // Each slot's thread and the time it had waited to run at the last measure.
    struct Watched {
        int id = 0;
        double delay = -1;
    };
    std::vector<Watched> watched_;
};

Team& team()
{
    static Team the_team;
    return the_team;
}

// One caller at a time: the team serves the thread that runs a model's step.
std::mutex team_mutex;

} // namespace

int team_threads()
{
    const int asked = asked_threads.load(std::memory_order_relaxed);
    return asked > 0 ? asked : threads_asked();
}

void set_team_threads(int threads) { asked_threads.store(std::max(1, threads), std::memory_order_relaxed); }

const char* team_threads_source()
{
    if (asked_threads.load(std::memory_order_relaxed) > 0)
        return "set in the program";
    return environment_threads() > 0 ? "OMP_NUM_THREADS" : "the machine's cores";
}

bool in_team_task() { return task_depth > 0; }

void run_tasks(int n, int threads, Function_ref<void(int, int)> task)
{
    if (n <= 0)
        return;
    std::unique_lock<std::mutex> lock(team_mutex, std::defer_lock);
    if (threads < 2 || n < 2 || task_depth > 0 || !lock.try_lock()) {
        Task_scope scope;
        std::exception_ptr failure;
        for (int k = 0; k < n; ++k)
            try {
                task(k, 0);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    team().run(n, threads, task);
}

} // namespace CX
