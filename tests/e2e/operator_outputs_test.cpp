// Writes only when the operator asks, to the device and PLC the row showed,
// and CR takes back the newest: through the real window, by keys and taps,
// against the simulator on loopback. Each case checks from outside what the
// PLC holds, the history lines and the write journal.

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;
using morvek::plcsim::RequestKind;
using morvek::plcsim::Simulator;

// Long enough for a write held behind a slow read to reach the PLC and be
// read back, a few poll cycles after the simulator's reply delay.
constexpr int kSettleMs = 1200;

class OperatorOutputsTest : public FormFixture {
protected:
    void SetUp() override { sim.start(); }

    // PLC1 remembered as `plc`'s Mitsubishi over TCP with rows D0..D15 (row n
    // shows D(n-1)); the maker button is tapped and every row read.
    TForm2& openAndConnect(Simulator& plc) {
        QByteArray settings = "127.0.0.1\r\n" + QByteArray::number(plc.ports().mcTcp) + "\r\nTCP1ON\r\nBM\r\nD0\r\n";
        for (int n = 0; n < 16; ++n) settings += "D" + QByteArray::number(n) + "\r\n";
        writeFile(QStringLiteral("FMorvekPLC1.txt"), settings);
        for (int n = 0; n < 16; ++n) plc.setWord("D" + std::to_string(n), std::uint16_t(100 + n * 100));
        // Shown as on a panel PC with no window manager: the test activates nothing.
        TForm2& f = createForm(plcsimOptions());
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        tap(f.BM);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|');
        WAIT_EQ(f.TD[16]->text(), QStringLiteral("1600"), 5000);
        return f;
    }
    TForm2& openAndConnect() { return openAndConnect(sim); }

    void tap(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Taps a field and types over its text, as an operator does.
    void typeOver(StyledEdit* field, const QString& keys) {
        tap(field);
        QTest::keyClick(field, Qt::Key_End);
        for (qsizetype n = field->text().size(); n > 0; --n) QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, keys);
    }
    // The simulator answers every request this late from now on, and a read
    // is on its way: a write asked for now waits behind it.
    void slowWithAReadUnderWay(Millis delay) {
        sim.setDelay(delay);
        sim.clearRequests();
        ASSERT_TRUE(sim.waitForRequests(1, Millis(3000)));
    }
    // The PLC answers at once again: what the panel still has queued goes out
    // (or was cancelled) well within a settle.
    void fastAgain() { sim.setDelay(Millis(0)); }
    // Lets the panel and the PLC do what they will for a bounded time.
    static void settle(int ms = kSettleMs) { QTest::qWait(ms); }

    std::uint16_t word(const Simulator& plc, const std::string& device) const {
        return plc.word(device).value_or(0xDEAD);
    }
    std::uint16_t word(const std::string& device) const { return word(sim, device); }
    static std::size_t writesTo(const Simulator& plc) {
        std::size_t n = 0;
        for (const auto& r : plc.requests()) n += r.kind == RequestKind::McWrite || r.kind == RequestKind::FinsWrite;
        return n;
    }

    // The history lines as the operator reads them: device and output, without
    // the PLC a newer line may name after " @".
    QStringList history() const {
        QStringList heads;
        for (const QString& line : form->FNames) heads << line.section(QStringLiteral(" @"), 0, 0);
        return heads;
    }
    bool historyNames(const QString& device) const {
        for (const QString& line : history())
            if (line.section(u';', 1).startsWith(device + u':') || line.section(u';', 1).startsWith(device + u'-'))
                return true;
        return false;
    }
    // journal.csv after its header, each line as its fields
    // (time, plc, device, old, new, kind, result).
    QList<QStringList> journal() const {
        QFile file(path(QStringLiteral("journal.csv")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QList<QStringList> rows;
        for (qsizetype i = 1; i < lines.size(); ++i) rows << lines[i].split(u',');
        return rows;
    }
    static QString journalText(const QList<QStringList>& lines) {
        QStringList out;
        for (const QStringList& l : lines) out << l.mid(2).join(u',');
        return out.join(QStringLiteral(" | "));
    }
    int journalLinesOf(const QString& device) const {
        int n = 0;
        for (const QStringList& l : journal()) n += l.value(2) == device;
        return n;
    }

    // A bit tapped and confirmed by ENT; returns once the PLC holds `expected`.
    void bitOutput(TForm2& f, int row, int bit, const std::string& device, std::uint16_t expected) {
        tap(f.BitButton[row][bit]);
        tap(f.BOK);
        ASSERT_WAIT_EQ(word(device), expected, 3000);
        ASSERT_WAIT_EQ(f.TD[row]->text(), QString::number(expected), 3000);
    }
    // A word typed into the row's value field and entered by Enter.
    void wordEntry(TForm2& f, int row, const std::string& device, std::uint16_t value) {
        typeOver(f.TD[row], QString::number(value));
        QTest::keyClick(f.TD[row], Qt::Key_Return);
        ASSERT_WAIT_EQ(word(device), value, 3000);
        ASSERT_WAIT_EQ(f.TD[row]->text(), QString::number(value), 3000);
    }

    Simulator sim;
};

// ---- W1: an untouched value field writes nothing ------------------------------

TEST_F(OperatorOutputsTest, W1_AnUntouchedValueFieldWritesNothingOnEntOrEnter) {
    TForm2& f = openAndConnect();
    ASSERT_EQ(f.TD[3]->text(), QStringLiteral("300"));  // D2

    // Tapped, nothing typed, the PLC's word moves on meanwhile, ENT.
    tap(f.TD[3]);
    ASSERT_TRUE(sim.setWord("D2", 555));
    sim.clearRequests();
    tap(f.BOK);
    settle(600);
    EXPECT_EQ(word("D2"), 555) << "the shown word was written back";
    EXPECT_EQ(writesTo(sim), 0u);
    EXPECT_TRUE(history().isEmpty()) << history().join('|');
    EXPECT_TRUE(journal().isEmpty()) << journalText(journal());
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString::number(word("D2")), 3000);

    // The same with Enter in the untouched field.
    const auto journalBefore = journal().size();
    tap(f.TD[3]);
    ASSERT_TRUE(sim.setWord("D2", 777));
    sim.clearRequests();
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    settle(600);
    EXPECT_EQ(word("D2"), 777) << "the shown word was written back";
    EXPECT_EQ(writesTo(sim), 0u);
    EXPECT_TRUE(history().isEmpty()) << history().join('|');
    EXPECT_EQ(journal().size(), journalBefore) << journalText(journal());
}

// ---- W2: page keys and arrows arm nothing ------------------------------------------

TEST_F(OperatorOutputsTest, W2_APageKeyOrAnArrowThenEntWritesNoWord) {
    TForm2& f = openAndConnect();
    ASSERT_NO_FATAL_FAILURE(bitOutput(f, 4, 1, "D3", 401));
    ASSERT_WAIT_EQ(journal().size(), 1, 3000);

    // The next page (Yes to the box that asks about it), then ENT to read it.
    dialogs.answers = {true};
    press(Qt::Key_PageDown);
    const std::string first = f.TDB[1]->text().toStdString();
    ASSERT_NE(first, "D0") << "the page moved";
    ASSERT_TRUE(sim.setWord(first, 4321));
    sim.clearRequests();
    tap(f.BOK);
    settle(600);
    EXPECT_EQ(word(first), 4321) << first << ", row 1 of the new page, was written";
    EXPECT_EQ(writesTo(sim), 0u);
    EXPECT_EQ(journal().size(), 1) << journalText(journal());
    EXPECT_EQ(word("D3"), 401);

    // An arrow in a device field, or in a value field, then ENT.
    struct ArrowCase { const char* name; StyledEdit* field; };
    for (const ArrowCase& c : {ArrowCase{"device field", f.TDB[2]}, ArrowCase{"value field", f.TD[2]}}) {
        SCOPED_TRACE(c.name);
        const std::string device = f.TDB[2]->text().toStdString();
        ASSERT_WAIT_EQ(f.TD[2]->text(), QString::number(word(device)), 3000);
        tap(c.field);
        press(Qt::Key_Right);
        ASSERT_TRUE(sim.setWord(device, 2468));
        const auto journalBefore = journal().size();
        sim.clearRequests();
        tap(f.BOK);
        settle(600);
        EXPECT_EQ(word(device), 2468) << device << " was written";
        EXPECT_EQ(writesTo(sim), 0u);
        EXPECT_EQ(journal().size(), journalBefore) << journalText(journal());
    }
}

// ---- W3: a bit output is made once -------------------------------------------------

TEST_F(OperatorOutputsTest, W3_EnterInAnotherFieldAfterABitOutputDoesNotSwitchItBack) {
    TForm2& f = openAndConnect();
    ASSERT_NO_FATAL_FAILURE(bitOutput(f, 4, 1, "D3", 401));
    settle(400);  // the read-back is in

    // Tab away from ENT and Enter; then PLC2's port (Shift+F2) and Enter there.
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    settle(600);
    EXPECT_EQ(word("D3"), 401) << "the bit was switched back";
    EXPECT_EQ(history(), QStringList({"P1;D3:0"}));
    EXPECT_EQ(journal().size(), 1) << journalText(journal());

    press(Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_TRUE(f.TP2->hasFocus());
    press(Qt::Key_Return);
    settle(600);
    EXPECT_EQ(word("D3"), 401) << "the bit was switched back";
    EXPECT_EQ(history(), QStringList({"P1;D3:0"}));
    EXPECT_EQ(journal().size(), 1) << journalText(journal());
}

// ---- W4: a CR refused while a write is on its way arms nothing ------------------------

TEST_F(OperatorOutputsTest, W4_EntAfterACrRefusedWhileAWriteIsOnItsWayWritesNoWord) {
    TForm2& f = openAndConnect();
    // An older output on row 10 (D9), and bit 0 of D3 on from outside.
    ASSERT_NO_FATAL_FAILURE(wordEntry(f, 10, "D9", 77));
    ASSERT_TRUE(sim.setWord("D3", 401));
    ASSERT_WAIT_EQ(f.TD[4]->text(), QStringLiteral("401"), 3000);
    ASSERT_NO_FATAL_FAILURE(slowWithAReadUnderWay(Millis(300)));

    // Bit 0 of D3 switched off, and CR at once, while that write waits.
    tap(f.BitButton[4][1]);
    tap(f.BOK);
    tap(f.BCR);
    const bool refused = dialogs.messages.contains(
        QStringLiteral("前の出力を PLC へ送信中です。送信が終わってからもう一度出力してください。"));
    fastAgain();
    settle();
    // A refused CR changed nothing.
    if (refused) {
        EXPECT_EQ(word("D9"), 77);
        EXPECT_TRUE(historyNames(QStringLiteral("D9"))) << history().join('|');
    }

    // The PLC's words move on, and ENT.
    ASSERT_TRUE(sim.setWord("D3", 0x40));
    ASSERT_TRUE(sim.setWord("D9", 0x50));
    const auto journalBefore = journal().size();
    sim.clearRequests();
    tap(f.BOK);
    settle(600);
    EXPECT_EQ(word("D3"), 0x40) << "D3's word was written again";
    EXPECT_EQ(word("D9"), 0x50) << "D9's word was written again";
    EXPECT_EQ(writesTo(sim), 0u);
    EXPECT_EQ(journal().size(), journalBefore) << journalText(journal());
}

// ---- W5: a queued write goes to the device it was asked for ---------------------------

class QueuedWordTest : public OperatorOutputsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QueuedWordTest, W5_AQueuedWordGoesNowhereElseWhenItsRowChanges) {
    const QString other = QString::fromLatin1(GetParam());
    TForm2& f = openAndConnect();
    ASSERT_TRUE(sim.setWord(GetParam(), 4321));
    ASSERT_NO_FATAL_FAILURE(slowWithAReadUnderWay(Millis(300)));

    // 1234 entered into row 3 (D2) by ENT, and at once the row shows another device.
    typeOver(f.TD[3], QStringLiteral("1234"));
    tap(f.BOK);
    typeOver(f.TDB[3], other);
    QTest::keyClick(f.TDB[3], Qt::Key_Return);
    ASSERT_EQ(f.TDB[3]->text(), other);
    fastAgain();
    tap(f.BOK);
    settle();

    EXPECT_EQ(word(GetParam()), 4321) << "the write followed the row to " << other;
    EXPECT_EQ(journalLinesOf(other), 0) << journalText(journal());
    EXPECT_FALSE(historyNames(other)) << history().join('|');
    if (word("D2") == 1234) {
        EXPECT_EQ(journalLinesOf(QStringLiteral("D2")), 1) << journalText(journal());
        EXPECT_EQ(history(), QStringList({"P1;D2-300"}));
    } else {
        EXPECT_EQ(word("D2"), 300);
        EXPECT_TRUE(history().isEmpty()) << history().join('|');
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, QueuedWordTest, ::testing::Values("D200", "X10"),
                         [](const auto& info) { return std::string(info.param); });

// ---- W6: a connection field entered while a bit output awaits its read-back ------------

// A field tapped, or a key that takes the focus into it.
struct FieldWay {
    const char* name;
    StyledEdit* TForm2::*field;
    Qt::Key key;
};
void PrintTo(const FieldWay& way, std::ostream* os) { *os << way.name; }

class ConnectionFieldTest : public OperatorOutputsTest, public ::testing::WithParamInterface<FieldWay> {};

TEST_P(ConnectionFieldTest, W6_EnteringAConnectionFieldWritesNothing) {
    TForm2& f = openAndConnect();
    ASSERT_NO_FATAL_FAILURE(slowWithAReadUnderWay(Millis(250)));
    tap(f.BitButton[4][1]);
    tap(f.BOK);
    const FieldWay way = GetParam();
    if (way.field) tap(f.*way.field);
    else press(way.key);
    fastAgain();
    settle();

    EXPECT_EQ(word("D3"), 401) << "the output was undone";
    EXPECT_EQ(writesTo(sim), 1u);
    EXPECT_EQ(journal().size(), 1) << journalText(journal());
    EXPECT_EQ(history(), QStringList({"P1;D3:0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ConnectionFieldTest,
    ::testing::Values(FieldWay{"TapAddress", &TForm2::TIP, Qt::Key_unknown}, FieldWay{"TapPort", &TForm2::TP, Qt::Key_unknown},
                      FieldWay{"TapNode", &TForm2::NODE, Qt::Key_unknown}, FieldWay{"F1", nullptr, Qt::Key_F1},
                      FieldWay{"F2", nullptr, Qt::Key_F2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- H1: a history line only with a write ------------------------------------------

TEST_F(OperatorOutputsTest, H1_ABitOutputWhoseRowChangesAtOnceLeavesALineOnlyWithItsWrite) {
    TForm2& f = openAndConnect();
    ASSERT_NO_FATAL_FAILURE(slowWithAReadUnderWay(Millis(300)));

    // Bit 0 of D3 (row 4) and ENT; at once the row is given D300.
    tap(f.BitButton[4][1]);
    tap(f.BOK);
    typeOver(f.TDB[4], QStringLiteral("D300"));
    QTest::keyClick(f.TDB[4], Qt::Key_Return);
    ASSERT_EQ(f.TDB[4]->text(), QStringLiteral("D300"));
    fastAgain();

    // Either D3 got the bit, with its line and journal line, or nothing
    // was written, no line is left and the journal says it was not sent;
    // D300 is never written.
    const auto lineOnlyWithItsWrite = [&] {
        EXPECT_EQ(journalLinesOf(QStringLiteral("D3")), 1) << journalText(journal());
        EXPECT_EQ(journalLinesOf(QStringLiteral("D300")), 0) << journalText(journal());
        if (word("D3") == 401) {
            EXPECT_EQ(history(), QStringList({"P1;D3:0"}));
        } else {
            EXPECT_EQ(word("D3"), 400);
            EXPECT_TRUE(history().isEmpty()) << "a line with no write behind it: " << history().join('|');
            EXPECT_EQ(journal().value(0).value(6), QStringLiteral("not sent")) << journalText(journal());
        }
        EXPECT_EQ(word("D300"), 0) << "the write followed the row";
    };
    settle();
    {
        SCOPED_TRACE("before ENT");
        lineOnlyWithItsWrite();
    }
    // ENT resumes polling: nothing held back is written now either.
    tap(f.BOK);
    settle();
    {
        SCOPED_TRACE("after ENT");
        lineOnlyWithItsWrite();
    }
}

// Right arrow just after connecting picks bit 15 of the highlighted row with
// no field: ENT either outputs it (line, write and journal line) or nothing.
TEST_F(OperatorOutputsTest, H1_ABitPickedByTheArrowLeavesALineOnlyWithItsWrite) {
    TForm2& f = openAndConnect();
    sim.clearRequests();
    press(Qt::Key_Right);
    tap(f.BOK);
    settle(800);

    const std::size_t writes = writesTo(sim);
    if (!history().isEmpty()) {
        EXPECT_EQ(writes, 1u) << "a line with no write behind it: " << history().join('|');
        EXPECT_EQ(journal().size(), 1) << journalText(journal());
    } else {
        EXPECT_EQ(writes, 0u);
        EXPECT_TRUE(journal().isEmpty()) << journalText(journal());
    }
    for (int n = 0; n < 16; ++n) {
        const std::string device = "D" + std::to_string(n);
        const std::uint16_t expected = 100 + n * 100;
        if (word(device) != expected) {
            EXPECT_EQ(history().size(), 1) << device << " changed with no line";
        }
    }
}

// A bit output still waiting for a slow PLC, and at once the operator does
// something else: STOP, a word entered on another row, or the maker button
// pressed again (PLC1 let go). Each output's line stands only with its write.
enum class Meanwhile : std::uint8_t { Stop, WordOnAnotherRow, MakerAgain };
struct MeanwhileCase {
    const char* name;
    Meanwhile what;
};
void PrintTo(const MeanwhileCase& c, std::ostream* os) { *os << c.name; }

class QueuedBitTest : public OperatorOutputsTest, public ::testing::WithParamInterface<MeanwhileCase> {};

TEST_P(QueuedBitTest, H1_AQueuedOutputLeavesItsLineOnlyWithItsWrite) {
    TForm2& f = openAndConnect();
    ASSERT_NO_FATAL_FAILURE(slowWithAReadUnderWay(Millis(300)));
    tap(f.BitButton[4][1]);
    tap(f.BOK);
    switch (GetParam().what) {
    case Meanwhile::Stop: tap(f.BST); break;
    case Meanwhile::WordOnAnotherRow:
        typeOver(f.TD[3], QStringLiteral("1234"));
        QTest::keyClick(f.TD[3], Qt::Key_Return);
        break;
    case Meanwhile::MakerAgain: tap(f.BM); break;
    }
    fastAgain();
    settle();

    struct Output { const char* device; const char* line; std::uint16_t before, after; };
    for (const Output& o : {Output{"D3", "P1;D3:0", 400, 401}, Output{"D2", "P1;D2-300", 300, 1234}}) {
        SCOPED_TRACE(o.device);
        const QString device = QString::fromLatin1(o.device);
        if (history().contains(QString::fromLatin1(o.line))) {
            EXPECT_EQ(word(o.device), o.after) << "a line with no write behind it: " << o.line;
            EXPECT_EQ(journalLinesOf(device), 1) << journalText(journal());
        } else {
            EXPECT_FALSE(historyNames(device)) << history().join('|');
            EXPECT_EQ(word(o.device), o.before) << "written with no line";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, QueuedBitTest,
                         ::testing::Values(MeanwhileCase{"Stop", Meanwhile::Stop},
                                           MeanwhileCase{"WordOnAnotherRow", Meanwhile::WordOnAnotherRow},
                                           MeanwhileCase{"MakerAgain", Meanwhile::MakerAgain}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- C1: CR takes back the newest output -------------------------------------------

TEST_F(OperatorOutputsTest, C1_CrUndoesTheBitSwitchedOnAgainAfterAWordEntry) {
    TForm2& f = openAndConnect();
    // D2 (row 3) = 300: bit 0 on, a word with it off, bit 0 on again.
    ASSERT_NO_FATAL_FAILURE(bitOutput(f, 3, 1, "D2", 301));
    ASSERT_NO_FATAL_FAILURE(wordEntry(f, 3, "D2", 200));
    settle(300);
    ASSERT_NO_FATAL_FAILURE(bitOutput(f, 3, 1, "D2", 201));
    settle(300);

    // Each CR takes back the newest output left.
    for (const std::uint16_t expected : {200, 301, 300}) {
        const std::uint16_t now = word("D2");
        tap(f.BCR);
        ASSERT_WAIT_TRUE(word("D2") != now, 3000);
        EXPECT_EQ(word("D2"), expected) << "CR after " << now;
        settle(300);
    }
    EXPECT_TRUE(history().isEmpty()) << history().join('|');
}

TEST_F(OperatorOutputsTest, C1_CrWithAnOnBitOfAnotherRowPickedOnlyLetsThePickGo) {
    TForm2& f = openAndConnect();
    // Bit 0 of D4 (row 5) on, then the newest output: bit 0 of D0 (row 1).
    ASSERT_NO_FATAL_FAILURE(bitOutput(f, 5, 1, "D4", 501));
    ASSERT_NO_FATAL_FAILURE(bitOutput(f, 1, 1, "D0", 101));
    settle(300);
    ASSERT_EQ(history(), QStringList({"P1;D0:0", "P1;D4:0"}));

    // Row 5's on bit picked, CR: the pick goes, nothing else.
    tap(f.BitButton[5][1]);
    sim.clearRequests();
    tap(f.BCR);
    settle(600);
    EXPECT_EQ(writesTo(sim), 0u);
    EXPECT_EQ(word("D4"), 501);
    EXPECT_EQ(word("D0"), 101);
    EXPECT_EQ(history(), QStringList({"P1;D0:0", "P1;D4:0"}));

    // The next CR undoes row 1's output.
    tap(f.BCR);
    ASSERT_WAIT_EQ(word("D0"), std::uint16_t(100), 3000);
    settle(300);
    EXPECT_EQ(word("D4"), 501);
    EXPECT_EQ(history(), QStringList({"P1;D4:0"}));
}

// ---- C2: CR writes only to the PLC the output went to ----------------------------------

TEST_F(OperatorOutputsTest, C2_CrAfterPlc1WasPointedElsewhereWritesNothingThere) {
    Simulator other;
    other.start();
    TForm2& f = openAndConnect();
    ASSERT_NO_FATAL_FAILURE(wordEntry(f, 3, "D2", 1234));
    ASSERT_EQ(history(), QStringList({"P1;D2-300"}));

    // PLC1 pointed at the other simulator and connected again by its maker key.
    for (int n = 0; n < 16; ++n) other.setWord("D" + std::to_string(n), std::uint16_t(9000 + n));
    typeOver(f.TP, QString::number(other.ports().mcTcp));
    press(Qt::Key_F3);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("9002"), 5000);
    dialogs.messages.clear();
    other.clearRequests();

    tap(f.BCR);
    settle(600);
    EXPECT_EQ(writesTo(other), 0u);
    EXPECT_EQ(word(other, "D2"), 9002) << "CR wrote into a PLC that never had the output";
    EXPECT_EQ(word("D2"), 1234);
    const QString a = QStringLiteral("127.0.0.1:%1").arg(sim.ports().mcTcp);
    const QStringList said = dialogs.messages + dialogs.questions;
    EXPECT_TRUE(said.join('|').contains(a)) << "nothing names " << a << ": " << said.join('|');
    // The line stays unless the operator agreed to drop it (every question is answered No).
    EXPECT_EQ(history(), QStringList({"P1;D2-300"}));
}

TEST_F(OperatorOutputsTest, C2_TheHistoryFileNamesThePlcSoCrAfterARestartOnAnotherWritesNothing) {
    Simulator other;
    other.start();
    {
        TForm2& f = openAndConnect();
        ASSERT_NO_FATAL_FAILURE(wordEntry(f, 3, "D2", 1234));
        settle(300);
    }
    destroyForm();
    const QString a = QStringLiteral("127.0.0.1:%1").arg(sim.ports().mcTcp);
    EXPECT_EQ(readFile(QStringLiteral("FMorvekPLC2.txt")),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("P1;D2-300 @%1/TCP/Mitsubishi\r\n").arg(a).toUtf8());

    // Started again with PLC1 remembered as the other machine.
    TForm2& f = openAndConnect(other);
    EXPECT_EQ(f.FNames, QStringList({"P1;D2-300"})) << "the operator reads the line as before";
    other.clearRequests();
    tap(f.BCR);
    settle(600);
    EXPECT_EQ(writesTo(other), 0u);
    EXPECT_EQ(word(other, "D2"), 300);
    const QStringList said = dialogs.messages + dialogs.questions;
    EXPECT_TRUE(said.join('|').contains(a)) << "nothing names " << a << ": " << said.join('|');
    EXPECT_EQ(history(), QStringList({"P1;D2-300"}));
}

// Two outputs whose lines read alike, made on two machines: each line keeps
// the machine it went to, in the file and for CR.
TEST_F(OperatorOutputsTest, C2_TwoLinesThatReadAlikeEachKeepTheirOwnPlc) {
    Simulator other;
    other.start();
    TForm2& f = openAndConnect();
    ASSERT_NO_FATAL_FAILURE(wordEntry(f, 3, "D2", 1234));

    // PLC1 pointed at the other machine, whose D2 also holds 300; the same output there.
    for (int n = 0; n < 16; ++n) other.setWord("D" + std::to_string(n), std::uint16_t(9000 + n));
    other.setWord("D2", 300);
    typeOver(f.TP, QString::number(other.ports().mcTcp));
    press(Qt::Key_F3);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("300"), 5000);
    typeOver(f.TD[3], QStringLiteral("1234"));
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    ASSERT_WAIT_EQ(word(other, "D2"), std::uint16_t(1234), 3000);
    settle(300);
    ASSERT_EQ(history(), QStringList({"P1;D2-300", "P1;D2-300"}));
    const QString a = QStringLiteral("127.0.0.1:%1/TCP/Mitsubishi").arg(sim.ports().mcTcp);
    const QString b = QStringLiteral("127.0.0.1:%1/TCP/Mitsubishi").arg(other.ports().mcTcp);
    EXPECT_EQ(readFile(QStringLiteral("FMorvekPLC2.txt")),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("P1;D2-300 @%1\r\nP1;D2-300 @%2\r\n").arg(b, a).toUtf8());

    // CR takes back the newest, on the other machine.
    tap(f.BCR);
    ASSERT_WAIT_EQ(word(other, "D2"), std::uint16_t(300), 3000);
    settle(300);
    ASSERT_EQ(history(), QStringList({"P1;D2-300"}));

    // The machine changes D2 itself; CR on the first machine's line writes nothing here.
    other.setWord("D2", 4321);
    other.clearRequests();
    dialogs.messages.clear();
    dialogs.questions.clear();
    tap(f.BCR);
    settle(600);
    EXPECT_EQ(writesTo(other), 0u);
    EXPECT_EQ(word(other, "D2"), 4321) << "CR wrote the first machine's word into the other";
    EXPECT_EQ(word("D2"), 1234);
    const QStringList said = dialogs.messages + dialogs.questions;
    EXPECT_TRUE(said.join('|').contains(a.section(u'/', 0, 0))) << said.join('|');
    EXPECT_EQ(history(), QStringList({"P1;D2-300"}));
}

// ---- Every output can be taken back ------------------------------------------------

TEST_F(OperatorOutputsTest, CrSwitchesOnAgainABitTheOperatorSwitchedOff) {
    TForm2& f = openAndConnect();
    // D2 = 300 holds bit 2 (4), set by the machine, not by the panel.
    ASSERT_NO_FATAL_FAILURE(bitOutput(f, 3, 3, "D2", 296));
    settle(300);
    EXPECT_EQ(history(), QStringList({"P1;D2:!2"}));
    tap(f.BCR);
    ASSERT_WAIT_EQ(word("D2"), std::uint16_t(300), 3000);
    settle(300);
    EXPECT_TRUE(history().isEmpty()) << history().join('|');
    EXPECT_EQ(f.BitButton[3][3]->fill(), MonitorState::ColorCyan) << "on again, and not the operator's";
    const auto lines = journal();
    ASSERT_EQ(lines.size(), 2) << journalText(lines);
    EXPECT_EQ(lines[1].mid(2, 3), QStringList({"D2", "296", "300"})) << journalText(lines);
}

TEST_F(OperatorOutputsTest, AnUndoWhoseReplyWasLostKeepsItsLineForAnotherCr) {
    TForm2& f = openAndConnect();
    ASSERT_NO_FATAL_FAILURE(wordEntry(f, 3, "D2", 1234));
    settle(300);
    // The PLC carries out the undo but its reply never comes.
    sim.setSilentToWrites(true);
    dialogs.messages.clear();
    tap(f.BCR);
    ASSERT_WAIT_EQ(word("D2"), std::uint16_t(300), 3000);
    // Besides the lost connection, the operator is told the undo is unconfirmed.
    const auto toldOfTheUndo = [&] {
        return dialogs.messages.join('|').contains(QStringLiteral("D2 を元に戻した応答がありませんでした"));
    };
    ASSERT_WAIT_TRUE(toldOfTheUndo(), 5000);
    EXPECT_EQ(history(), QStringList({"P1;D2-300"}));
    // Connected again, CR writes the same word once more and the line goes.
    sim.setSilentToWrites(false);
    if (!f.State().plc1HasMaker()) tap(f.BM);
    WAIT_TRUE(f.State().plc1HasMaker(), 5000);
    settle(600);
    sim.clearRequests();
    tap(f.BCR);
    ASSERT_WAIT_TRUE(writesTo(sim) == 1u, 3000);
    settle(300);
    EXPECT_EQ(word("D2"), 300);
    EXPECT_TRUE(history().isEmpty()) << history().join('|');
}

}  // namespace
