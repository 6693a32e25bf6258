// For the shell's widget tests: a model window without 3-D views over a model of the project,
// the tests' picture files, and answers to file dialogs.
#pragma once

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/model.h"
#include "model/model_view.h"
#include "model/project.h"
#include "shell/panel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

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

// Answers the next file dialog with the file and, when given, the filter.
inline void answer_file_dialog(const QString& file, const QString& filter = {})
{
    QTimer::singleShot(0, [file, filter] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // The dialog shows the filters with their blanks run together.
            if (!filter.isEmpty())
                dialog->selectNameFilter(filter.simplified());
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
}

} // namespace CX::shell_test
