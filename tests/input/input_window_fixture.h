#pragma once
// The real window for the operator-input tests: taps on fields and keypad
// keys, and the shared state they leave behind.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "support/form_fixture.h"
#include "ui/widgets.h"

class InputWindowTest : public FormFixture {
protected:
    using C = MonitorState;

    // A shown window; `keypad` puts the keypad switch on, as the panel's
    // keypad option does at start.
    TForm2& openForm(bool keypad = false) {
        createForm();
        form->SKBON->setIsChecked(keypad);
        showForm();
        // Each test's first tap on a field is a focus gain.
        leaveField();
        return *form;
    }

    MonitorState& state() { return form->State(); }
    StyledButton* key(const char* name) { return form->control<StyledButton>(QString::fromLatin1(name)); }

    // A tap on a field: it takes the focus as under a finger.
    void tap(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Taps keypad keys by name; injected key presses are delivered after each.
    void tapKeys(std::initializer_list<const char*> names) {
        for (const char* n : names) tap(key(n));
    }
    // Moves the focus to a control without handlers of its own, so only the
    // field's exit handler runs.
    void leaveField() {
        form->Memo1->setFocus();
        QCoreApplication::processEvents();
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
};
