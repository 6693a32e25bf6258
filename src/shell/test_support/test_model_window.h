// For the shell's widget tests: a model window without 3-D views over a model of the project,
// the tests' picture files, answers to file dialogs and message boxes, and closing windows
// without keeping changes.
#pragma once

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/model.h"
#include "model/model_view.h"
#include "model/project.h"
#include "shell/main_window.h"
#include "shell/panel.h"
#include "shell/unsaved_models.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace CX::shell_test
{

class Test_model_window : public QWidget, public Model_view, public Model_window
{
public:
    // A new empty model, added to the project.
    Test_model_window() : model_(prototype<Model>().clone()) { prototype<Project>().add_model(model_); }
    Model_view* clone_for(Model&, int) override { return nullptr; }
    bool is_visible() const override { return isVisible(); }
    Model& model() override { return *model_; }
    void fit_to_screen() override {}
    void flush_camera() override {}
    void set_level_of_details(int) override {}
    void set_focus() override {}
    void idle() override {}
    void renew() override {}
    QWidget* current_widget() override { return this; }

private:
    Model* model_;
};

// Takes the project's other models out of it for the scope's life, so that a test of replicas,
// which are the project's models, sees only its own; they come back, after the models made
// meanwhile, at the scope's end.
class Other_models_aside
{
public:
    explicit Other_models_aside(const Model& kept)
    {
        Project& project = prototype<Project>();
        for (int i = project.model_count() - 1; i >= 0; --i)
            if (&project.model(i) != &kept)
                aside_.push_back(project.remove_model_at(i));
    }
    Other_models_aside(const Other_models_aside&) = delete;
    Other_models_aside& operator=(const Other_models_aside&) = delete;
    ~Other_models_aside()
    {
        for (auto model = aside_.rbegin(); model != aside_.rend(); ++model)
            prototype<Project>().add_model(*model);
    }

private:
    std::vector<Model*> aside_;
};

// Saves the widget's picture as name.png in the tests' output folder; true when written.
inline bool save_picture(QWidget& widget, const char* name)
{
    return widget.grab().save((tests_rubbish_folder() + name + ".png").to_QString(), "PNG");
}

// Carries out the deletions that closed widgets asked for (no event loop runs in tests).
inline void let_deletions_happen()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Acts on the next modal dialog of the class once it is up: it may come after another one
// (a question before a file dialog), so it is looked for every 20 ms, for two seconds at most.
template <class Dialog>
void on_next_modal(std::function<void(Dialog&)> act, int tries = 100)
{
    QTimer::singleShot(tries == 100 ? 0 : 20, [act, tries] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
            act(*dialog);
        else if (tries > 0)
            on_next_modal<Dialog>(act, tries - 1);
    });
}

// Answers the next file dialog with the file and, when given, the filter.
inline void answer_file_dialog(const QString& file, const QString& filter = {})
{
    on_next_modal<QFileDialog>([file, filter](QFileDialog& dialog) {
        // The dialog shows the filters with their blanks run together.
        if (!filter.isEmpty())
            dialog.selectNameFilter(filter.simplified());
        dialog.selectFile(file);
        // A shown dialog whose name field has the focus keeps its text on selectFile: typed, as
        // the user does.
        if (auto* typed = dialog.findChild<QLineEdit*>("fileNameEdit"))
            typed->setText(file);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
}

// Answers the next message box with the button; its text and informative text go to shown.
inline void answer_message_box(QMessageBox::StandardButton button, QString* shown = nullptr)
{
    on_next_modal<QMessageBox>([button, shown](QMessageBox& box) {
        if (shown != nullptr)
            *shown = box.text() + "\n" + box.informativeText();
        box.button(button)->click();
    });
}

// Closes every model window as a user does who discards the changes not saved.
inline void discard_and_close_all(Main_window& window)
{
    const Unsaved_models_answered discarded;
    window.close_all_windows();
}

// Closes the window (a model's sub-window) as a user does who discards the changes not saved.
inline void discard_and_close(QWidget& window)
{
    const Unsaved_models_answered discarded;
    window.close();
}

} // namespace CX::shell_test
