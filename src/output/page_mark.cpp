// The page mark: in history mode the page in view is always on screen
// ("P3/10"), beside the output history's heading, where neither the settings
// panel nor the keypad lies.

#include <algorithm>

#include "ui/form.h"
#include "ui/widgets.h"

namespace {
constexpr std::uint32_t kPageMarkText = 0xFFFF0000;  // red, as the history mode's page label
}

void TForm2::RefreshPageMark() {
    if (!PageMark) {
        PageMark = new TextLabel(this);
        PageMark->setObjectName(QStringLiteral("PageMark"));
        PageMark->setGeometry(designRect(QRect(940, 70, 80, 27)));
        PageMark->setAlignment(Qt::AlignCenter);
        QFont f = PageMark->font();
        f.setPixelSize(std::max(8, int(20 * layoutScale())));
        f.setBold(true);
        PageMark->setFont(f);
        PageMark->setTextColor(kPageMarkText);
        PageMark->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    const int page = State().CurrentPage;
    const bool historyMode = SW21->isChecked();
    PageMark->setText(QStringLiteral("P%1/%2").arg(page >= 1 && page <= PageCount ? page : 1).arg(PageCount));
    PageMark->setVisible(historyMode);
    if (historyMode) PageMark->raise();
}
