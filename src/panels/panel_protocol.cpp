// The protocol panel's form.
#include "panels/panel_protocol.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "panels/form_tools.h"
#include "shell/shell_commands.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QListView>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace CX
{

void Ui_Panel_protocol::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_protocol");
    panel->setWindowTitle("Form");
    panel->resize(173, 300);
    auto* layout = named(new QVBoxLayout(panel), "vboxLayout");
    splitter = named(new QSplitter(Qt::Vertical, panel), "splitter");
    listView_Protocols = named(new QListView(splitter), "listView_Protocols");
    listView_Protocol = named(new QListView(splitter), "listView_Protocol");
    layout->addWidget(splitter);
    auto* controls = named(new QVBoxLayout, "vboxLayout1");
    auto* buttons = named(new QHBoxLayout, "hboxLayout");
    buttons->setSpacing(0);
    struct Button {
        QToolButton** button;
        const char* name;
        const char* icon;
        int size;
    };
    const Button all[] = {{&toolButton_Stop, "toolButton_Stop", "Player/Stop.png", 22},
                          {&toolButton_Back, "toolButton_Back", "Player/Back.png", 22},
                          {&toolButton_Start, "toolButton_Start", "Player/Start.png", 28},
                          {&toolButton_Forward, "toolButton_Forward", "Player/Forward.png", 22},
                          {&toolButton_Pause, "toolButton_Pause", "Player/Pause.png", 22}};
    for (const Button& b : all) {
        *b.button = named(new QToolButton(panel), b.name);
        (*b.button)->setIcon(QIcon((icon_folder() + b.icon).to_QString()));
        (*b.button)->setIconSize(QSize(b.size, b.size));
        (*b.button)->setAutoRaise(true);
        buttons->addWidget(*b.button);
    }
    horizontalSlider = named(new QSlider(Qt::Horizontal, panel), "horizontalSlider");
    controls->addLayout(buttons);
    controls->addWidget(horizontalSlider);
    layout->addLayout(controls);
}

Panel_protocol::Panel_protocol() : Panel("Protocol", "right")
{
    setupUi(this);
    show_form(this);
}

namespace
{

void register_show_protocol() { adopt_prototype<Show_protocol>(new Show_panel<Show_protocol, Panel_protocol>); }

const Registration show_protocol(graphic_registrations(), 65, "protocol panel", register_show_protocol);

} // namespace

} // namespace CX
