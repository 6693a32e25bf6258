// A protocol: the ordered stages (initial velocities, equilibration, production, pauses) read
// from a protocol file, applied to one model that follows the project's current model, with a
// cursor on the current stage shown through a view.
#pragma once

#include "core/array.h"
#include "core/dbc.h"
#include "core/text.h"
#include "model/model_proxy.h"
#include "simulation/protocol_stage.h"

#include <vector>

namespace CX
{

class Protocol;

// Shows the position of a protocol's cursor; the console and graphic modes register the silent one.
class Protocol_view
{
public:
    virtual ~Protocol_view() = default;
    virtual void show(int position) = 0;
};

class No_protocol_view : public Protocol_view
{
public:
    void show(int) override {}
};

class Protocol_cursor : public DbC
{
public:
    explicit Protocol_cursor(Protocol* protocol) : protocol_(protocol) {}
    bool invariant() const override { return protocol_ != nullptr; }
    int position = 0;
    // Shows the position and tells the stage there, if any, that the model changed.
    void go();

private:
    Protocol* protocol_;
};

class Protocol
{
public:
    virtual ~Protocol() = default;
    virtual const Text& name() const = 0;
    // The model the stages work on: a proxy of the model last set.
    virtual Model& model() = 0;
    // Ignored while the present model is busy with a run.
    virtual void set_model(Model* model) = 0;
    virtual const Protocol_stage& stage(int i) const = 0;
    virtual Protocol_stage& stage(int i) = 0;
    virtual int stage_count() const = 0;
    virtual const Protocol_cursor& cursor() const = 0;
    virtual Protocol_cursor& cursor() = 0;
    virtual const Protocol_view& view() const = 0;
    virtual Protocol_view& view() = 0;
    // Replaces the stages by those of the file, one stage a line (blank lines skipped). The
    // stages are replaced only when every line reads: a Text error names the file and the
    // line otherwise, and the protocol stays as it was.
    virtual void load(const Text& file_name) = 0;
    // The same for lines edited in the program: the messages name them as lines of source.
    virtual void read(const Text& source, const std::vector<Text>& lines) = 0;
    // The lines of the stages last read, blank ones included, as they stood.
    virtual const std::vector<Text>& lines() const = 0;
};

class Protocol_impl : public Protocol, public DbC
{
public:
    // The view is the one registered in the prototype repository.
    explicit Protocol_impl(const Text& name);
    bool invariant() const override { return model_.target != nullptr; }
    const Text& name() const override { return name_; }
    Model& model() override { return model_; }
    void set_model(Model* model) override;
    const Protocol_stage& stage(int i) const override { return stages_.at(i); }
    Protocol_stage& stage(int i) override { return stages_.at(i); }
    int stage_count() const override { return stages_.size(); }
    const Protocol_cursor& cursor() const override { return cursor_; }
    Protocol_cursor& cursor() override { return cursor_; }
    const Protocol_view& view() const override { return *view_; }
    Protocol_view& view() override { return *view_; }
    void load(const Text& file_name) override;
    void read(const Text& source, const std::vector<Text>& lines) override;
    const std::vector<Text>& lines() const override { return lines_; }

private:
    Text name_;
    std::vector<Text> lines_;
    Array_of_own<Protocol_stage> stages_;
    Protocol_view* view_;
    Protocol_cursor cursor_;
    Model_proxy model_;
};

// A line of a protocol that makes a stage: one that is not blank.
bool is_stage_line(const Text& line);

// Runs stage i: the cursor goes to it, its intention checks it (a failed check is a Text error
// with the stage's number and the reason), then the stage runs.
void run_stage(Protocol& protocol, int i);
// Runs the stages in order.
void run_stages(Protocol& protocol);

// Registers the silent protocol view in the prototype repository.
void register_protocol_view();

} // namespace CX
