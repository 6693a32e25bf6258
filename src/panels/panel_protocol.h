// The protocol panel: the player of protocols, the lists of simulation stages. The protocols of
// the project, the lines of the current one, edited in place and checked line by line by the
// engine's protocol reader, opened from and saved to protocol files; five player buttons and a
// position slider run the stages on the current model from the cursor on, stop, pause, and move
// the cursor.
#pragma once

#include "core/text.h"
#include "shell/panel.h"

#include <vector>

class QLabel;
class QListView;
class QSlider;
class QSplitter;
class QStringListModel;
class QToolButton;

namespace CX
{

class Protocol;

class Ui_Panel_protocol
{
public:
    void setupUi(QWidget* panel);

    QSplitter* splitter;
    QListView *listView_Protocols, *listView_Protocol;
    QToolButton *toolButton_Open, *toolButton_Save, *toolButton_Add, *toolButton_Remove;
    QLabel* label_Message;
    QToolButton *toolButton_Stop, *toolButton_Back, *toolButton_Start, *toolButton_Forward, *toolButton_Pause;
    QSlider* horizontalSlider;
};

class Panel_protocol : public Panel, public Ui_Panel_protocol, public Dynamic_singleton<Panel_protocol>
{
    Q_OBJECT

public:
    Panel_protocol();

    // Reads the file into a protocol of the project named after it (a new one the first time)
    // and makes that protocol current; a file that does not read is reported and changes nothing.
    void open_file(const Text& file_name);
    // Writes the lines shown into the file; the current protocol takes that name.
    void save_file(const Text& file_name);
    bool running() const { return running_; }

public slots:
    // Checks the lines shown: the current protocol takes their stages when every line reads;
    // otherwise the message (file and line) shows under the lists and the protocol stays.
    bool check();
    void open();
    void save();
    void add_line();
    void remove_line();
    // Runs the stages from the cursor to the end on the current model, handling the window's
    // events meanwhile.
    void start();
    // Ends the run (the cursor goes back to the first stage).
    void stop();
    // Ends the run with the cursor left on the stage that was running.
    void pause();
    void back();
    void forward();
    void set_position(int position);
    void choose_protocol(const QModelIndex& index);

protected:
    // While the stages run the panel stays open.
    void closeEvent(QCloseEvent* event) override;

private:
    Protocol& protocol();
    // The name the messages give the lines shown: the protocol's file, or "the new protocol".
    Text source() const;
    // The lists, the slider and the buttons after the project's protocols and the cursor.
    void renew();
    void show_position();
    void say(const Text& message);
    void run_stages_from_cursor();

    QStringListModel* protocols_;
    QStringListModel* lines_;
    bool running_ = false;
    bool stop_requested_ = false;
    bool pause_requested_ = false;
};

// Registers the shell's Show_protocol command, which brings this panel to front.
void register_show_protocol();

} // namespace CX
