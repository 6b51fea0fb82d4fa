// The PLC2 band (address, port, maker buttons, transport switch) lies under
// the enlarged input display Panel18. While a PLC2 control has the focus the
// display steps aside, so the operator sees what he types and which maker
// button he presses; when the focus leaves the band it comes back. A small
// mark beside the history shows PLC2's state (the colour of its chosen maker
// button) while PLC2 has a maker, since the band itself stays covered.

#include <QApplication>

#include "ui/form.h"
#include "ui/widgets.h"

namespace {
using C = MonitorState;
}  // namespace

bool TForm2::isPlc2BandControl(const QWidget* widget) const {
    for (const QWidget* control : {static_cast<const QWidget*>(TIP2), static_cast<const QWidget*>(TP2),
                                   static_cast<const QWidget*>(BM2), static_cast<const QWidget*>(BO2),
                                   static_cast<const QWidget*>(BK2), static_cast<const QWidget*>(TCP2),
                                   static_cast<const QWidget*>(PTIP2)})
        if (widget == control) return true;
    return false;
}

void TForm2::Plc2BandFocusChanged(QWidget* now) {
    const MonitorState& s = State();
    if (now && isPlc2BandControl(now)) {
        if (Panel18->isVisible()) {
            Panel18->hide();
            panel18SteppedAside_ = true;
        }
        return;
    }
    if (!panel18SteppedAside_) return;
    panel18SteppedAside_ = false;
    // Back only where nothing else has the place meanwhile (the settings
    // panel, the file dialogs).
    if (s.SetupMode == 0 && s.OpenMode == 0 && s.SaveMode == 0) Panel18->show();
}

void TForm2::RefreshPlc2Mark() {
    if (!Plc2Mark) return;
    StyledButton* chosen = nullptr;
    for (StyledButton* b : {BM2, BO2, BK2})
        if (b->fill() == C::ColorCyan || b->fill() == C::ColorYellow) chosen = b;
    Plc2Mark->setVisible(chosen != nullptr);
    if (!chosen) return;
    Plc2Mark->setFill(chosen->fill());
    Plc2Mark->setToolTip(QStringLiteral("PLC2 ") + chosen->text());
}

void TForm2::buildPlc2Band() {
    auto* mark = new StyledButton(this);
    mark->setGeometry(870, 582, 44, 28);
    mark->setText(QStringLiteral("PLC2"));
    QFont font = mark->font();
    font.setPixelSize(13);
    mark->setFont(font);
    mark->setFocusPolicy(Qt::NoFocus);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    registerControl(mark, QStringLiteral("Plc2Mark"));
    Plc2Mark = mark;
    RefreshPlc2Mark();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Plc2BandFocusChanged(now); });
}
