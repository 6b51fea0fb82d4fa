// One-word steps of the first and the last row, used by the row-scroll
// buttons: TDB1 moves to the word before its address, TDB16 to the word
// after it, under PLC1's maker.

#include "app/convert.h"
#include "grid/device_address.h"
#include "grid/state_makers.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::grid;

// A field whose number part does not convert (an address left from another
// maker) ends the event with the conversion error; the field keeps its text.
void ShowStep(StyledEdit* field, const QString& text, const std::optional<QString>& stepped) {
    if (!stepped) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    if (*stepped != text) field->setText(*stepped);
}

}  // namespace

void TForm2::UpdateTDB1Text() {
    const QString text = TDB[1]->text();
    ShowStep(TDB[1], text, StepTextBack(text, Plc1Maker(State())));
}

void TForm2::UpdateTDB16Text() {
    const QString text = TDB[16]->text();
    ShowStep(TDB[16], text, StepTextForward(text, Plc1Maker(State())));
}
