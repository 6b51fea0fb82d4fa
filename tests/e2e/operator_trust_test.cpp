// What the operator can trust, end to end through the real window against the
// simulator: a value that is not current is marked, every write is in the
// journal with its old and new word and the PLC's answer, a panel started to
// watch writes nothing on any path, and a failed connection says why.

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/plcsim_reads.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using morvek::plcsim::ReplyFaultMode;
using morvek::plcsim::RequestKind;
using Millis = std::chrono::milliseconds;
using C = MonitorState;

class OperatorTrustTest : public FormFixture {
protected:
    void SetUp() override { sim.start(); }

    TForm2& open(const std::function<void(FormOptions&)>& adjust = {}) {
        FormOptions options = plcsimOptions();
        options.staleAfter = Millis(300);
        if (adjust) adjust(options);
        createForm(options);
        return showForm();
    }
    void connect(StyledButton* maker, std::uint16_t port, bool tcp) {
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(port));
        form->NODE->setText("20");
        form->TCP1->setIsChecked(tcp);
        QTest::mouseClick(maker, Qt::LeftButton);
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        ASSERT_EQ(form->State().Monitoring, 1);
    }
    // Row 3 shows D100 holding `value`, read by the poll thread.
    void showD100OnRow3(std::uint16_t value) {
        ASSERT_TRUE(sim.setWord("D100", value));
        typeOver(form->TDB[3], "d100");
        QTest::keyClick(form->TDB[3], Qt::Key_Return);
        ASSERT_EQ(form->TDB[3]->text(), "D100");
        QTest::mouseClick(form->BOK, Qt::LeftButton);  // ENT resumes polling
        ASSERT_WAIT_EQ(form->TD[3]->text(), QString::number(value), 3000);
    }
    void typeOver(StyledEdit* field, const QString& keys) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, keys);
    }
    void tap(QWidget* w) {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    std::uint16_t plcWord(const char* device) const { return sim.word(device).value_or(0xDEAD); }
    std::size_t writesReceived() const {
        std::size_t n = 0;
        for (const auto& r : sim.requests()) n += r.kind == RequestKind::McWrite || r.kind == RequestKind::FinsWrite;
        return n;
    }
    // The journal's lines after its header, each split into its nine fields.
    QList<QStringList> journal() const {
        QFile file(form->journalPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QList<QStringList> rows;
        for (qsizetype i = 1; i < lines.size(); ++i) rows << lines[i].split(u',');
        EXPECT_EQ(lines.value(0), "time,plc,device,old,new,kind,result,raw_old,raw_new");
        return rows;
    }

    morvek::plcsim::Simulator sim;
};

TEST_F(OperatorTrustTest, APausedRowTurnsStaleAndAFreshReadRestoresItsColour) {
    TForm2& f = open();
    connect(f.BM, sim.ports().mcTcp, true);
    showD100OnRow3(5);
    WAIT_EQ(f.TD[3]->shownFill(), C::ColorWhite, 2000);
    EXPECT_FALSE(f.TD[3]->isStale());

    // A word entry: the field takes the word-in-history blue.
    typeOver(f.TD[3], "9");
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    ASSERT_WAIT_EQ(plcWord("D100"), std::uint16_t(9), 3000);
    WAIT_EQ(f.TD[3]->shownFill(), C::ColorBlue, 2000);

    // STOP pauses polling: the value freezes, and after the stale age it is
    // drawn grey, every row alike, while the PLC's word moves on unseen.
    // A read already on its way when STOP is pressed may still arrive; once
    // the row is stale no read has come for the stale age.
    QTest::mouseClick(f.BST, Qt::LeftButton);
    WAIT_EQ(f.TD[3]->shownFill(), C::ColorStale, 3000);
    ASSERT_TRUE(sim.setWord("D100", 11));
    QTest::qWait(300);
    EXPECT_EQ(f.TD[3]->text(), "9");
    WAIT_EQ(f.TD[5]->shownFill(), C::ColorStale, 2000);

    // ENT resumes: the fresh read shows the PLC's word and the blue returns.
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(f.TD[3]->text(), QString("11"), 3000);
    WAIT_EQ(f.TD[3]->shownFill(), C::ColorBlue, 2000);
    WAIT_EQ(f.TD[5]->shownFill(), C::ColorWhite, 2000);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(OperatorTrustTest, ABitOutputAWordEntryAndACrAreJournalledWithOldAndNewWords) {
    TForm2& f = open();
    connect(f.BM, sim.ports().mcTcp, true);
    showD100OnRow3(0x0100);

    // Bit 0 on: 256 -> 257.
    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(plcWord("D100"), std::uint16_t(257), 3000);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("257"), 3000);
    // A word entry: 257 -> 1000.
    typeOver(f.TD[3], "1000");
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    ASSERT_WAIT_EQ(plcWord("D100"), std::uint16_t(1000), 3000);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("1000"), 3000);
    // CR undoes the word entry once the window has heard that it landed: 1000 -> 257.
    ASSERT_WAIT_TRUE(morvek::test::answeredLastWrite(sim.requests()), 3000);
    QCoreApplication::processEvents();
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_EQ(plcWord("D100"), std::uint16_t(257), 3000);

    ASSERT_WAIT_EQ(journal().size(), 3, 3000);
    const QList<QStringList> lines = journal();
    const QString plc = QStringLiteral("127.0.0.1:%1/tcp Mitsubishi").arg(sim.ports().mcTcp);
    const QStringList expected[] = {
        {plc, "D100", "256", "257", "bit", "ok"},
        {plc, "D100", "257", "1000", "word", "ok"},
        {plc, "D100", "1000", "257", "undo", "ok"},
    };
    const QRegularExpression isoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(lines[i].size(), 9) << lines[i].join(',').toStdString();
        EXPECT_TRUE(isoTime.match(lines[i][0]).hasMatch()) << lines[i][0].toStdString();
        EXPECT_EQ(lines[i].mid(1, 6), expected[i]) << "line " << i + 1;
        EXPECT_EQ(lines[i].mid(7), QStringList({"", ""})) << "one word: no raw words beside it";
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(OperatorTrustTest, ARefusedWriteIsJournalledWithTheEndCodeAndAnUnwritableJournalIsSaidOnce) {
    TForm2& f = open();
    connect(f.BK, sim.ports().mcUdp, false);
    showD100OnRow3(7);

    const QString plc = QStringLiteral("127.0.0.1:%1/udp Keyence").arg(sim.ports().mcUdp);

    // The PLC refuses even the read of the word the output replaces: nothing
    // is sent, the journal says so, and the output leaves no line.
    sim.setReplyFault(ReplyFaultMode::ErrorEndCode);
    typeOver(f.TD[3], "300");
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    ASSERT_WAIT_EQ(journal().size(), 1, 3000);
    EXPECT_EQ(journal()[0].mid(1, 6), QStringList({plc, "D100", "7", "300", "word", "not sent"}));
    EXPECT_EQ(plcWord("D100"), 7);
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    sim.clearFaults();
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("7"), 3000);

    // The PLC reads the word, then refuses the write itself: journalled with its end code.
    sim.setDelay(Millis(100));
    typeOver(f.TD[3], "300");
    QTest::qWait(150);  // a read under way when the field was tapped lands
    sim.clearRequests();
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    ASSERT_WAIT_TRUE(!sim.requests().empty(), 3000);  // the read before, answered 100 ms later
    sim.setReplyFault(ReplyFaultMode::ErrorEndCode);
    ASSERT_WAIT_EQ(journal().size(), 2, 3000);
    EXPECT_EQ(journal()[1].mid(1, 6), QStringList({plc, "D100", "7", "300", "word", "C051"}));
    EXPECT_EQ(plcWord("D100"), 7) << "the PLC refused it";
    // No line CR could undo, the PLC's word shown again, and said.
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    WAIT_EQ(f.TD[3]->text(), QString("7"), 2000);
    WAIT_EQ(dialogs.messages.filter(QStringLiteral("への出力を受け付けませんでした")).size(), 1, 2000);
    sim.clearFaults();
    sim.setDelay(Millis(0));

    // The journal's place taken by a folder: said once, and outputs go on.
    ASSERT_TRUE(QFile::remove(f.journalPath()));
    ASSERT_TRUE(QDir().mkpath(f.journalPath()));
    for (const char* word : {"301", "302"}) {
        typeOver(f.TD[3], word);
        QTest::keyClick(f.TD[3], Qt::Key_Return);
        ASSERT_WAIT_EQ(plcWord("D100"), std::uint16_t(QString(word).toUShort()), 3000);
        ASSERT_WAIT_EQ(f.TD[3]->text(), QString(word), 3000);
    }
    // (The refused write and the refused reads before were said on their own.)
    auto journalMessages = [&] { return dialogs.messages.filter(QStringLiteral("書込記録")).size(); };
    ASSERT_WAIT_EQ(journalMessages(), 1, 3000);
    QTest::qWait(100);
    EXPECT_EQ(journalMessages(), 1) << "said once";
}

TEST_F(OperatorTrustTest, MonitorOnlyShowsItsModeAndNoOutputPathWrites) {
    TForm2& f = open([](FormOptions& o) {
        o.monitorOnly = true;
        o.keypadOn = true;
    });
    MonitorState& s = f.State();
    // The mode is plain to see; the output controls are off.
    auto* mark = f.find<TextLabel>("MonitorOnlyMark");
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->text().contains(QStringLiteral("監視専用")));
    EXPECT_TRUE(f.windowTitle().contains(QStringLiteral("監視専用")));
    EXPECT_FALSE(f.BCR->isEnabled());
    EXPECT_TRUE(f.TD[3]->isReadOnly());

    f.DTB[1]->setText("4321");
    f.RefreshPresetButtons();
    connect(f.BM, sim.ports().mcTcp, true);
    showD100OnRow3(0x0100);
    sim.clearRequests();

    // A bit pick and ENT, by mouse and by key.
    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    EXPECT_TRUE(s.SelectedBit.isEmpty());
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    QTest::keyClick(f.BOK, Qt::Key_Return);
    // A word typed into the value field, then Enter; then the keypad's keys,
    // a preset and the keypad's ENT.
    QTest::mouseClick(f.TD[3], Qt::LeftButton);
    QTest::keyClicks(f.TD[3], "999");
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    tap(f.TD[3]);
    ASSERT_TRUE(f.KEYP->isVisible());
    tap(f.control<StyledButton>("Btn5"));
    tap(f.BOP[1]);
    tap(f.control<StyledButton>("BENT"));
    // CR, Esc, the page keys (paging confirmed) and the function keys.
    dialogs.answers = {true, true};
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    QTest::keyClick(f.BOK, Qt::Key_Escape);
    for (Qt::Key key : {Qt::Key_F12, Qt::Key_F11, Qt::Key_F7, Qt::Key_Return, Qt::Key_PageDown, Qt::Key_PageUp,
                        Qt::Key_Return, Qt::Key_Left, Qt::Key_Return})
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, key);
    dialogs.messages.clear();

    // Polling went on all along, and the PLC received no write.
    ASSERT_TRUE(sim.setWord("D100", 0x0102));
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_TRUE(sim.requestCount() > 20, 3000);
    EXPECT_EQ(writesReceived(), 0u);
    EXPECT_EQ(plcWord("D100"), 0x0102);
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(f.journalPath()));
}


// Each way a connection fails, as the operator meets it: the box keeps its
// first line and says what was found and what to check.
TEST_F(OperatorTrustTest, AFailedConnectionSaysWhatWasFoundAndWhatToCheck) {
    morvek::plcsim::Simulator gone;
    gone.start();
    const std::uint16_t deadPort = gone.ports().mcTcp;
    gone.stop();
    struct Case {
        const char* name;
        std::function<void(morvek::plcsim::Simulator&)> fault;
        std::function<StyledButton*(TForm2&)> maker;
        std::function<std::uint16_t(const morvek::plcsim::Ports&)> port;
        bool tcp;
        const char* found;
    };
    const Case cases[] = {
        {"nothing listening", [](auto&) {}, [](TForm2& f) { return f.BM; }, [&](const auto&) { return deadPort; }, true,
         "に接続できません"},
        {"no reply", [](auto& sim) { sim.setSilent(true); }, [](TForm2& f) { return f.BM; },
         [](const auto& p) { return p.mcUdp; }, false, "から時間内に応答がありません"},
        {"not MC", [](auto& sim) { sim.setReplyFault(ReplyFaultMode::GarbageReply); }, [](TForm2& f) { return f.BM; },
         [](const auto& p) { return p.mcUdp; }, false, "の応答ではありません"},
        {"MC end code", [](auto& sim) { sim.setEndCode(0xC05C); }, [](TForm2& f) { return f.BK; },
         [](const auto& p) { return p.mcTcp; }, true, "終了コード C05C"},
        {"FINS end code", [](auto& sim) { sim.setEndCode(0x1103); }, [](TForm2& f) { return f.BO; },
         [](const auto& p) { return p.finsUdp; }, false, "FINSの終了コード 1103"},
        {"FINS/TCP node in use", [](auto& sim) { sim.setRefusedFinsNode(0x21); }, [](TForm2& f) { return f.BO; },
         [](const auto& p) { return p.finsTcp; }, true, "すでに接続されています（エラーコード 0021）"},
    };
    TForm2& f = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFaults();
        c.fault(sim);
        dialogs.messages.clear();
        f.TIP->setText("127.0.0.1");
        f.TP->setText(QString::number(c.port(sim.ports())));
        f.NODE->setText("20");
        f.TCP1->setIsChecked(c.tcp);
        QTest::mouseClick(c.maker(f), Qt::LeftButton);
        ASSERT_EQ(dialogs.messages.size(), 1);
        const QStringList lines = dialogs.messages[0].split(u'\n');
        ASSERT_EQ(lines.size(), 3) << dialogs.messages[0].toStdString();
        EXPECT_TRUE(lines[0] == "PLC1に接続出来ません" ||
                    lines[0] == "PLC1接続エラー: TCP接続IPアドレス、PORT ご確認ください。")
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("原因: ") && lines[1].contains(QString::fromUtf8(c.found))) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].startsWith("確認: ")) << lines[2].toStdString();
        EXPECT_FALSE(f.State().plc1HasMaker());
    }
}

}  // namespace
