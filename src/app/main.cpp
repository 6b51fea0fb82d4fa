// Program entry: one window, one event loop. `--help` and `--version` answer on
// standard output without opening a window (they work with no display at all).

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFont>
#include <QTimer>
#include <cstring>

#include "app/data_folder.h"
#include "ui/form.h"

namespace {

void nameProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("MorvekPLC"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVEK_VERSION));
}

// The options; the description names the files' folder when `folders` is set.
struct Options {
    QCommandLineOption keypad{QStringLiteral("keypad"),
                              QStringLiteral("Start with the on-screen keypad switched on (touch screens).")};
    QCommandLineOption monitorOnly{
        QStringLiteral("monitor-only"),
        QStringLiteral("Watch only: poll and show the PLCs as usual, but send no write on any path "
                       "(ENT, CR, value entry, keypad, presets, keys). The window shows the mode.")};
    QCommandLineOption fullScreen{
        QStringLiteral("fullscreen"),
        QStringLiteral("Show the panel on the whole screen without a window frame (kiosks and panel PCs). "
                       "Without it the window fits the screen's work area, scaled down on a smaller screen.")};
};

void describe(QCommandLineParser& parser, const Options& options, bool withFolders) {
    QString text = QStringLiteral("MorvekPLC operator panel");
    if (withFolders) {
        const morvek::files::DataFolder folder = morvek::files::dataFolder();
        text += QStringLiteral("\n\nData folder: %1%2\nSettings file: %3\nHistory file: %4")
                    .arg(folder.path,
                         folder.perUser ? QStringLiteral(" (per-user; the program's folder takes no files)")
                                        : QString(),
                         morvek::files::settingsFilePath(folder.path), morvek::files::historyFilePath(folder.path));
    }
    parser.setApplicationDescription(text);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.keypad);
    parser.addOption(options.monitorOnly);
    parser.addOption(options.fullScreen);
}

// Whether the command line only asks for text (help, version).
bool asksForTextOnly(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameProgram();
        QCommandLineParser parser;
        const Options options;
        describe(parser, options, true);
        parser.process(app);  // prints the help or version and exits
        return 0;
    }

    QApplication app(argc, argv);
    nameProgram();
    // Most captions and messages are Japanese: ask for a font that has them.
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    QCommandLineParser parser;
    const Options options;
    describe(parser, options, false);
    parser.process(app);

    FormOptions formOptions;
    formOptions.keypadOn = parser.isSet(options.keypad);
    formOptions.monitorOnly = parser.isSet(options.monitorOnly);
    TForm2 form(formOptions);
    // Another panel holds the data folder: it said so, and this one ends.
    if (form.dataFolderRefused()) return 1;
    const bool fullScreen = parser.isSet(options.fullScreen);
    form.fitToScreen(fullScreen);
    if (fullScreen) {
        form.showFullScreen();
    } else {
        form.show();
        // Once the window manager has framed the window, its real frame decides the fit.
        QTimer::singleShot(300, &form, [&form] { form.fitToScreen(false); });
    }
    return app.exec();
}
