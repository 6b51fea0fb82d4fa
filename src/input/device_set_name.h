#pragma once
// The rule for a device-set name: it comes from a text field and must name one
// file inside the data folder, on Windows as on Linux. Pure; any thread.

#include <QString>

namespace morvek::deviceset {

enum class NameProblem {
    None,
    Empty,             // nothing left after trimming
    ForbiddenCharacter,  // a path separator, ":", a control character or a character Windows refuses
    DotName,           // "." or ".."
    TrailingDot,       // Windows drops it, so the file would get another name
    ReservedDeviceName,  // CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, with or without an extension
    TooLong,           // the file name would exceed what a file system takes
    StartupFileName,   // would be the settings or the history file
};

struct NameCheck {
    QString name;  // the name with leading and trailing white space removed
    NameProblem problem = NameProblem::None;
    bool ok() const { return problem == NameProblem::None; }
};

// The file name of a set: the name and ".txt".
QString fileNameOf(const QString& name);

// Trims the name and checks it.
NameCheck checkName(const QString& rawName);

// The message box text for a refused name.
QString nameProblemMessage(const NameCheck& check);

}  // namespace morvek::deviceset
