// The run drivers of the console run modes. An Application owns a queue of start-up
// commands that configurations fill; Console_application runs the queue and then reads
// console commands until told to quit, Consecutive_application runs the queue once.
#pragma once

#include "core/command.h"
#include "core/dbc.h"
#include "core/own.h"
#include "core/performance_counter.h"

#include <deque>

namespace CX
{

class Application : public DbC
{
public:
    explicit Application(const Text& name) : name_(name) {}
    // The program path.
    virtual Text& name() { return name_; }
    virtual int run() = 0;

    // Appends a command to the start-up queue, which owns it from then on.
    void queue(Command* command) { queue_.emplace_back(command); }
    int queued() const { return static_cast<int>(queue_.size()); }

protected:
    // Runs the queue front to back, deleting each command after it ran; commands queued
    // meanwhile run in the same pass. An exception ends the pass.
    void run_queue();
    // "Duration <seconds> sec." to standard output and the log.
    void report_duration(Performance_counter::Ticks start) const;

private:
    Text name_;
    std::deque<Own<Command>> queue_;
};

class Console_application : public Application
{
public:
    Console_application(int argc, char** argv);
    // Runs the queue, then reads words from standard input until "q", "Q", "quit" or "exit",
    // or the end of the input; runs the queue again after every other word.
    int run() override;
};

class Consecutive_application : public Application
{
public:
    Consecutive_application(int argc, char** argv);
    // Runs the queue once.
    int run() override;
};

} // namespace CX
