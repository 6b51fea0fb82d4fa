// Monitor only: a panel started to watch a running machine shows that mode
// plainly and shows its output controls off. The refusals themselves sit in
// each output path (bit pick, ENT, CR, value entry) and, last of all, in the
// poll thread, which sends no write while the mode is on.

#include <QFont>

#include "ui/form.h"
#include "ui/widgets.h"

namespace {
const QString kMonitorOnlyMark = QStringLiteral("監視専用　出力しません");
const QString kMonitorOnlyTitle = QStringLiteral("（監視専用）");
constexpr std::uint32_t kMarkRed = 0xFFC00000;
}  // namespace

void TForm2::showMonitorOnlyMode() {
    setWindowTitle(windowTitle() + kMonitorOnlyTitle);

    // Where the picked bit's name would show: no bit is picked in this mode.
    MonitorOnlyMark = new TextLabel(this);
    registerControl(MonitorOnlyMark, QStringLiteral("MonitorOnlyMark"));
    MonitorOnlyMark->setText(kMonitorOnlyMark);
    MonitorOnlyMark->setTextColor(MonitorState::ColorWhite);
    MonitorOnlyMark->setAlignment(Qt::AlignCenter);
    MonitorOnlyMark->setAutoFillBackground(true);
    QPalette pal = MonitorOnlyMark->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(kMarkRed));
    MonitorOnlyMark->setPalette(pal);
    QFont font = MonitorOnlyMark->font();
    font.setPixelSize(22);
    font.setBold(true);
    MonitorOnlyMark->setFont(font);
    MonitorOnlyMark->setGeometry(551, 722, 260, 40);
    MonitorOnlyMark->raise();
    MonitorOnlyMark->show();

    // CR only ever undoes an output; the value fields take no word.
    BCR->setEnabled(false);
    for (int row = 1; row <= RowCount; ++row) TD[row]->setReadOnly(true);
    for (int row = 1; row <= RowCount; ++row)
        for (int bit = 1; bit <= RowCount; ++bit) BitButton[row][bit]->setCursor(Qt::ArrowCursor);
}
