/*
 * Keeps, per row, a fixed ring of time slots for the values handed over and a fixed ring of write
 * marks, each allocated at the row's first hand-over of that kind. recordValue either folds a
 * hand-over into the newest slot or opens a new one, overwriting the oldest once the ring is full.
 * A record or follow with a different source first restarts the row. extract copies a row's slots
 * and writes from a moment on, oldest first.
 */
#include "trend/trend_recorder.h"

#include <QDateTime>
#include <algorithm>

namespace morvek::trend {

namespace {

// Only the low sixteen bits are kept: 0x12345 gives 0x2345.
std::uint16_t bitsOf(int value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

TrendSample slotOf(std::int64_t timeMs, int word, double number) {
    const std::uint16_t bits = bitsOf(word);
    // A fresh slot: last, min and max are the one number, and bitsEverOff is the complement of the
    // bits, so each bit is counted on or off, never both.
    return TrendSample{timeMs, number, number, number, bits, static_cast<std::uint16_t>(~bits), bits};
}

}  // namespace

// A zero slot becomes 1 ms, so the divisions below stay defined. With 12 minutes and 50 ms,
// (720000 + 49) / 50 = 14400, plus one gives 14401 slots.
TrendRecorder::TrendRecorder(TrendLimits limits)
    : limits_(limits),
      slotMs_(std::max<std::int64_t>(1, limits.slot.count())),
      wallOffsetMs_(QDateTime::currentMSecsSinceEpoch() - toMs(Clock::now())) {
    // One slot more than the span needs, so the oldest kept slot starts no
    // later than `span` before the newest.
    slotsPerRow_ = static_cast<std::size_t>((limits.span.count() + slotMs_ - 1) / slotMs_) + 1;
    // At least one write mark, so recordWrite's modulo never divides by zero.
    limits_.writesPerRow = std::max<std::size_t>(1, limits.writesPerRow);
}

std::int64_t TrendRecorder::toMs(TimePoint at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

TrendRecorder::Row* TrendRecorder::rowAt(int row) {
    // Rows count from 1, and rows_[0] is never used; for any other row, every public call does
    // nothing or returns an empty or zero result.
    return row >= 1 && row <= RowCount ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

const TrendRecorder::Row* TrendRecorder::rowAt(int row) const {
    return row >= 1 && row <= RowCount ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

void TrendRecorder::restart(Row& r, const TrendSource& source, std::int64_t atMs) {
    r.source = source;
    // A generation of 0 marks a row never started, so follow and the record calls restart it even
    // when its source equals the default.
    ++r.generation;
    ++r.version;
    r.startMs = atMs;
    // The rings keep their memory; resetting the indices alone makes the old slots and marks
    // unreachable.
    r.first = r.count = 0;
    r.firstWrite = r.writeCount = 0;
}

bool TrendRecorder::follow(int row, const TrendSource& source, TimePoint at) {
    Row* r = rowAt(row);
    if (!r) return false;
    if (r->generation != 0 && r->source == source) return false;
    restart(*r, source, toMs(at));
    return true;
}

void TrendRecorder::recordValue(int row, const TrendSource& source, TimePoint at, int value) {
    recordValue(row, source, at, value, double(value));
}

void TrendRecorder::recordValue(int row, const TrendSource& source, TimePoint at, int value, double number) {
    Row* r = rowAt(row);
    if (!r) return;
    std::int64_t t = toMs(at);
    if (r->generation == 0 || !(r->source == source)) restart(*r, source, t);
    if (r->ring.empty()) r->ring.resize(slotsPerRow_);
    ++r->version;
    if (r->count > 0) {
        TrendSample& newest = r->ring[(r->first + r->count - 1) % r->ring.size()];
        // Times only move forward: a read queued behind a later one joins the newest slot.
        t = std::max(t, newest.timeMs);
        // With 50 ms slots and the newest at 1000, a read at 1049 folds in; one at 1050 opens a
        // slot at 1050.
        if (t - newest.timeMs < slotMs_) {
            const std::uint16_t bits = bitsOf(value);
            newest.last = number;
            newest.min = std::min(newest.min, number);
            newest.max = std::max(newest.max, number);
            newest.lastBits = bits;
            newest.bitsEverOn |= bits;
            newest.bitsEverOff |= static_cast<std::uint16_t>(~bits);
            return;
        }
    }
    if (r->count == r->ring.size()) {
        r->ring[r->first] = slotOf(t, value, number);
        r->first = (r->first + 1) % r->ring.size();
    } else {
        r->ring[(r->first + r->count) % r->ring.size()] = slotOf(t, value, number);
        ++r->count;
    }
}

void TrendRecorder::recordWrite(int row, const TrendSource& source, TimePoint at, double oldValue, double newValue) {
    Row* r = rowAt(row);
    if (!r) return;
    const std::int64_t t = toMs(at);
    if (r->generation == 0 || !(r->source == source)) restart(*r, source, t);
    if (r->writes.empty()) r->writes.resize(limits_.writesPerRow);
    ++r->version;
    const TrendWrite mark{t, oldValue, newValue};
    if (r->writeCount == r->writes.size()) {
        r->writes[r->firstWrite] = mark;
        r->firstWrite = (r->firstWrite + 1) % r->writes.size();
    } else {
        r->writes[(r->firstWrite + r->writeCount) % r->writes.size()] = mark;
        ++r->writeCount;
    }
}

TrendExtract TrendRecorder::extract(int row, TimePoint from) const {
    TrendExtract out;
    const Row* r = rowAt(row);
    if (!r) return out;
    out.source = r->source;
    out.generation = r->generation;
    out.startMs = r->startMs;
    const std::int64_t fromMs = toMs(from);
    // The first slot after `from`, found by halving (slot times ascend).
    std::size_t lo = 0, hi = r->count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        // at() counts from the oldest slot. For slots at 0, 50 and 100 and a from of 70, lo ends
        // at 2, so begin is 1 and the slot at 50 leads.
        if (r->at(mid).timeMs <= fromMs) lo = mid + 1;
        else hi = mid;
    }
    const std::size_t begin = lo > 0 ? lo - 1 : 0;  // the slot in force at `from`
    out.samples.reserve(r->count - begin);
    for (std::size_t i = begin; i < r->count; ++i) out.samples.push_back(r->at(i));
    for (std::size_t i = 0; i < r->writeCount; ++i) {
        const TrendWrite& w = r->writes[(r->firstWrite + i) % r->writes.size()];
        // Writes are kept by a scan, not a search, and only those at or after `from`, with no
        // write in force before it.
        if (w.timeMs >= fromMs) out.writes.push_back(w);
    }
    return out;
}

TrendSource TrendRecorder::sourceOf(int row) const {
    const Row* r = rowAt(row);
    return r ? r->source : TrendSource{};
}

bool TrendRecorder::hasSamples(int row) const {
    const Row* r = rowAt(row);
    return r && r->count > 0;
}

std::uint64_t TrendRecorder::version(int row) const {
    const Row* r = rowAt(row);
    return r ? r->version : 0;
}

std::size_t TrendRecorder::capacityBytes() const {
    // The figure for full rings, whether or not a row has allocated its rings yet.
    return RowCount * (slotsPerRow_ * sizeof(TrendSample) + limits_.writesPerRow * sizeof(TrendWrite));
}

}  // namespace morvek::trend
