#pragma once
// Spoken announcements. The program uses the platform's text-to-speech engine
// when one exists; tests record what would be said. Window thread only.

#include <QString>
#include <QStringList>
#include <memory>

class Speech {
public:
    virtual ~Speech() = default;
    // Starts saying the text and returns; an engine that is missing or fails is
    // skipped silently.
    virtual void speak(const QString& text) = 0;
};

class NullSpeech : public Speech {
public:
    void speak(const QString&) override {}
};

class RecordingSpeech : public Speech {
public:
    void speak(const QString& text) override { spoken.append(text); }
    QStringList spoken;
};

// The platform's engine (Qt TextToSpeech where it exists), or one that says nothing.
std::unique_ptr<Speech> makePlatformSpeech();
