// Spoken announcements through the platform's text-to-speech engine.

#include "ui/speech.h"

#ifdef MORVEK_HAVE_SPEECH
#include <QTextToSpeech>

namespace {

// The engine is made at the first announcement, so a machine without one
// costs nothing until speech is asked for. say() queues the text and returns
// at once; a new announcement interrupts the one still being spoken, so the
// window thread never waits for speech.
class QtSpeech : public Speech {
public:
    void speak(const QString& text) override {
        if (failed_) return;
        if (!engine_) {
            engine_ = std::make_unique<QTextToSpeech>();
            if (engine_->state() == QTextToSpeech::Error) {
                failed_ = true;
                engine_.reset();
                return;
            }
        }
        if (engine_->state() == QTextToSpeech::Error) return;
        engine_->say(text);
    }

private:
    std::unique_ptr<QTextToSpeech> engine_;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<Speech> makePlatformSpeech() { return std::make_unique<QtSpeech>(); }

#else

std::unique_ptr<Speech> makePlatformSpeech() { return std::make_unique<NullSpeech>(); }

#endif
