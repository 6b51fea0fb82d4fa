// Attaches the handlers of device and value entry: the row device fields, the
// start-device field, the X/Y swap and the row value fields.

#include <QValidator>

#include "grid/entry_rules.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

// A value field refuses the operator's edit (a key, a paste) that would take
// its decimal value past one word: the field keeps the text it had, so a
// sixth digit never turns the entry into some other value. A row of a 32-bit
// or float value takes any text; Enter refuses what its format cannot hold.
class WordValueValidator : public QValidator {
public:
    WordValueValidator(const MonitorState& state, int row, QObject* parent)
        : QValidator(parent), state_(state), row_(row) {}
    State validate(QString& input, int&) const override {
        if (state_.RowFormat[row_].twoWords()) return Acceptable;
        return morvek::grid::ValueTextBeyondWord(input) ? Invalid : Acceptable;
    }

private:
    const MonitorState& state_;
    int row_;
};

}  // namespace

void TForm2::wireEntryHandlers() {
    for (int n = 1; n <= RowCount; ++n) {
        onEnter(TDB[n], [this](QObject* s) { TDB1Enter(s); });
        onExit(TDB[n], [this](QObject* s) { TDB1Exit(s); });
        onClick(TDB[n], [this](QObject* s) { TDB1Click(s); });
        onKeyDown(TDB[n], [this](QObject* s, quint16& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
            TDB1KeyDown(s, key, keyChar, shift);
        });

        TD[n]->setValidator(new WordValueValidator(State(), n, TD[n]));
        onTyping(TD[n], [this](QObject* s) { TD1Typing(s); });
        onEnter(TD[n], [this](QObject* s) { TD1Enter(s); });
        onExit(TD[n], [this](QObject* s) { TD1Exit(s); });
        onClick(TD[n], [this](QObject* s) { TD1Click(s); });
        onKeyDown(TD[n], [this](QObject* s, quint16& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
            TD1KeyDown(s, key, keyChar, shift);
        });
    }
    onEnter(TDB0, [this](QObject* s) { TDB0Enter(s); });
    onExit(TDB0, [this](QObject* s) { TDB0Exit(s); });
    onClick(TDB0, [this](QObject* s) { TDB0Click(s); });
    onKeyDown(TDB0, [this](QObject* s, quint16& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
        TDB0KeyDown(s, key, keyChar, shift);
    });
    onClick(BXY, [this](QObject* s) { BXYClick(s); });
}
