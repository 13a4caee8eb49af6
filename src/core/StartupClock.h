#pragma once

#include <QString>

// Phase times of one start, for the load benchmark. With PELLOMAR_QUIT_AFTER_LOAD set the program
// prints them to standard error and closes once the first load and tree build are done.
namespace StartupClock {
void start(); // at the entry, before anything else
void mark(const char* phase);
void note(const QString& line); // printed after the phases
qint64 elapsedNs();
bool quitAfterLoad();
QString report(); // a line per phase: time since the start, resident memory
} // namespace StartupClock
