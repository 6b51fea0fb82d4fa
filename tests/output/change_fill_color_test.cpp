// Recolouring through the real window: bit references, the indicator labels,
// the output history, the announcements and the plain recolourings of
// buttons, panels and value fields.

#include "output/output_window_fixture.h"

namespace {

// The fixture adds nothing of its own. setDevice, paint, fillOf, strokeOf, colourName, setHistory,
// speech and dialogs all come from OutputWindowTest.
class ChangeFillColorTest : public OutputWindowTest {};

// ---------------------------------------------------------------------------
// Bit references and history bit lines
// ---------------------------------------------------------------------------

struct ReferenceCase {
    const char* name;
    int row;
    // The 1-based number in the button name, as in B3_6. Captions, speech and history lines use
    // bit - 1, so B3_6 reads 05 and its line ends ":5".
    int bit;
    const char* device;
    // Hex captions write the reference in hex without padding, while the history line still counts
    // in decimal. For example, bit 11 becomes "X10:A" but "P1;X10:10".
    bool hexCaptions;
    // The device, then either ":" with a two-digit decimal or unpadded hex bit, or "." with the
    // bit for the Omron channel "100" and for M5.
    const char* reference;
    // The history bit line that marks this bit as the operator's output.
    const char* bitLine;
};

// Each case walks one bit through a pick, a read as 1 while picked, a release and coming on, and a
// history match. A fresh form keeps the cases apart.
TEST_F(ChangeFillColorTest, BitReferenceAndHistoryLineFollowDeviceAndCaptions) {
    const ReferenceCase cases[] = {
        {"decimal captions pad one digit", 3, 6, "D100", false, "D100:05", "P1;D100:5"},
        {"decimal two-digit caption", 3, 16, "D100", false, "D100:15", "P1;D100:15"},
        {"hex captions, line counts in decimal", 2, 11, "X10", true, "X10:A", "P1;X10:10"},
        {"hex captions never padded", 2, 2, "X10", true, "X10:1", "P1;X10:1"},
        {"Omron channel uses a dot", 5, 13, "100", false, "100.12", "P1;100:12"},
        {"other device letter uses a dot", 7, 1, "M5", true, "M5.0", "P1;M5:0"},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        setDevice(c.row, c.device);
        setCaptions(c.row, c.hexCaptions);
        const QString button = QStringLiteral("B%1_%2").arg(c.row).arg(c.bit);
        // Off bits rest grey on odd rows and white on even rows. The conditional calls below apply
        // only when this old colour matches.
        const std::uint32_t off = c.row % 2 ? C::ColorGrey : C::ColorWhite;

        // Picked while off: OUTbit names the bit.
        form->ChangeFillColor(button, C::ColorPink, off);
        EXPECT_EQ(form->OUTbit->text(), QStringLiteral("RED ") + c.reference);
        // Read as 1 while selected.
        form->ChangeFillColor(button, C::ColorYellow, C::ColorPink);
        EXPECT_EQ(form->OUTbit->text(), QStringLiteral("OUT ") + c.reference);
        // Released and coming on elsewhere: the labels show it.
        paint(button, off);
        form->ChangeFillColor(button, C::ColorCyan, off);
        EXPECT_EQ(form->INbit->text(), QStringLiteral("IN ") + c.reference);
        EXPECT_EQ(form->INBitL->text(), c.reference);

        // With its history bit line the bit shows as the operator's.
        paint(button, off);
        // The matching line sits behind an unrelated one, which shows that the check does not look
        // only at the first entry.
        setHistory({"P1;OTHER:0", c.bitLine});
        form->ChangeFillColor(button, C::ColorCyan, off);
        // Asked for Cyan, the bit ends Blue because its line is in the history.
        EXPECT_STREQ(colourName(fillOf(button)), "Blue");
        // Going off changes no line: only outputs and CR change the history.
        form->ChangeFillColor(button, off, C::ColorBlue);
        EXPECT_EQ(form->FNames, QStringList({"P1;OTHER:0", c.bitLine}));
    }
}

// ---------------------------------------------------------------------------
// Conditional recolouring of bit buttons
// ---------------------------------------------------------------------------

TEST_F(ChangeFillColorTest, WrongOldColourChangesNothingAtAll) {
    struct Call {
        const char* button;
        std::uint32_t newColour, oldColour;
    };
    const Call calls[] = {
        {"B3_6", C::ColorCyan, C::ColorWhite},   {"B3_6", C::ColorPink, C::ColorWhite},
        {"B3_6", C::ColorGrey, C::ColorCyan},    {"B3_6", C::ColorYellow, C::ColorPink},
        {"B3_1", C::ColorGrey, C::ColorBlue},    {"B3_6", C::ColorCyan, C::ColorYellow},
    };
    setDevice(3, "D100");
    // The voice switch is on and row 3 is selected, so an applied Cyan call would have been
    // spoken. The empty speech list therefore shows that none applied.
    form->Switch3->setIsChecked(true);
    state().SelectedRow = 3;
    const QStringList history{"P1;D100:0", "P1;D100:5"};
    setHistory(history);
    for (const Call& c : calls) {
        SCOPED_TRACE(c.button);
        // The labels are reset before each call so that a change made by any one call is seen.
        form->INbit->setText("IN kept");
        form->INBitL->setText("kept");
        form->OUTbit->setText("OUT kept");
        form->ChangeFillColor(c.button, c.newColour, c.oldColour);
        EXPECT_STREQ(colourName(fillOf(c.button)), "Grey");
        EXPECT_EQ(form->INbit->text(), "IN kept");
        EXPECT_EQ(form->INBitL->text(), "kept");
        EXPECT_EQ(form->OUTbit->text(), "OUT kept");
        EXPECT_EQ(state().SuppressAnnounce.load(), 0);
        EXPECT_EQ(form->FNames, history);
    }
    EXPECT_TRUE(speech.spoken.isEmpty());
}

struct AnnounceCase {
    const char* name;
    bool voiceOn;
    int selectedRow;
    std::uint32_t oldColour;
    // Sets the one-shot SuppressAnnounce before the recolouring.
    bool suppressBefore;
    // Stored in RowWordInHistory at the selected row's index.
    bool wordInHistory;
    bool bitLineInHistory;
    // Expected results: whether "5" is spoken, whether both IN labels show D100:05, and the final
    // fill and stroke of B3_6.
    bool spoken;
    bool labelsShown;
    std::uint32_t fill;
};

// Speech happens only in the first case: voice on, row 3 selected, coming from grey, nothing
// suppressed and no history entry. A bit line in the history makes the bit Blue and leaves the
// labels empty. Every other case still shows the labels.
TEST_F(ChangeFillColorTest, BitComingOnIsShownAndSpokenOnlyForTheSelectedRow) {
    const AnnounceCase cases[] = {
        {"selected row, voice on", true, 3, C::ColorGrey, false, false, false, true, true, C::ColorCyan},
        {"voice off", false, 3, C::ColorGrey, false, false, false, false, true, C::ColorCyan},
        {"another row selected", true, 4, C::ColorGrey, false, false, false, false, true, C::ColorCyan},
        {"row's word output in history", true, 3, C::ColorGrey, false, true, false, false, true, C::ColorCyan},
        {"selected ON bit released", true, 3, C::ColorYellow, false, false, false, false, true, C::ColorCyan},
        {"announcement suppressed once", true, 3, C::ColorGrey, true, false, false, false, true, C::ColorCyan},
        {"operator's bit in history", true, 3, C::ColorGrey, false, false, true, false, false, C::ColorBlue},
    };
    for (const AnnounceCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        setDevice(3, "D100");
        form->Switch3->setIsChecked(c.voiceOn);
        state().SelectedRow = c.selectedRow;
        state().SuppressAnnounce = c.suppressBefore;
        // Only the selected row's flag is set, so in the "another row selected" case row 3 carries
        // no flag.
        form->RowWordInHistory[c.selectedRow] = c.wordInHistory;
        if (c.bitLineInHistory) setHistory({"P1;D100:5"});
        paint("B3_6", c.oldColour);

        form->ChangeFillColor("B3_6", C::ColorCyan, c.oldColour);

        EXPECT_STREQ(colourName(fillOf("B3_6")), colourName(c.fill));
        EXPECT_STREQ(colourName(strokeOf("B3_6")), colourName(c.fill));
        EXPECT_STREQ(colourName(bit(3, 6)->textColor()), "Black");
        // Bit 6 is spoken by its caption, "5".
        EXPECT_EQ(speech.spoken, c.spoken ? QStringList({"5"}) : QStringList());
        EXPECT_EQ(form->INBitL->text(), c.labelsShown ? "D100:05" : "");
        EXPECT_EQ(form->INbit->text(), c.labelsShown ? "IN D100:05" : "");
        // The one-shot lives for one recolouring only.
        EXPECT_EQ(state().SuppressAnnounce.load(), 0);
    }
}

// Spoken as the hex caption shows it: B2_11 is bit 10, which is said "A".
TEST_F(ChangeFillColorTest, AnnouncementSaysTheCaptionAsShown) {
    setDevice(2, "X10");
    setCaptions(2, true);
    form->Switch3->setIsChecked(true);
    state().SelectedRow = 2;
    form->ChangeFillColor("B2_11", C::ColorCyan, C::ColorWhite);
    EXPECT_EQ(speech.spoken, QStringList({"A"}));
}

struct PlcCase {
    const char* name;
    bool plcSwapped;
    bool rowOnPlc2;
    const char* historyLine;
    bool inHistory;
    // The expected PLC the row really uses: PLC2 when exactly one of plcSwapped and rowOnPlc2
    // holds. For example, swapped with the row on PLC2 gives PLC1, so a P1 line counts.
    bool physicalPlc2;
};

TEST_F(ChangeFillColorTest, HistoryLineCountsOnlyForTheRowsPhysicalPlc) {
    const PlcCase cases[] = {
        {"PLC1 row, P1 line", false, false, "P1;D100:3", true, false},
        {"PLC1 row, P2 line", false, false, "P2;D100:3", false, false},
        {"row on PLC2, P2 line", false, true, "P2;D100:3", true, true},
        {"row on PLC2, P1 line", false, true, "P1;D100:3", false, true},
        {"PLCs swapped, P2 line", true, false, "P2;D100:3", true, true},
        {"PLCs swapped, row on PLC2, P1 line", true, true, "P1;D100:3", true, false},
    };
    for (const PlcCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        setDevice(10, "D100");
        state().PlcSwapped = c.plcSwapped;
        state().RowOnPlc2[10] = c.rowOnPlc2;
        setHistory({c.historyLine});
        // The IN and OUT labels are red for a bit on the physical PLC2 and black otherwise.
        const char* labelColour = c.physicalPlc2 ? "Red" : "Black";

        // B10_4 is bit 3, so its reference is D100:03. A line of the other PLC is ignored, leaving
        // the bit Cyan.
        form->ChangeFillColor("B10_4", C::ColorCyan, C::ColorWhite);
        EXPECT_STREQ(colourName(fillOf("B10_4")), c.inHistory ? "Blue" : "Cyan");
        if (!c.inHistory) {
            EXPECT_EQ(form->INbit->text(), "IN D100:03");
            EXPECT_STREQ(colourName(form->INbit->textColor()), labelColour);
            EXPECT_STREQ(colourName(form->INBitL->textColor()), labelColour);
        }
        // A pink pick of another bit in the row checks OUTbit's colour the same way.
        form->ChangeFillColor("B10_5", C::ColorPink, C::ColorWhite);
        EXPECT_STREQ(colourName(form->OUTbit->textColor()), labelColour);

        // Going off changes no line.
        paint("B10_4", C::ColorCyan);
        form->ChangeFillColor("B10_4", C::ColorWhite, C::ColorCyan);
        EXPECT_EQ(form->FNames, QStringList({c.historyLine}));
    }
}

// ---------------------------------------------------------------------------
// Bits going off
// ---------------------------------------------------------------------------

// The history changes only by the operator's outputs and CR: a bit seen off
// (read so, or a pick let go) keeps its line, whatever else the history holds.
TEST_F(ChangeFillColorTest, ABitGoingOffKeepsItsLine) {
    // The line stands alone, beside a word line of the same device, beside a P2 word line, and
    // beside a word line of the longer D1000. In every case it survives both changes.
    const QStringList histories[] = {
        {"P1;D100:5"},
        {"P1;D100-7", "P1;D100:5"},
        {"P1;D100:5", "P2;D100-7"},
        {"P1;D1000-7", "P1;D100:5"},
    };
    for (const QStringList& history : histories) {
        SCOPED_TRACE(history.join('|').toStdString());
        freshForm();
        setDevice(3, "D100");
        setHistory(history);
        paint("B3_6", C::ColorBlue);
        form->ChangeFillColor("B3_6", C::ColorGrey, C::ColorBlue);
        EXPECT_STREQ(colourName(fillOf("B3_6")), "Grey");
        EXPECT_EQ(form->FNames, history);
        paint("B3_6", C::ColorYellow);
        form->ChangeFillColor("B3_6", C::ColorPink, C::ColorYellow);
        EXPECT_STREQ(colourName(fillOf("B3_6")), "Pink");
        EXPECT_EQ(form->FNames, history);
        // The pick, let go back to pink, names the bit again as RED.
        EXPECT_EQ(form->OUTbit->text(), "RED D100:05");
    }
}

// INBitL is cleared only when it shows this bit's own reference. INbit keeps its text in both
// runs.
TEST_F(ChangeFillColorTest, BigInputLabelIsEmptiedOnlyForItsOwnBit) {
    setDevice(3, "D100");
    form->INbit->setText("IN D100:05");
    form->INBitL->setText("D100:04");
    paint("B3_6", C::ColorCyan);
    form->ChangeFillColor("B3_6", C::ColorGrey, C::ColorCyan);
    EXPECT_EQ(form->INBitL->text(), "D100:04");

    form->INBitL->setText("D100:05");
    paint("B3_6", C::ColorCyan);
    form->ChangeFillColor("B3_6", C::ColorGrey, C::ColorCyan);
    EXPECT_EQ(form->INBitL->text(), "");
    EXPECT_EQ(form->INbit->text(), "IN D100:05");
}

// Going off clears OUTbit only when no bit is selected, and resets the red caption: black on odd
// rows, red on even rows. Going from Yellow to the operator's Blue keeps the selected bit's
// OUTbit.
TEST_F(ChangeFillColorTest, OffAndBlueRecolouringsSettleCaptionOutLabelAndSelectionMode) {
    struct Case {
        const char* name;
        const char* button;
        std::uint32_t from, to;
        const char* selectedBit;
        bool outbitKept;
        const char* caption;
    };
    const Case cases[] = {
        {"odd row off, nothing selected", "B3_6", C::ColorCyan, C::ColorGrey, "", false, "Black"},
        {"odd row off, a bit selected", "B3_6", C::ColorCyan, C::ColorGrey, "B5_1", true, "Black"},
        {"even row off, nothing selected", "B4_6", C::ColorCyan, C::ColorWhite, "", false, "Red"},
        {"even row off, a bit selected", "B4_6", C::ColorCyan, C::ColorWhite, "B5_1", true, "Red"},
        {"selected bit back to the operator's", "B3_6", C::ColorYellow, C::ColorBlue, "B3_6", true, "Black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        setDevice(3, "D100");
        setDevice(4, "D101");
        paint(c.button, c.from);
        form->find<StyledButton>(c.button)->setTextColor(C::ColorRed);
        // An empty string means nothing is selected. "B5_1" is a pick in another row.
        state().SelectedBit = c.selectedBit;
        form->OUTbit->setText("OUT D102:00");
        form->ChangeFillColor(c.button, c.to, c.from);
        EXPECT_STREQ(colourName(fillOf(c.button)), colourName(c.to));
        EXPECT_EQ(form->OUTbit->text(), c.outbitKept ? "OUT D102:00" : "");
        EXPECT_STREQ(colourName(form->find<StyledButton>(c.button)->textColor()), c.caption);
    }
}

// ---------------------------------------------------------------------------
// Plain recolouring of buttons, panels and value fields
// ---------------------------------------------------------------------------

TEST_F(ChangeFillColorTest, UnconditionalButtonRecolouring) {
    struct Case {
        const char* button;
        std::uint32_t colour;
        const char* caption;
    };
    const Case cases[] = {
        {"BM", C::ColorGrey, "Black"},   {"BOK", C::ColorGrey, "Black"},  {"bok", C::ColorCyan, "Black"},
        {"BtnADD", C::ColorCyan, "Black"}, {"B4_2", C::ColorWhite, "Black"}, {"B3_2", C::ColorPink, "Black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        form->OUTbit->setText("RED D100:05");
        auto* button = form->find<StyledButton>(c.button);
        ASSERT_NE(button, nullptr);
        button->setTextColor(C::ColorBlack);
        form->ChangeFillColor(c.button, c.colour, 0);
        EXPECT_STREQ(colourName(button->fill()), colourName(c.colour));
        EXPECT_STREQ(colourName(button->stroke()), colourName(c.colour));
        EXPECT_STREQ(colourName(button->textColor()), c.caption);
        EXPECT_EQ(form->OUTbit->text(), "RED D100:05");
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Panels take black or orange, and value fields take white, which leaves their stroke alone.
// Everything else is ignored, as is any conditional call to a panel or a field, whatever its old
// colour.
TEST_F(ChangeFillColorTest, PanelsAndValueFieldsTakeOnlyTheirOwnColours) {
    struct Case {
        const char* name;
        const char* control;
        std::uint32_t before;
        std::uint32_t colour, old;
        std::uint32_t fill, stroke;
    };
    const Case cases[] = {
        {"panel selected", "Panel3", C::ColorOrange, C::ColorBlack, 0, C::ColorBlack, C::ColorBlack},
        {"panel released", "Panel3", C::ColorBlack, C::ColorOrange, 0, C::ColorOrange, C::ColorOrange},
        {"panel, bit colour", "Panel3", C::ColorOrange, C::ColorCyan, 0, C::ColorOrange, C::ColorOrange},
        {"panel, conditional", "Panel3", C::ColorOrange, C::ColorBlack, C::ColorOrange, C::ColorOrange,
         C::ColorOrange},
        {"button, panel colour", "BM", C::ColorGrey, C::ColorOrange, 0, C::ColorGrey, C::ColorGrey},
        {"value field unmarked, stroke stays", "TD3", C::ColorBlue, C::ColorWhite, 0, C::ColorWhite, C::ColorBlue},
        {"value field, conditional", "TD3", C::ColorBlue, C::ColorWhite, C::ColorBlue, C::ColorBlue, C::ColorBlue},
        {"value field, bit colour", "TD3", C::ColorBlue, C::ColorCyan, 0, C::ColorBlue, C::ColorBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint(c.control, c.before);
        form->ChangeFillColor(c.control, c.colour, c.old);
        EXPECT_STREQ(colourName(fillOf(c.control)), colourName(c.fill));
        EXPECT_STREQ(colourName(strokeOf(c.control)), colourName(c.stroke));
    }
    // An unknown control name, with or without an old colour, changes nothing and raises no
    // dialog.
    form->ChangeFillColor("NoSuchControl", C::ColorCyan, 0);
    form->ChangeFillColor("NoSuchControl", C::ColorCyan, C::ColorGrey);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A value field turns Blue only through a word line of its own device on its row's PLC. The
// "P1;D7-1" line ahead of it never matches. A bit line, the longer D1000, the other PLC, or a
// conditional call leave the field white.
TEST_F(ChangeFillColorTest, ValueFieldIsMarkedByAWordLineOfItsRowsPlc) {
    struct Case {
        const char* name;
        int row;
        bool rowOnPlc2;
        const char* line;
        std::uint32_t old;
        bool marked;
    };
    const Case cases[] = {
        {"P1 word line, PLC1 row", 3, false, "P1;D100-12", 0, true},
        {"P2 word line, PLC1 row", 3, false, "P2;D100-12", 0, false},
        {"P2 word line, PLC2 row", 12, true, "P2;D100-12", 0, true},
        {"bit line only", 3, false, "P1;D100:5", 0, false},
        {"word line of a longer device", 3, false, "P1;D1000-12", 0, false},
        {"conditional call", 3, false, "P1;D100-12", C::ColorWhite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        setDevice(c.row, "D100");
        // Row 12 on PLC2 is marked by the P2 line, while row 3 on PLC1 is not.
        state().RowOnPlc2[c.row] = c.rowOnPlc2;
        setHistory({"P1;D7-1", c.line});
        const QString field = QStringLiteral("TD%1").arg(c.row);
        form->ChangeFillColor(field, C::ColorBlue, c.old);
        EXPECT_STREQ(colourName(fillOf(field)), c.marked ? "Blue" : "White");
    }
}

}  // namespace
