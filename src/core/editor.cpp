/*
 * Keeps one process-wide pointer to the current editor and settles who holds it: an unfinished
 * holder is finished or cancelled, as the user answers, before the pointer moves to the next
 * editor.
 */
#include "core/editor.h"

#include "core/user.h"

namespace CX
{

namespace
{
Editor* current_editor = nullptr;
}

Editor::~Editor() { current_editor = nullptr; }

void Editor::make_current() { make_current(user()); }

void Editor::release_current() { current_editor = nullptr; }

void Editor::make_current(User& asked)
{
    Editor* previous = current_editor;
    if (previous != nullptr && previous != this) {
        const Text quoted = Text("\"") + previous->name() + "\"";
        const Text question =
            Text("Previous ") + quoted + " process " + "\n does not finished its job.\n\n" + "Do your want to:";
        // A dialog closed without a choice leaves the index at 0: finish.
        int chosen = 0;
        asked.choose(question, {Text("Finish ") + quoted, Text("Cancel ") + quoted}, chosen);
        // Only index 0 finishes; any other value, even one outside the two choices, cancels.
        if (chosen == 0)
            previous->finish();
        else
            previous->cancel();
    }
    current_editor = this;
}

Editor* Editor::current() { return current_editor; }

} // namespace CX
