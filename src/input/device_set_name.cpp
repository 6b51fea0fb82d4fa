/*
 * Decides whether text typed for a device set can serve as one file name inside the data folder,
 * and turns each refusal into a message. checkName trims the text once, then tests the rules in a
 * fixed order and stops at the first one that fails, so a name with both a forbidden character and
 * a trailing dot reports only the character. fileNameOf appends the ".txt" extension, which both
 * the length test and the callers that build paths rely on.
 */
#include "input/device_set_name.h"

#include <QStringList>
#include <algorithm>

namespace morvek::deviceset {

namespace {

// A file name may hold at most 255 bytes on Linux and 255 UTF-16 units on Windows.
constexpr qsizetype kMaxFileNameLength = 255;
const QString kExtension = QStringLiteral(".txt");

// Control characters (category Other_Control) and DEL are refused along with the nine characters
// listed in the string.
bool isForbidden(QChar c) {
    if (c.category() == QChar::Other_Control || c.unicode() == 0x7F) return true;
    return QStringView(u"/\\:<>\"|?*").contains(c);
}

// Windows opens the device, not a file, for these names whatever the extension.
bool isReservedDeviceName(const QString& name) {
    // Only the part before the first dot counts, trimmed and upper-cased, so "con.txt" and "Com3
    // .x" are reserved while "COM0" and "COM10" are not.
    const QString base = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList fixed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (fixed.contains(base)) return true;
    return base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) && base.at(3) >= u'1' &&
           base.at(3) <= u'9';
}

bool isStartupFileName(const QString& name) {
    return name.compare(u"FMorvekPLC1", Qt::CaseInsensitive) == 0 ||
           name.compare(u"FMorvekPLC2", Qt::CaseInsensitive) == 0;
}

}  // namespace

QString fileNameOf(const QString& name) { return name + kExtension; }

NameCheck checkName(const QString& rawName) {
    NameCheck check;
    check.name = rawName.trimmed();
    const QString& name = check.name;
    if (name.isEmpty()) {
        check.problem = NameProblem::Empty;
    } else if (std::any_of(name.cbegin(), name.cend(), isForbidden)) {
        check.problem = NameProblem::ForbiddenCharacter;
    } else if (name == u"." || name == u"..") {
        check.problem = NameProblem::DotName;
    } else if (name.endsWith(u'.')) {
        // Trailing white space is trimmed above.
        check.problem = NameProblem::TrailingDot;
    } else if (isReservedDeviceName(name)) {
        check.problem = NameProblem::ReservedDeviceName;
    } else if (fileNameOf(name).toUtf8().size() > kMaxFileNameLength ||
               fileNameOf(name).size() > kMaxFileNameLength) {
        check.problem = NameProblem::TooLong;
    } else if (isStartupFileName(name)) {
        check.problem = NameProblem::StartupFileName;
    }
    return check;
}

QString nameProblemMessage(const NameCheck& check) {
    switch (check.problem) {
    // None yields an empty string, which callers must not show.
    case NameProblem::None: return {};
    case NameProblem::Empty: return QStringLiteral("ファイル名を入力してください。");
    case NameProblem::ForbiddenCharacter:
        return QStringLiteral("ファイル名に使えない文字が含まれています（/ \\ : < > \" | ? * 制御文字）: %1")
            .arg(check.name);
    case NameProblem::DotName:
    case NameProblem::TrailingDot:
        return QStringLiteral("ファイル名を「.」や空白で終えることはできません: %1").arg(check.name);
    case NameProblem::ReservedDeviceName:
        return QStringLiteral("この名前はファイル名に使えません: %1").arg(check.name);
    case NameProblem::TooLong: return QStringLiteral("ファイル名が長すぎます。");
    case NameProblem::StartupFileName:
        return QStringLiteral("設定ファイルと履歴ファイルの名前は使えません: %1").arg(check.name);
    }
    return {};
}

}  // namespace morvek::deviceset
