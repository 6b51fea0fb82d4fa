// Program entry: one window, one event loop.

#include <QApplication>
#include <QFont>

#include "ui/form.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MorvekPLC"));
    // Most captions and messages are Japanese: ask for a font that has them.
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    TForm2 form;
    form.show();
    return app.exec();
}
