// The question before models with changes that are not saved close (a model window, Close all,
// the main window, File > Exit): one question lists them, with Save, Discard and Cancel.
#pragma once

#include <vector>

namespace CX
{

class Model;

// The project's models, in order.
std::vector<Model*> project_models();

// True when the models may close: none of them changed, or the question about those that did
// is answered with Discard, or with Save and each of them was saved (in its own file, or
// through Save as). False when it is cancelled or a save fails or is cancelled. Always true
// while an Unsaved_models_answered lives.
bool let_models_close(const std::vector<Model*>& models);

// While it lives, models close without a question: it was asked once for all of them.
class Unsaved_models_answered
{
public:
    Unsaved_models_answered();
    ~Unsaved_models_answered();
    Unsaved_models_answered(const Unsaved_models_answered&) = delete;
    Unsaved_models_answered& operator=(const Unsaved_models_answered&) = delete;
};

} // namespace CX
