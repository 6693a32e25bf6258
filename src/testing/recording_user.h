// For tests of what an operation tells the user: while it lives, user() is this object, which
// keeps every message of each kind in order and answers questions as told.
#pragma once

#include "core/user.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace CX
{

class Recording_user : public User
{
public:
    Recording_user() : previous_(exchange_user(*this)) {}
    ~Recording_user() override { exchange_user(previous_); }
    Recording_user(const Recording_user&) = delete;
    Recording_user& operator=(const Recording_user&) = delete;

    void status(const Text& text) override { statuses.push_back(text.c_str()); }
    void info(const Text& text) override { infos.push_back(text.c_str()); }
    void warning(const Text& text) override { errors.push_back(text.c_str()); }
    void error(const Text& text) override { errors.push_back(text.c_str()); }
    void fatal_error(const Text& text) override { fatal_errors.push_back(text.c_str()); }
    void clock() override {}
    bool question(const Text& text) override
    {
        questions.push_back(text.c_str());
        return answer;
    }
    bool choose(const Text&, const std::vector<Text>&, int&) override { return false; }
    bool choose(const Text&, const std::vector<Text>&, Text&) override { return false; }

    void clear() { statuses.clear(), infos.clear(), errors.clear(), fatal_errors.clear(), questions.clear(); }
    // Every message, one a line, for the report of a failed check.
    Text all_messages() const
    {
        std::string all;
        for (const auto* kind : {&statuses, &infos, &errors, &fatal_errors})
            for (const std::string& message : *kind)
                all += message + "\n";
        return all.c_str();
    }
    // The information messages that contain the text.
    std::vector<std::string> infos_with(const char* part) const
    {
        std::vector<std::string> found;
        std::copy_if(infos.begin(), infos.end(), std::back_inserter(found),
                     [&](const std::string& info) { return info.find(part) != std::string::npos; });
        return found;
    }
    bool error_contains(const char* part) const
    {
        return std::any_of(errors.begin(), errors.end(),
                           [&](const std::string& error) { return error.find(part) != std::string::npos; });
    }

    std::vector<std::string> statuses, infos, errors, fatal_errors, questions;
    // What questions get.
    bool answer = false;

private:
    User& previous_;
};

// The messages an operation gave, kept after the recording ended: a check made afterwards
// reports its failure through the test's own output, which the recording would swallow.
struct Recorded_messages {
    std::vector<std::string> statuses, errors, fatal_errors;
    Text all;
    bool error_contains(const char* part) const
    {
        return std::any_of(errors.begin(), errors.end(),
                           [&](const std::string& error) { return error.find(part) != std::string::npos; });
    }
    bool last_status_is(const char* text) const { return !statuses.empty() && statuses.back() == text; }
};

// Runs the operation while a User_kind (a Recording_user or one derived from it) records.
template <class User_kind = Recording_user, class Operation>
Recorded_messages record_messages(Operation operation)
{
    User_kind user;
    operation();
    return {user.statuses, user.errors, user.fatal_errors, user.all_messages()};
}

} // namespace CX
