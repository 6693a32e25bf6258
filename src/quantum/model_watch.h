// A model followed without being owned: a calculation writes coordinates and charges into the
// model it started on, and must not touch that model once it has been deleted.
#pragma once

namespace CX
{

class Model;

class Model_watch
{
public:
    Model_watch() = default;
    Model_watch(const Model_watch&) = delete;
    Model_watch& operator=(const Model_watch&) = delete;
    ~Model_watch();

    // Follows the model (null follows none) instead of the one followed so far.
    void watch(Model* model);
    // The model, or null once it has been deleted.
    Model* model() const { return model_; }

private:
    class Listener;
    friend class Listener;

    Model* model_ = nullptr;
    Listener* listener_ = nullptr;
};

} // namespace CX
