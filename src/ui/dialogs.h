#pragma once
// Message and Yes/No boxes. The program shows Qt message boxes; tests record
// the messages and answer the questions from a script. Window thread only.

#include <QString>
#include <QStringList>
#include <deque>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal box with the text and an OK button.
    virtual void showMessage(const QString& text) = 0;
    // A modal Yes/No box whose default button is No; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
};

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;

private:
    QWidget* parent_;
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
