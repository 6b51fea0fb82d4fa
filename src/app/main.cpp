// Program entry: one window, one event loop.

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>

#include "ui/form.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MorvekPLC"));
    // Most captions and messages are Japanese: ask for a font that has them.
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("MorvekPLC operator panel"));
    parser.addHelpOption();
    const QCommandLineOption keypad(QStringLiteral("keypad"),
                                    QStringLiteral("Start with the on-screen keypad switched on (touch screens)."));
    parser.addOption(keypad);
    parser.process(app);

    FormOptions options;
    options.keypadOn = parser.isSet(keypad);
    TForm2 form(options);
    form.show();
    return app.exec();
}
