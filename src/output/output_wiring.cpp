// Attaches the handlers of the outputs: bit buttons, row switches, ENT and CR,
// the output history and the history pages.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireOutputHandlers() {
    onClick(Switch1, [this](QObject* s) {
        Switch1Click(s);
        OperatorRouted();
    });
    for (int n = 9; n <= RowCount; ++n)
        onClick(RowSwitch[n], [this](QObject* s) {
            Switch9Click(s);
            OperatorRouted();
        });
    for (int n = 9; n <= RowCount; ++n) onClick(RouteButton[n], [this](QObject* s) { RouteButtonClick(s); });
    for (int r = 1; r <= RowCount; ++r)
        for (int k = 1; k <= RowCount; ++k) onClick(BitButton[r][k], [this](QObject* s) { ButtonClick(s); });
    onClick(BOK, [this](QObject* s) { BOKClick(s); });
    onClick(BCR, [this](QObject* s) { BCRClick(s); });

    onClick(control<StyledButton>(QStringLiteral("OutDel")), [this](QObject* s) { OutDelClick(s); });
    onClick(Button1, [this](QObject* s) { Button1Click(s); });
    onClick(SW21, [this](QObject* s) { SW21Switch(s); });
    // History mode may also be set without its handler (saving a device set).
    connect(SW21, &OnOffSwitch::toggled, this, [this] { RefreshPageMark(); });
    RefreshPageMark();
    onClick(BPD, [this](QObject* s) { BPDClick(s); });
    onClick(BPU, [this](QObject* s) { BPUClick(s); });
    onDoubleClick(LBR3, [this](QObject* s) { LBR3DblClick(s); });
    onClick(SINB, [this](QObject* s) { SINBClick(s); });
    onDoubleClick(INBitL, [this](QObject* s) { INBitLDblClick(s); });
    onClick(Label11, [this](QObject* s) { Label11Click(s); });
}
