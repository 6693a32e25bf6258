// Small force-field files that the force-field tests write into their own folder.
#pragma once

#include "core/paths.h"
#include "core/text.h"
#include "forcefield/micro_object_type.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <vector>

namespace CX
{

// The folder of the test's own files.
inline Text test_folder() { return report_prefix(); }

// Makes the test's folder the installation root, with empty force-field and report folders, so
// that definitions read the test's own files.
inline void use_test_installation()
{
    const QString root = QDir::currentPath() + "/installation/";
    QDir().mkpath(root + "data/ForceField");
    QDir().mkpath(root + "Report");
    set_root_folder(Text(root.toUtf8().constData()));
}

// Writes the whole content into the file.
inline void write_plain(const Text& path, const Text& content)
{
    QFile file(path.to_QString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content.c_str()) < 0)
        throw Text("Can not write file ") + path;
}

// Writes the file at the path: two header lines, then the lines.
inline Text write_table(const Text& path, const std::vector<Text>& lines)
{
    Text content = "string\tstring\nName\tValue\n";
    for (const Text& line : lines)
        content += line + "\n";
    write_plain(path, content);
    return path;
}

// Writes test_folder() + name as a table; returns the path.
inline Text test_file(const Text& name, const std::vector<Text>& lines)
{
    return write_table(test_folder() + name, lines);
}

// Writes the force-field folder's file name as a table; returns the path.
inline Text test_force_field_file(const Text& name, const std::vector<Text>& lines)
{
    return write_table(force_field_folder() + name, lines);
}

inline Text test_file(const Text& name, std::initializer_list<const char*> lines)
{
    return test_file(name, std::vector<Text>(lines.begin(), lines.end()));
}

inline Text test_force_field_file(const Text& name, std::initializer_list<const char*> lines)
{
    return test_force_field_file(name, std::vector<Text>(lines.begin(), lines.end()));
}

// The whole file, empty when it cannot be read.
inline Text read_text(const Text& path)
{
    QFile file(path.to_QString());
    return file.open(QIODevice::ReadOnly) ? Text(file.readAll().constData()) : Text();
}

// Gives the process-wide atom-type table back as it was when the test that replaced it ends, so
// that tests run later in the same process see the installed types.
class Atom_type_table_guard
{
public:
    Atom_type_table_guard() : saved_(Micro_object_type::instance()) {}
    ~Atom_type_table_guard()
    {
        try {
            Micro_object_type::instance() = saved_;
        } catch (...) {
            // Only an allocation failure can get here; the next test reports the table it finds.
        }
    }
    Atom_type_table_guard(const Atom_type_table_guard&) = delete;
    Atom_type_table_guard& operator=(const Atom_type_table_guard&) = delete;

private:
    Micro_object_type saved_;
};

inline bool contains(const Text& text, const Text& part) { return QByteArray(text.c_str()).contains(part.c_str()); }

} // namespace CX
