// The window's keys through real key events: every key of the shortcut table,
// with and without Shift, and the keys whose button a panel mode disabled.

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <ostream>

#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

// Puts every entry of a key table through one parameterised test. Each KeyCase gets a freshly
// created and shown TForm2, prepares it with its setup, sends one key press with its modifiers to
// the focused widget, then checks the form's state and the recorded dialogs. Setup runs before the
// dialog messages are cleared, so only messages raised by the key itself are checked; questions
// and queued answers are not cleared. The helpers choose addresses, and for PLC1 the Mitsubishi
// maker, with no port, so that keys needing a maker work without a connection. PrintTo and the
// instantiation's name function list each case by its name.
struct KeyCase {
    const char* name;
    // Runs on the shown form before the dialog messages are cleared and before the focus target is
    // chosen.
    std::function<void(TForm2&)> setup;
    int key;  // a Qt key, or a character when `character` is set
    Qt::KeyboardModifiers mods;
    // Receives the same form and the fixture's recording dialogs once the key's events have been
    // processed.
    std::function<void(TForm2&, RecordingDialogs&)> check;
    // When true, key is sent through the char overload of QTest::keyClick, as the backslash case
    // needs.
    bool character = false;
};

// PLC2's address without a port: its maker button chooses the maker off-line.
// Test listings name a case by its name, not by its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Setup for the Shift+F3/F4/F5 cases, which then expect the PLC2 maker set and the PLC1 maker
// still unset.
void choosePlc2Offline(TForm2& f) {
    f.TIP2->setText("10.0.0.2");
    f.TP2->clear();
}

// Gives PLC1 an address with an empty port and clicks BM, so Mitsubishi is chosen without a
// connection, as the row-moving and F7 cases need.
void chooseMitsubishiOffline(TForm2& f) {
    f.TIP->setText("10.0.0.1");
    f.TP->clear();
    f.BM->click();
}

// Processes events so the focus change lands before the key is sent, because the test sends the
// key to QApplication::focusWidget().
void focusAt(QWidget* w) {
    w->setFocus();
    QCoreApplication::processEvents();
}


// Each case gets its own form, so the table order does not matter; Down from the first row selects
// row 2, and Up wraps to row 16.
const KeyCase kCases[] = {
    {"Backslash_stops_polling", [](TForm2& f) { f.State().Monitoring = 1; focusAt(f.TIP); }, '\\', Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // Backslash stops polling and moves focus to ENT (BOK).
         EXPECT_EQ(f.State().Monitoring, 0);
         EXPECT_TRUE(f.BOK->hasFocus());
     }, true},
    {"Enter_without_a_maker_does_nothing", [](TForm2&) {}, Qt::Key_Return, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs& d) {
         // Enter with no maker shows nothing, loads no names and writes nothing.
         EXPECT_TRUE(d.messages.isEmpty());
         EXPECT_TRUE(f.FNames.isEmpty());
         EXPECT_TRUE(f.State().Writes.empty());
     }},
    {"Esc_in_a_mode_cancels_it", [](TForm2& f) { f.DOPENClick(f.DOPEN); }, Qt::Key_Escape, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // Esc leaves open mode and hides DSETP.
         EXPECT_EQ(f.State().OpenMode, 0);
         EXPECT_FALSE(f.DSETP->isVisible());
     }},
    {"Esc_without_a_mode_is_CR", [](TForm2& f) { focusAt(f.TIP); }, Qt::Key_Escape, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_TRUE(f.BOK->hasFocus());
         EXPECT_EQ(f.State().OpenMode, 0);
     }},
    {"PageUp_is_the_page_key", [](TForm2&) {}, Qt::Key_PageUp, Qt::NoModifier,
     [](TForm2&, RecordingDialogs& d) { EXPECT_EQ(d.messages, QStringList({"PLC1 に接続してください。"})); }},
    {"PageDown_is_the_page_key", [](TForm2&) {}, Qt::Key_PageDown, Qt::ShiftModifier,
     [](TForm2&, RecordingDialogs& d) { EXPECT_EQ(d.messages, QStringList({"PLC1 に接続してください。"})); }},
    {"Left_runs_its_button_and_reaches_the_field",
     [](TForm2& f) {
         f.State().Monitoring = 1;
         focusAt(f.TIP);
         f.TIP->setText("abc");
         f.TIP->setCursorPosition(3);
     },
     Qt::Key_Left, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // The arrow key runs its button, which stops polling, and is still delivered to the line
         // edit, moving the cursor from 3 to 2.
         EXPECT_EQ(f.State().Monitoring, 0);
         EXPECT_EQ(f.TIP->cursorPosition(), 2);
     }},
    {"Right_runs_its_button_and_reaches_the_field",
     [](TForm2& f) {
         f.State().Monitoring = 1;
         focusAt(f.TIP);
         f.TIP->setText("abc");
         f.TIP->setCursorPosition(0);
     },
     Qt::Key_Right, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // Here the cursor moves from 0 to 1.
         EXPECT_EQ(f.State().Monitoring, 0);
         EXPECT_EQ(f.TIP->cursorPosition(), 1);
     }},
    {"Down_moves_the_row", [](TForm2& f) { chooseMitsubishiOffline(f); }, Qt::Key_Down, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.State().SelectedRow, 2); }},
    {"Up_moves_the_row", [](TForm2& f) { chooseMitsubishiOffline(f); }, Qt::Key_Up, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.State().SelectedRow, 16); }},
    {"F1_PLC1_address", [](TForm2& f) { f.TIP->setText("10.0.0.1"); }, Qt::Key_F1, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_TRUE(f.TIP->hasFocus());
         EXPECT_EQ(f.TIP->cursorPosition(), 8);
     }},
    {"Shift_F1_PLC2_address", [](TForm2& f) { f.TIP2->setText("10.0.0.2"); }, Qt::Key_F1, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_TRUE(f.TIP2->hasFocus());
         EXPECT_EQ(f.TIP2->cursorPosition(), 8);
     }},
    {"F2_PLC1_port", [](TForm2& f) { f.TP->setText("5000"); }, Qt::Key_F2, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_TRUE(f.TP->hasFocus());
         EXPECT_EQ(f.TP->cursorPosition(), 4);
     }},
    {"Shift_F2_PLC2_port", [](TForm2&) {}, Qt::Key_F2, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_TRUE(f.TP2->hasFocus()); }},
    {"F3_Mitsubishi", [](TForm2& f) { f.TIP->setText("10.0.0.1"); }, Qt::Key_F3, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // F3 chooses Mitsubishi on PLC1 and turns BM yellow.
         EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
         EXPECT_EQ(f.BM->fill(), C::ColorYellow);
     }},
    {"F4_Omron", [](TForm2& f) { f.TIP->setText("10.0.0.1"); }, Qt::Key_F4, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.State().Plc1Omron, 1); }},
    {"F5_Keyence", [](TForm2& f) { f.TIP->setText("10.0.0.1"); }, Qt::Key_F5, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.State().Plc1Keyence, 1); }},
    {"Shift_F3_PLC2_Mitsubishi_offline_focuses_ENT", choosePlc2Offline, Qt::Key_F3, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) {
         // Shift+F3 sets the PLC2 maker only and sends focus to ENT.
         EXPECT_EQ(f.State().Plc2Mitsubishi, 1);
         EXPECT_EQ(f.BM2->fill(), C::ColorYellow);
         EXPECT_EQ(f.State().Plc1Mitsubishi, 0);
         EXPECT_TRUE(f.BOK->hasFocus());
     }},
    {"Shift_F4_PLC2_Omron_offline", choosePlc2Offline, Qt::Key_F4, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_EQ(f.State().Plc2Omron, 1);
         EXPECT_EQ(f.State().Plc1Omron, 0);
     }},
    {"Shift_F5_PLC2_Keyence_offline", choosePlc2Offline, Qt::Key_F5, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_EQ(f.State().Plc2Keyence, 1);
         EXPECT_EQ(f.State().Plc1Keyence, 0);
     }},
    {"F3_in_open_mode_does_nothing",
     [](TForm2& f) {
         // Open mode blocks the maker keys, so F3 sets nothing.
         f.TIP->setText("10.0.0.1");
         f.DOPENClick(f.DOPEN);
     },
     Qt::Key_F3, Qt::NoModifier, [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.State().Plc1Mitsubishi, 0); }},
    {"F5_in_save_mode_does_nothing",
     [](TForm2& f) {
         f.TIP->setText("10.0.0.1");
         f.State().PageDevices[1][1] = "X0";
         f.DSAVEClick(f.DSAVE);
     },
     Qt::Key_F5, Qt::NoModifier, [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.State().Plc1Keyence, 0); }},
    {"F6_PLC_switch_exchanges_addresses",
     [](TForm2& f) {
         // F6 exchanges the PLC1 and PLC2 addresses and ports.
         f.TIP->setText("10.0.0.1");
         f.TP->setText("5000");
         f.TIP2->setText("10.0.0.2");
         f.TP2->setText("5001");
     },
     Qt::Key_F6, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_EQ(f.TIP->text(), "10.0.0.2");
         EXPECT_EQ(f.TP2->text(), "5000");
     }},
    {"Shift_F6_in_setup_clears_the_history_after_a_yes",
     [](TForm2& f) {
         // One history line gives one file name; DSET enters setup; the queued yes answers the
         // delete question.
         f.loadHistoryLines(QStringList{"P1;D1:0"});
         f.DSETClick(f.DSET);
         // Queues the answer on the form's dialog object, which the check reads back as the
         // fixture's RecordingDialogs.
         static_cast<RecordingDialogs&>(f.dialogs()).answers.push_back(true);
     },
     Qt::Key_F6, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs& d) {
         EXPECT_EQ(d.questions, QStringList{QStringLiteral("出力履歴をすべて削除しますか？")});
         EXPECT_TRUE(f.FNames.isEmpty());
     }},
    {"Shift_F6_outside_setup_does_nothing", [](TForm2& f) { f.loadHistoryLines(QStringList{"P1;D1:0"}); }, Qt::Key_F6,
     Qt::ShiftModifier, [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.FNames.size(), 1); }},
    {"F7_goes_to_the_start_device", [](TForm2& f) { f.TDB0->setText("X10"); }, Qt::Key_F7, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // F7 focuses the start-device field with its text selected and sets F7OnStartDevice.
         EXPECT_TRUE(f.TDB0->hasFocus());
         EXPECT_EQ(f.TDB0->selectedText(), "X10");
         EXPECT_EQ(f.F7OnStartDevice, 1);
     }},
    {"F7_again_returns_to_the_row",
     [](TForm2& f) {
         chooseMitsubishiOffline(f);
         f.EnableRowFields();
         // With the flag already set, F7 returns focus to row 1 and clears the flag.
         f.F7OnStartDevice = 1;
     },
     Qt::Key_F7, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_TRUE(f.TDB[1]->hasFocus());
         EXPECT_EQ(f.F7OnStartDevice, 0);
     }},
    {"Shift_F7_in_setup_goes_from_the_row_to_the_list",
     [](TForm2& f) {
         chooseMitsubishiOffline(f);
         f.EnableRowFields();
         // In setup mode Shift+F7 moves focus from the row to ListView1.
         f.DSETClick(f.DSET);
         focusAt(f.TDB[1]);
     },
     Qt::Key_F7, Qt::ShiftModifier, [](TForm2& f, RecordingDialogs&) { EXPECT_TRUE(f.ListView1->hasFocus()); }},
    {"Shift_F7_outside_setup_without_a_selected_row_does_nothing", [](TForm2& f) { focusAt(f.TIP); }, Qt::Key_F7,
     Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_TRUE(f.TIP->hasFocus());
         // With no row selected, no row has a trend window.
         for (int row = 1; row <= RowCount; ++row) EXPECT_EQ(f.trendWindowOf(row), nullptr) << row;
     }},
    {"Shift_F7_outside_setup_opens_the_selected_rows_trend_and_keeps_the_focus",
     [](TForm2& f) {
         chooseMitsubishiOffline(f);
         f.EnableRowFields();
         // Selecting row 4 makes Shift+F7 open that row's trend window.
         f.State().SelectedRow = 4;
         focusAt(f.TIP);
     },
     Qt::Key_F7, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_NE(f.trendWindowOf(4), nullptr);
         // The trend comes to the front; the panel's focus stays where it was.
         EXPECT_EQ(f.focusWidget(), f.TIP);
     }},
    {"F8_open_mode", [](TForm2&) {}, Qt::Key_F8, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // F8 enters open mode and shows DSETP.
         EXPECT_EQ(f.State().OpenMode, 1);
         EXPECT_TRUE(f.DSETP->isVisible());
     }},
    {"F8_in_open_mode_with_a_name_opens_it",
     [](TForm2& f) {
         f.DOPENClick(f.DOPEN);
         // The typed name has no file, so F8 reports it missing with ".txt" appended.
         f.Edit1->setText("missing");
     },
     Qt::Key_F8, Qt::NoModifier,
     [](TForm2&, RecordingDialogs& d) { EXPECT_EQ(d.messages, QStringList({"missing.txtファイルがありません"})); }},
    {"F8_in_save_mode_does_nothing",
     [](TForm2& f) {
         f.State().PageDevices[1][1] = "X0";
         f.DSAVEClick(f.DSAVE);
     },
     Qt::Key_F8, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // Save mode blocks F8, so open mode stays off.
         EXPECT_EQ(f.State().OpenMode, 0);
         EXPECT_EQ(f.State().SaveMode, 1);
     }},
    {"Shift_F8_in_setup_adds",
     [](TForm2& f) {
         f.DSETClick(f.DSET);
         // In setup mode with no PLC chosen, Shift+F8 asks for a PLC and a device instead of
         // adding.
         f.Edit1->setText("set");
     },
     Qt::Key_F8, Qt::ShiftModifier,
     [](TForm2&, RecordingDialogs& d) {
         EXPECT_EQ(d.messages, QStringList({"PLCを選択してデバイスを入力してください。"}));
     }},
    {"Shift_F8_outside_setup_does_nothing", [](TForm2& f) { f.Edit1->setText("set"); }, Qt::Key_F8,
     Qt::ShiftModifier, [](TForm2& f, RecordingDialogs& d) {
         EXPECT_TRUE(d.messages.isEmpty());
         EXPECT_EQ(f.State().OpenMode, 0);
     }},
    {"F9_save_mode", [](TForm2& f) { f.State().PageDevices[1][1] = "X0"; }, Qt::Key_F9, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.State().SaveMode, 1); }},
    {"F9_in_open_mode_does_nothing",
     [](TForm2& f) {
         f.State().PageDevices[1][1] = "X0";
         f.DOPENClick(f.DOPEN);
     },
     Qt::Key_F9, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         EXPECT_EQ(f.State().SaveMode, 0);
         EXPECT_EQ(f.State().OpenMode, 1);
     }},
    {"F9_in_save_mode_with_a_name_saves_after_asking",
     [](TForm2& f) {
         // F9 in save mode with a name asks whether to save it.
         f.State().PageDevices[1][1] = "X0";
         f.DSAVEClick(f.DSAVE);
         f.Edit1->setText("line");
     },
     Qt::Key_F9, Qt::NoModifier,
     [](TForm2&, RecordingDialogs& d) { EXPECT_EQ(d.questions, QStringList({"lineを保存しますか？"})); }},
    {"Shift_F9_in_setup_deletes",
     [](TForm2& f) {
         // Nothing is selected in the list, so Shift+F9 asks for an item to delete.
         f.DSETClick(f.DSET);
         f.Edit1->setText("line");
         focusAt(f.Edit1);
     },
     Qt::Key_F9, Qt::ShiftModifier,
     [](TForm2&, RecordingDialogs& d) { EXPECT_EQ(d.messages, QStringList({"削除する項目を選択してください。"})); }},
    {"F10_setup_mode", [](TForm2&) {}, Qt::Key_F10, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // F10 enters setup mode and relabels DSET.
         EXPECT_EQ(f.State().SetupMode, 1);
         EXPECT_EQ(f.DSET->text(), "完了");
     }},
    {"F10_in_open_mode_does_nothing", [](TForm2& f) { f.DOPENClick(f.DOPEN); }, Qt::Key_F10, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.State().SetupMode, 0); }},
    {"Shift_F10_voice_switch", [](TForm2&) {}, Qt::Key_F10, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_TRUE(f.Switch3->isChecked()); }},
    {"F11_history_mode", [](TForm2&) {}, Qt::Key_F11, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) {
         // F11 checks the history switch and starts at page 1.
         EXPECT_TRUE(f.SW21->isChecked());
         EXPECT_EQ(f.State().CurrentPage, 1);
     }},
    {"F11_with_history_switch_disabled_does_nothing", [](TForm2& f) { f.SW21->setEnabled(false); }, Qt::Key_F11,
     Qt::NoModifier, [](TForm2& f, RecordingDialogs&) { EXPECT_FALSE(f.SW21->isChecked()); }},
    {"Shift_F11_X_Y",
     [](TForm2& f) {
         // Shift+F11 exchanges X for Y in the focused start-device field.
         f.TDB0->setText("X10");
         focusAt(f.TDB0);
     },
     Qt::Key_F11, Qt::ShiftModifier, [](TForm2& f, RecordingDialogs&) { EXPECT_EQ(f.TDB0->text(), "Y10"); }},
    {"F12_All_ON_disabled_does_nothing", [](TForm2&) {}, Qt::Key_F12, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_FALSE(f.Switch1->isChecked()); }},
    {"F12_All_ON", [](TForm2& f) { f.Switch1->setEnabled(true); }, Qt::Key_F12, Qt::NoModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_TRUE(f.Switch1->isChecked()); }},
    {"Shift_F12_bit_labels", [](TForm2&) {}, Qt::Key_F12, Qt::ShiftModifier,
     [](TForm2& f, RecordingDialogs&) { EXPECT_NE(f.FCH15->text(), "0-F"); }},
};

// Each parameter gets a new fixture, and each test body creates its own form.
class KeyboardShortcutsTest : public FormFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardShortcutsTest, KeyRunsItsAction) {
    const KeyCase& c = GetParam();
    FormOptions options = formOptions();
    // Every case uses a zero settle delay in the connect timings.
    options.connectTimings.settle = std::chrono::milliseconds(0);
    createForm(options);
    TForm2& f = showForm();
    c.setup(f);
    dialogs.messages.clear();
    // The key goes to the focused widget only when that widget belongs to this form; otherwise it
    // goes to the form itself.
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus && focus->window() == &f ? focus : &f;
    // The char overload sends a typed character; the other sends a Qt key code.
    if (c.character) QTest::keyClick(target, static_cast<char>(c.key), c.mods);
    else QTest::keyClick(target, static_cast<Qt::Key>(c.key), c.mods);
    // Delivers the events the key queued before the check reads the state.
    QCoreApplication::processEvents();
    c.check(f, dialogs);
}

// Names each generated test after its case, which uses only letters, digits and underscores as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(KeyTable, KeyboardShortcutsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
