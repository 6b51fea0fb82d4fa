/*
 * Shows Qt message boxes over the window and keeps each one still open in open_, so closeOpenBoxes
 * can end them. run adds a box before its modal exec and removes it afterwards.
 */
#include "ui/dialogs.h"

#include <QMessageBox>

void QtDialogs::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("MorvekPLC"), text, QMessageBox::Ok, parent_);
    run(box);
}

bool QtDialogs::askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("MorvekPLC"), text,
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::No);
    return run(box) == QMessageBox::Yes;
}

int QtDialogs::run(QMessageBox& box) {
    open_.append(QPointer<QMessageBox>(&box));
    const int result = box.exec();
    open_.removeAll(QPointer<QMessageBox>(&box));
    return result;
}

void QtDialogs::closeOpenBoxes() {
    // A box closed this way answers as its default button: OK, or No.
    const QList<QPointer<QMessageBox>> open = open_;
    // Loops over a copy because open_ can change while boxes close. A null pointer skips a box
    // that is already destroyed.
    for (const QPointer<QMessageBox>& box : open)
        if (box) box->done(QMessageBox::No);
}
