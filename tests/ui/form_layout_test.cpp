// The window as built: every control the handlers look up exists once with
// its kind, and the initial states, places and stacking a person sees.

#include <QListWidget>
#include <QPlainTextEdit>

#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

enum class K { Label, Edit, Button, Panel, Switch, Memo, List };

// Answers through qobject_cast, so a widget of another class gives false.
bool hasKind(QWidget* w, K kind) {
    switch (kind) {
    case K::Label: return qobject_cast<TextLabel*>(w) != nullptr;
    case K::Edit: return qobject_cast<StyledEdit*>(w) != nullptr;
    case K::Button: return qobject_cast<StyledButton*>(w) != nullptr;
    case K::Panel: return qobject_cast<StyledPanel*>(w) != nullptr;
    case K::Switch: return qobject_cast<OnOffSwitch*>(w) != nullptr;
    case K::Memo: return qobject_cast<QPlainTextEdit*>(w) != nullptr;
    case K::List: return qobject_cast<QListWidget*>(w) != nullptr;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

struct Named {
    QString name;
    K kind;
};

// Returns a fixed list plus generated families. Each of rows 1..16 has a Panel, a TD and a TDB, a
// Lab, and 16 buttons B<row>_<bit>; the other families are Switch9..16, DTB1..10 and BOP1..10,
// Btn0..Btn9 and BtnA..BtnF. TDB0 is in the fixed list, so the generated TDB1..16 do not repeat
// it.
std::vector<Named> namesUsedByHandlers() {
    std::vector<Named> v = {
        {"TIP", K::Edit},      {"TP", K::Edit},         {"NODE", K::Edit},      {"BM", K::Button},
        {"BO", K::Button},     {"BK", K::Button},       {"PLC12", K::Button},   {"TCP1", K::Switch},
        {"TDB0", K::Edit},     {"Label11", K::Label},   {"Button1", K::Button}, {"DOPEN", K::Button},
        {"DSAVE", K::Button},  {"DSET", K::Button},     {"BXY", K::Button},     {"FCH15", K::Button},
        {"Memo1", K::Memo},    {"SKBON", K::Switch},    {"Switch3", K::Switch}, {"SW21", K::Switch},
        {"Switch1", K::Switch}, {"BPU", K::Button},     {"BUT", K::Button},     {"LBR3", K::Label},
        {"BDT", K::Button},    {"BPD", K::Button},      {"PTIP2", K::Panel},    {"TIP2", K::Edit},
        {"TP2", K::Edit},      {"BM2", K::Button},      {"BO2", K::Button},     {"BK2", K::Button},
        {"TCP2", K::Switch},   {"BUP", K::Button},      {"BDN", K::Button},     {"BLT", K::Button},
        {"BRT", K::Button},    {"BOK", K::Button},      {"BST", K::Button},     {"BCR", K::Button},
        {"INbit", K::Label},   {"OUTbit", K::Label},    {"SINB", K::Switch},    {"Panel18", K::Panel},
        {"INBitL", K::Label},  {"DSETP", K::Panel},     {"SCANTIME", K::Edit},  {"Edit1", K::Edit},
        {"ListView1", K::List}, {"BtnAdd", K::Button},  {"BCAN", K::Button},    {"OutDel", K::Button},
        {"BtnDelete", K::Button}, {"BtnRename", K::Button}, {"BtnUp", K::Button}, {"BtnDown", K::Button},
        {"KEYP", K::Panel},    {"BtnL", K::Button},     {"BtnR", K::Button},    {"BtnU", K::Button},
        {"BtnDN", K::Button},  {"Btn00", K::Button},    {"Btn000", K::Button},  {"BtnX", K::Button},
        {"BtnY", K::Button},   {"BtnW", K::Button},     {"BtnHF", K::Button},   {"BtnPD", K::Button},
        {"BBS", K::Button},    {"BENT", K::Button},    {"BtnCLR", K::Button},  {"BtnDOL", K::Button},
    };
    for (int n = 1; n <= 16; ++n) {
        v.push_back({QStringLiteral("Panel%1").arg(n), K::Panel});
        v.push_back({QStringLiteral("TD%1").arg(n), K::Edit});
        v.push_back({QStringLiteral("TDB%1").arg(n), K::Edit});
        v.push_back({QStringLiteral("Lab%1").arg(n), K::Label});
        // For n = 3 and k = 6 this yields "B3_6", the name looked up in the case test.
        for (int k = 1; k <= 16; ++k) v.push_back({QStringLiteral("B%1_%2").arg(n).arg(k), K::Button});
    }
    for (int n = 9; n <= 16; ++n) v.push_back({QStringLiteral("Switch%1").arg(n), K::Switch});
    for (int i = 1; i <= 10; ++i) {
        v.push_back({QStringLiteral("DTB%1").arg(i), K::Edit});
        v.push_back({QStringLiteral("BOP%1").arg(i), K::Button});
    }
    for (int d = 0; d <= 9; ++d) v.push_back({QStringLiteral("Btn%1").arg(d), K::Button});
    for (char c = 'A'; c <= 'F'; ++c) v.push_back({QStringLiteral("Btn") + QChar(c), K::Button});
    return v;
}

class FormLayoutTest : public FormFixture {};

// ASSERT stops the test at a missing name, because the checks after it would use a null widget.
TEST_F(FormLayoutTest, EveryNameResolvesToExactlyOneControlOfItsKind) {
    TForm2& f = createForm();
    for (const Named& n : namesUsedByHandlers()) {
        QWidget* w = f.FindComponent(n.name);
        ASSERT_NE(w, nullptr) << n.name.toStdString();
        EXPECT_TRUE(hasKind(w, n.kind)) << n.name.toStdString();
        // Counting in controlNames catches a name registered twice in the form's own list.
        EXPECT_EQ(f.controlNames().count(n.name), 1) << n.name.toStdString();
        // findChildren searches all descendants, so this catches two widgets carrying the same
        // object name anywhere in the window.
        EXPECT_EQ(f.findChildren<QWidget*>(n.name).size(), 1) << n.name.toStdString();
    }
}

TEST_F(FormLayoutTest, LookupIgnoresCaseAndTellsTheKind) {
    TForm2& f = createForm();
    // A lookup that ignores case returns the very same widget pointer for both spellings.
    EXPECT_EQ(f.FindComponent("BtnADD"), f.FindComponent("BtnAdd"));
    EXPECT_NE(f.FindComponent("btnadd"), nullptr);
    // find<T> takes a lowercase name and returns the element held in the matching array.
    EXPECT_EQ(f.find<StyledButton>("b3_6"), f.BitButton[3][6]);
    EXPECT_EQ(f.find<StyledEdit>("tdb16"), f.TDB[16]);
    // find<T> returns null when the name exists but belongs to another class.
    EXPECT_EQ(f.find<StyledEdit>("BOK"), nullptr) << "a button is not an edit field";
    // There is no row 17, so this name is unknown.
    EXPECT_EQ(f.FindComponent("B17_1"), nullptr);
    // Where find<T> returns null for a wrong class, control<T> throws std::logic_error.
    EXPECT_THROW(f.control<StyledButton>("TDB1"), std::logic_error);
}

TEST_F(FormLayoutTest, WindowCaptionSizeAndBackground) {
    TForm2& f = createForm();
    EXPECT_EQ(f.windowTitle(), "MorvekPLC FREE1.1");
    EXPECT_EQ(f.size(), QSize(1024, 768));
    EXPECT_EQ(f.palette().color(QPalette::Window).rgba(), MonitorState::ColorOrange);
}

TEST_F(FormLayoutTest, BitButtonsAndColumnLabelsRunFromFifteenOnTheLeftToZeroOnTheRight) {
    TForm2& f = createForm();
    for (int row = 1; row <= 16; ++row) {
        QStringList captions;
        // Slot 0 of each row array is skipped, so the arrays are indexed from 1; sorting by x
        // gives the on-screen order.
        std::vector<StyledButton*> byX(f.BitButton[row].begin() + 1, f.BitButton[row].end());
        std::sort(byX.begin(), byX.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (auto* b : byX) captions << b->text();
        EXPECT_EQ(captions.join(','), "15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0") << "row " << row;
        // Element 1 of a row is the button captioned "0", the rightmost, at x 632.
        EXPECT_EQ(f.BitButton[row][1]->text(), "0");
        EXPECT_EQ(f.BitButton[row][1]->x(), 632);
        EXPECT_LT(f.BitButton[row][1]->x(), f.TD[row]->x()) << "bit 1 sits next to the value field";
        EXPECT_EQ(f.TD[row]->text(), "0");
        // Row 1 sits at y 97 and row 16 at y 577; with a height of 32, each panel touches the
        // next.
        EXPECT_EQ(f.Panel[row]->geometry(), QRect(20, 97 + 32 * (row - 1), 842, 32));
    }
    QStringList labels;
    std::vector<TextLabel*> byX(f.Lab.begin() + 1, f.Lab.end());
    std::sort(byX.begin(), byX.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    for (auto* l : byX) labels << l->text();
    // The captions are joined without a separator, so the expected text is the sixteen column
    // headings read from left to right.
    EXPECT_EQ(labels.join(""), "FEDCBA9876543210");
    // The label sits at x 654, to the right of bit button 1 at x 632.
    EXPECT_EQ(f.Lab[1]->x(), 654);
}

TEST_F(FormLayoutTest, HiddenAndDisabledControlsStartSo) {
    // showForm rather than createForm, because isVisible is false for every widget until its
    // window is shown.
    TForm2& f = showForm();
    const QStringList hidden = {"DOPEN", "DSAVE", "DSET", "PLC12", "KEYP", "DSETP", "SW21", "Switch1",
                                "Switch3", "SINB", "SKBON", "BPU", "BPD", "BUT", "BDT", "LBR3", "Label10"};
    for (const QString& name : hidden) EXPECT_FALSE(f.FindComponent(name)->isVisible()) << name;
    // KEYP starts hidden, so isVisible would be false anyway; isVisibleTo checks each BOP's own
    // state within the keypad.
    for (int i = 1; i <= 10; ++i) EXPECT_FALSE(f.BOP[i]->isVisibleTo(f.KEYP)) << "BOP" << i;
    for (int n = 9; n <= 16; ++n) {
        // The row switches 9..16 start hidden, disabled and unchecked.
        EXPECT_FALSE(f.RowSwitch[n]->isVisible());
        EXPECT_FALSE(f.RowSwitch[n]->isEnabled());
        EXPECT_FALSE(f.RowSwitch[n]->isChecked());
    }
    for (const char* name : {"PLC12", "BXY", "Switch1", "SINB"})
        EXPECT_FALSE(f.FindComponent(name)->isEnabled()) << name;
    for (const char* name : {"TIP", "TP", "BM", "BO", "BK", "TDB0", "BOK", "Panel18", "Memo1", "FCH15"})
        EXPECT_TRUE(f.FindComponent(name)->isVisible()) << name;
    EXPECT_FALSE(f.TCP1->isChecked());
    EXPECT_FALSE(f.TCP2->isChecked());
    EXPECT_EQ(f.SCANTIME->text(), "5");
}

TEST_F(FormLayoutTest, FocusAndTabBehaviour) {
    TForm2& f = createForm();
    for (const char* name : {"TCP1", "TCP2", "BXY", "FCH15", "BtnAdd", "BtnDelete", "BENT", "Btn0", "BOP1"})
        EXPECT_EQ(f.FindComponent(name)->focusPolicy(), Qt::NoFocus) << name;
    for (const char* name : {"NODE", "TD1", "TDB1", "B1_1", "Button1", "BST", "BCR"})
        EXPECT_EQ(f.FindComponent(name)->focusPolicy(), Qt::ClickFocus) << name;
    for (const char* name : {"TIP", "TP", "TDB0", "BOK", "BM"})
        EXPECT_TRUE(f.FindComponent(name)->focusPolicy() & Qt::TabFocus) << name;
    // Mouse events pass through Memo1 to whatever lies beneath it.
    EXPECT_TRUE(f.Memo1->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(FormLayoutTest, Panel18LiesAboveTheKeypadAndThePlc2Controls) {
    TForm2& f = showForm();
    // A point inside Panel18 that also lies on PTIP2's edit and on BM2.
    for (QPoint p : {QPoint(60, 660), QPoint(250, 655)}) {
        // childAt returns the deepest visible child under the point, hence the test also accepts a
        // child of Panel18.
        QWidget* top = f.childAt(p);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top == f.Panel18 || top->parentWidget() == f.Panel18) << top->objectName().toStdString();
    }
    // Among siblings, children() runs from the bottom of the stack to the top, so a smaller index
    // lies lower.
    const QObjectList& order = f.children();
    auto index = [&](const char* name) { return order.indexOf(f.FindComponent(name)); };
    for (const char* plc2 : {"PTIP2", "BM2", "BO2", "BK2", "TCP2"}) EXPECT_LT(index(plc2), index("KEYP")) << plc2;
    EXPECT_LT(index("KEYP"), index("Panel18"));
    // Hiding Panel18 uncovers the PLC2 controls.
    f.Panel18->hide();
    // Once Panel18 is hidden, BM2 is the topmost widget at that point.
    EXPECT_EQ(f.childAt(QPoint(250, 655)), f.BM2);
}

TEST_F(FormLayoutTest, StyledControlsKeepFillStrokeAndCaptionColour) {
    TForm2& f = createForm();
    f.BOK->setFill(MonitorState::ColorCyan);
    f.BOK->setStroke(MonitorState::ColorBlack);
    f.BOK->setTextColor(MonitorState::ColorRed);
    f.TDB[4]->setFill(MonitorState::ColorPink);
    f.Panel[2]->setFill(MonitorState::ColorBlack);
    EXPECT_EQ(f.BOK->fill(), MonitorState::ColorCyan);
    EXPECT_EQ(f.BOK->stroke(), MonitorState::ColorBlack);
    EXPECT_EQ(f.BOK->textColor(), MonitorState::ColorRed);
    EXPECT_EQ(styleOf(f.TDB[4])->fill(), MonitorState::ColorPink);
    // The lowercase "panel2" also shows that this lookup ignores case.
    EXPECT_EQ(styleOf(f.FindComponent("panel2"))->fill(), MonitorState::ColorBlack);
    // styleOf gives null for a widget that has no style rectangle.
    EXPECT_EQ(styleOf(f.INbit), nullptr) << "labels have no style rectangle";
    // What is painted is what was set.
    const QImage image = f.BOK->grab().toImage();
    // The sample point is at mid width, 4 pixels below the top edge, where the test expects fill
    // rather than stroke.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 4).rgba(), MonitorState::ColorCyan);
}

}  // namespace
