// The about box.
#include "shell/panel_about.h"

#include "core/paths.h"
#include "shell/main_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTextBrowser>

namespace CX
{

// Builds the about box, a picture and an HTML title card side by side in one row. The constructor
// has setup_ui create the widgets first and only then fills the label and the browser, whose
// pointers are unset until that call. The three texts here go into the card's HTML unescaped, so
// markup in them takes effect and a literal ampersand or angle bracket must be written as an
// entity.
const char* const about_subtitle = "Biomolecular Modelling";
const char* const about_version = "Version 0.1";
const char* const about_notice =
    "Molecular modelling and simulation: building, force fields, minimisation, molecular dynamics, "
    "Monte Carlo and replica exchange.<br>Free software: you may use, study, share and improve it "
    "under the terms of its licence. It comes with no warranty.";

void Ui_Panel_about::setup_ui(QDialog* dialog)
{
    dialog->setObjectName("Panel_about");
    dialog->resize(761, 318);
    dialog->setWindowTitle("About");
    // Made with the dialog as parent, the layout installs itself on it, and Qt deletes it and the
    // widgets with the dialog.
    hboxLayout = new QHBoxLayout(dialog);
    hboxLayout->setObjectName("hboxLayout");
    label_Left = new QLabel(dialog);
    label_Left->setObjectName("label_Left");
    label_Left->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    hboxLayout->addWidget(label_Left);
    textBrowser = new QTextBrowser(dialog);
    textBrowser->setObjectName("textBrowser");
    hboxLayout->addWidget(textBrowser);
}

Text about_title_card()
{
    // The first piece is made a Text because C++ cannot add two character pointers.
    return Text("<table border=0 style=\"border: 3px double #f4f5ef\" align=center cellpadding=6 width=100% "
                "height=100%><tr><td>"
                "<table style=\"border: 3px double #dddddd; background-color: #ffffff\" align=center width=100% "
                "height=100%><tr height=90%><td align=center valign=middle><br>"
                "<h1 style=\"color: #d79b3d; font-family: Helvetica\"><b><u>Tidewell</u></b></h1>"
                "<h3><font color=#ac7620 face=Verdana>") +
           about_subtitle + "</font></h3><h4><font color=#3a7874 face=Verdana>" + about_version +
           "</font></h4><p align=center><font color=#316663><br><br>" + about_notice +
           "</font></p></td><td>&nbsp;</td></tr></table></td></tr></table>";
}

Panel_about::Panel_about() : QDialog(Main_window::instance())
{
    setup_ui(this);
    // An unreadable file gives a null pixmap: the label stays empty and the box still opens.
    label_Left->setPixmap(QPixmap((images_folder() + "About.png").to_QString()));
    textBrowser->insertHtml(about_title_card().to_QString());
}

} // namespace CX
