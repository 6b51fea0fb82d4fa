/*
 * Joins a memo's lines into one text, with the space reserved up front.
 */
#include "app/memo_text.h"

namespace morvek::memo {

QString textForLines(const QStringList& lines) {
    qsizetype size = 0;
    for (const QString& line : lines) size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) text += i % kLinesPerParagraph == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
        text += lines.at(i);
    }
    return text;
}

}  // namespace morvek::memo
