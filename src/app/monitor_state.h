#pragma once
// The one record of state shared by the window's handlers and the poll thread.
//
// Threads: flags and numbers are atomics and may be read and written from any
// thread. Texts, byte sequences and the client references marked "(locked)"
// are read or written by the poll thread; whoever touches them while the poll
// thread may run holds `lock`. Everything else is for the window thread only.

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "comm/plc_link.h"
#include "output/core/write_queue.h"
#include "grid/value_format.h"

class TMyThread;

inline constexpr int RowCount = 16;

// Milliseconds of a clock that never goes back (not the time of day). Any thread.
inline std::int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
inline constexpr int PageCount = 10;

// Tables indexed by row 1..16 (index 0 unused).
template <class T>
using RowTable = std::array<T, RowCount + 1>;
// Tables indexed by page 1..10, then row 1..16.
template <class T>
using PageTable = std::array<RowTable<T>, PageCount + 1>;

// Wakes the poll links: a stop, a write, a connection made, a change of
// Monitoring. An idle link sleeps on it rather than looking on a timer.
// Any thread.
class PollWake {
public:
    void notify() {
        {
            std::lock_guard guard(mutex);
            ++changes;
        }
        cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    // Counted up under the mutex, so a waiter's predicate cannot miss it; read anywhere.
    std::atomic<std::uint64_t> changes{0};
};

// A flag whose every store wakes the poll links.
class WakingFlag {
public:
    explicit WakingFlag(PollWake& wake) : wake_(wake) {}
    WakingFlag(const WakingFlag&) = delete;
    WakingFlag& operator=(const WakingFlag&) = delete;
    WakingFlag& operator=(std::uint8_t value) {
        value_ = value;
        wake_.notify();
        return *this;
    }
    operator std::uint8_t() const { return value_.load(); }
    std::uint8_t load() const { return value_.load(); }

private:
    std::atomic<std::uint8_t> value_{0};
    PollWake& wake_;
};

struct MonitorState {
    using Flag = std::atomic<std::uint8_t>;
    using Int = std::atomic<std::int32_t>;
    using Byte = std::atomic<std::uint8_t>;

    // Guards the fields marked (locked) while the poll thread may run.
    mutable std::mutex lock;

    // --- The two PLC links: identity, clients, generation ---
    // Link 1 serves the PLC whose fields are TIP/TP/TCP1, link 2 that of
    // TIP2/TP2/TCP2. PLC1 and PLC2 are the same kind of object, reached by
    // their number.
    morvek::comm::PlcLink Link1{1};
    morvek::comm::PlcLink Link2{2};
    morvek::comm::PlcLink& link(int plc) { return plc == 2 ? Link2 : Link1; }
    const morvek::comm::PlcLink& link(int plc) const { return plc == 2 ? Link2 : Link1; }

    QString Plc1MakerCode;  // "BM", "BK", "BO" or empty
    Flag Plc1Mitsubishi{0}, Plc1Keyence{0}, Plc1Omron{0};
    Flag Plc2Mitsubishi{0}, Plc2Keyence{0}, Plc2Omron{0};
    QString StartDeviceMitsubishi;
    QString StartDeviceKeyence;
    QString StartDeviceOmron;

    TMyThread* PollThread = nullptr;
    Flag PollThreadCreated{0};
    Flag RowFieldsEnabled{0};

    // --- Monitoring and mode flags ---
    PollWake Wake;
    WakingFlag Monitoring{Wake};
    Flag OfflineMode{0};
    Flag SetupMode{0};
    Flag OpenMode{0}, SaveMode{0};
    Flag PlcSwapped{0};
    Flag HexBitLabels{0};
    Flag Plc1Lost{0};
    // The panel watches only: no write is composed or sent on any path.
    Flag MonitorOnly{0};
    // PLC1 is MC over UDP and its last request got no reply: CR waits.
    Flag McUdpNoReply{0};

    // --- Hand-over to the window ---
    Int LastPolledRow{0};
    QString RowBitsText;                  // (locked)
    std::array<Int, RowCount + 1> RowLastValue{};
    // When the poll thread last read each row's device with a good reply
    // (MonotonicMs; 0 = never): the window marks a value older than the stale age.
    std::array<std::atomic<std::int64_t>, RowCount + 1> RowReadAtMs{};

    // --- Write requests ---
    // The outputs on their way: each fixed when ENT or CR made it (device,
    // PLC, word), taken by the link it names, first in first out.
    morvek::out::WriteQueue Writes;

    // --- Rows and pages ---
    RowTable<QString> RowDevice;  // (locked)
    RowTable<QString> RowValue;   // (locked)
    // How each row's value field shows its value. A two-word format has the row's link read the
    // next word beside the row's own. Written on the window thread under the lock.
    RowTable<morvek::grid::ValueFormat> RowFormat;  // (locked)
    // The next word of a two-word row as last shown (window thread).
    RowTable<std::optional<std::uint16_t>> RowNextWord;
    PageTable<QString> PageDevices;
    PageTable<QString> PageSetMitsubishi;
    PageTable<QString> PageSetKeyence;
    PageTable<QString> PageSetOmron;
    Int CurrentPage{0};

    // --- Selection, output and editing state (window thread) ---
    Int SelectedRow{0};
    Int PrevSelectedRow{0};
    // The bit button picked ("B<row>_<bit>"), empty when none: ENT switches
    // it as the row's word shows it (on when off, off when on) and spends it.
    QString SelectedBit;
    Int SelectedBitColumn{0};
    Flag ArrowOnDeviceField{0}, ArrowOnValueField{0};
    // An output shown before the PLC confirmed it: set by ENT and CR, ended
    // on the window thread by the first read of the row made after the link
    // took that write from the write slot (so a read already under way when
    // ENT was pressed never ends it).
    std::array<Flag, RowCount + 1> RowValuePending{};
    // Writes each row's link has taken from the write slot (window: read;
    // links: counted).
    std::array<std::atomic<std::uint32_t>, RowCount + 1> RowWritesTaken{};
    // The operator confirmed paging outside history mode; cleared when history mode goes off.
    Flag PagingConfirmed{0};
    Flag EditingTDB0{0}, EditingTDB{0}, EditingTD{0};
    Flag EditingTIP{0}, EditingTP{0}, EditingTIP2{0}, EditingTP2{0}, EditingNODE{0},
        EditingSCANTIME{0};
    QString FocusedField;
    QString FocusedPresetField;

    // --- Device and value entry (window thread) ---
    QString TdbTextOnEnter;   // a row device field's text when it got the focus
    QString TdbTextOnExit;    // its text at the last exit, suffix included
    QString Tdb0TextOnEnter;  // TDB0's text when it got the focus (kept only when not empty)
    // The row's device was changed and its new device has not been read yet:
    // the value shown still belongs to the old device. Set by the entry
    // handlers; cleared by the poll thread when it reads the row's device.
    std::array<Flag, RowCount + 1> RowValueUnread{};

    // --- Rows 9..16 and the second PLC ---
    // Which link serves each row: rows 9..16 may be routed to link 2. This is
    // the one place the routing is kept; Switch9..Switch16 and Switch1 show
    // it, and each link's poller reads it.
    std::array<Flag, RowCount + 1> RowOnPlc2{};
    // The routing as the operator last set it (F12, a route button, a row
    // switch). Panel modes, history mode and the PLC switch send rows back to
    // link 1 for a while; a device set still saves these as PLC2's rows.
    std::array<Flag, RowCount + 1> RowRoutedByOperator{};
    int linkOfRow(int row) const { return row >= 9 && row <= RowCount && RowOnPlc2[row] == 1 ? 2 : 1; }
    RowTable<QString> Plc1RowDevice;
    RowTable<QString> Plc2RowDevice;
    RowTable<QString> SavedRowDevices;
    RowTable<QString> SwappedRowDevices;
    RowTable<QString> Plc2RowDeviceCopy;
    Flag HistoryModeBeforeSwap{0};

    // One-shot: a selected ON bit was released; its recolouring is not announced.
    Flag SuppressAnnounce{0};

    // --- Copies the window keeps current for the poll thread ---
    Int ScanTimeMs{5};  // SCANTIME as milliseconds
    // Fills of BOK and of the row device fields as last set on the window
    // thread, so the poll thread asks for a repaint only when it changes something.
    std::atomic<std::uint32_t> BokFill{0};
    std::array<std::atomic<std::uint32_t>, RowCount + 1> DeviceFieldFill{};

    // --- Panel modes ---
    Flag RestorePlc1Mitsubishi{0}, RestorePlc1Keyence{0}, RestorePlc1Omron{0};
    Flag RestorePlc2Mitsubishi{0}, RestorePlc2Keyence{0}, RestorePlc2Omron{0};
    QString DeviceSetName;

    // --- Colours (ARGB) ---
    static constexpr std::uint32_t ColorGrey = 0xFFEBEBEB;
    static constexpr std::uint32_t ColorWhite = 0xFFFFFFFF;
    static constexpr std::uint32_t ColorPink = 0xFFFE9D9D;
    static constexpr std::uint32_t ColorRed = 0xFFFF0000;
    static constexpr std::uint32_t ColorYellow = 0xFFEBEB07;
    static constexpr std::uint32_t ColorCyan = 0xFF97E0E0;
    static constexpr std::uint32_t ColorBlue = 0xFFA1C2FF;
    static constexpr std::uint32_t ColorBlack = 0xFF000000;
    static constexpr std::uint32_t ColorOrange = 0xFFFFDF9D;
    static constexpr std::uint32_t ColorPaleBlue = 0xFFD0EFFF;
    // A value field whose value is older than the stale age; used for nothing else.
    static constexpr std::uint32_t ColorStale = 0xFFC8C8C8;

    // True when exactly the given maker flag of PLC1 is set (at most one is).
    bool plc1HasMaker() const {
        return Plc1Mitsubishi == 1 || Plc1Keyence == 1 || Plc1Omron == 1;
    }
    void clearPlc1Makers() { Plc1Mitsubishi = 0; Plc1Keyence = 0; Plc1Omron = 0; }
    void clearPlc2Makers() { Plc2Mitsubishi = 0; Plc2Keyence = 0; Plc2Omron = 0; }

    // Page-1 defaults of the three makers' page sets.
    void buildDefaultPageSets();
};
