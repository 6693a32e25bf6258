// The global objects that every script sees: "window" and "info" (the main window and its
// information pane, reached from any thread through the calls they offer), "random" (uniform
// numbers from a generator of its own), "pause" (sleeps, letting the window handle its events
// first), "time" (a lap timer shared by every script of the process) and "out" (lines appended
// to report files).
#pragma once

#include "core/mersenne_twister.h"

#include <QObject>
#include <QString>

namespace CX
{

// The main window for scripts; calls without a window do nothing (and give empty values).
class Window_script : public QObject
{
    Q_OBJECT

public:
    Window_script();

public slots:
    QString windowTitle();
    void setWindowTitle(const QString& title);
    void showMaximized();
    void showNormal();
    void showMinimized();
    // Closes the window as its close box does (which asks about models not saved).
    bool close();
    void min_left_panel();
    void min_right_panel();
    void min_middle_panel();
    void min_bottom_panel();
    void close_left_panel();
    void close_right_panel();
    void close_middle_panel();
    void close_bottom_panel();
};

// The main window's information pane for scripts.
class Info_script : public QObject
{
    Q_OBJECT

public:
    Info_script();

public slots:
    void append(const QString& text);
    void clear();
    void setHtml(const QString& html);
    void setPlainText(const QString& text);
    void insertHtml(const QString& html);
    void insertPlainText(const QString& text);
    QString toHtml();
    QString toPlainText();
};

class Random_script : public QObject
{
    Q_OBJECT

public:
    // Seeded from the system's entropy (or from time and clock when it has none).
    Random_script();

public slots:
    // u / (2^32 - 1) for a drawn 32-bit u: from 0 to 1, both ends possible.
    double inc();
    double inc(double x);
    // u / 2^32: 0 possible, 1 never.
    double exc();
    double exc(double x);
    // (u + 0.5) / 2^32: neither 0 nor 1.
    double dbl_exc();
    double dbl_exc(double x);

private:
    Mersenne_twister generator_;
};

class Pause_script : public QObject
{
    Q_OBJECT

public:
    Pause_script();

public slots:
    // Lets the window handle its pending events once (when the script runs on the window's
    // thread), then sleeps ms milliseconds, less when the script is stopped; no sleep for a
    // negative ms.
    void millisecond(int ms);
};

class Time_script : public QObject
{
    Q_OBJECT

public:
    Time_script();

public slots:
    // Seconds since the previous second() of any script of the process (about 0 the first time).
    double second();
};

class Out_script : public QObject
{
    Q_OBJECT

public:
    Out_script();

public slots:
    // Appends the text and a line end to the report file named by the report prefix and the file
    // name (made when missing); a name that leaves the report folder is a script error, a file
    // that cannot be written is passed over silently.
    void string(const QString& file, const QString& text);
};

} // namespace CX
