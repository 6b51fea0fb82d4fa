// Attaches the handlers of every subsystem to their controls.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireHandlers() {
    wireCommHandlers();
    wireGridHandlers();
    wireGridRefreshHandlers();
    wireValueFormatHandlers();
    wireOutputHandlers();
    wireEntryHandlers();
    wireNavigationHandlers();
    wireInputHandlers();
    wireDeviceSetHandlers();
    wireShortcutHandlers();
    wireTrendHandlers();
}
