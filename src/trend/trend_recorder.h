#pragma once
// The recording behind the trend windows: per row, the values the poll thread
// handed over with the time they were read, and the writes the panel made.
//
// Memory is fixed whatever the scan time: each row keeps a ring of time slots
// of at least `slot` each, covering at least `span`. Hand-overs closer together
// than a slot are folded into one (its last, lowest and highest value, and
// which bits were on or off in it), so a fast-changing word costs no more than
// a slow one. A row's ring is allocated at its first hand-over.
//
// A row's trend belongs to the device it shows (and the PLC it reads it from):
// when the row's source changes, its trend starts anew.
//
// Threads: window thread only. The times come from the poll thread (the moment
// of the read) but are recorded when the hand-over arrives on the window thread.

#include <QString>
#include <chrono>
#include <cstdint>
#include <vector>

#include "app/monitor_state.h"

namespace morvek::trend {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// What a row's trend is a trend of.
struct TrendSource {
    QString device;
    int plc = 1;  // the physical PLC: 1 or 2
    QString format{};  // the row's value format code: another format is another quantity
    bool operator==(const TrendSource&) const = default;
};

// One time slot: the hand-overs from `timeMs` until the next slot.
struct TrendSample {
    std::int64_t timeMs = 0;  // the first hand-over's time, steady clock
    // The value as the row's format means it (signed, 32-bit, float).
    double last = 0;
    double min = 0;
    double max = 0;
    std::uint16_t bitsEverOn = 0;   // bits of the row's word that were 1 in some hand-over of the slot
    std::uint16_t bitsEverOff = 0;  // bits that were 0 in some hand-over of the slot
    std::uint16_t lastBits = 0;     // the row's word at the last hand-over
};

struct TrendWrite {
    std::int64_t timeMs = 0;
    double oldValue = 0;  // as the row's format means the words
    double newValue = 0;
};

// A copy of one row's trend from a moment on, for drawing and export.
struct TrendExtract {
    TrendSource source;
    std::uint64_t generation = 0;  // changes when the trend starts anew
    std::int64_t startMs = 0;      // when this trend started
    // The slots from `from` on, led by the one in force at `from` when there is one.
    std::vector<TrendSample> samples;
    std::vector<TrendWrite> writes;  // from `from` on, oldest first
};

struct TrendLimits {
    std::chrono::milliseconds span{std::chrono::minutes(12)};
    std::chrono::milliseconds slot{50};
    std::size_t writesPerRow = 512;
};

class TrendRecorder {
public:
    explicit TrendRecorder(TrendLimits limits = {});

    // A value the poll thread read for the row, with the time of the read.
    void recordValue(int row, const TrendSource& source, TimePoint at, int value);
    // The same for a row whose format gives its word another value (signed, 32-bit, float):
    // `number` is plotted, `word`'s bits are the bit lanes.
    void recordValue(int row, const TrendSource& source, TimePoint at, int word, double number);
    // A write the panel sent to the row's device: the value before and after.
    void recordWrite(int row, const TrendSource& source, TimePoint at, double oldValue, double newValue);
    // The row now shows `source`: a different one starts a new, empty trend.
    // Returns true when it did.
    bool follow(int row, const TrendSource& source, TimePoint at);

    TrendExtract extract(int row, TimePoint from) const;
    TrendSource sourceOf(int row) const;
    bool hasSamples(int row) const;
    // Changes with every record and restart of the row: a window redraws only then.
    std::uint64_t version(int row) const;

    // Bytes held by every row's ring at full use: fixed by the limits.
    std::size_t capacityBytes() const;
    std::size_t slotsPerRow() const { return slotsPerRow_; }

    static std::int64_t toMs(TimePoint at);
    // The wall-clock time (ms since the epoch) of a steady-clock time in ms.
    std::int64_t wallMs(std::int64_t steadyMs) const { return steadyMs + wallOffsetMs_; }

private:
    struct Row {
        TrendSource source;
        std::uint64_t generation = 0;
        std::uint64_t version = 0;
        std::int64_t startMs = 0;
        std::vector<TrendSample> ring;  // empty until the first hand-over
        std::size_t first = 0;          // oldest slot
        std::size_t count = 0;
        std::vector<TrendWrite> writes;
        std::size_t firstWrite = 0;
        std::size_t writeCount = 0;
        const TrendSample& at(std::size_t i) const { return ring[(first + i) % ring.size()]; }
    };
    Row* rowAt(int row);
    const Row* rowAt(int row) const;
    void restart(Row& r, const TrendSource& source, std::int64_t atMs);

    TrendLimits limits_;
    std::size_t slotsPerRow_;
    std::int64_t slotMs_;
    std::int64_t wallOffsetMs_;
    std::array<Row, RowCount + 1> rows_;
};

}  // namespace morvek::trend
