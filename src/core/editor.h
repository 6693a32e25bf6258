// Editors: long-running editing jobs on a model (merging models, building a crystal, editing
// a sequence). Only one editor is current in the process; making another one current while
// the first has not finished asks the user whether to finish or cancel the first.
#pragma once

#include "core/text.h"

namespace CX
{

class User;

class Editor
{
public:
    // Leaves no current editor, whichever editor it was.
    virtual ~Editor();

    virtual Text name() const = 0;
    // Becomes the current editor; a previous one is first finished or cancelled as the user
    // chooses. When the user cannot choose, the previous editor stays current.
    virtual void make_current();
    // Leaves no current editor.
    virtual void release_current();
    // Completes the job.
    virtual void finish() = 0;
    // Abandons the job.
    virtual void cancel() = 0;

    // make_current, asking the given user.
    void make_current(User& asked);

    // The current editor, or null.
    static Editor* current();
};

} // namespace CX
