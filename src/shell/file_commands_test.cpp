// The File menu's commands and the window's closing as a user meets them: Save as writes the
// file its question names, whatever extension was typed under another filter, and leaves the
// other file alone; a new model's dialog starts untitled in the last folder; the status line
// says what was saved where; closing the window or File > Exit with models not saved asks once,
// and Save, Discard and Cancel do what they say; a file that cannot be read leaves no model
// window and raises a box that names the file and the reason, never the program's source.
#include "shell/file_commands.h"

#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/add_builder.h"
#include "model/builder.h"
#include "model/model.h"
#include "model/project.h"
#include "shell/failure_box.h"
#include "shell/main_window.h"
#include "shell/shell_commands.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "shell/unsaved_models.h"
#include "testing/test.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>

namespace CX
{

namespace
{

QString folder() { return (tests_rubbish_folder() + "file_commands/").to_QString(); }

void write(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(bytes);
}

QByteArray contents(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
}

// A model window over a model of three atoms, a new one or named after the file.
Model& model_in_window(Main_window& window, const QString& file = "New.cxm")
{
    auto* model_window = new shell_test::Test_model_window;
    window.add_model_window(model_window, file);
    Model& model = model_window->model();
    model.kit().set_file_name(Text(file));
    Default_builder build;
    for (const char* symbol : {"C", "O", "N"})
        build.add_atom(model, Element(symbol))->set_position_raw(model.atom_count() * 1.3, 0.2, 0);
    build.add_bond(model, model.atom(0), model.atom(1), Order(1));
    return model;
}

// The filter of the Save-as dialog that names the extension.
QString filter_for(const char* extension)
{
    for (const QString& filter : Qt_save_as().list_filters(1))
        if (filter.contains(QString("*.") + extension))
            return filter;
    return {};
}

// Closes the window's file dialog, if one is up, a moment from now.
void cancel_file_dialog_later()
{
    QTimer::singleShot(300, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

// Whether the text shows the program's own source or build time.
bool shows_source(const QString& text)
{
    return text.contains(".cpp") || text.contains(".h,") || (text.contains(" line 1") && text.contains(", 20"));
}

} // namespace

class File_commands_test : public Test
{
public:
    File_commands_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Main_window_user_scope messages_in_window;
        register_shell_commands();
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        // The dialogs move the folder that every file command shares: it is put back at the end.
        const QString shared_folder = default_work_folder();
        same_folder_mode = true;
        save_as_writes_what_it_asks_about(window);
        end_sub_test();
        new_model_starts_untitled(window);
        end_sub_test();
        closing_with_models_not_saved(window);
        end_sub_test();
        failures_in_a_box(window);
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
        default_work_folder() = shared_folder;
    }

private:
    // Typed names against the chosen filter: a name typed with the extension of a format that
    // can be written is written in that format, one without an extension takes the filter's; the
    // question names the file to be written, and only that file is written.
    void save_as_writes_what_it_asks_about(Main_window& window)
    {
        Model& model = model_in_window(window);
        struct Case {
            const char* kept;   // a file there before, which must stay as it was
            const char* asked;  // a file there before that the question names, or ""
            const char* filter; // the extension of the filter chosen
            const char* typed;  // the name typed
            QMessageBox::StandardButton answer;
            const char* written; // the file written, or "" for none
        };
        const Case cases[] = {
            {"victim2.cxm", "victim2.pdb", "cxm", "victim2.pdb", QMessageBox::No, ""},
            {"victim2.cxm", "victim2.pdb", "cxm", "victim2.pdb", QMessageBox::Yes, "victim2.pdb"},
            {"victim.cxm", "", "cxm", "victim.xyz", QMessageBox::NoButton, "victim.xyz"},
            {"victim3.pdb", "victim3.cxm", "pdb", "victim3.cxm", QMessageBox::Yes, "victim3.cxm"},
            {"victim4.cxm", "", "xyz", "victim4", QMessageBox::NoButton, "victim4.xyz"},
        };
        for (const Case& c : cases) {
            const QString kept = folder() + c.kept;
            write(kept, "KEEP");
            if (*c.asked != '\0')
                write(folder() + c.asked, "ASKED");
            if (*c.written != '\0' && *c.asked == '\0')
                QFile::remove(folder() + c.written);
            QString asked;
            shell_test::answer_file_dialog(folder() + c.typed, filter_for(c.filter));
            if (c.answer != QMessageBox::NoButton)
                shell_test::answer_message_box(c.answer, &asked);
            if (c.answer == QMessageBox::No)
                cancel_file_dialog_later();
            const Text name = Text(c.typed) + " as " + c.filter;
            Qt_save_as().execute();
            CX_CHECK_MSG(name + ": " + Text(contents(kept).constData()), contents(kept) == "KEEP");
            if (*c.asked != '\0')
                CX_CHECK_MSG(name + " asked: " + Text(asked),
                             asked.startsWith(QDir(folder()).filePath(c.asked) + " already exists."));
            if (*c.written == '\0') {
                CX_CHECK_MSG(name, contents(folder() + c.asked) == "ASKED");
                continue;
            }
            const QString written = QDir(folder()).filePath(c.written);
            CX_CHECK_MSG(name + " wrote " + Text(written),
                         contents(written).size() > 20 && model.kit().file_name() == Text(written));
            CX_CHECK_MSG(Text(window.status_label->text()),
                         window.status_label->text().endsWith("File " + written + " saved."));
            CX_CHECK(window.model_tab_bar->tabText(window.model_tab_bar->currentIndex()) == c.written);
            CX_CHECK(!model.kit().changed_since_saved());
        }
        CX_CHECK(shell_test::save_picture(window, "file_commands_saved"));
    }

    // A model never saved: its dialog starts with "untitled" and the native extension in the
    // folder of the last file chosen; a named one starts with its own file and the filter of
    // its format.
    void new_model_starts_untitled(Main_window& window)
    {
        model_in_window(window);
        QString proposed, filter;
        const auto read_and_cancel = [&proposed, &filter] {
            QTimer::singleShot(0, [&proposed, &filter] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    proposed = dialog->selectedFiles().value(0);
                    filter = dialog->selectedNameFilter();
                    dialog->reject();
                }
            });
        };
        read_and_cancel();
        Qt_save_as().execute();
        CX_CHECK_MSG(Text(proposed), proposed == QDir(folder()).filePath("untitled.cxm"));
        write(folder() + "untitled.cxm", "THERE");
        read_and_cancel();
        Qt_save_as().execute();
        CX_CHECK_MSG(Text(proposed), proposed == QDir(folder()).filePath("untitled 2.cxm"));
        model_in_window(window, folder() + "named.pdb");
        read_and_cancel();
        Qt_save_as().execute();
        CX_CHECK_MSG(Text(proposed) + " " + Text(filter),
                     proposed == QDir(folder()).filePath("named.pdb") && filter.startsWith("Protein Data Bank"));
    }

    // One question for all the models not saved, when the window closes or File > Exit is
    // chosen; Cancel keeps everything open.
    void closing_with_models_not_saved(Main_window& window)
    {
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
        // The models of the windows before, which their test windows leave in the project.
        Project& project = prototype<Project>();
        while (project.model_count() > 0)
            delete project.remove_model_at(0);
        window.show();
        const QString file = folder() + "kept.cxm";
        Model& named = model_in_window(window, file);
        CX_CHECK(save_in_own_file(named) && !named.kit().changed_since_saved());
        const QByteArray saved = contents(file);
        named.atom(0).set_position_raw(7, 7, 7);
        Model& unnamed = model_in_window(window);
        const auto close_window = [&window] {
            QCloseEvent close;
            QApplication::sendEvent(&window, &close);
            return close.isAccepted();
        };

        QString asked;
        shell_test::answer_message_box(QMessageBox::Cancel, &asked);
        CX_CHECK(!close_window());
        CX_CHECK_MSG(Text(asked), asked.contains("These models have changes that are not saved") &&
                                      asked.contains(file) && asked.contains("A new model, never saved"));
        CX_CHECK(window.isVisible() && prototype<Project>().model_count() == 2 && contents(file) == saved);

        // File > Exit asks the same.
        shell_test::answer_message_box(QMessageBox::Cancel, &asked);
        Own<Cloneable_command> exit(prototype<Exit>().clone());
        exit().execute();
        CX_CHECK(window.isVisible() && asked.contains(file));

        // Save writes the named model in its file and the new one through Save as; a Save as
        // cancelled keeps the window open.
        shell_test::answer_message_box(QMessageBox::Save);
        cancel_file_dialog_later();
        CX_CHECK(!close_window());
        CX_CHECK(contents(file) != saved && !named.kit().changed_since_saved() && unnamed.kit().changed_since_saved());
        shell_test::answer_message_box(QMessageBox::Save);
        shell_test::answer_file_dialog(folder() + "new_one.cxm", filter_for("cxm"));
        CX_CHECK(close_window());
        CX_CHECK(contents(folder() + "new_one.cxm").size() > 20 && !unnamed.kit().changed_since_saved());

        // Discard closes without writing; nothing to save closes without a question.
        window.show();
        unnamed.atom(1).set_position_raw(-3, 0, 0);
        const QByteArray before_discard = contents(folder() + "new_one.cxm");
        shell_test::answer_message_box(QMessageBox::Discard, &asked);
        CX_CHECK(close_window());
        CX_CHECK(contents(folder() + "new_one.cxm") == before_discard && asked.startsWith("This model has"));
        window.show();
        unnamed.atom(1).set_position_raw(-3, 0, 0);
        unnamed.kit().mark_saved();
        asked.clear();
        shell_test::answer_message_box(QMessageBox::Cancel, &asked);
        CX_CHECK(close_window() && asked.isEmpty());
        window.show();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

    // Load and save failures in a box as well as in the Warn pane, naming the file and the
    // reason and nothing of the program's source; a file that cannot be read leaves no window.
    void failures_in_a_box(Main_window& window)
    {
        const QString broken = folder() + "broken.pdb";
        write(broken, "ATOM      1  N   ALA A   1      11.1O4  6.134  -6.504  1.00  0.00           N\n");
        const int models = prototype<Project>().model_count();
        const int windows = window.mdi_area->subWindowList().size();
        shell_test::answer_file_dialog(broken);
        Qt_open().execute();
        CX_CHECK_MSG(Text(prototype<Project>().model_count()), prototype<Project>().model_count() == models &&
                                                                   window.mdi_area->subWindowList().size() == windows);
        QMessageBox* box = failure_box();
        CX_CHECK(box != nullptr && box->windowTitle() == "Open file");
        if (box != nullptr) {
            CX_CHECK_MSG(Text(box->text()), box->text().contains("broken.pdb") && !shows_source(box->text()));
            CX_CHECK(shell_test::save_picture(*box, "file_commands_failure_box"));
            box->close();
        }

        // A save into a folder that is not there.
        Model& model = model_in_window(window, folder() + "no_such_folder/model.cxm");
        CX_CHECK(!save_in_own_file(model));
        box = failure_box();
        CX_CHECK(box != nullptr && box->windowTitle() == "Save file");
        if (box != nullptr) {
            CX_CHECK_MSG(Text(box->text()),
                         box->text().contains("no_such_folder/model.cxm") && !shows_source(box->text()));
            box->close();
        }
        CX_CHECK(window.status_label->text().endsWith("Can not save file " + folder() + "no_such_folder/model.cxm"));

        // File > Add of a file that cannot be read adds nothing.
        shell_test::answer_file_dialog(broken);
        Qt_add().execute();
        CX_CHECK(!model.kit().add_builder().has_addition() && failure_box() != nullptr);
        if (failure_box() != nullptr)
            failure_box()->close();
        shell_test::let_deletions_happen();
    }
};

static File_commands_test file_commands_test;

} // namespace CX
