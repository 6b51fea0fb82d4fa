// Renders the panel window to a PNG file, without a display.
// Usage: morvek-screenshot OUTPUT.png [DATA_DIR [--connect]]
// DATA_DIR holds the settings and history files the window starts from
// (default: none, i.e. a first start); the window runs on copies of them.
// --connect presses the maker button the settings file remembers and waits
// for the rows to be polled before the picture is taken.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [DATA_DIR [--connect]]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP")));
    QTemporaryDir temp;
    if (argc >= 3) {
        const QDir source(QString::fromLocal8Bit(argv[2]));
        for (const char* name : {"FMorvekPLC1.txt", "FMorvekPLC2.txt"}) {
            QFile::copy(source.filePath(QString::fromLatin1(name)), QDir(temp.path()).filePath(QString::fromLatin1(name)));
        }
    }
    const bool connect = argc >= 4 && std::strcmp(argv[3], "--connect") == 0;
    NullSpeech speech;
    FormOptions options;
    options.dataDir = temp.path();
    options.speech = &speech;
    auto* form = new TForm2(options);
    form->show();
    QTest::qWait(300);
    if (connect) {
        const QString maker = form->State().Plc1MakerCode;
        if (auto* button = form->find<StyledButton>(maker)) button->click();
        QTest::qWait(1500);
    }
    const int status = form->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    delete form;
    return status;
}
