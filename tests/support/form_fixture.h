#pragma once
// A real TForm2 on the offscreen platform, with its files in a temporary
// folder, recorded message boxes and speech.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include "support/qt_printers.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"

class FormFixture : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString settingsPath() const { return path(QStringLiteral("FMorvekPLC1.txt")); }
    QString historyPath() const { return path(QStringLiteral("FMorvekPLC2.txt")); }

    void writeFile(const QString& fileName, const QByteArray& bytes) {
        QFile f(path(fileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& fileName) const {
        QFile f(path(fileName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The window's options with its files in the temporary folder and the
    // recording message boxes and speech.
    FormOptions formOptions() {
        FormOptions options;
        options.dataDir = dir.path();
        options.dialogs = &dialogs;
        options.speech = &speech;
        return options;
    }
    // The same for a window that talks to a simulator on loopback: short
    // time-outs and pauses keep the tests quick.
    FormOptions plcsimOptions() {
        using std::chrono::milliseconds;
        FormOptions options = formOptions();
        options.connectTimings.tcpConnect = milliseconds(500);
        options.connectTimings.tcpRead = milliseconds(500);
        options.connectTimings.udpReceiveMc = milliseconds(300);
        options.connectTimings.udpReceiveOmron = milliseconds(300);
        options.connectTimings.settle = milliseconds(5);
        options.pollTimings.tcpConnect = milliseconds(500);
        options.pollTimings.tcpRead = milliseconds(400);
        options.pollTimings.udpReceive = milliseconds(200);
        options.pollTimings.settle = milliseconds(5);
        options.pollTimings.udpFaultPause = milliseconds(100);
        options.pollTimings.idle = milliseconds(5);
        return options;
    }

    TForm2& createForm() { return createForm(formOptions()); }
    TForm2& createForm(const FormOptions& options) {
        form = std::make_unique<TForm2>(options);
        return *form;
    }
    // Shows the window and waits until it is active, so focus moves run the
    // enter and exit handlers.
    TForm2& showForm() {
        if (!form) createForm();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }
    // Closes and destroys the window: the shutdown writes happen here.
    void destroyForm() {
        if (!form) return;
        form->close();
        form.reset();
    }

    // Keys as an operator types them: into the focused control of the window,
    // or the window itself when nothing in it has the focus.
    QWidget* target() const {
        QWidget* w = QApplication::focusWidget();
        return w && w->window() == form.get() ? w : form.get();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(target(), key, mods);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        QTest::keyClicks(target(), text);
        QCoreApplication::processEvents();
    }

    void TearDown() override { destroyForm(); }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    RecordingSpeech speech;
    std::unique_ptr<TForm2> form;
};
