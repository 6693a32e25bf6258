// The global objects that every script sees besides the window: "random" (uniform numbers
// from a generator of its own), "pause" (sleeps, letting the window handle its events first),
// "time" (a lap timer shared by every script of the process) and "out" (lines appended to
// report files).
#pragma once

#include "core/mersenne_twister.h"

#include <QObject>
#include <QString>

namespace CX
{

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
    // Lets the window handle its pending events once, then sleeps ms milliseconds; no sleep for
    // a negative ms.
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
