// The one-word steps of the first and the last row through the window: the
// field's new text, the row's device following it, and the error report
// when the address's number does not convert.

#include "grid_window_fixture.h"

namespace {

using morvek::grid::Maker;

struct StepCase {
    Maker plc1;
    const char* text;
    const char* expected;
    bool error = false;  // the event ends with the conversion error, the text stays
};

class WordStepTest : public GridWindowTest {
protected:
    void SetUp() override {
        GridWindowTest::SetUp();
        // The steps follow PLC1's maker, never the row maker of row 16.
        setPlc2Maker(Maker::Omron);
        form->State().RowOnPlc2[16] = 1;
    }

    // Runs the step as a handler does, so that a raised error ends up in a
    // message box, and checks the field, the row's device and the boxes.
    void checkSteps(int row, void (TForm2::*step)(), std::initializer_list<StepCase> cases) {
        for (const StepCase& c : cases) {
            SCOPED_TRACE(std::string(MakerName(c.plc1)) + " " + c.text);
            setPlc1Maker(c.plc1);
            form->TDB[row]->setText(QString::fromLatin1(c.text));
            dialogs.messages.clear();

            EXPECT_EQ(form->dispatch([&] { (form.get()->*step)(); }), !c.error);
            EXPECT_EQ(form->TDB[row]->text(), c.expected);
            EXPECT_EQ(rowDevice(row), c.expected);
            if (c.error) {
                EXPECT_EQ(dialogs.messages,
                          QStringList{QStringLiteral("'%1' is not a valid integer value").arg(c.text)});
            } else {
                EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
            }
        }
    }
};

TEST_F(WordStepTest, FirstRowStepsOneWordBack) {
    const Maker M = Maker::Mitsubishi, K = Maker::Keyence, O = Maker::Omron, N = Maker::None;
    checkSteps(1, &TForm2::UpdateTDB1Text,
               {
                   {M, "X10", "X0"},
                   {M, "X8", "X8"},  // no whole word before it
                   {M, "Y1F0", "Y1E0"},
                   {M, "B10", "B0"},
                   {M, "D0", "D0"},
                   {M, "D100", "D99"},
                   {M, "W10", "WF"},
                   {M, "W0", "W0"},
                   {M, "Q10", "Q10"},  // another letter
                   {M, "", ""},
                   {M, "M116", "M100"},  // a bit device: sixteen points a word
                   {M, "SM8", "SM8"},
                   {M, "SB20", "SB10"},
                   {M, "ZR10", "ZR9"},
                   {O, "D100", "D99"},
                   {O, "A0", "A0"},
                   {K, "X10", "X0"},
                   {K, "X25", "X10"},
                   {K, "X5", "X5"},  // channel 0
                   {K, "Y1000", "Y990"},
                   {K, "B10", "B0"},
                   {K, "D1", "D0"},
                   {K, "WA", "W9"},
                   {O, "0", "0"},
                   {O, "16", "15"},
                   {O, "X0", "X0"},  // not a number: taken as 0, no error
                   {N, "X10", "X10"},
                   {M, "X1G", "X1G", true},
                   {M, "D1F", "D1F", true},  // D is decimal
                   {M, "X", "X", true},      // a lone letter has no number
                   {K, "X1A", "X1A", true},  // Keyence X is decimal
                   {M, "D100.3", "D100.3", true},
               });
}

TEST_F(WordStepTest, LastRowStepsOneWordForward) {
    const Maker M = Maker::Mitsubishi, K = Maker::Keyence, O = Maker::Omron, N = Maker::None;
    checkSteps(16, &TForm2::UpdateTDB16Text,
               {
                   {M, "XF0", "X100"},
                   {M, "Y0", "Y10"},
                   {M, "B1F0", "B200"},
                   {M, "D99", "D100"},
                   {M, "W9", "WA"},
                   {M, "Q10", "Q10"},
                   {M, "", ""},
                   {M, "SM400", "SM416"},
                   {M, "DX1F0", "DX200"},
                   {M, "TN9", "TN10"},
                   {M, "SM1A", "SM1A", true},  // SM is decimal
                   {O, "W15", "W16"},
                   {O, "H9", "H10"},
                   {K, "X150", "X160"},
                   {K, "X5", "X10"},  // the last digit becomes 0
                   {K, "X0", "X10"},
                   {K, "Y15", "Y20"},
                   {K, "B0", "B10"},
                   {K, "D9", "D10"},
                   {K, "W9", "WA"},
                   {O, "15", "16"},
                   {O, "0", "1"},
                   {N, "X10", "X10"},
                   {O, "X0", "X0", true},  // forward has no exception for Omron
                   {M, "W1G", "W1G", true},
                   {K, "D1A", "D1A", true},
               });
}

}  // namespace
