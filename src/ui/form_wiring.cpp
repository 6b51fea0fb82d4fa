// Attaches the handlers of every subsystem to their controls.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireHandlers() {
    wireCommHandlers();
    wireGridHandlers();
    wireGridRefreshHandlers();
    wireOutputHandlers();
    wireEntryHandlers();
    wireNavigationHandlers();
    wireInputHandlers();
    wireDeviceSetHandlers();
    wireShortcutHandlers();
    wireTrendHandlers();
    // Last: its bit-button step follows the pick's own.
    wireValueFormatHandlers();
}
