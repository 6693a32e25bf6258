#include "shell/file_commands.h"

#include "core/prototype_repository.h"
#include "core/user.h"
#include "formats/file_filters.h"
#include "formats/storable.h"
#include "model/add_builder.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_view.h"
#include "model/project.h"
#include "shell/failure_box.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/panel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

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

} // namespace

void register_file_commands()
{
    adopt_prototype<Open>(new Qt_open);
    adopt_prototype<Add>(new Qt_add);
    adopt_prototype<Pull_on>(new Qt_pull_on);
    adopt_prototype<Save_as>(new Qt_save_as);
    adopt_prototype<Save>(new Qt_save);
    adopt_prototype<Save_all>(new Qt_save_all);
}

namespace
{

// The filter of the list that writes the format, or empty.
QString filter_of_format(const QStringList& filters, const Text& format)
{
    for (const QString& filter : filters)
        if (file_type_of_filter(Text(filter)) == format)
            return filter;
    return {};
}

// The filter that writes the format the file's extension names, or empty.
QString filter_of_extension(const QString& file)
{
    QStringList filters;
    for (const Text& filter : file_filters(File_dialog_mode::write, ""))
        filters << filter.to_QString();
    return filter_of_format(filters, Storable::file_type_of(Text(file)));
}

// The file a save dialog writes: the name chosen as typed when its extension names a format
// that can be written (the format follows the name), else with the extension of the filter.
QString written_file(const QString& chosen, const QString& filter)
{
    if (!filter_of_extension(chosen).isEmpty())
        return chosen;
    return Storable::name_to_write(Text(chosen), Text(filter)).to_QString();
}

// A save dialog whose question before replacing a file names the file that will be written,
// which the filter chosen may have given another extension than the name typed.
class Save_file_dialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void done(int result) override
    {
        if (result == QDialog::Accepted && acceptMode() == QFileDialog::AcceptSave && !selectedFiles().isEmpty()) {
            const QString file = written_file(selectedFiles().front(), selectedNameFilter());
            if (QFileInfo::exists(file) &&
                QMessageBox::question(this, windowTitle(), file + " already exists.\nDo you want to replace it?",
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                return;
        }
        QFileDialog::done(result);
    }
};

// The folder of a remembered place, which is the last file chosen or a folder.
QString folder_of(const QString& place)
{
    const QFileInfo info(place);
    return info.isDir() || place.isEmpty() ? place : info.absolutePath();
}

// "untitled" with the extension, numbered when taken, in the folder.
QString untitled_file(const QString& folder, const QString& extension)
{
    const QDir dir(folder);
    QString name = "untitled." + extension;
    for (int n = 2; dir.exists(name); ++n)
        name = QString("untitled %1.").arg(n) + extension;
    return dir.filePath(name);
}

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

bool Qt_choose_file::choose(const QString& caption, Choice choice, QStringList& files, QString& filter,
                            const QString& proposed_file, const QString& proposed_filter)
{
    Main_window* window = Main_window::instance();
    Save_file_dialog dialog(window, caption, proposed_file.isEmpty() ? folder() : proposed_file, "");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setMinimumHeight(window->height() * 4 / 5);
    dialog.setMinimumWidth(window->width() * 3 / 4);
    dialog.setViewMode(QFileDialog::List);
    dialog.setNameFilters(list_filters(choice == file_to_write ? 1 : 0));
    if (choice == file_to_write) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // No default suffix: a name typed without an extension takes the filter's (written_file),
        // and one the dialog added would pass for an extension typed.
        // The dialog asks itself, naming the file that will be written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // It shows the filters with their blanks run together.
        if (!proposed_filter.isEmpty())
            dialog.selectNameFilter(proposed_filter.simplified());
        if (!proposed_file.isEmpty())
            dialog.selectFile(proposed_file);
    } else
        dialog.setFileMode(choice == several_files ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    files = dialog.selectedFiles();
    filter = dialog.selectedNameFilter();
    if (choice == file_to_write) {
        files = QStringList{written_file(files.front(), filter)};
        if (const QString typed = filter_of_extension(files.front()); !typed.isEmpty())
            filter = typed;
    }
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
        run_file_operation("Open file", [&] { open_model_file(Text(file), type); });
    }
}

void Qt_add::execute()
{
    QStringList files;
    QString filter;
    if (!choose("Choose a file to add", one_file, files, filter))
        return;
    // The add builder reads the addition and shows it for placing before it is merged; a file
    // it cannot read opens nothing.
    run_file_operation("Add file", [&] {
        current_model().kit().add_builder().load(Text(files.front()).c_str(),
                                                 file_type_of_filter(Text(filter)).c_str());
    });
}

void Qt_pull_on::execute()
{
    QStringList files;
    QString filter;
    if (choose("Choose a file to pull on", one_file, files, filter))
        run_file_operation("Pull on file",
                           [&] { current_model().pull_on(Text(files.front()), file_type_of_filter(Text(filter))); });
}

bool Qt_save_as::save(Model& model)
{
    const QStringList filters = list_filters(1);
    const QString own = QFileInfo(model.kit().file_name().to_QString()).absoluteFilePath();
    QString filter = filter_of_format(filters, Storable::file_type_of(model.kit().file_name()));
    QString proposed;
    if (model.kit().parts().can_save())
        proposed = own;
    else {
        // The remembered filter comes first, else the native one.
        if (filter.isEmpty())
            filter = filters.front();
        const QString extension = QFileInfo(written_file("x", filter)).suffix();
        proposed = Storable::is_named(model.kit().file_name()) ? written_file(own, filter)
                                                               : untitled_file(folder_of(folder()), extension);
    }
    QStringList files;
    if (!choose("Save file as ...", file_to_write, files, filter, proposed, filter))
        return false;
    bool saved = false;
    run_file_operation("Save file", [&] { saved = model.save_as(Text(files.front()), Text(filter)); });
    if (!saved)
        return false;
    const QFileInfo written(model.kit().file_name().to_QString());
    Main_window::instance()->rename_model_window(model, written.fileName(), written.completeBaseName());
    user().status("File " + model.kit().file_name() + " saved.");
    return true;
}

void Qt_save_as::execute()
{
    if (Model* model = window_model())
        save(*model);
}

bool save_in_own_file(Model& model)
{
    if (!model.kit().parts().can_save())
        return Qt_save_as().save(model);
    const Text name = model.kit().file_name();
    bool saved = false;
    run_file_operation("Save file", [&] {
        saved = model.save();
        if (!saved)
            user().status("Can not save file " + name);
    });
    if (saved)
        user().status("File " + name + " saved.");
    return saved;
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
