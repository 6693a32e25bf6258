// The user's request to stop long work that runs on the GUI thread between event pumps
// (minimisation, clash removal, a numerical gradient): the window's Stop control raises it, the
// work reads it between steps, and the work clears it when it starts and when it ends.
#pragma once

namespace CX
{

class Stop_request
{
public:
    static void raise() { raised_ = true; }
    static bool is_raised() { return raised_; }
    static void clear() { raised_ = false; }

private:
    static inline bool raised_ = false;
};

// Long work in progress: a request left from earlier work is dropped when it starts, and one
// made during it is dropped when it ends.
class Stoppable_work
{
public:
    Stoppable_work() { Stop_request::clear(); }
    Stoppable_work(const Stoppable_work&) = delete;
    Stoppable_work& operator=(const Stoppable_work&) = delete;
    ~Stoppable_work() { Stop_request::clear(); }
    // Whether the user asked to stop; the form the work's stop_requested callbacks take.
    static bool stop_requested() { return Stop_request::is_raised(); }
};

} // namespace CX
