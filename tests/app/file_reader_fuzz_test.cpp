// Random and mutated settings and history files into the readers.

#include <gtest/gtest.h>

#include <random>

#include "app/file_reader_checks.h"

namespace {

constexpr int kRounds = 20000;

// Valid files, a Shift-JIS one and line-ending variants, then one to four byte edits.
QByteArray nextFile(std::mt19937& random) {
    static const QByteArray corpus[] = {
        QByteArray("\xEF\xBB\xBF" "192.168.0.10\r\n5000\r\nTCP1ON\r\nBM\r\nD100\r\nD100\r\nX10\r\n"),
        QByteArray("P1;D100:5\nP2;W1F-1234\r\n\xE4\xB8\x89\xE8\x8F\xB1\r"),
        QByteArray("P1;D100:5\r\n\x8E\x4F\x95\x48\r\n"),
        QByteArray("\r\n\r\n\n\r"),
    };
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    QByteArray bytes;
    if (below(4) == 0) {
        for (int i = below(96); i > 0; --i) bytes.append(char(below(256)));
        return bytes;
    }
    bytes = corpus[below(4)];
    for (int edits = 1 + below(4); edits > 0; --edits) {
        const int at = below(int(bytes.size()) + 1);
        switch (below(5)) {
        case 0: if (at < bytes.size()) bytes[at] = char(bytes[at] ^ (1 << below(8))); break;
        case 1: bytes.insert(at, char(below(256))); break;
        case 2: if (at < bytes.size()) bytes.remove(at, 1); break;
        case 3: bytes.truncate(at); break;
        case 4: bytes.insert(at, below(2) ? "\xEF\xBB\xBF" : "\r\n"); break;
        }
    }
    return bytes;
}

TEST(StartupFileReaderFuzz, InputsThatOnceFailed) {
    // Byte order marks beyond the first one lost a character on every write.
    const QByteArray marks = QByteArray::fromBase64("77u/77u/77u/De+7vw0=");
    EXPECT_EQ(morvek::test::startupFileFault(marks), "");
}

TEST(StartupFileReaderFuzz, AnyBytesReadSafelyAndWriteBackWhatWasRead) {
    std::mt19937 random(7);
    for (int round = 0; round < kRounds; ++round) {
        const QByteArray bytes = nextFile(random);
        const std::string fault = morvek::test::startupFileFault(bytes);
        ASSERT_EQ(fault, "") << "input: " << bytes.toHex(' ').toStdString();
    }
}

}  // namespace
