#pragma once
// Message and Yes/No boxes. The program shows Qt message boxes; tests record
// the messages and answer the questions from a script. Window thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>

class QMessageBox;
class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal box with the text and an OK button.
    virtual void showMessage(const QString& text) = 0;
    // A modal Yes/No box whose default button is No; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // Closes every box still open as its default button would (OK, No): the
    // window is closing, and a box left open would keep the program from ending.
    virtual void closeOpenBoxes() {}
};

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;
    void closeOpenBoxes() override;

private:
    int run(QMessageBox& box);
    QWidget* parent_;
    QList<QPointer<QMessageBox>> open_;
};

// Records every box; Yes/No questions take the scripted answers in order and
// then the default, No.
class RecordingDialogs : public Dialogs {
public:
    void showMessage(const QString& text) override { messages.append(text); }
    bool askYesNo(const QString& text) override {
        questions.append(text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList messages;
    QStringList questions;
    std::deque<bool> answers;
};
