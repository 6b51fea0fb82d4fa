// The window's controls: names, kinds, captions, places, sizes and initial
// states. Controls created later lie above earlier ones where they overlap.

#include <QListWidget>
#include <QPlainTextEdit>

#include "ui/form.h"
#include "ui/widgets.h"

namespace {

// Builds every control of the form window from three sources: the ControlDef tables of labelled
// fixed controls, loops that lay out the numbered grid rows and their side controls, and the
// KeyPlace table of keypad keys. buildControls creates the controls in stacking order, registers
// each one under its name, and then looks the fixed ones up by name to fill the form's member
// pointers. A table row can name an earlier control as its parent, so each panel must come before
// its children. Port fields are refitted after their geometry is set, and the last step points the
// ENT button and the device fields at fill values held in state_.
enum class Kind { Label, Edit, Button, Panel, Switch, Memo, List };

// Bits ORed into ControlDef.flags and tested one by one in make. AlignRight is read only for
// edits, and Centred and BlueText only for labels; the other kinds ignore them.
enum Flag : unsigned {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    NoFocus = 1u << 2,  // never takes the focus
    NoTab = 1u << 3,    // not a tab stop
    AlignRight = 1u << 4,
    Centred = 1u << 5,
    // Sets Qt::WA_TransparentForMouseEvents, so clicks pass through to whatever lies beneath the
    // control.
    NoHitTest = 1u << 6,
    BlueText = 1u << 7,
};

// Pixel size that setFontSize uses when a table gives 0 or less.
constexpr int kDefaultFont = 13;

// One table row, turned into one widget by make in buildControls.
struct ControlDef {
    Kind kind;
    const char* name;
    const char* parent;  // empty: the window
    const char* text;
    // Coordinates are relative to the parent. For example, Label7 at (0, 8) inside PTIP2 at (8,
    // 610) lands at (8, 618) in the window.
    int x, y, w, h;      // w, h 0: natural size
    int font;            // pixel size, 0: default
    unsigned flags;
};

// Fixed controls, in stacking order (later above earlier).
const ControlDef kTopBand[] = {
    {Kind::Label, "Label6", "", "PLC1 IPアドレス", 8, 7, 0, 0, 0, 0},
    {Kind::Edit, "TIP", "", "", 8, 28, 140, 40, 18, 0},
    {Kind::Label, "Label8", "", "PORT1", 154, 7, 0, 0, 0, 0},
    {Kind::Edit, "TP", "", "", 151, 28, 55, 40, 18, 0},
    {Kind::Label, "Label37", "", "自ノード", 210, 7, 0, 0, 0, 0},
    {Kind::Edit, "NODE", "", "", 209, 28, 50, 40, 18, NoTab},
    {Kind::Button, "BM", "", "三菱", 265, 29, 80, 40, 18, 0},
    {Kind::Button, "BO", "", "オムロン", 353, 29, 80, 40, 18, 0},
    {Kind::Button, "BK", "", "キーエンス", 441, 29, 80, 40, 18, 0},
    {Kind::Button, "PLC12", "", "PLC切替", 529, 29, 80, 40, 18, Hidden | Disabled},
    {Kind::Label, "Label10", "", "PLC:1➡2", 530, 7, 0, 0, 0, Hidden},
    {Kind::Label, "Label35", "", "PLC1 TCP", 534, 7, 0, 0, 0, 0},
    {Kind::Switch, "TCP1", "", "", 543, 35, 0, 0, 0, NoFocus},
    {Kind::Label, "Label18", "", "先頭デバイス", 616, 7, 0, 0, 0, 0},
    {Kind::Edit, "TDB0", "", "", 616, 28, 100, 40, 18, 0},
    {Kind::Label, "Label11", "", "", 265, 8, 250, 17, 0, 0},
    {Kind::Button, "Button1", "", "出力履歴削除", 724, 4, 286, 65, 16, NoTab},
    {Kind::Button, "DOPEN", "", "開く", 724, 4, 90, 65, 24, Hidden},
    {Kind::Button, "DSAVE", "", "保存", 822, 4, 90, 65, 24, Hidden},
    {Kind::Button, "DSET", "", "設定", 920, 4, 90, 65, 24, Hidden},
    {Kind::Label, "Label16", "", "データ", 688, 77, 0, 0, 0, 0},
    {Kind::Label, "Label17", "", "デバイス", 769, 77, 0, 0, 0, 0},
};

// Mostly hidden controls to the right of the rows. Among the visible ones, Memo1 lets mouse events
// through and is skipped by Tab.
const ControlDef kRightColumn[] = {
    {Kind::Button, "BXY", "", "X⇔Y", 882, 449, 45, 60, 16, Disabled | NoFocus},
    {Kind::Button, "FCH15", "", "0-F", 882, 517, 45, 60, 16, NoFocus},
    {Kind::Label, "Label13", "", "出力履歴", 882, 77, 0, 0, 0, 0},
    {Kind::Memo, "Memo1", "", "", 870, 97, 105, 336, 18, NoHitTest | NoTab},
    {Kind::Label, "Label2", "", "KB ON", 864, 197, 0, 0, 0, Hidden},
    {Kind::Switch, "SKBON", "", "", 915, 193, 0, 0, 0, Hidden},
    {Kind::Label, "Label21", "", "音声", 878, 231, 0, 0, 0, Hidden},
    {Kind::Switch, "Switch3", "", "", 915, 226, 0, 0, 0, Hidden},
    {Kind::Label, "LBR", "", "履歴", 879, 252, 0, 0, 0, Hidden},
    {Kind::Label, "LBR2", "", "O N", 879, 265, 0, 0, 0, Hidden},
    {Kind::Switch, "SW21", "", "", 915, 259, 0, 0, 0, Hidden},
    {Kind::Label, "Label1", "", "All ON", 864, 292, 0, 0, 0, Hidden},
    {Kind::Switch, "Switch1", "", "", 915, 292, 0, 0, 0, Hidden | Disabled},
    {Kind::Label, "Label3", "", "PLC2", 864, 322, 0, 0, 0, Hidden},
    {Kind::Label, "Label4", "", "O N", 864, 335, 0, 0, 0, Hidden},
    {Kind::Button, "BPU", "", "↑↑", 919, 327, 50, 60, 24, Hidden},
    {Kind::Button, "BUT", "", "↑", 919, 395, 50, 60, 24, Hidden},
    {Kind::Label, "LBR3", "", "P 1", 919, 459, 50, 17, 24, Hidden | Centred},
    {Kind::Button, "BDT", "", "↓", 919, 481, 50, 60, 24, Hidden},
    {Kind::Button, "BPD", "", "↓↓", 919, 549, 50, 60, 24, Hidden},
};

// PTIP2 comes first so that parentOf can find it for the four rows that name it as parent.
const ControlDef kBottomBand[] = {
    {Kind::Panel, "PTIP2", "", "", 8, 610, 223, 101, 0, 0},
    {Kind::Label, "Label7", "PTIP2", "PLC2 IPアドレス", 0, 8, 0, 0, 0, 0},
    {Kind::Label, "Label9", "PTIP2", "PORT2", 145, 8, 0, 0, 0, 0},
    {Kind::Edit, "TIP2", "PTIP2", "", 0, 28, 140, 40, 18, 0},
    {Kind::Edit, "TP2", "PTIP2", "", 143, 28, 55, 40, 18, 0},
    {Kind::Button, "BM2", "", "三菱", 210, 638, 80, 40, 18, 0},
    {Kind::Button, "BO2", "", "オムロン", 295, 638, 80, 40, 18, 0},
    {Kind::Button, "BK2", "", "キーエンス", 380, 638, 80, 40, 18, 0},
    {Kind::Label, "Label36", "", "PLC2 TCP", 133, 688, 0, 0, 0, 0},
    {Kind::Switch, "TCP2", "", "", 204, 683, 0, 0, 0, NoFocus},
    {Kind::Button, "BUP", "", "↑", 465, 617, 80, 40, 24, NoTab},
    {Kind::Button, "BDN", "", "↓", 465, 661, 80, 40, 24, NoTab},
    {Kind::Button, "BLT", "", "←", 551, 617, 80, 65, 24, NoTab},
    {Kind::Button, "BRT", "", "→", 636, 617, 80, 65, 24, NoTab},
    {Kind::Button, "BOK", "", "ENT", 721, 617, 100, 65, 24, 0},
    {Kind::Button, "BST", "", "STOP", 826, 617, 80, 65, 24, NoTab},
    {Kind::Button, "BCR", "", "CR", 911, 617, 80, 65, 24, NoTab},
    {Kind::Label, "INbit", "", "", 553, 685, 260, 35, 36, 0},
    {Kind::Label, "OUTbit", "", "", 551, 720, 260, 35, 36, 0},
    {Kind::Label, "Label33", "", "IN 拡大表示", 765, 690, 0, 0, 0, Hidden},
    {Kind::Switch, "SINB", "", "", 854, 685, 0, 0, 0, Hidden | Disabled},
    {Kind::Label, "Label5", "", "Morvek Pellory", 816, 712, 183, 25, 24, NoTab | BlueText},
};

// DSETP starts hidden and carries the other rows as children. It is made after the grid rows, so
// when shown it covers most of the rows area (x 8..779, y 77..613).
const ControlDef kSettingsPanel[] = {
    {Kind::Panel, "DSETP", "", "", 8, 77, 771, 536, 0, Hidden},
    {Kind::Label, "Label32", "DSETP", "ボタン プリセット", 98, 6, 0, 0, 0, 0},
    {Kind::Label, "Label38", "DSETP", "スキャン タイム(mSec)", 75, 504, 0, 0, 0, 0},
    {Kind::Edit, "SCANTIME", "DSETP", "5", 216, 503, 66, 22, 16, 0},
    {Kind::Label, "Label15", "DSETP", "FileName", 307, 4, 0, 0, 0, 0},
    {Kind::Edit, "Edit1", "DSETP", "", 304, 29, 300, 40, 20, 0},
    {Kind::Label, "Label20", "DSETP", "FileList", 307, 76, 0, 0, 0, 0},
    {Kind::List, "ListView1", "DSETP", "", 304, 101, 300, 431, 0, 0},
    {Kind::Button, "BtnAdd", "DSETP", "追加", 647, 16, 100, 65, 0, NoFocus},
    {Kind::Button, "BCAN", "DSETP", "キャンセル", 647, 89, 100, 65, 0, 0},
    {Kind::Button, "OutDel", "DSETP", "出力履歴削除", 647, 162, 100, 65, 14, 0},
    {Kind::Button, "BtnDelete", "DSETP", "File List      削除", 647, 235, 100, 65, 0, NoFocus},
    {Kind::Button, "BtnRename", "DSETP", "File Name      名称変更", 647, 308, 100, 65, 0, NoFocus},
    {Kind::Button, "BtnUp", "DSETP", "移動上", 647, 381, 100, 65, 0, NoFocus},
    {Kind::Button, "BtnDown", "DSETP", "移動下", 647, 454, 100, 65, 0, NoFocus},
};

// Top y of preset edit i at index i-1 inside DSETP. Its caption label is placed 10 px lower.
const int kPresetY[10] = {30, 77, 124, 171, 218, 265, 312, 360, 407, 455};

// Keypad keys and their places in KEYP (1024 x 157). Five areas from left to
// right: presets (two rows of five), cursor and zero keys, device letters,
// digits and hex letters, then backspace over ENT beside clear over "$".
// Every key is at least 48 x 44 px so that a thumb hits it; the keys fill the panel.
struct KeyPlace {
    // Registered under this name. A "BOP" prefix marks a preset key, and the digits after it give
    // its BOP index.
    const char* name;
    const char* caption;  // presets: empty, they show their preset
    // Relative to the keypad panel.
    int x, y, w, h;
};
// Columns 57 px wide, 4 px apart, 10 px between areas; rows 46 px high, 4 px apart.
constexpr int kC[16] = {7, 68, 129, 190, 251,            // presets
                        318, 379,                        // cursor and zero keys
                        446,                             // device letters
                        513, 574, 635, 696, 757, 818,    // digits and hex letters
                        885, 946};                       // backspace and ENT, clear and "$"
// Row tops follow 5 + 50*r: the 46 px height plus the 4 px gap.
constexpr int kR[3] = {5, 55, 105};
// Preset keys span two rows each: 5..76 and 80..151 (5 + 71 + 4 = 80), which leaves 6 px of the
// 157 px panel below them.
constexpr int kW = 57, kH = 46, kPresetH = 71, kPresetRow2 = 80;
// ENT is tall: kR[2] + kH - kR[1] = 105 + 46 - 55 = 96 px, covering rows two and three. Odd
// presets fill the top row and even presets the bottom, with BOP1 and BOP2 in the right-most
// column kC[4].
const KeyPlace kKeypadKeys[] = {
    {"BOP9", "", kC[0], kR[0], kW, kPresetH},        {"BOP7", "", kC[1], kR[0], kW, kPresetH},
    {"BOP5", "", kC[2], kR[0], kW, kPresetH},        {"BOP3", "", kC[3], kR[0], kW, kPresetH},
    {"BOP1", "", kC[4], kR[0], kW, kPresetH},
    {"BOP10", "", kC[0], kPresetRow2, kW, kPresetH}, {"BOP8", "", kC[1], kPresetRow2, kW, kPresetH},
    {"BOP6", "", kC[2], kPresetRow2, kW, kPresetH},  {"BOP4", "", kC[3], kPresetRow2, kW, kPresetH},
    {"BOP2", "", kC[4], kPresetRow2, kW, kPresetH},
    {"BtnL", "←", kC[5], kR[0], kW, kH},   {"BtnR", "→", kC[6], kR[0], kW, kH},
    {"BtnU", "↑", kC[5], kR[1], kW, kH},   {"Btn00", "00", kC[6], kR[1], kW, kH},
    {"BtnDN", "↓", kC[5], kR[2], kW, kH},  {"Btn000", "000", kC[6], kR[2], kW, kH},
    {"BtnX", "X", kC[7], kR[0], kW, kH},   {"BtnY", "Y", kC[7], kR[1], kW, kH},
    {"BtnW", "W", kC[7], kR[2], kW, kH},
    {"Btn1", "1", kC[8], kR[0], kW, kH},   {"Btn2", "2", kC[9], kR[0], kW, kH},
    {"Btn3", "3", kC[10], kR[0], kW, kH},  {"Btn4", "4", kC[11], kR[0], kW, kH},
    {"Btn5", "5", kC[12], kR[0], kW, kH},  {"BtnHF", "-", kC[13], kR[0], kW, kH},
    {"Btn6", "6", kC[8], kR[1], kW, kH},   {"Btn7", "7", kC[9], kR[1], kW, kH},
    {"Btn8", "8", kC[10], kR[1], kW, kH},  {"Btn9", "9", kC[11], kR[1], kW, kH},
    {"Btn0", "0", kC[12], kR[1], kW, kH},  {"BtnPD", ".", kC[13], kR[1], kW, kH},
    {"BtnA", "A", kC[8], kR[2], kW, kH},   {"BtnB", "B", kC[9], kR[2], kW, kH},
    {"BtnC", "C", kC[10], kR[2], kW, kH},  {"BtnD", "D", kC[11], kR[2], kW, kH},
    {"BtnE", "E", kC[12], kR[2], kW, kH},  {"BtnF", "F", kC[13], kR[2], kW, kH},
    {"BBS", "B S", kC[14], kR[0], kW, kH}, {"BENT", "ENT", kC[14], kR[1], kW, kR[2] + kH - kR[1]},
    {"BtnCLR", "CLR", kC[15], kR[0], kW, kH}, {"BtnDOL", "$", kC[15], kR[1], kW, kH},
};

// Copies the widget's font and sets a pixel size, which replaces any point size. A size of 0 or
// below falls back to kDefaultFont.
void setFontSize(QWidget* w, int pixels) {
    QFont f = w->font();
    f.setPixelSize(pixels > 0 ? pixels : kDefaultFont);
    w->setFont(f);
}

// A port field shows every port whole: the widest, "65535", sets its font.
void fitPortField(StyledEdit* field) {
    // One pixel of text margin on each side; these are the 2 px subtracted below.
    field->setTextMargins(1, 0, 1, 0);
    // The field's own inner margins (2 px each side) and the caret's pixel.
    const int room = field->width() - 2 - 4 - 1;
    QFont f = field->font();
    // Shrinks the font one pixel at a time until "65535" fits the room, stopping at 8 px even if
    // it still does not fit.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(QStringLiteral("65535")) > room)
        f.setPixelSize(f.pixelSize() - 1);
    field->setFont(f);
}

}  // namespace

// Creates each control in stacking order and then binds the named members. Each registered name
// must be unique, since later lookups go by name.
void TForm2::buildControls() {
    // An empty parent name means the form itself. Any other name is resolved among the controls
    // registered so far, so the parent's table row must come first.
    auto parentOf = [this](const char* name) -> QWidget* {
        if (!name[0]) return this;
        return FindComponent(QString::fromUtf8(name));
    };

    // Builds one widget of the row's kind, then applies font, geometry, focus policy, mouse
    // transparency, enabled state and visibility, and registers it under its name.
    auto make = [&](const ControlDef& d) -> QWidget* {
        QWidget* parent = parentOf(d.parent);
        const QString text = QString::fromUtf8(d.text);
        QWidget* w = nullptr;
        switch (d.kind) {
        case Kind::Label: {
            auto* l = new TextLabel(parent);
            l->setText(text);
            // Label-only options; the colour is a fixed value applied by setTextColor.
            if (d.flags & Centred) l->setAlignment(Qt::AlignCenter);
            if (d.flags & BlueText) l->setTextColor(0xFF0000FF);
            w = l;
            break;
        }
        case Kind::Edit: {
            auto* e = new StyledEdit(parent);
            e->setText(text);
            // Right alignment is offered for edits, but no row in these tables sets AlignRight.
            if (d.flags & AlignRight) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            w = e;
            break;
        }
        case Kind::Button: {
            auto* b = new StyledButton(parent);
            b->setText(text);
            w = b;
            break;
        }
        case Kind::Panel:
            w = new StyledPanel(parent);
            break;
        case Kind::Switch:
            w = new OnOffSwitch(parent);
            break;
        case Kind::Memo: {
            auto* m = new QPlainTextEdit(parent);
            // The history memo is display only and never wraps lines.
            m->setReadOnly(true);
            m->setLineWrapMode(QPlainTextEdit::NoWrap);
            w = m;
            break;
        }
        case Kind::List:
            w = new QListWidget(parent);
            break;
        }
        // The font is set before adjustSize so that the natural size is measured with the final
        // font.
        setFontSize(w, d.font);
        // Both w and h must be positive to get a fixed size. If either is 0, the widget takes its
        // natural size and only its position is used.
        if (d.w > 0 && d.h > 0) {
            w->setGeometry(d.x, d.y, d.w, d.h);
        } else {
            w->adjustSize();
            w->move(d.x, d.y);
        }
        // NoFocus wins when both bits are set. NoTab leaves ClickFocus, so a click still focuses
        // the widget but Tab passes over it.
        if (d.flags & NoFocus) w->setFocusPolicy(Qt::NoFocus);
        else if (d.flags & NoTab) w->setFocusPolicy(Qt::ClickFocus);
        if (d.flags & NoHitTest) w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        if (d.flags & Disabled) w->setEnabled(false);
        // Children of a hidden panel need no explicit hide; top-level children
        // start visible unless marked hidden.
        w->setVisible(!(d.flags & Hidden));
        // The name registered here is what parentOf, find and FindComponent look up later.
        registerControl(w, QString::fromUtf8(d.name));
        return w;
    };

    // Created first, so these lie beneath everything made afterwards.
    for (const ControlDef& d : kTopBand) make(d);

    // Column labels: "0" at the right end, "F" at the left end.
    for (int k = 1; k <= RowCount; ++k) {
        auto* l = new TextLabel(this);
        l->setGeometry(654 - 42 * (k - 1), 73, 35, 25);
        l->setText(QString::number(k - 1, 16).toUpper());
        l->setAlignment(Qt::AlignCenter);
        setFontSize(l, 16);
        registerControl(l, QStringLiteral("Lab%1").arg(k));
        Lab[k] = l;
    }

    // Rows: panel, sixteen bit buttons (bit 1 right-most, caption "0"), value and device fields.
    for (int n = 1; n <= RowCount; ++n) {
        auto* panel = new StyledPanel(this);
        panel->setGeometry(20, 97 + 32 * (n - 1), 842, 32);
        panel->setFocusPolicy(Qt::NoFocus);
        panel->setFill(MonitorState::ColorOrange);
        panel->setStroke(MonitorState::ColorOrange);
        registerControl(panel, QStringLiteral("Panel%1").arg(n));
        Panel[n] = panel;
        for (int k = 1; k <= RowCount; ++k) {
            auto* b = new StyledButton(panel);
            // Button k sits at 632 - 42(k-1) inside the panel and is captioned k-1 in decimal, so
            // k = 11 shows "10" while its column label reads "A".
            b->setGeometry(632 - 42 * (k - 1), 1, 40, 30);
            b->setText(QString::number(k - 1));
            setFontSize(b, 16);
            b->setFocusPolicy(Qt::ClickFocus);
            // Odd rows get grey bit buttons and even rows white, on an orange panel.
            b->setFill(n % 2 == 1 ? MonitorState::ColorGrey : MonitorState::ColorWhite);
            registerControl(b, QStringLiteral("B%1_%2").arg(n).arg(k));
            BitButton[n][k] = b;
        }
        // The value field starts at "0" and is right-aligned. The device field after it starts
        // empty.
        auto* td = new StyledEdit(panel);
        td->setGeometry(676, 1, 80, 30);
        td->setText(QStringLiteral("0"));
        td->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setFontSize(td, 18);
        td->setFocusPolicy(Qt::ClickFocus);
        registerControl(td, QStringLiteral("TD%1").arg(n));
        TD[n] = td;
        auto* tdb = new StyledEdit(panel);
        tdb->setGeometry(760, 1, 80, 30);
        setFontSize(tdb, 18);
        tdb->setFocusPolicy(Qt::ClickFocus);
        registerControl(tdb, QStringLiteral("TDB%1").arg(n));
        TDB[n] = tdb;
    }
    // For row 9, the switch y is 356 + 0, which is 3 px below that row's panel top of 353. Each
    // switch starts hidden and disabled.
    for (int n = 9; n <= RowCount; ++n) {
        auto* s = new OnOffSwitch(this);
        s->move(862, 356 + 32 * (n - 9));
        s->setFocusPolicy(Qt::ClickFocus);
        s->setEnabled(false);
        s->setVisible(false);
        registerControl(s, QStringLiteral("Switch%1").arg(n));
        RowSwitch[n] = s;
    }
    // Rows 9..16: a narrow button left of the row shows which PLC serves it
    // and routes it to the other one with a tap, while PLC2 has a maker.
    for (int n = 9; n <= RowCount; ++n) {
        auto* b = new StyledButton(this);
        // x 1 with width 18 ends just before the panels at x 20. y sits 1 px below the row top
        // with height 30, matching the bit buttons at y 1 inside the panel.
        b->setGeometry(1, 98 + 32 * (n - 1), 18, 30);
        b->setText(QStringLiteral("1"));
        setFontSize(b, 12);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
        b->setVisible(false);
        registerControl(b, QStringLiteral("Route%1").arg(n));
        RouteButton[n] = b;
    }

    // Made after the rows, so these controls lie above the rows wherever they overlap.
    for (const ControlDef& d : kRightColumn) make(d);
    for (const ControlDef& d : kBottomBand) make(d);

    // DSETP must be registered before the loop below, which looks it up by name.
    for (const ControlDef& d : kSettingsPanel) make(d);
    // Ten preset edits, DTB[1..10]. Their caption labels are registered as Label22..Label31, names
    // that no table row uses.
    for (int i = 1; i <= 10; ++i) {
        auto* e = new StyledEdit(find<StyledPanel>(QStringLiteral("DSETP")));
        e->setGeometry(83, kPresetY[i - 1], 200, 40);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setFontSize(e, 20);
        registerControl(e, QStringLiteral("DTB%1").arg(i));
        DTB[i] = e;
        auto* l = new TextLabel(e->parentWidget());
        l->setText(QStringLiteral("ボタン%1").arg(i));
        // Size 0 selects the default 13 px. The font is set before adjustSize so the natural size
        // is measured with it.
        setFontSize(l, 0);
        l->adjustSize();
        l->move(15, kPresetY[i - 1] + 10);
        registerControl(l, QStringLiteral("Label%1").arg(21 + i));
    }

    // Keypad: every key leaves the focus where it is.
    auto* keypad = new StyledPanel(this);
    // Spans y 452..609, ending where the bottom band starts at 610. It starts hidden.
    keypad->setGeometry(0, 452, 1024, 157);
    keypad->setVisible(false);
    registerControl(keypad, QStringLiteral("KEYP"));
    KEYP = keypad;
    for (const KeyPlace& k : kKeypadKeys) {
        auto* b = new StyledButton(keypad);
        b->setGeometry(k.x, k.y, k.w, k.h);
        // NoFocus on every key keeps the focus on the field being typed into.
        b->setFocusPolicy(Qt::NoFocus);
        const QString name = QString::fromUtf8(k.name);
        registerControl(b, name);
        if (name.startsWith(QLatin1String("BOP"))) {
            // A preset key shows its preset, wrapped, and only while it has one.
            setFontSize(b, 16);
            b->setWrapText(true);
            b->setVisible(false);
            // "BOP10".mid(3) is "10", so BOP[10]. Preset keys start hidden and take no caption
            // from the table.
            BOP[name.mid(3).toInt()] = b;
        } else {
            b->setText(QString::fromUtf8(k.caption));
            setFontSize(b, 22);
        }
    }

    // The enlarged input display lies above the keypad and the PLC2 controls.
    auto* big = new StyledPanel(this);
    // Covers x 6..461 and y 617..737 over the bottom-left controls. No visibility is set on it
    // here.
    big->setGeometry(6, 617, 455, 120);
    registerControl(big, QStringLiteral("Panel18"));
    Panel18 = big;
    auto* bigLabel = new TextLabel(big);
    bigLabel->setGeometry(8, -1, 441, 90);
    // A 90 px font inside a 90 px-high label raised by 1 px.
    setFontSize(bigLabel, 90);
    registerControl(bigLabel, QStringLiteral("INBitL"));
    INBitL = bigLabel;

    // Named members of the fixed controls.
    TIP = find<StyledEdit>("TIP");
    TP = find<StyledEdit>("TP");
    NODE = find<StyledEdit>("NODE");
    BM = find<StyledButton>("BM");
    BO = find<StyledButton>("BO");
    BK = find<StyledButton>("BK");
    PLC12 = find<StyledButton>("PLC12");
    TCP1 = find<OnOffSwitch>("TCP1");
    TDB0 = find<StyledEdit>("TDB0");
    Label11 = find<TextLabel>("Label11");
    Button1 = find<StyledButton>("Button1");
    DOPEN = find<StyledButton>("DOPEN");
    DSAVE = find<StyledButton>("DSAVE");
    DSET = find<StyledButton>("DSET");
    BXY = find<StyledButton>("BXY");
    FCH15 = find<StyledButton>("FCH15");
    Memo1 = find<QPlainTextEdit>("Memo1");
    SKBON = find<OnOffSwitch>("SKBON");
    Switch3 = find<OnOffSwitch>("Switch3");
    SW21 = find<OnOffSwitch>("SW21");
    Switch1 = find<OnOffSwitch>("Switch1");
    BPU = find<StyledButton>("BPU");
    BUT = find<StyledButton>("BUT");
    LBR3 = find<TextLabel>("LBR3");
    BDT = find<StyledButton>("BDT");
    BPD = find<StyledButton>("BPD");
    PTIP2 = find<StyledPanel>("PTIP2");
    TIP2 = find<StyledEdit>("TIP2");
    TP2 = find<StyledEdit>("TP2");
    // Runs after TP and TP2 have their 55 px width and 18 px pixel font from make.
    fitPortField(TP);
    fitPortField(TP2);
    BM2 = find<StyledButton>("BM2");
    BO2 = find<StyledButton>("BO2");
    BK2 = find<StyledButton>("BK2");
    TCP2 = find<OnOffSwitch>("TCP2");
    BUP = find<StyledButton>("BUP");
    BDN = find<StyledButton>("BDN");
    BLT = find<StyledButton>("BLT");
    BRT = find<StyledButton>("BRT");
    BOK = find<StyledButton>("BOK");
    BST = find<StyledButton>("BST");
    BCR = find<StyledButton>("BCR");
    INbit = find<TextLabel>("INbit");
    OUTbit = find<TextLabel>("OUTbit");
    SINB = find<OnOffSwitch>("SINB");
    DSETP = find<StyledPanel>("DSETP");
    SCANTIME = find<StyledEdit>("SCANTIME");
    Edit1 = find<StyledEdit>("Edit1");
    ListView1 = find<QListWidget>("ListView1");

    // These take addresses of fields inside state_, so state_ must point at a live object before
    // this runs. The ENT button and device fields 1..RowCount each get their own field.
    BOK->setFillMirror(&state_->BokFill);
    for (int n = 1; n <= RowCount; ++n) TDB[n]->setFillMirror(&state_->DeviceFieldFill[n]);
}
