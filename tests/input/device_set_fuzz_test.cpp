// Random and mutated device-set files into the loader.

#include <gtest/gtest.h>

#include <random>

#include "input/device_set_checks.h"

namespace {

// Three thousand mutated inputs per run.
constexpr int kRounds = 3000;

TEST(DeviceSetLoaderFuzz, AnyBytesLoadSafelyAndOnlyWellFormedSetsApply) {
    morvek::deviceset::DeviceSet sample;
    sample.plc1Maker = "BM";
    sample.plc2Maker = "BK2";
    for (int row = 1; row <= RowCount; ++row) sample.pages[1][row] = QStringLiteral("D%1").arg(row);
    const QByteArray corpus = morvek::files::joinLines(morvek::deviceset::compose(sample));
    // The fixed seed makes every run mutate alike, so a failure reproduces.
    std::mt19937 random(11);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int loaded = 0;
    for (int round = 0; round < kRounds; ++round) {
        QByteArray bytes = corpus;
        // Each input gets 1 to 6 edits at positions up to the size inclusive. An edit overwrites a
        // byte, inserts CRLF or a colon, removes up to 39 bytes, truncates, or inserts up to 7
        // copies of one digit.
        for (int edits = 1 + below(6); edits > 0; --edits) {
            const int at = below(int(bytes.size()) + 1);
            switch (below(5)) {
            case 0: if (at < bytes.size()) bytes[at] = char(below(256)); break;
            case 1: bytes.insert(at, below(2) ? "\r\n" : ":"); break;
            case 2: bytes.remove(at, below(40)); break;
            // Keeps at + k bytes, where k runs from 0 to size-at, so at least `at` bytes remain.
            case 3: bytes.truncate(at + below(int(bytes.size()) - at + 1)); break;
            case 4: bytes.insert(at, QByteArray(below(8), char('0' + below(10)))); break;
            }
        }
        // An empty string means every check passed. The hex dump in the failure message lets the
        // input be replayed.
        const std::string fault = morvek::test::deviceSetFault(bytes);
        ASSERT_EQ(fault, "") << "input: " << bytes.toHex(' ').toStdString();
        loaded += morvek::deviceset::parseBytes(bytes).outcome == morvek::deviceset::LoadOutcome::Loaded;
    }
    // More than 300 loadable inputs show the mutations exercise the apply path, not only
    // rejection.
    EXPECT_GT(loaded, kRounds / 10) << "the mutations should often stay loadable";
}

}  // namespace
