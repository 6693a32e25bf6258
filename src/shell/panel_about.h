// Panel_about: the about box, a picture beside a title card that names the program, its field
// and its version, with the notice of rights.
#pragma once

#include "core/text.h"
#include "shell/dynamic_singleton.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QTextBrowser;

namespace CX
{

extern const char* const about_subtitle;
extern const char* const about_version;
extern const char* const about_notice;

class Ui_Panel_about
{
public:
    void setup_ui(QDialog* dialog);

    QHBoxLayout* hboxLayout;
    QLabel* label_Left;
    QTextBrowser* textBrowser;
};

class Panel_about : public QDialog, public Ui_Panel_about, public Dynamic_singleton<Panel_about>
{
    Q_OBJECT

public:
    // A child of the main window.
    Panel_about();
};

// The HTML title card of the about box.
Text about_title_card();

} // namespace CX
