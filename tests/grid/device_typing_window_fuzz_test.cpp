// Random operator edits in the real device fields: keys typed at the caret,
// the caret placed anywhere, Home, Backspace and Delete, for each maker,
// into a row on PLC1, a row switched to PLC2 and the start-device field.
// After every edit the field must hold the filter's result for exactly that
// edit, with the caret at the end, and the row's device must follow it.
// Texts typed purely by appending keys must also keep to the maker's syntax,
// checked against patterns written apart from the filters. (Other edits,
// such as deleting the letter of "X1F", can leave a text outside the syntax
// that later edits clean up one character at a time.)

#include "grid/state_makers.h"
#include "grid_window_fixture.h"

#include <QRegularExpression>

#include <random>

namespace {

using morvek::grid::Maker;

// Keys weighted towards what an operator types, so that texts grow; then
// other ASCII (no backslash, the STOP key) and single-unit non-ASCII
// characters, some of which grow when upper-cased (ß, the ﬀ ligature).
const QStringList& Keys() {
    static const QStringList keys = [] {
        QStringList k;
        for (QChar c : QStringLiteral("BDWXYbdwxy0123456789ABCDEFabcdef--..0000Pp0123456789XDW"))
            k.append(QString(c));
        for (QChar c : QStringLiteral("GMQZgmqz !\"#$%&'()*+,/:;<=>?@[]^_`{|}~")) k.append(QString(c));
        for (const char* s : {"\u00E9", "\u00DF", "\uFB00", "\u3042", "\uFF11", "\uFF21", "\u0663", "\u00B5",
                              "\u0131"})
            k.append(QString::fromUtf8(s));
        return k;
    }();
    return keys;
}

bool IsAscii(const QString& key) { return key.size() == 1 && key[0].unicode() < 0x80; }

// A row text typed key by key at its end: Mitsubishi X, Y, B, W, SB, SW, DX,
// DY and Keyence B, W take hex digits, the other devices and Omron decimal
// ones; "-" and "." anywhere after the name; no leading zero. A Mitsubishi
// text may be the first letter of a two-letter name.
QRegularExpression RowSyntax(Maker maker) {
    switch (maker) {
    case Maker::Mitsubishi:
        return QRegularExpression(R"(^(?:(?:X|Y|B|W|SB|SW|DX|DY)(?!0[^.\-])[0-9A-F.\-]*)"
                                  R"(|(?:D|M|L|F|V|SM|SD|R|ZR|TS|TC|TN|CS|CC|CN)(?!0[^.\-])[0-9.\-]*|[STCZ])?$)");
    case Maker::Keyence:
        return QRegularExpression(R"(^(?:[BW](?!0[^.\-])[0-9A-F.\-]*|[DXY](?!0[^.\-])[0-9.\-]*)?$)");
    case Maker::Omron:
        return QRegularExpression(R"(^(?:(?!0[^.\-])[0-9][0-9.\-]*|[DWHA](?!0[^.\-])[0-9.\-]*)?$)");
    case Maker::None:
        break;
    }
    return QRegularExpression(R"(^[^a-z]*$)");  // only upper-cased
}

// A start device typed key by key outside the page form: no suffix marks,
// leading zeros allowed.
QRegularExpression StartSyntax(Maker maker) {
    switch (maker) {
    case Maker::Mitsubishi:
        return QRegularExpression(R"(^(?:(?:X|Y|B|W|SB|SW|DX|DY)[0-9A-F]*)"
                                  R"(|(?:D|M|L|F|V|SM|SD|R|ZR|TS|TC|TN|CS|CC|CN)[0-9]*|[STCZ])?$)");
    case Maker::Keyence: return QRegularExpression(R"(^(?:[BW][0-9A-F]*|[DXY][0-9]*)?$)");
    case Maker::Omron: return QRegularExpression(R"(^[DWHA]?[0-9]*$)");
    case Maker::None: break;
    }
    return QRegularExpression(R"(^[^a-z]*$)");
}

enum class Action { Type, PlaceCaret, Home, Backspace, Delete };

class DeviceTypingFuzzTest : public GridWindowTest {
protected:
    // The field under test: a row 1..16, or 0 for TDB0.
    StyledEdit* fieldOf(int row) const { return row == 0 ? form->TDB0 : form->TDB[row]; }

    // What the field shows after an edit that changed its text to `edited`.
    QString filtered(int row, const QString& edited) const {
        const MonitorState& s = form->State();
        const Maker plc1 = morvek::grid::Plc1Maker(s), plc2 = morvek::grid::Plc2Maker(s);
        if (row == 0)
            return morvek::grid::FilterStartDeviceText(edited, plc1, false, form->SW21->isChecked(), false);
        return morvek::grid::FilterRowDeviceTyping(edited, row, plc1, plc2, row > 8 && s.RowOnPlc2[row] == 1);
    }

    // Presses a key as the operator would, into the focused field.
    static void press(StyledEdit* field, const QString& key) {
        if (IsAscii(key)) QTest::keyClick(field, key[0].toLatin1());
        else QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, key, Qt::NoModifier);
    }

    // Runs one random sequence of edits; stops at the first failed check.
    void runSequence(int row, bool appendOnly, int length, std::mt19937& random) {
        StyledEdit* field = fieldOf(row);
        field->clear();
        field->setFocus();
        const MonitorState& s = form->State();
        const Maker plc1 = morvek::grid::Plc1Maker(s);
        const Maker rowMaker =
            morvek::grid::RowMaker(row, plc1, morvek::grid::Plc2Maker(s), row > 8 && s.RowOnPlc2[row] == 1);
        // Without a PLC1 maker a row field stays empty; TDB0 is only upper-cased.
        const QRegularExpression syntax = row == 0              ? StartSyntax(plc1)
                                          : plc1 == Maker::None ? QRegularExpression("^$")
                                                                : RowSyntax(rowMaker);
        const bool checkSyntax = appendOnly && !(row == 0 && form->SW21->isChecked());

        for (int step = 0; step < length; ++step) {
            const QString before = field->text();
            const int caret = field->cursorPosition();
            const int roll = std::uniform_int_distribution<int>(0, 99)(random);
            Action action = Action::Type;
            if (!appendOnly) {
                action = roll < 55 ? Action::Type
                         : roll < 65 ? Action::PlaceCaret
                         : roll < 70 ? Action::Home
                         : roll < 85 ? Action::Backspace
                                     : Action::Delete;
            }
            QString key;
            do {
                key = Keys()[std::uniform_int_distribution<qsizetype>(0, Keys().size() - 1)(random)];
            } while (appendOnly && !IsAscii(key));

            QString edited = before;
            int caretAfter = caret;
            switch (action) {
            case Action::Type:
                edited.insert(caret, key);
                press(field, key);
                break;
            case Action::PlaceCaret:
                // The operator puts the caret there (by touch or mouse).
                caretAfter = std::uniform_int_distribution<int>(0, static_cast<int>(before.size()))(random);
                field->setCursorPosition(caretAfter);
                break;
            case Action::Home:
                caretAfter = 0;
                QTest::keyClick(field, Qt::Key_Home);
                break;
            case Action::Backspace:
                if (caret > 0) edited.remove(caret - 1, 1);
                QTest::keyClick(field, Qt::Key_Backspace);
                break;
            case Action::Delete:
                if (caret < before.size()) edited.remove(caret, 1);
                QTest::keyClick(field, Qt::Key_Delete);
                break;
            }
            // Only a change of the text is an edit that the filter sees.
            const QString expected = edited == before ? before : filtered(row, edited);
            if (edited != before) caretAfter = static_cast<int>(expected.size());

            const auto context = [&] {
                return ::testing::Message() << MakerName(rowMaker) << " field " << row << " step " << step
                                            << " action " << static_cast<int>(action) << " key "
                                            << key.toStdString() << ": \"" << before.toStdString() << "\" caret "
                                            << caret << " -> \"" << edited.toStdString() << '"';
            };
            ASSERT_EQ(field->text(), expected) << context();
            ASSERT_EQ(field->cursorPosition(), caretAfter) << context();
            ASSERT_EQ(field->text(), field->text().toUpper()) << context();
            if (row != 0) {
                ASSERT_EQ(rowDevice(row), expected) << context();
            }
            if (checkSyntax) {
                ASSERT_TRUE(syntax.match(expected).hasMatch()) << context();
            }
        }
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    }
};

TEST_F(DeviceTypingFuzzTest, RandomEditsInTheRealFieldsFollowTheFilterOfEachEdit) {
    constexpr int kSequencesPerField = 150;
    constexpr int kLongestSequence = 30;
    std::mt19937 random(20240615u);
    const Maker makers[] = {Maker::Mitsubishi, Maker::Keyence, Maker::Omron, Maker::None};
    for (Maker plc1 : makers) {
        setPlc1Maker(plc1);
        for (int row : {3, 11, 0}) {
            for (int sequence = 0; sequence < kSequencesPerField; ++sequence) {
                // Row 11 is switched to PLC2 (of any maker) in most sequences;
                // TDB0 runs with and without the history pages.
                setPlc2Maker(makers[std::uniform_int_distribution<int>(0, 3)(random)]);
                form->State().RowOnPlc2[11] = sequence % 4 != 0;
                form->SW21->setIsChecked(sequence % 2 == 1);
                const bool appendOnly = sequence % 3 == 0;
                const int length = std::uniform_int_distribution<int>(1, kLongestSequence)(random);
                runSequence(row, appendOnly, length, random);
                if (HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
