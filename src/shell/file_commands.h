// The File menu's commands that move models between files and the program, with the Qt file
// dialog: Open, Add, Pull on, Save, Save as and Save all. The dialogs' filters come from the
// registry of formats; each command remembers its folder (shared while the same-folder mode is
// on) and the filter chosen last.
#pragma once

#include "core/dbc.h"
#include "shell/shell_commands.h"

#include <QString>
#include <QStringList>

namespace CX
{

class Model;

class Current_folder
{
public:
    // The folder the next dialog starts in and updates: the shared one while the same-folder
    // mode is on.
    QString& folder();

private:
    QString own_folder_ = default_work_folder();
};

class Qt_choose_file : public DbC, public Current_folder
{
public:
    // The dialog's filters: mode 0 for reading, 1 for writing (Flaw for another).
    QStringList list_filters(int mode) const;

protected:
    enum Choice { several_files, one_file, file_to_write };
    // Shows the dialog; false when cancelled, and then nothing changes. Otherwise the files,
    // the filter chosen (remembered for the next time) and the folder of the first file. A
    // dialog that writes starts with the proposed file and filter (when given), sets the
    // extension by the filter chosen and asks before it replaces a file: the one file it gives
    // is the file to write.
    bool choose(const QString& caption, Choice choice, QStringList& files, QString& filter,
                const QString& proposed_file = {}, const QString& proposed_filter = {});

private:
    QString remembered_filter_;
};

class Qt_open : public Open, public Qt_choose_file
{
public:
    void execute() override;
    Qt_open* clone() const override { return new Qt_open; }
};

class Qt_add : public Add, public Qt_choose_file
{
public:
    void execute() override;
    Qt_add* clone() const override { return new Qt_add; }
};

class Qt_pull_on : public Pull_on, public Qt_choose_file
{
public:
    void execute() override;
    Qt_pull_on* clone() const override { return new Qt_pull_on; }
};

class Qt_save_as : public Save_as, public Qt_choose_file
{
public:
    void execute() override;
    Qt_save_as* clone() const override { return new Qt_save_as; }
    // Saves the model under a chosen name: the dialog starts with the model's own file, or with
    // an untitled one in the last folder for a model never saved; its window takes the name
    // written, the status line says where it went. False when cancelled or not written.
    bool save(Model& model);
};

class Qt_save : public Save
{
public:
    void execute() override;
    Qt_save* clone() const override { return new Qt_save; }
};

class Qt_save_all : public Save_all
{
public:
    void execute() override;
    Qt_save_all* clone() const override { return new Qt_save_all; }
};

// Save of one model: "File ... saved." in the status line, or "Can not save file ..." as an
// error and in a message box. A model without a name, or whose file the program cannot write
// back (a format it only reads, an extension its writer refuses), goes to Save as. True when
// written.
bool save_in_own_file(Model& model);

// Makes the window's File commands, with their dialogs, the prototypes of those commands.
void register_file_commands();

} // namespace CX
