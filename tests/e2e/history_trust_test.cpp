// The output history the operator can trust, through the real window against
// the simulator: CR undoes the newest output whatever the history's size or
// shape, a line CR cannot undo is named and never passed over in silence, and
// two panels never share one data folder's files.

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSysInfo>
#include <cctype>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

class HistoryTrustTest : public FormFixture {
protected:
    void SetUp() override { sim.start(); }

    // Settings that remember PLC1 as this simulator's Mitsubishi over TCP with
    // rows D0..D15 (D9 on row 10), and the given history file.
    void writeFiles(const QByteArray& history) {
        QByteArray settings = "127.0.0.1\r\n" + QByteArray::number(sim.ports().mcTcp) + "\r\nTCP1ON\r\nBM\r\nD0\r\n";
        for (int n = 0; n < 16; ++n) settings += "D" + QByteArray::number(n) + "\r\n";
        writeFile(QStringLiteral("FMorvekPLC1.txt"), settings);
        writeFile(QStringLiteral("FMorvekPLC2.txt"), history);
    }
    // Opens the window and taps its Mitsubishi button: D9 shows 1000.
    TForm2& openAndConnect(const std::function<void(FormOptions&)>& adjust = {}) {
        FormOptions options = plcsimOptions();
        if (adjust) adjust(options);
        createForm(options);
        TForm2& f = showForm();
        EXPECT_TRUE(sim.setWord("D9", 1000));
        QTest::mouseClick(f.BM, Qt::LeftButton);
        EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
        EXPECT_EQ(f.TDB[10]->text(), QStringLiteral("D9"));
        WAIT_EQ(f.TD[10]->text(), QStringLiteral("1000"), 5000);
        return f;
    }
    std::uint16_t plcWord(const char* device) const { return sim.word(device).value_or(0xDEAD); }
    QStringList journalLines() const {
        QFile file(form->journalPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!lines.isEmpty()) lines.removeFirst();  // the header
        return lines;
    }

    morvek::plcsim::Simulator sim;
};

// ---- CR whatever the history's size or shape ---------------------------------------

struct LongHistoryCase {
    const char* name;
    int lines;          // lines "P1;D100:1" under the top line
    int longLineChars;  // one line this long in the middle; 0 for none
};

class LongHistoryTest : public HistoryTrustTest, public ::testing::WithParamInterface<LongHistoryCase> {};

// The top line restores D9's old word by Esc as the operator presses it, and
// every other line stays as it was.
TEST_P(LongHistoryTest, EscRestoresTheNewestWordAndKeepsTheRest) {
    const LongHistoryCase c = GetParam();
    QByteArray history = "\xEF\xBB\xBFP1;D9-7\r\n";
    QStringList rest;
    for (int i = 0; i < c.lines; ++i) {
        if (c.longLineChars > 0 && i == c.lines / 2) rest << QStringLiteral("P1;D100:") + QString(c.longLineChars, u'1');
        rest << QStringLiteral("P1;D100:1");
    }
    history += rest.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    writeFiles(history);
    TForm2& f = openAndConnect();
    ASSERT_EQ(f.FNames.size(), rest.size() + 1);

    press(Qt::Key_Escape);
    ASSERT_WAIT_EQ(plcWord("D9"), std::uint16_t(7), 5000);
    WAIT_EQ(f.TD[10]->text(), QStringLiteral("7"), 5000);
    EXPECT_EQ(f.FNames, rest) << "only the undone line went";
    WAIT_EQ(journalLines().size(), 1, 3000);
    EXPECT_TRUE(journalLines().value(0).endsWith(QStringLiteral(",D9,1000,7,undo,ok,,"))) << journalLines().value(0).toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').left(300).toStdString();

    // Once more: the next newest output is taken back, though no row shows D100.
    ASSERT_TRUE(sim.setWord("D100", 6));
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_EQ(plcWord("D100"), std::uint16_t(4), 5000);
    EXPECT_EQ(plcWord("D9"), 7);
    WAIT_EQ(f.FNames.size(), rest.size() - 1, 3000);
    EXPECT_EQ(f.FNames, rest.mid(1));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongHistoryTest,
                         ::testing::Values(LongHistoryCase{"TwoHundredThousandLines", 200000, 0},
                                           LongHistoryCase{"OneLineOfOneHundredThousandCharacters", 4, 100000}),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- A line CR cannot undo -------------------------------------------------------

class UndoableLineTest : public HistoryTrustTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::size_t writes() const {
        std::size_t n = 0;
        for (const auto& r : sim.requests()) n += r.kind == morvek::plcsim::RequestKind::McWrite;
        return n;
    }
};

// CR on a top line it cannot undo names it and undoes nothing else; the
// operator may drop it (No by default), and the next CR undoes the next line.
TEST_P(UndoableLineTest, CrNamesTheLineOffersToDropItAndUndoesNothingElse) {
    const QString bad = QString::fromUtf8(GetParam());
    writeFiles("\xEF\xBB\xBF" + bad.toUtf8() + "\r\nP1;D9-123\r\n");
    TForm2& f = openAndConnect();
    const QStringList both{bad, QStringLiteral("P1;D9-123")};
    ASSERT_EQ(f.FNames, both);
    sim.clearRequests();

    // Tapped CR, answered No (the default): the line stays, nothing is written.
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.at(0).contains(QStringLiteral("「") + bad + QStringLiteral("」"))) << dialogs.questions.at(0).toStdString();
    EXPECT_TRUE(dialogs.questions.at(0).contains(QStringLiteral("元に戻せません")));
    QTest::qWait(200);
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(plcWord("D9"), 1000);
    EXPECT_EQ(f.FNames, both);
    EXPECT_EQ(f.Memo1->toPlainText(), both.join('\n'));

    // Esc, answered Yes: the line goes, and still nothing is undone.
    dialogs.answers = {true};
    press(Qt::Key_Escape);
    ASSERT_EQ(dialogs.questions.size(), 2);
    QTest::qWait(200);
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(plcWord("D9"), 1000);
    EXPECT_EQ(f.FNames, QStringList({"P1;D9-123"}));
    EXPECT_EQ(f.Memo1->toPlainText(), QStringLiteral("P1;D9-123"));

    // The next CR undoes the next output.
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_EQ(plcWord("D9"), std::uint16_t(123), 3000);
    EXPECT_TRUE(f.FNames.isEmpty());
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, UndoableLineTest,
                         ::testing::Values("P1;D3-99999", "P1;D3-abc", "P3;D3-5", "D3-77", "P1;D9:16"),
                         [](const auto& info) {
                             std::string name;
                             for (const char ch : std::string(info.param)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A line of a PLC2 that is not connected cannot be taken back now: CR says so
// as above and undoes no older output in its place. Once the operator drops
// the line, the next CR takes back the next output.
TEST_F(HistoryTrustTest, ALineOfAnUnconnectedPlc2IsNamedAndStopsCr) {
    writeFiles("P2;D9-5\r\nP1;D9-123\r\n");
    TForm2& f = openAndConnect();
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.at(0).contains(QStringLiteral("「P2;D9-5」"))) << dialogs.questions.at(0).toStdString();
    QTest::qWait(200);
    EXPECT_EQ(plcWord("D9"), 1000) << "no older output is undone in its place";
    EXPECT_EQ(f.FNames, QStringList({"P2;D9-5", "P1;D9-123"}));

    dialogs.answers.push_back(true);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    EXPECT_EQ(f.FNames, QStringList({"P1;D9-123"}));
    EXPECT_EQ(plcWord("D9"), 1000);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_EQ(plcWord("D9"), std::uint16_t(123), 3000);
    WAIT_EQ(f.FNames.size(), 0, 3000);
}

// ---- One panel per data folder ------------------------------------------------------

class DataFolderTest : public HistoryTrustTest {
protected:
    // Another panel on the same folder, with its own boxes.
    std::unique_ptr<TForm2> secondPanel(bool monitorOnly) {
        FormOptions options = plcsimOptions();
        options.dialogs = &otherDialogs;
        options.monitorOnly = monitorOnly;
        return std::make_unique<TForm2>(options);
    }
    QByteArray history() const { return readFile(QStringLiteral("FMorvekPLC2.txt")); }
    // Bit 0 of D9 (row 10) on, tapped and confirmed by ENT; its line reaches the file.
    void bitOutputOnD9(TForm2& f) {
        QTest::mouseClick(f.BitButton[10][1], Qt::LeftButton);
        QTest::mouseClick(f.BOK, Qt::LeftButton);
        ASSERT_WAIT_EQ(plcWord("D9"), std::uint16_t(1001), 3000);
        ASSERT_WAIT_TRUE(history().contains("P1;D9:0"), 3000);
    }

    RecordingDialogs otherDialogs;
};

// A second panel on a folder in use names the process that holds it and ends
// without touching a file; one that only watches runs beside it and writes
// nothing, so the first panel's lines survive both.
TEST_F(DataFolderTest, ASecondPanelSaysWhoHoldsTheFolderAndAWatchingOneWritesNothing) {
    writeFiles("P1;D3-5\r\n");
    TForm2& a = openAndConnect();
    const QByteArray settings = readFile(QStringLiteral("FMorvekPLC1.txt"));

    auto b = secondPanel(false);
    EXPECT_TRUE(b->dataFolderRefused());
    EXPECT_EQ(otherDialogs.messages.size(), 1);
    const QString said = otherDialogs.messages.value(0);
    EXPECT_TRUE(said.contains(QStringLiteral("プロセスID %1").arg(QCoreApplication::applicationPid()))) << said.toStdString();
    EXPECT_TRUE(said.contains(dir.path()));
    b.reset();
    otherDialogs.messages.clear();

    // The watching panel opens, connects and reads while the first one writes.
    auto c = secondPanel(true);
    ASSERT_FALSE(c->dataFolderRefused());
    c->show();
    EXPECT_EQ(c->FNames, QStringList({"P1;D3-5"}));
    QTest::mouseClick(c->BM, Qt::LeftButton);
    ASSERT_WAIT_EQ(c->TD[10]->text(), QStringLiteral("1000"), 5000);
    ASSERT_NO_FATAL_FAILURE(bitOutputOnD9(a));
    WAIT_EQ(c->TD[10]->text(), QStringLiteral("1001"), 5000);
    c->close();
    c.reset();
    EXPECT_TRUE(otherDialogs.messages.isEmpty()) << otherDialogs.messages.join('|').toStdString();
    // The landed line names the PLC it went to.
    const QString landed = QStringLiteral("P1;D9:0 @%1:%2/TCP/Mitsubishi").arg(a.TIP->text(), a.TP->text());
    EXPECT_EQ(history(), QByteArray("\xEF\xBB\xBF") + landed.toUtf8() + QByteArray("\r\nP1;D3-5\r\n"));
    EXPECT_EQ(readFile(QStringLiteral("FMorvekPLC1.txt")), settings);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();

    // Once the first panel has ended, the folder is free for the next.
    destroyForm();
    auto d = secondPanel(false);
    EXPECT_FALSE(d->dataFolderRefused());
    EXPECT_EQ(d->FNames, QStringList({"P1;D9:0", "P1;D3-5"}));
}

// A lock left by a panel whose process is gone is taken over without a word.
TEST_F(DataFolderTest, ALockOfAProcessThatIsGoneIsTakenOver) {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    writeFile(QStringLiteral("MorvekPLC.lock"),
              QByteArray::number(pid) + "\nMorvekPLC\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    writeFiles("P1;D9-7\r\n");
    TForm2& f = openAndConnect();
    EXPECT_FALSE(f.dataFolderRefused());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(secondPanel(false)->dataFolderRefused()) << "the folder is this panel's now";
}

}  // namespace
