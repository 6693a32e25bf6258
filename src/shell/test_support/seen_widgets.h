// For widget tests: what a user would miss of a panel or window as it is shown, read from the
// widgets' places and from the picture's pixels.
#pragma once

#include "core/text.h"

class QImage;
class QRect;
class QWidget;

namespace CX::shell_test
{

// The contrast (WCAG's ratio of relative luminances, 1 to 21) between the pixel of the rectangle
// farthest from its commonest colour, the background, and that background.
double contrast_in(const QImage& picture, const QRect& area);

// What a user would miss of the widget as it is laid out now (after the pending events), one
// line each: a visible control cut by the widget or by a frame around it, a label or button
// narrower than its text, a text that hardly stands out from its background (contrast below
// 2.5). The picture is saved as name.png in the tests' output folder for looking. Empty when
// everything can be seen and read.
Text unseen_parts(QWidget& widget, const char* name);

} // namespace CX::shell_test
