// The force-field error log "FF_error.txt".
#include "forcefield/force_field_errors.h"

#include "core/logger.h"
#include "core/paths.h"

#include <QFile>
#include <QSet>
#include <QString>

namespace CX
{

namespace
{

// Paths already emptied in this run. The key is the full path, so a changed report prefix starts a
// log of its own.
QSet<QString>& started_paths()
{
    static QSet<QString> paths;
    return paths;
}

void write(const Text& line, QIODevice::OpenMode mode)
{
    QFile file(Force_field_errors::path().to_QString());
    if (!file.open(mode | QIODevice::WriteOnly) || file.write(line.c_str()) < 0)
        Logger::instance() << Text("Can not write file ") + Force_field_errors::path() + "\n";
}

} // namespace

Text Force_field_errors::path() { return report_prefix() + "FF_error.txt"; }

void Force_field_errors::start_run()
{
    const QString key = path().to_QString();
    if (started_paths().contains(key))
        return;
    // Entered before the write, so a log that can't be opened is not truncated again by a later
    // call.
    started_paths().insert(key);
    write("", QIODevice::Truncate);
}

void Force_field_errors::append(const Text& line)
{
    // Without this, a later start_run would wipe the line just added.
    start_run();
    write(line + "\n", QIODevice::Append);
}

} // namespace CX
