// Picking a bit and ENT through the real window (no poll thread: the write
// request stays in the record to be read): the preview, the history line, the
// request fields, the range rules, deselecting and the injected Enter.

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
    void enter() { QTest::mouseClick(form->BOK, Qt::LeftButton); }
    QString locked(QString MonitorState::*field) {
        std::lock_guard guard(state().lock);
        return state().*field;
    }
};

TEST_F(BitOutputTest, ClickingAnOffBitPicksItAndPausesPolling) {
    connectRows(Maker::Mitsubishi);
    setCaptions(3, true);
    click(3, 6);
    EXPECT_EQ(state().Monitoring, 0);
    EXPECT_EQ(state().SelectedBit, "B3_6");
    EXPECT_EQ(state().SelectedBitColour, "RD");
    EXPECT_STREQ(colourName(bit(3, 6)->fill()), "Pink");
    EXPECT_STREQ(colourName(fillOf("Panel3")), "Black");
    EXPECT_STREQ(colourName(fillOf("BOK")), "Grey");
    EXPECT_EQ(form->OUTbit->text(), "RED D103:5");
    EXPECT_EQ(state().RowPicked[3], 1);
    EXPECT_EQ(state().OutputArmed, 1);

    // Moving the pick to an ON bit of another row.
    paint("B4_2", C::ColorCyan);
    click(4, 2);
    EXPECT_STREQ(colourName(bit(3, 6)->fill()), "Grey");
    EXPECT_STREQ(colourName(fillOf("Panel3")), "Orange");
    EXPECT_STREQ(colourName(bit(4, 2)->fill()), "Yellow");
    EXPECT_STREQ(colourName(fillOf("Panel4")), "Black");
    EXPECT_EQ(state().SelectedBitColour, "YE");
    EXPECT_EQ(state().RowPicked[3], 0);
    EXPECT_EQ(state().RowPicked[4], 1);
}

// A write still waiting in the slot is never replaced: ENT says so while a
// link can still take it, and drops it once none can (its row now on a PLC
// that is not connected).
TEST_F(BitOutputTest, AWaitingWriteIsRefusedWhileALinkCanTakeItAndDroppedOnceNoneCan) {
    connectRows(Maker::Mitsubishi);
    setValue(10, "0");
    setValue(11, "0");
    click(10, 1);
    enter();
    ASSERT_EQ(state().WordWritePending, 1);
    ASSERT_EQ(state().WriteRow, 10);
    click(11, 1);
    enter();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("前の出力を PLC へ送信中です。")));
    EXPECT_EQ(state().WriteRow, 10) << "the waiting write is kept";
    EXPECT_EQ(state().Monitoring, 1) << "polling goes on so that it goes out";
    EXPECT_EQ(form->FNames, QStringList({"P1;D110:0"}));

    // Row 10 is now routed to PLC2, which has no maker: nobody will take its write.
    state().RowOnPlc2[10] = 1;
    ASSERT_EQ(state().SelectedBit, "B11_1") << "the refused pick stays";
    enter();
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(state().WordWritePending, 1);
    EXPECT_EQ(state().WriteRow, 11);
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
    const char* code;     // MC device code, or empty for FINS
    const char* number;   // MC device number / FINS word
    const char* data;     // MC data (low byte first) / FINS data (high byte first)
};

TEST_F(BitOutputTest, EntPreviewsTheWordAddsTheHistoryLineAndComposesTheWrite) {
    const WriteCase cases[] = {
        {"Mitsubishi D100 bit 0 on", Maker::Mitsubishi, "D100", "4660", 1, false, "4661", "P1;D100:0", "A8", "100", "3512"},
        {"Omron 100 bit 0 on", Maker::Omron, "100", "4660", 1, false, "4661", "P1;100:0", "", "100", "1235"},
        {"Keyence X0 keeps number 00", Maker::Keyence, "X0", "0", 16, false, "32768", "P1;X0:15", "9C", "00", "0080"},
        {"highest word 65534 + bit 0", Maker::Mitsubishi, "D100", "65534", 1, false, "65535", "P1;D100:0", "A8", "100", "FFFF"},
        {"switching an on bit off", Maker::Mitsubishi, "W1F", "32", 6, true, "0", "", "B4", "1F", "0000"},
        {"65535 has no room: value and history stay", Maker::Mitsubishi, "D100", "65535", 1, false, "65535", "", "A8", "100", "FFFF"},
        {"Mitsubishi Y", Maker::Mitsubishi, "Y10", "0", 2, false, "2", "P1;Y10:1", "9D", "10", "0200"},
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
        EXPECT_EQ(state().RowValuePending[3], QString(c.shown) != c.value ? 1 : 0);
        if (*c.historyTop) {
            ASSERT_FALSE(form->FNames.isEmpty());
            EXPECT_EQ(form->FNames.first(), c.historyTop);
        } else {
            EXPECT_TRUE(form->FNames.isEmpty()) << form->FNames.join('|').toStdString();
        }
        EXPECT_EQ(memoLines(), form->FNames);
        if (*c.code) {
            EXPECT_EQ(locked(&MonitorState::WriteDeviceCode), c.code);
            EXPECT_EQ(locked(&MonitorState::WriteDeviceNumber), c.number);
            EXPECT_EQ(locked(&MonitorState::WriteHex1), c.data);
            EXPECT_EQ(locked(&MonitorState::WriteHex2), c.data);
            EXPECT_EQ(locked(&MonitorState::WriteHex3), c.data);
        } else {
            EXPECT_EQ(locked(&MonitorState::FinsWriteDevice), c.number);
            EXPECT_EQ(locked(&MonitorState::FinsWriteDataHex), c.data);
            EXPECT_EQ(state().FinsAreaCode, "B0");
        }
        // The poll thread is to apply exactly this bit to the word it reads.
        EXPECT_EQ(state().WriteBitNumber, c.bit);
        EXPECT_EQ(state().WriteBitOn, c.bitOn ? 0 : 1);
        EXPECT_EQ(state().WriteRow, 3);
        EXPECT_EQ(state().WordWritePending, 1);
        EXPECT_EQ(state().Monitoring, 1);
        EXPECT_EQ(state().SelectedBit, "B3_" + QString::number(c.bit)) << "ENT does not end the pick";
    }
}

TEST_F(BitOutputTest, ASecondEntBeforeTheReadBackRequestsTheSameWriteOnly) {
    connectRows(Maker::Mitsubishi);
    setValue(3, "8");
    click(3, 1);
    enter();
    state().WordWritePending = 0;
    enter();
    EXPECT_EQ(form->TD[3]->text(), "9");
    EXPECT_EQ(form->FNames, QStringList({"P1;D103:0"}));
    EXPECT_EQ(state().WordWritePending, 1);
    EXPECT_EQ(state().WriteBitNumber, 1);
    EXPECT_EQ(state().WriteBitOn, 1);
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
        state().SelectedBitColour = "RD";
        state().OutputArmed = 1;
        state().Monitoring = 0;
        enter();
        EXPECT_EQ(dialogs.messages, QStringList({QStringLiteral("'%1' is not a valid integer value").arg(value)}));
        EXPECT_EQ(state().WordWritePending, 0);
        EXPECT_TRUE(form->FNames.isEmpty());
        EXPECT_EQ(form->TD[3]->text(), value);
        // Polling resumes on the row, so the PLC's own value comes back.
        EXPECT_EQ(state().Monitoring, 1);
    }
}

TEST_F(BitOutputTest, AWordOutputTravelsAsTheWord) {
    connectRows(Maker::Mitsubishi);
    setValue(5, "1234");
    state().RowPicked[5] = 1;
    state().SelectedRow = 5;
    state().OutputArmed = 1;
    enter();
    EXPECT_EQ(locked(&MonitorState::WriteHex3), "D204");
    EXPECT_EQ(state().WriteBitNumber, 0);
    EXPECT_EQ(state().WordWritePending, 1);
    EXPECT_EQ(state().OutputArmed, 0) << "no bit selected: disarmed after composing";
}

// ENT has sent the output: letting go of the pick before the read-back
// (the same bit again, or another bit) withdraws nothing, so the preview,
// the waiting read-back and the history line stay for CR to undo.
TEST_F(BitOutputTest, LettingGoOfAPickBeforeTheReadBackKeepsTheOutputSent) {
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
        {"yellow pick, same bit", true, "5", "4", {}, 3},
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
        click(c.nextRow, c.nextRow == 3 ? 1 : 2);
        EXPECT_EQ(form->TD[3]->text(), c.preview);
        EXPECT_EQ(rowValue(3), c.preview);
        EXPECT_EQ(state().RowValuePending[3], 1);
        EXPECT_EQ(form->FNames, c.history);
        EXPECT_EQ(state().WordWritePending, 1) << "the request is not withdrawn";
        EXPECT_STREQ(colourName(bit(3, 1)->fill()), c.bitOn ? "Cyan" : "Grey");
        if (c.nextRow == 3) {
            EXPECT_TRUE(state().SelectedBit.isEmpty());
            EXPECT_TRUE(form->OUTbit->text().isEmpty());
            EXPECT_EQ(state().Monitoring, 1);
            EXPECT_EQ(state().OutputArmed, 0);
        }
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
    EXPECT_EQ(state().WordWritePending, 0);
    EXPECT_EQ(dialogs.messages, QStringList({"PLC2を接続してください"})) << "ENT says why nothing is written";
    EXPECT_EQ(state().Monitoring, 1);
}

TEST_F(BitOutputTest, OfflineOrNoPickOnlyResumesPolling) {
    connectRows(Maker::Mitsubishi);
    state().Monitoring = 0;
    enter();
    EXPECT_EQ(state().Monitoring, 1);
    EXPECT_EQ(state().WordWritePending, 0);

    state().OfflineMode = 1;
    click(3, 1);
    state().Monitoring = 0;
    enter();
    EXPECT_EQ(form->TD[3]->text(), "0");
    EXPECT_EQ(state().WordWritePending, 0);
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
