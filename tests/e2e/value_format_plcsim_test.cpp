// Value formats through the window against the simulator: the operator taps a row's format mark
// or presses Ctrl+F in its device field, and the row shows its word signed, its word and the next
// as one 32-bit number or float; over MC and FINS alike. The choice survives a restart.

#include <QFile>
#include <QFontMetrics>
#include <ostream>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

struct Link {
    const char* name;
    bool omron;
    bool tcp;
};
void PrintTo(const Link& link, std::ostream* os) { *os << link.name; }

class ValueFormatPlcsimTest : public FormFixture, public ::testing::WithParamInterface<Link> {
protected:
    void SetUp() override { sim.start(); }

    void connect(const Link& link) {
        form->TIP->setText("127.0.0.1");
        const auto ports = sim.ports();
        const std::uint16_t port = link.omron ? (link.tcp ? ports.finsTcp : ports.finsUdp)
                                              : (link.tcp ? ports.mcTcp : ports.mcUdp);
        form->TP->setText(QString::number(port));
        form->NODE->setText("20");
        form->TCP1->setIsChecked(link.tcp);
        QTest::mouseClick(link.omron ? form->BO : form->BM, Qt::LeftButton);
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        ASSERT_EQ(form->State().Monitoring, 1);
    }
    // A device typed into a row's device field, as an operator does.
    void enterDevice(int row, const QString& device) {
        StyledEdit* field = form->TDB[row];
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, device);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Taps the row's mark until it names the format.
    void tapMarkUntil(int row, const QString& code) {
        StyledButton* mark = form->FormatMark[row];
        for (int taps = 0; taps < 9 && mark->text().remove(u'\n') != code; ++taps)
            QTest::mouseClick(mark, Qt::LeftButton);
        ASSERT_EQ(mark->text().remove(u'\n'), code);
    }

    morvek::plcsim::Simulator sim;
};

TEST_P(ValueFormatPlcsimTest, RowsShowSignedThirtyTwoBitAndFloatValuesChosenByTapAndKey) {
    ASSERT_TRUE(sim.setWord("D100", 0x1170));  // D100/D101: 70000, low word first
    ASSERT_TRUE(sim.setWord("D101", 0x0001));
    ASSERT_TRUE(sim.setWord("D200", 65531));  // -5
    ASSERT_TRUE(sim.setWord("D300", 0x0000));  // D300/D301: 1.5 as a float
    ASSERT_TRUE(sim.setWord("D301", 0x3FC0));
    FormOptions options = plcsimOptions();
    createForm(options);
    TForm2& f = showForm();
    connect(GetParam());
    enterDevice(1, "D100");
    enterDevice(2, "D200");
    enterDevice(3, "D300");
    WAIT_EQ(f.TD[1]->text(), QString("4464"), 3000);
    WAIT_EQ(f.TD[2]->text(), QString("65531"), 3000);

    tapMarkUntil(1, "U32");
    WAIT_EQ(f.TD[1]->text(), QString("70000"), 3000);
    // Ctrl+F in row 2's device field: U16 becomes S16.
    QTest::mouseClick(f.TDB[2], Qt::LeftButton);
    QTest::keyClick(f.TDB[2], Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(f.FormatMark[2]->text(), "S16");
    EXPECT_EQ(f.TDB[2]->text(), "D200") << "the key typed nothing into the field";
    // The click into the device field paused polling, as it does; ENT resumes it.
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(f.TD[2]->text(), QString("-5"), 3000);
    tapMarkUntil(3, "F32");
    WAIT_EQ(f.TD[3]->text(), QString("1.5"), 3000);

    // The trends plot the values as the rows show them.
    const auto lastPlotted = [&](int row) {
        const auto trend = f.trendRecorder().extract(row, morvek::trend::TimePoint{});
        return trend.samples.empty() ? -1e9 : trend.samples.back().last;
    };
    WAIT_EQ(lastPlotted(1), 70000.0, 3000);
    WAIT_EQ(lastPlotted(3), 1.5, 3000);

        // The bit buttons still show each row's own word: D200 = $FFFB has bit 2 off, bit 0 on.
    EXPECT_EQ(f.BitButton[2][3]->fill(), C::ColorWhite);
    EXPECT_EQ(f.BitButton[2][1]->fill(), C::ColorCyan);
    EXPECT_EQ(f.BitButton[1][5]->fill(), C::ColorCyan);  // $1170: bit 4 on

    // Words changed in the PLC reach the rows in their formats, the next word alone too.
    ASSERT_TRUE(sim.setWord("D101", 0x0002));
    WAIT_EQ(f.TD[1]->text(), QString("135536"), 3000);
    ASSERT_TRUE(sim.setWord("D200", 0x8000));
    WAIT_EQ(f.TD[2]->text(), QString("-32768"), 3000);
    WAIT_EQ(lastPlotted(2), -32768.0, 3000);
    EXPECT_EQ(f.trendRecorder().extract(2, morvek::trend::TimePoint{}).samples.back().lastBits, 0x8000);
    // High word first: D100 the high half.
    tapMarkUntil(1, "U32R");
    WAIT_EQ(f.TD[1]->text(), QString::number(0x11700002), 3000);
    // The widest values are drawn whole beside the mark.
    ASSERT_TRUE(sim.setWord("D100", 0x8000));
    ASSERT_TRUE(sim.setWord("D101", 0x0000));
    tapMarkUntil(1, "S32R");
    WAIT_EQ(f.TD[1]->text(), QString("-2147483648"), 3000);
    const QMargins m = f.TD[1]->textMargins();
    EXPECT_LE(QFontMetrics(f.TD[1]->font()).horizontalAdvance(f.TD[1]->text()),
              f.TD[1]->width() - m.left() - m.right() - 4);
    EXPECT_GT(m.left(), f.FormatMark[1]->width()) << "the text keeps clear of the mark";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(McAndFins, ValueFormatPlcsimTest,
                         ::testing::Values(Link{"Mitsubishi_TCP", false, true}, Link{"Mitsubishi_UDP", false, false},
                                           Link{"Omron_FINS_UDP", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValueFormatPlcsimTest, TheChoiceSurvivesARestartAsLineTwentyTwoOfTheSettings) {
    ASSERT_TRUE(sim.setWord("D200", 65531));
    createForm(plcsimOptions());
    TForm2& f = showForm();
    connect({"Mitsubishi_TCP", false, true});
    enterDevice(2, "D200");
    tapMarkUntil(2, "S16");
    tapMarkUntil(5, "F32R");
    WAIT_EQ(f.TD[2]->text(), QString("-5"), 3000);
    destroyForm();

    const QStringList lines = QString::fromUtf8(readFile("FMorvekPLC1.txt")).remove(QChar(0xFEFF)).split("\r\n");
    ASSERT_GE(lines.size(), 22);
    EXPECT_EQ(lines[6], "D200") << "the first 21 lines keep their meaning";
    EXPECT_EQ(lines[21], "U16,S16,U16,U16,F32R,U16,U16,U16,U16,U16,U16,U16,U16,U16,U16,U16");

    createForm(plcsimOptions());
    TForm2& again = showForm();
    EXPECT_EQ(again.FormatMark[2]->text(), "S16");
    EXPECT_EQ(again.FormatMark[5]->text().remove(u'\n'), "F32R");
    EXPECT_EQ(again.FormatMark[1]->text(), "U16");
    connect({"Mitsubishi_TCP", false, true});
    WAIT_EQ(again.TD[2]->text(), QString("-5"), 3000);
}

TEST_F(ValueFormatPlcsimTest, ASignedRowTakesMinusFiveByKeysAndKeypadAndCrRestoresTheWord) {
    ASSERT_TRUE(sim.setWord("D200", 65531));
    FormOptions options = plcsimOptions();
    options.keypadOn = true;
    createForm(options);
    TForm2& f = showForm();
    connect({"Mitsubishi_TCP", false, true});
    enterDevice(2, "D200");
    tapMarkUntil(2, "S16");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(f.TD[2]->text(), QString("-5"), 3000);

    // Keys: "-7" and Enter write the word 65529; the history keeps the word to go back to.
    QTest::mouseClick(f.TD[2], Qt::LeftButton);
    f.TD[2]->selectAll();
    QTest::keyClicks(f.TD[2], "-7");
    WAIT_EQ(f.FUpdatingEdit, false, 1000);
    EXPECT_EQ(f.TD[2]->text(), "-7");
    QTest::keyClick(f.TD[2], Qt::Key_Return);
    WAIT_EQ(sim.word("D200").value_or(0), std::uint16_t(65529), 3000);
    EXPECT_EQ(f.FNames.value(0), "P1;D200-65531");
    WAIT_EQ(f.TD[2]->text(), QString("-7"), 3000);
    // CR takes an output back once the window has heard that it landed.
    WAIT_TRUE(!f.rowWriteQueued(2), 3000);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(sim.word("D200").value_or(0), std::uint16_t(65531), 3000);
    WAIT_EQ(f.TD[2]->text(), QString("-5"), 3000);

    // The keypad's "-" serves the signed row: "-", "3", ENT.
    QTest::mouseClick(f.TD[2], Qt::LeftButton);
    ASSERT_TRUE(f.KEYP->isVisible());
    for (const char* key : {"BtnCLR", "BtnHF", "Btn3"})
        QTest::mouseClick(f.control<StyledButton>(QString::fromLatin1(key)), Qt::LeftButton);
    EXPECT_EQ(f.TD[2]->text(), "-3");
    QTest::mouseClick(f.control<StyledButton>("BENT"), Qt::LeftButton);
    WAIT_EQ(sim.word("D200").value_or(0), std::uint16_t(65533), 3000);

    // Out of the signed range: refused as a bad word is, nothing written.
    const std::size_t writesBefore = sim.requests().size();
    QTest::mouseClick(f.TD[2], Qt::LeftButton);
    f.TD[2]->selectAll();
    QTest::keyClicks(f.TD[2], "-40000");
    WAIT_EQ(f.FUpdatingEdit, false, 1000);
    QTest::keyClick(f.TD[2], Qt::Key_Return);
    ASSERT_EQ(dialogs.messages.size(), 1);
    QTest::qWait(50);
    EXPECT_EQ(sim.word("D200").value_or(0), std::uint16_t(65533));
    for (std::size_t i = writesBefore; i < sim.requests().size(); ++i)
        EXPECT_NE(sim.requests()[i].kind, morvek::plcsim::RequestKind::McWrite);
}

// A bit of a row shown in another format is picked and set as on any row: the pick takes the row's
// word, not the text its field shows ("1.5", "-5").
TEST_F(ValueFormatPlcsimTest, ABitOfAFormattedRowIsSetByPickAndEnt) {
    ASSERT_TRUE(sim.setWord("D300", 0x0000));
    ASSERT_TRUE(sim.setWord("D301", 0x3FC0));
    ASSERT_TRUE(sim.setWord("D200", 65531));
    createForm(plcsimOptions());
    TForm2& f = showForm();
    connect({"Mitsubishi_TCP", false, true});
    enterDevice(3, "D300");
    enterDevice(2, "D200");
    tapMarkUntil(3, "F32");
    tapMarkUntil(2, "S16");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("1.5"), 3000);
    ASSERT_WAIT_EQ(f.TD[2]->text(), QString("-5"), 3000);

    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(sim.word("D300").value_or(0), std::uint16_t(0x0001), 3000);
    EXPECT_EQ(sim.word("D301").value_or(0), std::uint16_t(0x3FC0));
    QTest::mouseClick(f.BitButton[2][3], Qt::LeftButton);  // bit 2, off in $FFFB
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(sim.word("D200").value_or(0), std::uint16_t(0xFFFF), 3000);
    WAIT_EQ(f.TD[2]->text(), QString("-1"), 3000);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(ValueFormatPlcsimTest, AMissingShortOrUnreadableLineTwentyTwoLeavesTheOtherRowsU16) {
    QStringList lines;
    for (int n = 1; n <= 21; ++n) lines << QString();
    lines[5] = "D100";
    lines << "S16,bogus,HEX";
    writeFile("FMorvekPLC1.txt", "\xEF\xBB\xBF" + lines.join("\r\n").toUtf8() + "\r\n");
    TForm2& f = showForm();
    EXPECT_EQ(f.TDB[1]->text(), "D100");
    EXPECT_EQ(f.FormatMark[1]->text(), "S16");
    EXPECT_EQ(f.FormatMark[2]->text(), "U16");
    EXPECT_EQ(f.FormatMark[3]->text(), "HEX");
    for (int n = 4; n <= RowCount; ++n) EXPECT_EQ(f.FormatMark[n]->text(), "U16") << n;
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// A 32-bit or float row takes its entry in its format: both words go in one write request, the
// history keeps one line with both words to go back to, and CR restores both in one request.
class TwoWordOutputPlcsimTest : public ValueFormatPlcsimTest {
protected:
    // The writes the simulator took since `from`, MC and FINS alike.
    std::vector<morvek::plcsim::RequestRecord> writesSince(std::size_t from) {
        std::vector<morvek::plcsim::RequestRecord> writes;
        const auto all = sim.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].kind == morvek::plcsim::RequestKind::McWrite ||
                all[i].kind == morvek::plcsim::RequestKind::FinsWrite)
                writes.push_back(all[i]);
        return writes;
    }
    void type(int row, const QString& text) {
        QTest::mouseClick(form->TD[row], Qt::LeftButton);
        form->TD[row]->selectAll();
        QTest::keyClicks(form->TD[row], text);
        WAIT_EQ(form->FUpdatingEdit, false, 1000);
        ASSERT_EQ(form->TD[row]->text(), text) << "the field takes the text as typed";
        QTest::keyClick(form->TD[row], Qt::Key_Return);
    }
};

TEST_P(TwoWordOutputPlcsimTest, ThirtyTwoBitAndFloatRowsWriteBothWordsInOneRequestAndCrRestoresBoth) {
    ASSERT_TRUE(sim.setWord("D100", 0x1170));  // 70000
    ASSERT_TRUE(sim.setWord("D101", 0x0001));
    ASSERT_TRUE(sim.setWord("D300", 0x0000));  // 2.0 as a float
    ASSERT_TRUE(sim.setWord("D301", 0x4000));
    createForm(plcsimOptions());
    TForm2& f = showForm();
    connect(GetParam());
    enterDevice(1, "D100");
    enterDevice(3, "D300");
    tapMarkUntil(1, "U32");
    tapMarkUntil(3, "F32");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(f.TD[1]->text(), QString("70000"), 3000);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("2"), 3000);

    std::size_t mark = sim.requests().size();
    type(1, "123456");
    WAIT_EQ(sim.word("D100").value_or(0), std::uint16_t(0xE240), 3000);
    EXPECT_EQ(sim.word("D101").value_or(0), std::uint16_t(1));
    auto writes = writesSince(mark);
    ASSERT_EQ(writes.size(), 1u) << "one request carries both words";
    EXPECT_EQ(writes[0].points, 2);
    {
        // Just before it, one read of both words.
        const auto all = sim.requests();
        std::size_t at = mark;
        while (at < all.size() && all[at].kind != morvek::plcsim::RequestKind::McWrite &&
               all[at].kind != morvek::plcsim::RequestKind::FinsWrite)
            ++at;
        ASSERT_GT(at, mark);
        const auto& before = all[at - 1];
        EXPECT_TRUE(before.kind == morvek::plcsim::RequestKind::McRead ||
                    before.kind == morvek::plcsim::RequestKind::FinsRead);
        EXPECT_EQ(before.head, 100u);
        EXPECT_EQ(before.points, 2);
    }
    EXPECT_EQ(writes[0].data, (std::vector<std::uint16_t>{0xE240, 0x0001}));
    EXPECT_EQ(f.FNames.value(0), "P1;D100=4464,1") << "one line, both words to go back to";
    WAIT_EQ(f.TD[1]->text(), QString("123456"), 3000);
    // One journal line: old and new as the row shows them, the raw words in the last two columns.
    const auto journalLines = [&] {
        QFile file(f.journalPath());
        if (!file.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    WAIT_EQ(journalLines().size(), 2, 3000);
    EXPECT_TRUE(journalLines().value(1).endsWith(",D100,70000,123456,word,ok,4464 1,57920 1"))
        << journalLines().value(1).toStdString();

    WAIT_TRUE(!f.rowWriteQueued(1), 3000);
    mark = sim.requests().size();
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(sim.word("D100").value_or(0), std::uint16_t(0x1170), 3000);
    EXPECT_EQ(sim.word("D101").value_or(0), std::uint16_t(1));
    writes = writesSince(mark);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data, (std::vector<std::uint16_t>{0x1170, 0x0001}));
    WAIT_EQ(f.TD[1]->text(), QString("70000"), 3000);
    EXPECT_FALSE(f.FNames.contains("P1;D100=4464,1"));

    // A float row: "1.5" is 0x3FC00000, low word first.
    type(3, "1.5");
    WAIT_EQ(sim.word("D301").value_or(0), std::uint16_t(0x3FC0), 3000);
    EXPECT_EQ(sim.word("D300").value_or(0), std::uint16_t(0));
    WAIT_EQ(f.TD[3]->text(), QString("1.5"), 3000);
    EXPECT_EQ(f.FNames.value(0), "P1;D300=0,16384");
    WAIT_TRUE(!f.rowWriteQueued(3), 3000);
    // The row's trend marks the write as the float it is, both words before and after.
    const auto lastMark = [&] {
        const auto marks = f.trendRecorder().extract(3, morvek::trend::TimePoint{}).writes;
        return marks.empty() ? std::pair{-1.0, -1.0} : std::pair{marks.back().oldValue, marks.back().newValue};
    };
    EXPECT_EQ(lastMark(), (std::pair{2.0, 1.5}));
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(sim.word("D301").value_or(0), std::uint16_t(0x4000), 3000);
    WAIT_EQ(f.TD[3]->text(), QString("2"), 3000);
    WAIT_EQ(lastMark(), (std::pair{1.5, 2.0}), 3000);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();

    // Out of the float's range, or no number: refused as a bad word is, nothing written.
    for (const char* bad : {"1e40", "abc"}) {
        dialogs.messages.clear();
        mark = sim.requests().size();
        type(3, bad);
        EXPECT_EQ(dialogs.messages.size(), 1) << bad;
        QTest::qWait(50);
        EXPECT_TRUE(writesSince(mark).empty()) << bad;
        EXPECT_EQ(sim.word("D301").value_or(0), std::uint16_t(0x4000)) << bad;
    }
}

// A two-word output whose words before cannot be read is not sent: the row shows its value again
// in its format, and leaves no line.
TEST_F(TwoWordOutputPlcsimTest, AnOutputNotSentShowsTheRowsValueInItsFormatAgain) {
    ASSERT_TRUE(sim.setWord("D100", 0x1170));  // 70000
    ASSERT_TRUE(sim.setWord("D101", 0x0001));
    createForm(plcsimOptions());
    TForm2& f = showForm();
    connect({"Mitsubishi_TCP", false, true});
    enterDevice(1, "D100");
    tapMarkUntil(1, "U32");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(f.TD[1]->text(), QString("70000"), 3000);

    sim.setReplyFault(morvek::plcsim::ReplyFaultMode::ErrorEndCode);
    type(1, "123456");
    WAIT_TRUE(dialogs.messages.join('|').contains("出力しませんでした"), 3000);
    WAIT_TRUE(!f.rowWriteQueued(1), 3000);
    sim.clearFaults();
    WAIT_EQ(f.TD[1]->text(), QString("70000"), 3000);
    QTest::qWait(100);  // reads of the unchanged words come and go
    EXPECT_EQ(f.TD[1]->text(), "70000");
    EXPECT_EQ(sim.word("D100").value_or(0), std::uint16_t(0x1170));
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
}

// The keypad serves a float row: its "." and digits past one word's range.
TEST_F(TwoWordOutputPlcsimTest, TheKeypadTypesAFloatsDotAndAThirtyTwoBitNumber) {
    ASSERT_TRUE(sim.setWord("D300", 0x0000));  // 2.0
    ASSERT_TRUE(sim.setWord("D301", 0x4000));
    ASSERT_TRUE(sim.setWord("D100", 0));
    ASSERT_TRUE(sim.setWord("D101", 0));
    FormOptions options = plcsimOptions();
    options.keypadOn = true;
    createForm(options);
    TForm2& f = showForm();
    connect({"Mitsubishi_TCP", false, true});
    enterDevice(1, "D100");
    enterDevice(3, "D300");
    tapMarkUntil(1, "S32");
    tapMarkUntil(3, "F32");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("2"), 3000);

    const auto press = [&](std::initializer_list<const char*> keys) {
        for (const char* key : keys) QTest::mouseClick(f.control<StyledButton>(QString::fromLatin1(key)), Qt::LeftButton);
    };
    QTest::mouseClick(f.TD[3], Qt::LeftButton);
    ASSERT_TRUE(f.KEYP->isVisible());
    press({"BtnCLR", "BtnHF", "Btn2", "BtnPD", "Btn5"});
    EXPECT_EQ(f.TD[3]->text(), "-2.5");
    QTest::mouseClick(f.control<StyledButton>("BENT"), Qt::LeftButton);
    WAIT_EQ(sim.word("D301").value_or(0), std::uint16_t(0xC020), 3000);  // -2.5 is 0xC0200000
    EXPECT_EQ(sim.word("D300").value_or(1), std::uint16_t(0));
    WAIT_EQ(f.TD[3]->text(), QString("-2.5"), 3000);

    QTest::mouseClick(f.TD[1], Qt::LeftButton);
    press({"BtnCLR", "BtnHF", "Btn7", "Btn0", "Btn0", "Btn0", "Btn0"});
    EXPECT_EQ(f.TD[1]->text(), "-70000");
    QTest::mouseClick(f.control<StyledButton>("BENT"), Qt::LeftButton);
    WAIT_EQ(sim.word("D100").value_or(0), std::uint16_t(0xEE90), 3000);  // -70000 is 0xFFFEEE90
    EXPECT_EQ(sim.word("D101").value_or(0), std::uint16_t(0xFFFE));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(McAndFins, TwoWordOutputPlcsimTest,
                         ::testing::Values(Link{"Mitsubishi_TCP", false, true}, Link{"Omron_FINS_UDP", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
