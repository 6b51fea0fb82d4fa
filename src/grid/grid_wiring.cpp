// Attaches the grid's handlers: the row device fields and the start-device field.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireGridHandlers() {
    for (int n = 1; n <= RowCount; ++n) {
        connect(TDB[n], &QLineEdit::textChanged, this, [this, n](const QString& text) {
            // Bit n of unresolvedDeviceFields_ stands for row n, and bit 0 is unused. The bit is
            // set while the field's text holds a "." or "-" suffix and is cleared once it holds
            // neither.
            const std::uint32_t bit = 1U << n;
            const bool unresolved = text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('-'));
            unresolvedDeviceFields_ = unresolved ? unresolvedDeviceFields_ | bit : unresolvedDeviceFields_ & ~bit;
        });
        onChange(TDB[n], [this](QObject* s) { TDB1Change(s); });
        if (n <= 8) onTyping(TDB[n], [this](QObject* s) { TDB1Typing(s); });
        else onTyping(TDB[n], [this](QObject* s) { TDB9Typing(s); });
    }
    onTyping(TDB0, [this](QObject* s) { TDB0Typing(s); });
}
