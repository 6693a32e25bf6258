// The 3-D view's start-up table: the window's new-model strategy and the view's services.
#pragma once

namespace CX
{

// Adds the view's steps to the start-up lists; main calls it after start_shell().
void start_view();

} // namespace CX
