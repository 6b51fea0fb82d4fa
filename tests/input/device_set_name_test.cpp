// The device-set name rule: every name names one file inside the data folder.

#include <gtest/gtest.h>

#include "input/device_set_name.h"
#include "support/qt_printers.h"

namespace {

using morvek::deviceset::NameProblem;

TEST(DeviceSetNameTest, RefusedAndAcceptedNames) {
    struct Case {
        const char* name;
        QString raw;
        NameProblem problem;
        QString trimmed;
    };
    const QString longest(251, u'a');  // 251 + ".txt" = 255
    // Each case gives the raw name, the expected problem and the trimmed name. 100 characters of
    // three UTF-8 bytes each make 300 bytes, so the byte limit fails even though the character
    // count is low.
    const Case cases[] = {
        {"plain", "Line A", NameProblem::None, "Line A"},
        {"Japanese", "三菱ライン1", NameProblem::None, "三菱ライン1"},
        {"inner dot", "press.v2", NameProblem::None, "press.v2"},
        {"spaces trimmed", "  line 3 ", NameProblem::None, "line 3"},
        {"ideographic space trimmed", "\u3000line\u3000", NameProblem::None, "line"},
        {"longest allowed", longest, NameProblem::None, longest},
        {"reserved word inside a name", "console", NameProblem::None, "console"},
        {"COM0 is no device", "COM0", NameProblem::None, "COM0"},
        {"empty", "", NameProblem::Empty, ""},
        {"only spaces", "   ", NameProblem::Empty, ""},
        {"parent path", "..\\..\\x", NameProblem::ForbiddenCharacter, "..\\..\\x"},
        {"absolute path", "/etc/passwd", NameProblem::ForbiddenCharacter, "/etc/passwd"},
        {"sub folder", "a/b", NameProblem::ForbiddenCharacter, "a/b"},
        {"drive", "C:x", NameProblem::ForbiddenCharacter, "C:x"},
        {"wildcard", "a*", NameProblem::ForbiddenCharacter, "a*"},
        {"question mark", "a?", NameProblem::ForbiddenCharacter, "a?"},
        {"control character inside", QString("a") + QChar(0x01) + "b", NameProblem::ForbiddenCharacter, {}},
        {"tab inside", "a\tb", NameProblem::ForbiddenCharacter, "a\tb"},
        {"delete character", QString("a") + QChar(0x7F), NameProblem::ForbiddenCharacter, {}},
        {"dot", ".", NameProblem::DotName, "."},
        {"dot dot", "..", NameProblem::DotName, ".."},
        {"trailing dot", "line.", NameProblem::TrailingDot, "line."},
        {"con", "con", NameProblem::ReservedDeviceName, "con"},
        {"NUL", "NUL", NameProblem::ReservedDeviceName, "NUL"},
        {"COM1", "COM1", NameProblem::ReservedDeviceName, "COM1"},
        {"lpt9 with extension", "lpt9.backup", NameProblem::ReservedDeviceName, "lpt9.backup"},
        {"aux", "Aux", NameProblem::ReservedDeviceName, "Aux"},
        {"too long", QString(252, u'a'), NameProblem::TooLong, QString(252, u'a')},
        {"too long in UTF-8", QString(100, QChar(0x4E09)), NameProblem::TooLong, QString(100, QChar(0x4E09))},
        {"settings file", "FMorvekPLC1", NameProblem::StartupFileName, "FMorvekPLC1"},
        {"history file in other case", "fmorvekplc2", NameProblem::StartupFileName, "fmorvekplc2"},
    };
    for (const Case& c : cases) {
        const auto check = morvek::deviceset::checkName(c.raw);
        EXPECT_EQ(check.problem, c.problem) << c.name;
        EXPECT_EQ(check.ok(), c.problem == NameProblem::None) << c.name;
        // A null trimmed name, as in the control-character cases, skips the check on the trimmed
        // text.
        if (!c.trimmed.isNull()) {
            EXPECT_EQ(check.name, c.trimmed) << c.name;
        }
        // A message is empty exactly when the name is accepted, so every refusal has something to
        // show.
        EXPECT_EQ(morvek::deviceset::nameProblemMessage(check).isEmpty(), check.ok()) << c.name;
    }
}

}  // namespace
