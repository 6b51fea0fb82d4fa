// Picking a bit and ENT through the real window (no poll thread: the write
// request stays queued to be read): the preview, the history line, the
// request, the range rules, deselecting and the injected Enter.

#include "output/output_window_fixture.h"
#include "ui/virtual_keys.h"

namespace {

enum class Maker { Mitsubishi, Keyence, Omron };

class BitOutputTest : public OutputWindowTest {
protected:
    // PLC1 connected and polling, sixteen rows of the maker, row values given.
    void connectRows(Maker maker, const QString& row3Device = QString()) {
        MonitorState& s = state();
        s.clearPlc1Makers();
        (maker == Maker::Mitsubishi ? s.Plc1Mitsubishi : maker == Maker::Keyence ? s.Plc1Keyence : s.Plc1Omron) = 1;
        for (int n = 1; n <= RowCount; ++n) {
            const QString device = maker == Maker::Omron ? QString::number(100 + n) : QStringLiteral("D%1").arg(100 + n);
            setDevice(n, n == 3 && !row3Device.isEmpty() ? row3Device : device);
        }
        s.Monitoring = 1;
    }
    void setValue(int row, const QString& text) { form->TD[row]->setText(text); }
    void click(int row, int bitNumber) { QTest::mouseClick(bit(row, bitNumber), Qt::LeftButton); }
    // ENT, and what the window shows once it has drawn it.
    void enter() {
        QTest::mouseClick(form->BOK, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

using Family = morvek::out::DeviceRef::Family;
using morvek::out::Origin;

TEST_F(BitOutputTest, ClickingAnOffBitPicksItAndPausesPolling) {
    connectRows(Maker::Mitsubishi);
    setCaptions(3, true);
    click(3, 6);
    EXPECT_EQ(state().Monitoring, 0);
    EXPECT_EQ(state().SelectedBit, "B3_6");
    EXPECT_STREQ(colourName(bit(3, 6)->fill()), "Pink");
    EXPECT_STREQ(colourName(fillOf("Panel3")), "Black");
    EXPECT_STREQ(colourName(fillOf("BOK")), "Grey");
    EXPECT_EQ(form->OUTbit->text(), "RED D103:5");

    // Moving the pick to an ON bit of another row.
    paint("B4_2", C::ColorCyan);
    click(4, 2);
    EXPECT_STREQ(colourName(bit(3, 6)->fill()), "Grey");
    EXPECT_STREQ(colourName(fillOf("Panel3")), "Orange");
    EXPECT_STREQ(colourName(bit(4, 2)->fill()), "Yellow");
    EXPECT_STREQ(colourName(fillOf("Panel4")), "Black");
}

// A write still on its way is never replaced: the next output queues behind
// it, each fixed at its ENT, so a later change of the row's routing does not
// send it elsewhere. CR cannot take back an output still on its way (the
// word it replaced is not known yet) and says so.
TEST_F(BitOutputTest, OutputsQueueBehindAWaitingWriteEachFixedAtItsEnt) {
    connectRows(Maker::Mitsubishi);
    setValue(10, "0");
    setValue(11, "0");
    click(10, 1);
    enter();
    ASSERT_EQ(queued().size(), 1u);
    click(11, 1);
    enter();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    auto waiting = queued();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].row, 10);
    EXPECT_EQ(waiting[1].row, 11);
    EXPECT_LT(waiting[0].id, waiting[1].id);
    EXPECT_EQ(form->FNames, QStringList({"P1;D111:0", "P1;D110:0"}));

    // Row 10 now routed to PLC2: its queued write still goes to PLC1's D110.
    state().RowOnPlc2[10] = 1;
    waiting = queued();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].plc, 1);
    EXPECT_EQ(waiting[0].deviceText, "D110");

    // CR on the newest line (row 11's) while its write waits: refused, nothing more queued.
    QTest::mouseClick(form->BCR, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("前の出力を PLC へ送信中です。")));
    EXPECT_EQ(queued().size(), 2u);
    EXPECT_EQ(form->FNames, QStringList({"P1;D111:0", "P1;D110:0"}));
    EXPECT_EQ(state().Monitoring, 1) << "polling goes on so that it goes out";
}

TEST_F(BitOutputTest, NothingIsPickedWithoutAMakerOrWithAnEmptyRow) {
    connectRows(Maker::Mitsubishi);
    setDevice(9, "");
    click(3, 1);
    EXPECT_TRUE(state().SelectedBit.isEmpty());
    EXPECT_EQ(state().Monitoring, 1);
    setDevice(9, "D9");
    state().clearPlc1Makers();
    click(3, 1);
    EXPECT_TRUE(state().SelectedBit.isEmpty());
}

struct WriteCase {
    const char* name;
    Maker maker;
    const char* device;
    const char* value;
    int bit;
    bool bitOn;           // the bit shows ON before the pick
    const char* shown;    // value field after ENT
    const char* historyTop;  // newest history line, empty for none
    Family family;        // the device as the frames address it
    std::uint8_t code;    // MC device code / FINS area
    std::uint32_t number; // MC head number / FINS word
};

TEST_F(BitOutputTest, EntPreviewsTheWordAddsTheHistoryLineAndQueuesTheWrite) {
    const WriteCase cases[] = {
        {"Mitsubishi D100 bit 0 on", Maker::Mitsubishi, "D100", "4660", 1, false, "4661", "P1;D100:0", Family::Mc, 0xA8, 100},
        {"Omron 100 bit 0 on", Maker::Omron, "100", "4660", 1, false, "4661", "P1;100:0", Family::Fins, 0xB0, 100},
        {"Keyence X0", Maker::Keyence, "X0", "0", 16, false, "32768", "P1;X0:15", Family::Mc, 0x9C, 0},
        {"highest word 65534 + bit 0", Maker::Mitsubishi, "D100", "65534", 1, false, "65535", "P1;D100:0", Family::Mc, 0xA8, 100},
        {"switching an on bit off", Maker::Mitsubishi, "W1F", "32", 6, true, "0", "P1;W1F:!5", Family::Mc, 0xB4, 0x1F},
        // The row's word decides, so a pick of an on bit of 65535 switches it off.
        {"65535: bit 0 switched off", Maker::Mitsubishi, "D100", "65535", 1, true, "65534", "P1;D100:!0", Family::Mc,
         0xA8, 100},
        {"Mitsubishi Y", Maker::Mitsubishi, "Y10", "0", 2, false, "2", "P1;Y10:1", Family::Mc, 0x9D, 0x10},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        connectRows(c.maker, c.device);
        setValue(3, c.value);
        if (c.bitOn) paint(QStringLiteral("B3_%1").arg(c.bit), C::ColorCyan);
        if (c.bitOn) setHistory({QStringLiteral("P1;%1:%2").arg(c.device).arg(c.bit - 1)});
        click(3, c.bit);
        enter();

        EXPECT_EQ(form->TD[3]->text(), c.shown);
        EXPECT_EQ(rowValue(3), c.shown);
        EXPECT_EQ(state().RowValuePending[3], 1) << "the row waits for the PLC's word";
        if (*c.historyTop) {
            ASSERT_FALSE(form->FNames.isEmpty());
            EXPECT_EQ(form->FNames.first(), c.historyTop);
        } else {
            EXPECT_TRUE(form->FNames.isEmpty()) << form->FNames.join('|').toStdString();
        }
        EXPECT_EQ(memoLines(), form->FNames);
        // The poll thread is to apply exactly this bit to the word it reads.
        const auto waiting = queued();
        ASSERT_EQ(waiting.size(), 1u);
        const morvek::out::WriteRequest& r = waiting[0];
        EXPECT_EQ(r.row, 3);
        EXPECT_EQ(r.plc, 1);
        EXPECT_EQ(r.deviceText, c.device);
        EXPECT_EQ(r.device.family, c.family);
        EXPECT_EQ(r.device.code, c.code);
        EXPECT_EQ(r.device.number, c.number);
        EXPECT_EQ(r.bit, c.bit);
        EXPECT_EQ(r.on, !c.bitOn);
        EXPECT_EQ(r.origin, Origin::Bit);
        EXPECT_EQ(r.shownBefore, std::optional<std::uint16_t>(QString(c.value).toUShort()));
        EXPECT_EQ(r.link.maker, c.maker == Maker::Mitsubishi ? morvek::comm::Maker::Mitsubishi
                                : c.maker == Maker::Keyence  ? morvek::comm::Maker::Keyence
                                                             : morvek::comm::Maker::Omron);
        EXPECT_EQ(state().Monitoring, 1);
        // The pick is spent: the bit shows what it is switched to.
        EXPECT_TRUE(state().SelectedBit.isEmpty()) << "ENT ends the pick";
        EXPECT_TRUE(form->OUTbit->text().isEmpty());
        EXPECT_STREQ(colourName(bit(3, c.bit)->fill()), c.bitOn ? "Grey" : "Blue");
    }
}

// The pick is spent by ENT: a second ENT (or an Enter confirming some other
// field) before the read-back writes nothing more and keeps the line.
TEST_F(BitOutputTest, ASecondEntAfterABitOutputWritesNothingMore) {
    connectRows(Maker::Mitsubishi);
    setValue(3, "8");
    click(3, 1);
    enter();
    ASSERT_EQ(queued().size(), 1u);
    takeWrite();
    enter();
    EXPECT_EQ(form->TD[3]->text(), "9");
    EXPECT_EQ(form->FNames, QStringList({"P1;D103:0"}));
    EXPECT_TRUE(queued().empty()) << "no second write";
    EXPECT_EQ(state().Monitoring, 1);
}

TEST_F(BitOutputTest, AValueNoWordHoldsIsNeverWritten) {
    const char* values[] = {"65536", "70000", "-1", "abc"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        freshForm();
        connectRows(Maker::Mitsubishi);
        setValue(3, value);
        {
            std::lock_guard guard(state().lock);
            state().RowValue[3] = value;  // as a paste or a preset may leave it
        }
        state().SelectedBit = "B3_1";
        state().Monitoring = 0;
        enter();
        EXPECT_EQ(dialogs.messages, QStringList({QStringLiteral("'%1' is not a valid integer value").arg(value)}));
        EXPECT_TRUE(queued().empty());
        EXPECT_TRUE(form->FNames.isEmpty());
        EXPECT_EQ(form->TD[3]->text(), value);
        // Polling resumes on the row, so the PLC's own value comes back.
        EXPECT_EQ(state().Monitoring, 1);
    }
}

// A word output is the word typed and confirmed: it travels as the word,
// with its line. A row only selected (its field tapped and nothing typed)
// writes nothing.
TEST_F(BitOutputTest, AWordOutputTravelsAsTheWordAndOnlyWithItsLine) {
    connectRows(Maker::Mitsubishi);
    setValue(5, "7");
    state().RowLastValue[5] = 7;
    QTest::mouseClick(form->TD[5], Qt::LeftButton);
    enter();
    EXPECT_TRUE(queued().empty()) << "nothing typed, no write";
    EXPECT_TRUE(form->FNames.isEmpty());

    QTest::mouseClick(form->TD[5], Qt::LeftButton);
    form->TD[5]->selectAll();
    QTest::keyClicks(form->TD[5], "1234");
    enter();
    EXPECT_EQ(form->FNames, QStringList({"P1;D105-7"}));
    const auto waiting = queued();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].row, 5);
    EXPECT_EQ(waiting[0].deviceText, "D105");
    EXPECT_EQ(waiting[0].device, (morvek::out::DeviceRef{Family::Mc, 0xA8, 105}));
    EXPECT_EQ(waiting[0].bit, 0);
    EXPECT_EQ(waiting[0].word, 1234);
    EXPECT_EQ(waiting[0].origin, Origin::Word);
}

// ENT has sent the output and spent the pick: picking again before the
// read-back (the same bit, or a bit of another row) withdraws nothing, so
// the preview, the waiting read-back, the request and the history line
// stay for CR to undo.
TEST_F(BitOutputTest, PickingAgainBeforeTheReadBackKeepsTheOutputSent) {
    struct Case {
        const char* name;
        bool bitOn;
        const char* value;
        const char* preview;
        QStringList history;
        int nextRow;  // the same bit again (3), or a bit of another row
    };
    const Case cases[] = {
        {"pink pick, same bit", false, "4", "5", {"P1;D103:0"}, 3},
        {"yellow pick, same bit", true, "5", "4", {"P1;D103:!0"}, 3},
        {"pink pick, another row", false, "4", "5", {"P1;D103:0"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        connectRows(Maker::Mitsubishi);
        setValue(3, c.value);
        if (c.bitOn) paint("B3_1", C::ColorCyan);
        click(3, 1);
        enter();
        ASSERT_EQ(form->TD[3]->text(), c.preview);
        ASSERT_TRUE(state().SelectedBit.isEmpty()) << "ENT spends the pick";
        click(c.nextRow, c.nextRow == 3 ? 1 : 2);
        EXPECT_EQ(form->TD[3]->text(), c.preview);
        EXPECT_EQ(rowValue(3), c.preview);
        EXPECT_EQ(state().RowValuePending[3], 1);
        EXPECT_EQ(form->FNames, c.history);
        const auto waiting = queued();
        ASSERT_EQ(waiting.size(), 1u) << "the request is not withdrawn";
        EXPECT_EQ(waiting[0].row, 3);
        EXPECT_EQ(waiting[0].bit, 1);
        EXPECT_EQ(waiting[0].on, !c.bitOn);
    }
}

TEST_F(BitOutputTest, ABitOfARowOnAPlcWithoutConnectionChangesNothingAndSaysWhy) {
    connectRows(Maker::Mitsubishi);
    state().RowOnPlc2[9] = 1;  // routed to the second PLC, which has no maker
    setValue(9, "4");
    // No value stands in a row whose PLC has no maker.
    const QString shown = form->TD[9]->text();
    click(9, 1);
    enter();
    EXPECT_EQ(form->TD[9]->text(), shown);
    EXPECT_TRUE(form->FNames.isEmpty());
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(dialogs.messages, QStringList({"PLC2を接続してください"})) << "ENT says why nothing is written";
    EXPECT_EQ(state().Monitoring, 1);
}

TEST_F(BitOutputTest, OfflineOrNoPickOnlyResumesPolling) {
    connectRows(Maker::Mitsubishi);
    state().Monitoring = 0;
    enter();
    EXPECT_EQ(state().Monitoring, 1);
    EXPECT_TRUE(queued().empty());

    state().OfflineMode = 1;
    click(3, 1);
    state().Monitoring = 0;
    enter();
    EXPECT_EQ(form->TD[3]->text(), "0");
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(state().Monitoring, 0) << "nothing is polled off-line";
}

// Stands in for the window's Enter shortcut: Enter that reaches the window runs ENT.
class InjectedEnterTest : public BitOutputTest {
protected:
    void SetUp() override {
        BitOutputTest::SetUp();
        form->setFormKeyDownHandler([this](QObject*, quint16& key, QChar&, Qt::KeyboardModifiers) {
            if (key != vk::Return) return;
            ++entersSeen;
            key = 0;
            form->BOKClick(form->BOK);
        });
    }
    int entersSeen = 0;
};

TEST_F(InjectedEnterTest, UnresolvedDeviceFieldsGetOneEnterAndNeverAnEndlessOne) {
    state().Plc1Mitsubishi = 1;
    // No row has a device, and the start device fills nothing (a lone letter).
    form->TDB0->setText("D");
    form->BOKClick(form->BOK);
    EXPECT_EQ(QApplication::focusWidget(), form->TDB0);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(entersSeen, 1) << "the ENT run by the injected Enter injects no other";

    // Later ENTs inject again, one each.
    form->BOKClick(form->BOK);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(entersSeen, 2);
}

TEST_F(InjectedEnterTest, ARowWithASuffixGetsTheFocusAndTheEnter) {
    connectRows(Maker::Mitsubishi);
    form->TDB[7]->setText("D100.3");
    form->BOKClick(form->BOK);
    EXPECT_EQ(QApplication::focusWidget(), form->TDB[7]);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(entersSeen, 1);
}

}  // namespace
