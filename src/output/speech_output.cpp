// Spoken announcements through the platform's text-to-speech engine.

#include "ui/speech.h"

#ifdef MORVEK_HAVE_SPEECH
#include <QObject>
#include <QTextToSpeech>

namespace {

// At most this many announcements wait while one is spoken; one row's sixteen
// bits coming on together is the most the operator can take in.
constexpr qsizetype kMaxWaiting = 16;

// The engine is made at the first announcement, so a machine without one
// costs nothing until speech is asked for. say() hands the text to the
// engine's own thread and returns at once, so the window thread never waits
// for speech. Announcements made while one is being spoken wait their turn
// (the engine would otherwise cut the running one off), so every bit that
// came on is heard. An engine that cannot be made stays silent for good; a
// failed announcement (no audio device, say) drops the waiting ones, and the
// next announcement tries again.
class QtSpeech : public Speech {
public:
    void speak(const QString& text) override {
        if (failed_) return;
        if (!engine_ && !makeEngine()) return;
        if (engine_->state() == QTextToSpeech::Speaking) {
            if (waiting_.size() < kMaxWaiting) waiting_.append(text);
            return;
        }
        engine_->say(text);
    }

private:
    bool makeEngine() {
        engine_ = std::make_unique<QTextToSpeech>();
        if (engine_->state() == QTextToSpeech::Error &&
            engine_->errorReason() == QTextToSpeech::ErrorReason::Initialization) {
            failed_ = true;
            engine_.reset();
            return false;
        }
        // Queued, so the next text is handed over outside the engine's own
        // signal, and judged by the state the engine is in by then.
        QObject::connect(
            engine_.get(), &QTextToSpeech::stateChanged, engine_.get(), [this] { sayNextWaiting(); },
            Qt::QueuedConnection);
        return true;
    }

    void sayNextWaiting() {
        const QTextToSpeech::State state = engine_->state();
        if (state == QTextToSpeech::Error) {
            waiting_.clear();
        } else if (state == QTextToSpeech::Ready && !waiting_.isEmpty()) {
            engine_->say(waiting_.takeFirst());
        }
    }

    std::unique_ptr<QTextToSpeech> engine_;
    QStringList waiting_;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<Speech> makePlatformSpeech() { return std::make_unique<QtSpeech>(); }

#else

std::unique_ptr<Speech> makePlatformSpeech() { return std::make_unique<NullSpeech>(); }

#endif
