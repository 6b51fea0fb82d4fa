/*
 * Quoted output goes through GoogleTest's PrintTo hook, while the stream operator writes texts
 * unquoted, for messages streamed after an expectation.
 */
#pragma once
// Lets GoogleTest print Qt texts in failure messages.

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    // Each item is quoted and all but the first get a comma before them, so a list of a and b
    // prints as {"a", "b"}.
    for (qsizetype i = 0; i < list.size(); ++i) *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << '}';
}
inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << text.toStdString(); }
