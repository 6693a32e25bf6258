#include "shell/file_commands.h"

#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/user.h"
#include "formats/file_filters.h"
#include "model/add_builder.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_view.h"
#include "model/project.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/panel.h"

#include <QFileDialog>
#include <QFileInfo>

namespace CX
{

namespace
{

// The model shown in the current model window, or null.
Model* window_model()
{
    Model_view* view = dynamic_cast<Model_view*>(current_model_window());
    return view == nullptr ? nullptr : &view->model();
}

void register_file_commands()
{
    adopt_prototype<Open>(new Qt_open);
    adopt_prototype<Add>(new Qt_add);
    adopt_prototype<Pull_on>(new Qt_pull_on);
    adopt_prototype<Save_as>(new Qt_save_as);
    adopt_prototype<Save>(new Qt_save);
    adopt_prototype<Save_all>(new Qt_save_all);
}

const Registration file_commands(graphic_registrations(), Start_place::file_commands, "file commands",
                                 register_file_commands);

} // namespace

QString& Current_folder::folder() { return same_folder_mode ? default_work_folder() : own_folder_; }

QStringList Qt_choose_file::list_filters(int mode) const
{
    CX_REQUIRE(mode == 0 || mode == 1, "A file dialog reads (0) or writes (1).");
    QStringList list;
    const File_dialog_mode dialog_mode = mode == 0 ? File_dialog_mode::read : File_dialog_mode::write;
    for (const Text& filter : file_filters(dialog_mode, Text(remembered_filter_)))
        list << filter.to_QString();
    return list;
}

bool Qt_choose_file::choose(const QString& caption, Choice choice, QStringList& files, QString& filter)
{
    Main_window* window = Main_window::instance();
    QFileDialog dialog(window, caption, folder(), "");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setMinimumHeight(window->height() * 4 / 5);
    dialog.setMinimumWidth(window->width() * 3 / 4);
    dialog.setViewMode(QFileDialog::List);
    dialog.setNameFilters(list_filters(choice == file_to_write ? 1 : 0));
    if (choice == file_to_write) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix("cxm");
    } else
        dialog.setFileMode(choice == several_files ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    files = dialog.selectedFiles();
    filter = dialog.selectedNameFilter();
    remembered_filter_ = filter;
    folder() = files.front();
    return true;
}

void Qt_open::execute()
{
    QStringList files;
    QString filter;
    if (!choose("Open file", several_files, files, filter))
        return;
    files.sort(Qt::CaseSensitive);
    const Text type = file_type_of_filter(Text(filter));
    for (const QString& file : files) {
        folder() = file;
        run_for_user([&] { open_model_file(Text(file), type); });
    }
}

void Qt_add::execute()
{
    QStringList files;
    QString filter;
    if (choose("Choose a file to add", one_file, files, filter))
        // The add builder reads the addition and shows it for placing before it is merged.
        current_model().kit().add_builder().load(Text(files.front()).c_str(),
                                                 file_type_of_filter(Text(filter)).c_str());
}

void Qt_pull_on::execute()
{
    QStringList files;
    QString filter;
    if (choose("Choose a file to pull on", one_file, files, filter))
        current_model().pull_on(Text(files.front()), file_type_of_filter(Text(filter)));
}

void Qt_save_as::save(Model& model)
{
    QStringList files;
    QString filter;
    if (choose("Save file as ...", file_to_write, files, filter) && model.save_as(Text(files.front()), Text(filter)))
    {
        // The tab shows the file name, the titles its base.
        const QFileInfo info(model.kit().file_name().to_QString());
        Main_window::instance()->rename_current_model_window(info.fileName(), info.completeBaseName());
    }
}

void Qt_save_as::execute()
{
    if (Model* model = window_model())
        save(*model);
}

void save_in_own_file(Model& model)
{
    if (!model.kit().parts().can_save()) {
        Qt_save_as().save(model);
        return;
    }
    const Text name = model.kit().file_name();
    if (model.save()) {
        user().status("File " + name + " saved.");
        return;
    }
    user().status("Can not save file " + name);
    user().error("Can not save file " + name);
}

void Qt_save::execute()
{
    if (Model* model = window_model())
        save_in_own_file(*model);
}

void Qt_save_all::execute()
{
    Project& project = prototype<Project>();
    for (int i = 0; i < project.model_count(); ++i) {
        Model& model = project.model(i);
        if (!model.kit().parts().can_save())
            model.kit().views().set_focus();
        run_for_user([&] { save_in_own_file(model); });
    }
}

} // namespace CX
