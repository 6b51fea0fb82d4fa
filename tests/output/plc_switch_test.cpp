// The PLC switch in its three situations.

#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

// Opens the real window for each test and fills the four address and port fields that the PLC
// switch reads and exchanges.
class PlcSwitchTest : public FormFixture {
protected:
    // Creates the window with the connect timings' settle set to zero milliseconds, then shows it
    // and returns it so that tests can work on the form directly.
    TForm2& open() {
        FormOptions options = formOptions();
        options.connectTimings.settle = std::chrono::milliseconds(0);
        createForm(options);
        return showForm();
    }
    // Fills PLC1's address and port (TIP, TP) and then PLC2's (TIP2, TP2), in that order.
    void setAddresses(const char* tip, const char* tp, const char* tip2, const char* tp2) {
        form->TIP->setText(tip);
        form->TP->setText(tp);
        form->TIP2->setText(tip2);
        form->TP2->setText(tp2);
    }
};

// With no PLC1 maker chosen, a press swaps the two address and port pairs and clears Label11,
// FOpsvs and the page device table.
TEST_F(PlcSwitchTest, WithoutAPlc1MakerTheAddressesChangePlaces) {
    TForm2& f = open();
    C& s = f.State();
    setAddresses("10.0.0.1", "5000", "10.0.0.2", "5001");
    f.Label11->setText("line");
    // FOpsvs and one page device are given values first so that their clearing by the switch can
    // be seen.
    f.FOpsvs = QStringList{"PAGE:1"};
    s.PageDevices[3][4] = "D7";
    f.PLC12Click(f.PLC12);
    EXPECT_EQ(f.TIP->text(), "10.0.0.2");
    EXPECT_EQ(f.TP->text(), "5001");
    EXPECT_EQ(f.TIP2->text(), "10.0.0.1");
    EXPECT_EQ(f.TP2->text(), "5000");
    EXPECT_TRUE(f.Label11->text().isEmpty());
    EXPECT_TRUE(f.FOpsvs.isEmpty());
    EXPECT_TRUE(s.PageDevices[3][4].isEmpty());

    // An empty field or the same address: nothing happens.
    for (const auto& fields : {std::array<const char*, 4>{"10.0.0.1", "", "10.0.0.2", "5001"},
                               std::array<const char*, 4>{"10.0.0.1", "5000", "10.0.0.1", "5001"}}) {
        setAddresses(fields[0], fields[1], fields[2], fields[3]);
        f.Label11->setText("line");
        f.PLC12Click(f.PLC12);
        EXPECT_EQ(f.TIP->text(), fields[0]);
        EXPECT_EQ(f.TP2->text(), fields[3]);
        EXPECT_EQ(f.Label11->text(), "line");
    }
    // Neither the swap nor the ignored presses show a message.
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// BM sets Plc1Mitsubishi, which the test asserts. The message then depends on SetupMode: "connect
// PLC2" outside it and "select PLC2" inside it, and the addresses are not swapped.
TEST_F(PlcSwitchTest, APlc1MakerWithoutAPlc2MakerAsksForPlc2) {
    TForm2& f = open();
    C& s = f.State();
    setAddresses("10.0.0.1", "", "10.0.0.2", "");
    f.BM->click();
    ASSERT_EQ(s.Plc1Mitsubishi, 1);
    f.PLC12Click(f.PLC12);
    EXPECT_EQ(dialogs.messages, QStringList({"PLC2を接続してください"}));
    s.SetupMode = 1;
    f.PLC12Click(f.PLC12);
    EXPECT_EQ(dialogs.messages.last(), "PLC2を選択してください");
    EXPECT_EQ(f.TIP->text(), "10.0.0.1");
    EXPECT_EQ(s.PlcSwapped, 0);
}

TEST_F(PlcSwitchTest, BothMakersExchangeRolesAndAddresses) {
    TForm2& f = open();
    C& s = f.State();
    // Both chosen off-line (addresses without ports): PLC1 Mitsubishi, PLC2 Keyence.
    setAddresses("10.0.0.1", "", "10.0.0.2", "");
    f.BM->click();
    s.Plc2Keyence = 1;
    // TCP1 and SW21 are checked beforehand so the test can see TCP move to TCP2 and both controls
    // become disabled.
    f.TCP1->setIsChecked(true);
    f.SW21->setIsChecked(true);
    f.TDB[1]->setText("D10");
    // SwappedRowDevices holds what row 1 shows after the swap; row 1's own D10 is kept in
    // SavedRowDevices.
    s.SwappedRowDevices[1] = "DM20";

    f.PLC12Click(f.PLC12);
    EXPECT_EQ(s.PlcSwapped, 1);
    EXPECT_EQ(f.TIP->text(), "10.0.0.2");
    EXPECT_EQ(f.TIP2->text(), "10.0.0.1");
    EXPECT_EQ(s.Plc1Keyence, 1);  // PLC2's maker now serves in PLC1's place
    EXPECT_EQ(s.Plc1Mitsubishi, 0);
    EXPECT_FALSE(f.TCP1->isChecked());
    EXPECT_TRUE(f.TCP2->isChecked());
    EXPECT_FALSE(f.TCP1->isEnabled());
    EXPECT_FALSE(f.SW21->isEnabled());
    EXPECT_EQ(s.HistoryModeBeforeSwap, 1);
    // Every one of these maker and file buttons is disabled while the PLCs are swapped.
    for (StyledButton* b : {f.DSET, f.DOPEN, f.DSAVE, f.BM, f.BK, f.BO}) EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(f.PLC12->fill(), C::ColorCyan);
    EXPECT_EQ(s.SavedRowDevices[1], "D10");
    EXPECT_EQ(f.TDB[1]->text(), "DM20");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

}  // namespace
