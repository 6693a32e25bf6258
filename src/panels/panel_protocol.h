// The protocol panel: the player form of protocols, the lists of simulation stages: a list of
// protocols, a list of the stages of one protocol, five player buttons and a position slider.
// It is a form only: none of its controls changes the program.
#pragma once

#include "shell/panel.h"

class QListView;
class QSlider;
class QSplitter;
class QToolButton;

namespace CX
{

class Ui_Panel_protocol
{
public:
    void setupUi(QWidget* panel);

    QSplitter* splitter;
    QListView *listView_Protocols, *listView_Protocol;
    QToolButton *toolButton_Stop, *toolButton_Back, *toolButton_Start, *toolButton_Forward, *toolButton_Pause;
    QSlider* horizontalSlider;
};

class Panel_protocol : public Panel, public Ui_Panel_protocol, public Dynamic_singleton<Panel_protocol>
{
public:
    Panel_protocol();
};

} // namespace CX
