// The protocol panel: form, editing and player.
#include "panels/panel_protocol.h"

#include "core/command.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/form_tools.h"
#include "panels/run_panel.h"
#include "shell/shell_commands.h"
#include "simulation/project.h"
#include "simulation/protocol.h"
#include "simulation/simulation_stage.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <memory>

namespace CX
{

namespace
{

// Edits protocols as lines of text and runs their stages in order from a cursor. The chosen
// protocol is shared through resources(), while lines_ holds the text being edited; check() reads
// that text into the protocol, and start() runs only after it succeeds. During a run an event pump
// lets the buttons work, so stop() and pause() set flags that run_stages_from_cursor tests between
// stages. running_ blocks opening, editing and moving the cursor meanwhile, and renew() brings the
// form in line with this state.
const char* const new_protocol = "the new protocol";
const QAbstractItemView::EditTriggers editing_triggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
const char* const file_filter = "Protocols (*.txt *.prt);;All files (*)";

// The list of protocols and the choice among them belong to the Project prototype, not to the
// panel, so they remain when the panel is closed.
Project_resources& resources() { return prototype<Project>().resources(); }

// Runs the stage with the window's events handled after its steps, so that the player's
// buttons work during the run.
void run_stage_handling_events(Protocol& protocol, int i)
{
    // A simulation stage gets the pump through its simulator, which takes it as an added step
    // command; any other stage takes it through set_step_command.
    auto* simulation = dynamic_cast<Simulation_stage*>(&protocol.stage(i));
    if (simulation == nullptr) {
        protocol.stage(i).set_step_command(new_event_pump());
        run_stage(protocol, i);
        return;
    }
    Simulator& simulator = simulation->simulator();
    Command* pump = new_event_pump();
    simulator.add_step_command(pump);
    // The pump must come off after a failure too, or the next run of this simulator would add a
    // second one. The exception goes on to start(), which reports it.
    try {
        run_stage(protocol, i);
    } catch (...) {
        simulator.remove_step_command(pump);
        throw;
    }
    simulator.remove_step_command(pump);
}

QStringList to_strings(const std::vector<Text>& lines)
{
    QStringList strings;
    for (const Text& line : lines)
        strings << line.to_QString();
    return strings;
}

std::vector<Text> to_lines(const QStringList& strings)
{
    std::vector<Text> lines;
    for (const QString& string : strings)
        lines.push_back(Text(string));
    return lines;
}

QToolButton* text_button(QWidget* parent, const char* name, const char* text, const char* tip)
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

void Ui_Panel_protocol::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_protocol");
    panel->setWindowTitle("Form");
    panel->resize(173, 300);
    auto* layout = named(new QVBoxLayout(panel), "vboxLayout");
    splitter = named(new QSplitter(Qt::Vertical, panel), "splitter");
    // A QSplitter takes in widgets created as its children in the order of creation, so the list
    // of protocols stands above the lines of the chosen one.
    listView_Protocols = named(new QListView(splitter), "listView_Protocols");
    listView_Protocol = named(new QListView(splitter), "listView_Protocol");
    layout->addWidget(splitter);
    auto* edit = named(new QHBoxLayout, "hboxLayout_Edit");
    edit->setSpacing(0);
    toolButton_Open = text_button(panel, "toolButton_Open", "Open", "Open a protocol file");
    toolButton_Save = text_button(panel, "toolButton_Save", "Save", "Save the protocol's lines");
    toolButton_Add = text_button(panel, "toolButton_Add", "+", "Add a line after the chosen one");
    toolButton_Remove = text_button(panel, "toolButton_Remove", "-", "Remove the chosen line");
    for (QToolButton* button : {toolButton_Open, toolButton_Save, toolButton_Add, toolButton_Remove})
        edit->addWidget(button);
    edit->addStretch();
    layout->addLayout(edit);
    label_Message = named(new QLabel(panel), "label_Message");
    label_Message->setWordWrap(true);
    label_Message->setStyleSheet("color: #b00000");
    label_Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_Message);
    auto* controls = named(new QVBoxLayout, "vboxLayout1");
    auto* buttons = named(new QHBoxLayout, "hboxLayout");
    buttons->setSpacing(0);
    // button points to the member pointer, so the loop below can create the button and store it in
    // the form.
    struct Button {
        QToolButton** button;
        const char* name;
        const char* icon;
        int size;
        const char* tip;
    };
    const Button all[] = {{&toolButton_Stop, "toolButton_Stop", "Player/Stop.png", 22, "Stop"},
                          {&toolButton_Back, "toolButton_Back", "Player/Back.png", 22, "Previous stage"},
                          {&toolButton_Start, "toolButton_Start", "Player/Start.png", 28, "Run the stages"},
                          {&toolButton_Forward, "toolButton_Forward", "Player/Forward.png", 22, "Next stage"},
                          {&toolButton_Pause, "toolButton_Pause", "Player/Pause.png", 22, "Pause"}};
    for (const Button& b : all) {
        *b.button = named(new QToolButton(panel), b.name);
        (*b.button)->setIcon(QIcon((icon_folder() + b.icon).to_QString()));
        (*b.button)->setIconSize(QSize(b.size, b.size));
        (*b.button)->setAutoRaise(true);
        (*b.button)->setToolTip(b.tip);
        buttons->addWidget(*b.button);
    }
    horizontalSlider = named(new QSlider(Qt::Horizontal, panel), "horizontalSlider");
    controls->addLayout(buttons);
    controls->addWidget(horizontalSlider);
    layout->addLayout(controls);
}

Panel_protocol::Panel_protocol()
    : Panel("Protocol", "right"), protocols_(new QStringListModel(this)), lines_(new QStringListModel(this))
{
    setupUi(this);
    show_form(this);
    listView_Protocols->setModel(protocols_);
    listView_Protocols->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_Protocol->setModel(lines_);
    listView_Protocol->setEditTriggers(editing_triggers);
    label_Message->hide();
    connect(listView_Protocols, &QListView::clicked, this, &Panel_protocol::choose_protocol);
    // Sent when a line has been edited. Loading a whole list resets the model and does not send
    // it, so opening or choosing a protocol does not start a check.
    connect(lines_, &QStringListModel::dataChanged, this, [this] { check(); });
    connect(toolButton_Open, &QToolButton::clicked, this, &Panel_protocol::open);
    connect(toolButton_Save, &QToolButton::clicked, this, &Panel_protocol::save);
    connect(toolButton_Add, &QToolButton::clicked, this, &Panel_protocol::add_line);
    connect(toolButton_Remove, &QToolButton::clicked, this, &Panel_protocol::remove_line);
    connect(toolButton_Stop, &QToolButton::clicked, this, &Panel_protocol::stop);
    connect(toolButton_Back, &QToolButton::clicked, this, &Panel_protocol::back);
    connect(toolButton_Start, &QToolButton::clicked, this, &Panel_protocol::start);
    connect(toolButton_Forward, &QToolButton::clicked, this, &Panel_protocol::forward);
    connect(toolButton_Pause, &QToolButton::clicked, this, &Panel_protocol::pause);
    connect(horizontalSlider, &QSlider::valueChanged, this, &Panel_protocol::set_position);
    // The lines go in before renew(), which selects the cursor's row among them.
    lines_->setStringList(to_strings(protocol().lines()));
    renew();
}

Protocol& Panel_protocol::protocol() { return *resources().protocol; }

// The name under which the text is read: the file name, or a fixed phrase while the protocol has
// no name.
Text Panel_protocol::source() const
{
    const Text& name = resources().protocol->name();
    return name.size() > 0 ? name : Text(new_protocol);
}

// ---- Files and editing ----

void Panel_protocol::open()
{
    const QString file = QFileDialog::getOpenFileName(this, "Open protocol", QString(), file_filter);
    if (!file.isEmpty())
        open_file(Text(file));
}

void Panel_protocol::open_file(const Text& file_name)
{
    // Loading during a run could replace the stages that the run loop is going through.
    if (running_)
        return;
    run_for_user([&] {
        Array_of_own<Protocol>& all = resources().protocols;
        Protocol* found = nullptr;
        // A file that is already in the list is loaded again into its own entry, so opening it
        // twice adds no second one. The names must be equal character for character.
        for (int i = 0; i < all.size() && found == nullptr; ++i)
            if (all.at(i).name() == file_name)
                found = &all.at(i);
        if (found != nullptr) {
            found->load(file_name);
        } else {
            // The unique_ptr owns the new protocol until its file has loaded. If load throws, the
            // object is deleted and the list stays as it was; release() then hands it over to the
            // list.
            auto made = std::make_unique<Protocol_impl>(file_name);
            made->load(file_name);
            found = made.get();
            all.add(made.release());
        }
        // Reached only after a successful load, so a file that cannot be read leaves the earlier
        // choice in place.
        resources().protocol = found;
        found->set_model(&current_model());
        lines_->setStringList(to_strings(found->lines()));
        say("");
        user().status("The protocol " + file_name + " has " + Text(found->stage_count()) + " stages.");
    });
    renew();
}

void Panel_protocol::save()
{
    const Text name = resources().protocol->name();
    // A named protocol is written to its own file without a question. The dialog gives an empty
    // name when the user cancels, and then nothing is saved.
    const QString file = name.size() > 0 ? name.to_QString()
                                         : QFileDialog::getSaveFileName(this, "Save protocol", QString(), file_filter);
    if (!file.isEmpty())
        save_file(Text(file));
}

void Panel_protocol::save_file(const Text& file_name)
{
    if (running_)
        return;
    const bool saved = run_for_user([&] {
        // Writes the lines as they stand in the editor, even when check() did not accept them.
        // Binary mode keeps each line end a single '\n' on every platform.
        std::ofstream file(file_name.c_str(), std::ios::binary);
        for (const QString& line : lines_->stringList())
            file << Text(line).c_str() << '\n';
        // Closing writes out what is still buffered, so the test below also catches an error that
        // shows only then, such as a full disk.
        file.close();
        if (!file)
            throw Text("The protocol was not saved: ") + file_name + " could not be written.";
    });
    // The file read back names the protocol and checks what was written.
    if (saved)
        open_file(file_name);
}

void Panel_protocol::add_line()
{
    if (running_)
        return;
    // The new line goes below the chosen one, or to the end when none is chosen: with row 2 chosen
    // it becomes row 3, without a choice in five lines it becomes row 5.
    const int row =
        listView_Protocol->currentIndex().isValid() ? listView_Protocol->currentIndex().row() + 1 : lines_->rowCount();
    lines_->insertRows(row, 1);
    const QModelIndex index = lines_->index(row);
    listView_Protocol->setCurrentIndex(index);
    // No check is made here, since the line is still empty; it follows through dataChanged once
    // the user has typed the text.
    listView_Protocol->edit(index);
}

void Panel_protocol::remove_line()
{
    if (running_ || !listView_Protocol->currentIndex().isValid())
        return;
    lines_->removeRows(listView_Protocol->currentIndex().row(), 1);
    // Removing rows does not send dataChanged, so the check has to be called by hand.
    check();
}

// Brings the protocol in line with the edited text and returns whether it can be run. On failure
// the message stays under the lines while the text remains as typed.
bool Panel_protocol::check()
{
    const std::vector<Text> lines = to_lines(lines_->stringList());
    // Text equal to what the protocol already holds is not read again. The stage count is tested
    // too, so that an unchanged protocol without stages still gets the message below.
    if (lines == protocol().lines() && protocol().stage_count() > 0) {
        say("");
        return true;
    }
    // Also true for an empty list, because none_of finds no stage line in it.
    if (std::none_of(lines.begin(), lines.end(), is_stage_line)) {
        say("The protocol has no stages yet: add a line (+) and type a stage.");
        return false;
    }
    try {
        protocol().read(source(), lines);
        say("");
        renew();
        return true;
    } catch (const Text& message) {
        say(message);
    } catch (...) {
        // The lambda throws the exception being handled once more, so that run_for_user deals with
        // it like a failure of any other action.
        run_for_user([] { throw; });
    }
    return false;
}

void Panel_protocol::say(const Text& message)
{
    label_Message->setText(message.to_QString());
    // An empty text hides the label, so say("") clears an earlier message.
    label_Message->setVisible(message.size() > 0);
}

// ---- Player ----

void Panel_protocol::start()
{
    if (running_)
        return;
    if (!check()) {
        user().error(Text(label_Message->text()));
        return;
    }
    Text failure;
    if (!run_keeping_failure([this] { run_stages_from_cursor(); }, failure))
        user().status(run_end_text(Run_end::failed, failure));
    // The run has already cleared running_, on failure as well, but the buttons change only here.
    renew();
}

void Panel_protocol::run_stages_from_cursor()
{
    Protocol& p = protocol();
    Model& model = current_model();
    p.set_model(&model);
    Model_kit& kit = model.kit();
    const Run_controls_hold hold;
    ++kit.busy;
    const Busy_guard busy(kit);
    // Marks the panel as running for as long as this object lives, and clears requests left from
    // the last run. Its destructor also runs when a stage throws, so the panel cannot stay locked.
    struct Running {
        Panel_protocol& panel;
        explicit Running(Panel_protocol& panel) : panel(panel)
        {
            panel.running_ = true;
            panel.stop_requested_ = panel.pause_requested_ = false;
            panel.renew();
        }
        ~Running() { panel.running_ = false; }
    } running(*this);
    const int count = p.stage_count();
    // Starts at the cursor, not at the first stage: with position 2 of 5, stages 3 to 5 run. The
    // flags are looked at only between stages; a stage under way is ended by the stop() call made
    // on it.
    for (int i = std::max(0, p.cursor().position); i < count && !stop_requested_ && !pause_requested_; ++i) {
        // Set before the stage runs, because stop() and pause() find the running stage through the
        // cursor. After a failure it still points at the stage that failed.
        p.cursor().position = i;
        show_position();
        user().status("Stage " + Text(i + 1) + " of " + Text(count) + ": " + p.stage(i).intention().name());
        run_stage_handling_events(p, i);
    }
    // A stop goes back to the first stage and wins if both were requested. A pause leaves the
    // cursor on the interrupted stage, so the next start calls that stage again.
    if (stop_requested_) {
        p.cursor().position = 0;
        user().status(run_end_text(Run_end::stopped_by_user));
    } else if (pause_requested_) {
        user().status("Pause at stage " + Text(p.cursor().position + 1) + ".");
    } else {
        user().status(run_end_text(Run_end::finished));
    }
}

void Panel_protocol::stop()
{
    // Without a run the button only moves the cursor back to the first stage.
    if (!running_) {
        set_position(0);
        return;
    }
    // Both steps are needed: the flag keeps the loop from going on to the next stage, and the call
    // below ends the present one.
    stop_requested_ = true;
    protocol().stage(protocol().cursor().position).stop();
}

void Panel_protocol::pause()
{
    if (!running_)
        return;
    pause_requested_ = true;
    protocol().stage(protocol().cursor().position).stop();
}

// May ask for -1 at the first stage, as forward() may go one past the last; set_position brings
// both back into range.
void Panel_protocol::back() { set_position(protocol().cursor().position - 1); }

void Panel_protocol::forward() { set_position(protocol().cursor().position + 1); }

void Panel_protocol::set_position(int position)
{
    // With no stages the upper bound below would be -1, and std::clamp is undefined when it lies
    // under the lower one.
    if (running_ || protocol().stage_count() == 0)
        return;
    protocol().cursor().position = std::clamp(position, 0, protocol().stage_count() - 1);
    protocol().cursor().go();
    show_position();
}

void Panel_protocol::choose_protocol(const QModelIndex& index)
{
    Array_of_own<Protocol>& all = resources().protocols;
    if (running_ || !index.isValid() || index.row() >= all.size())
        return;
    // The row can serve as the array index because renew() fills the list in the order of the
    // array.
    resources().protocol = &all.at(index.row());
    protocol().set_model(&current_model());
    lines_->setStringList(to_strings(protocol().lines()));
    say("");
    renew();
}

void Panel_protocol::closeEvent(QCloseEvent* event)
{
    // The run loop is a method of this panel and is still on the stack when the pump delivers this
    // event, so the panel has to stay until the run ends.
    if (running_) {
        event->ignore();
        return;
    }
    Panel::closeEvent(event);
}

// ---- Renew ----

void Panel_protocol::renew()
{
    QStringList names;
    // Stays -1 when the chosen protocol is not in the list; the model then gives an invalid index
    // and no row is current.
    int current = -1;
    const Array_of_own<Protocol>& all = resources().protocols;
    for (int i = 0; i < all.size(); ++i) {
        // The file's name alone; the folder shows in the list's tip.
        names << (all.at(i).name().size() > 0 ? QFileInfo(all.at(i).name().to_QString()).fileName()
                                              : QString(new_protocol));
        // Compares addresses, not names, since several protocols may have no name.
        if (&all.at(i) == resources().protocol)
            current = i;
    }
    protocols_->setStringList(names);
    // Setting the string list resets the model and loses the current row, so it has to be chosen
    // again afterwards.
    listView_Protocols->setCurrentIndex(protocols_->index(current));
    listView_Protocols->setToolTip(source().to_QString());
    // Stop is in neither group, because it also has a use without a run: it takes the cursor back
    // to the start.
    for (QWidget* idle_only : std::initializer_list<QWidget*>{toolButton_Start, toolButton_Back, toolButton_Forward,
                                                              horizontalSlider, listView_Protocols, toolButton_Open,
                                                              toolButton_Save, toolButton_Add, toolButton_Remove})
        idle_only->setEnabled(!running_);
    toolButton_Pause->setEnabled(running_);
    // The lines are not disabled during a run, only closed to editing, so the current stage still
    // shows as the chosen row.
    listView_Protocol->setEditTriggers(running_ ? QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers)
                                                : editing_triggers);
    show_position();
}

void Panel_protocol::show_position()
{
    Protocol& p = protocol();
    {
        // Without the blocker, setting the slider would send valueChanged to set_position, which
        // moves the cursor and calls this method again.
        const QSignalBlocker blocker(horizontalSlider);
        horizontalSlider->setRange(0, std::max(0, p.stage_count() - 1));
        horizontalSlider->setValue(p.cursor().position);
    }
    // The cursor's stage is the line it was read from: blank lines have no stage.
    int stage = -1;
    const std::vector<Text>& lines = p.lines();
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        if (!is_stage_line(lines[row]))
            continue;
        // Counts stage lines only: with a stage, a blank line and a stage, position 1 selects row
        // 2. The rows come from the text last read, which can differ from the editor's until
        // check() accepts it.
        if (++stage == p.cursor().position) {
            listView_Protocol->setCurrentIndex(lines_->index(row));
            break;
        }
    }
}

void register_show_protocol() { adopt_prototype<Show_protocol>(new Show_panel<Show_protocol, Panel_protocol>); }

} // namespace CX
