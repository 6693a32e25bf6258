// The watch hangs a listener on the model's event list; the model deletes its listeners with
// itself, and the listener's destructor tells the watch.
#include "quantum/model_watch.h"

#include "model/model.h"

namespace CX
{

class Model_watch::Listener : public Command_1<Model_event::Hint>
{
public:
    explicit Listener(Model_watch& watch) : watch_(&watch) {}
    ~Listener() override
    {
        if (watch_ != nullptr) {
            watch_->model_ = nullptr;
            watch_->listener_ = nullptr;
        }
    }
    void execute(Model_event::Hint) override {}
    // The watch removes the listener itself: nothing to tell.
    void detach() { watch_ = nullptr; }

private:
    Model_watch* watch_;
};

Model_watch::~Model_watch() { watch(nullptr); }

void Model_watch::watch(Model* model)
{
    if (model == model_)
        return;
    if (listener_ != nullptr) {
        listener_->detach();
        model_->kit().events().add_or_remove(listener_, false);
        listener_ = nullptr;
    }
    model_ = model;
    if (model_ != nullptr) {
        listener_ = new Listener(*this);
        model_->kit().events().add(listener_);
    }
}

} // namespace CX
