/*
 * Decides whether models may close when some hold unsaved changes. The caller passes the models
 * about to close, the changed ones are picked out, and one question covers them all; its answer
 * lets them close, keeps them open or saves them first. A shared counter, raised while an
 * Unsaved_models_answered object lives, skips the question and lets the changes go.
 */
#include "shell/unsaved_models.h"

#include "core/prototype_repository.h"
#include "formats/storable.h"
#include "model/model.h"
#include "model/project.h"
#include "shell/file_commands.h"
#include "shell/main_window.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace CX
{

namespace
{

// A count and not a flag, so that scopes may nest: with two alive it is 2, and when the inner one
// ends it is 1, which still holds the question back.
int answered = 0;

// A line of the question: the model's file, or that it was never saved.
QString model_line(const Model& model)
{
    const Text& name = model.kit().file_name();
    if (!Storable::is_named(name))
        return "A new model, never saved";
    return QFileInfo(name.to_QString()).absoluteFilePath();
}

enum class Answer { save, discard, cancel };

Answer ask(const std::vector<Model*>& models)
{
    QString list;
    for (const Model* model : models)
        list += "\n    " + model_line(*model);
    const QString text = models.size() == 1 ? "This model has changes that are not saved:" + list
                                            : "These models have changes that are not saved:" + list;
    QMessageBox box(QMessageBox::Warning, "Unsaved changes", text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, Main_window::existing());
    box.setObjectName("unsaved_models");
    box.setInformativeText(models.size() == 1 ? "Save it before it closes?" : "Save them before they close?");
    box.setDefaultButton(QMessageBox::Save);
    // Escape or closing the box counts as Cancel, so dismissing the question loses no changes.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return Answer::save;
    case QMessageBox::Discard:
        return Answer::discard;
    default:
        return Answer::cancel;
    }
}

// Those of the models that changed since they were loaded or saved.
std::vector<Model*> changed_models(const std::vector<Model*>& models)
{
    std::vector<Model*> changed;
    std::copy_if(models.begin(), models.end(), std::back_inserter(changed),
                 [](const Model* model) { return model->kit().changed_since_saved(); });
    return changed;
}

} // namespace

std::vector<Model*> project_models()
{
    Project& project = prototype<Project>();
    std::vector<Model*> models;
    for (int i = 0; i < project.model_count(); ++i)
        models.push_back(&project.model(i));
    return models;
}

bool let_models_close(const std::vector<Model*>& closing)
{
    const std::vector<Model*> models = changed_models(closing);
    // With the answer given beforehand nothing is saved: the models close as if Discard had been
    // chosen.
    if (models.empty() || answered > 0)
        return true;
    switch (ask(models)) {
    case Answer::discard:
        return true;
    case Answer::cancel:
        return false;
    case Answer::save:
        break;
    }
    // The first save that does not succeed stops the closing of all the models; those saved before
    // it stay saved, so a later attempt asks only about models that still count as changed.
    for (Model* model : models)
        if (!save_in_own_file(*model))
            return false;
    return true;
}

Unsaved_models_answered::Unsaved_models_answered() { ++answered; }

Unsaved_models_answered::~Unsaved_models_answered() { --answered; }

} // namespace CX
