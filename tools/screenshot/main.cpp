// Renders the panel window to a PNG file, without a display.
// Usage: morvek-screenshot OUTPUT.png [DATA_DIR]
// DATA_DIR holds the settings and history files the window starts from
// (default: an empty temporary folder, i.e. a first start).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "ui/form.h"
#include "ui/speech.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [DATA_DIR]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    QApplication::setFont(font);
    QTemporaryDir temp;
    NullSpeech speech;
    FormOptions options;
    // The window rewrites its files when it goes away: it runs on copies.
    if (argc >= 3) {
        const QDir source(QString::fromLocal8Bit(argv[2]));
        for (const char* name : {"FMorvekPLC1.txt", "FMorvekPLC2.txt"}) {
            QFile::copy(source.filePath(QString::fromLatin1(name)), QDir(temp.path()).filePath(QString::fromLatin1(name)));
        }
    }
    options.dataDir = temp.path();
    options.speech = &speech;
    options.shutdownPause = std::chrono::milliseconds(0);
    auto* form = new TForm2(options);
    form->show();
    int status = 0;
    QTimer::singleShot(300, [&] {
        if (!form->grab().save(QString::fromLocal8Bit(argv[1]))) status = 1;
        app.quit();
    });
    app.exec();
    delete form;
    return status;
}
