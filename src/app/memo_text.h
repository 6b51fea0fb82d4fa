#pragma once
// The text that fills a read-only memo with many lines in one step. Pure; any thread.

#include <QString>
#include <QStringList>

namespace morvek::memo {

// The lines for QPlainTextEdit::setPlainText. A text document spends
// microseconds on every paragraph, so a history of hundreds of thousands of
// lines would hold the window for half a second; here the lines are grouped
// into paragraphs of kLinesPerParagraph joined by line separators, which look
// the same in a plain memo and make filling it take milliseconds.
// toPlainText() of the memo gives the lines joined by '\n', as before.
inline constexpr int kLinesPerParagraph = 64;
QString textForLines(const QStringList& lines);

}  // namespace morvek::memo
