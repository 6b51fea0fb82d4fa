#include "comm/poll_engine.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "comm/fins_frame.h"
#include "comm/frame_bytes.h"
#include "comm/mc_frame.h"
#include "comm/plc_link.h"
#include "comm/snapshot_read.h"
#include "comm/transport.h"
#include "comm/write_request.h"
#include "grid/device_address.h"
#include "grid/state_makers.h"

namespace morvek::poll {

using comm::Bytes;
using comm::Maker;

namespace {

bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A device text the row's maker cannot poll: empty, a letter that is no device,
// a number of the wrong form for a decimal device.
bool deviceTextRejected(const QString& device, Maker maker, bool checkDigits) {
    if (device.isEmpty()) return true;
    const auto name = grid::DeviceName(device, maker);
    if ((comm::isMcMaker(maker) || maker == Maker::Omron) && !name) return true;
    if (!checkDigits || device.size() < 2 || !name) return false;
    const QString rest = device.mid(name->size());
    const bool decimal = grid::DeviceNumberBase(*name, maker) == 10;
    return decimal && !allDigits(rest);
}

// Equal texts, at once when both share one buffer (a copy of the other, as the kept texts are).
bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

Maker makerOfLink(const MonitorState& s, int plc) { return plc == 2 ? grid::Plc2Maker(s) : grid::Plc1Maker(s); }

comm::FinsTransport finsTransportOf(bool tcp) { return tcp ? comm::FinsTransport::Tcp : comm::FinsTransport::Udp; }

// The row's word and the next one in one request; no value when no frame can carry them.
std::optional<Bytes> buildPairRead(const RowTarget& target) {
    const std::string device = target.device.toStdString();
    if (comm::isMcMaker(target.maker))
        return comm::buildMcPairRead(
            target.maker == Maker::Keyence ? comm::McMaker::Keyence : comm::McMaker::Mitsubishi, device);
    if (target.maker != Maker::Omron || !target.route) return std::nullopt;
    return comm::buildFinsPairRead(finsTransportOf(target.tcp), *target.route, target.row, device);
}

// What can go wrong in a pass, and what each fault does beyond marking its
// row faulty. One table, so the two links cannot drift apart; the one
// difference the panel keeps (PLC1's lost TCP connection ends its monitoring
// with a message) is the link's option `reportsTcpLoss`.
enum class PassFault : std::uint8_t { DeviceRejected, NoFrame, BadReply, UdpSendFailed, UdpNoReply, TcpLost };

struct FaultPolicy {
    bool markRow;     // the row's device field and ENT turn pink
    bool bokYellow;   // ENT turns yellow and names the PLC
    bool reopen;      // the link's clients are opened anew before its next pass
    bool faultPause;  // the link pauses before its next row
};

constexpr FaultPolicy kFaultPolicy[] = {
    /* DeviceRejected */ {true, false, false, false},
    /* NoFrame        */ {true, false, false, false},
    /* BadReply       */ {true, false, false, false},
    /* UdpSendFailed  */ {true, true, true, true},
    /* UdpNoReply     */ {true, true, true, true},
    /* TcpLost        */ {true, false, true, false},
};

constexpr FaultPolicy policyOf(PassFault fault) { return kFaultPolicy[static_cast<int>(fault)]; }

// Everything a pass needs of the row and its link, taken at once.
struct RowSnapshot {
    RowTarget target;
    QString host;
    std::uint16_t port = 0;
    bool firstOfCycle = false;
    bool hasClient = false;  // the link holds a client of its transport
    comm::LinkClients clients;  // the link's clients as the pass found them
    std::optional<out::WriteRequest> write;  // the write of this pass, as the operator asked for it
    bool twoWords = false;  // the row shows its word and the next one
};

struct ExchangeResult {
    Bytes reply;
    std::optional<PassFault> fault;
    // Bytes came beside the reply over TCP: it may answer another request.
    bool doubtful = false;
};

}  // namespace

// One link's passes. Poll thread of that link only, except the stop and wake
// calls, which go through the record's PollWake.
class LinkPoller {
public:
    LinkPoller(PollShared& shared, int plc, bool reportsTcpLoss)
        : shared_(shared), s_(shared.state), link_(shared.state.link(plc)), plc_(plc),
          reportsTcpLoss_(reportsTcpLoss) {}

    void run() {
        while (!stopRequested()) runGuardedPass();
        releaseClients();
    }
    void runGuardedPass();
    void runPass();

    void requestStop() {
        {
            std::lock_guard guard(s_.Wake.mutex);
            stop_ = true;
            if (tcpInUse_) tcpInUse_->abort();
            if (udpInUse_) udpInUse_->abort();
        }
        s_.Wake.cv.notify_all();
    }
    void wakeForWrite() {
        {
            std::lock_guard guard(s_.Wake.mutex);
            wakeWrite_ = true;
        }
        s_.Wake.cv.notify_all();
    }
    bool stopRequested() const { return stop_.load(); }

private:
    enum class Outcome { Pause, NextPass };
    // The last snapshot's request and the rows' verdicts, kept while the rows' devices, the maker and
    // the route stay as they were: a cycle then builds nothing.
    struct SnapshotPlan {
        Maker maker = Maker::None;
        bool tcp = false;
        std::optional<std::pair<std::uint8_t, std::uint8_t>> route;  // FINS: PLC node, panel node
        RowTable<bool> onLink{};    // the rows this link serves
        RowTable<QString> devices;  // their texts
        RowTable<bool> twoWords{};  // the rows that read the next word too
        std::vector<int> rejected;  // texts the maker cannot poll
        std::vector<int> blank;     // rows without a device: neither read nor faulty
        std::vector<int> unframed;  // devices no frame can carry
        int firstRow = 0;           // the first row not rejected, 0 when none
        std::optional<comm::SnapshotRead> read;
    };

    bool gateOpen() const;
    void reopenIfAsked();
    std::optional<RowSnapshot> takeSnapshot();
    std::optional<int> nextRow();
    Outcome serveRow(RowSnapshot& snap);
    // Every row of the link in one exchange, while the PLC has not refused it on this connection.
    bool snapshotsOn() const;
    bool writeWaiting() const;
    Outcome serveSnapshot();
    // The plan for the link's rows as they are now: the kept one, or a new one.
    void planSnapshot(Maker maker, bool tcp, std::optional<std::pair<std::uint8_t, std::uint8_t>> route,
                      const RowTable<bool>& onLink, const RowTable<QString>& devices, const RowTable<bool>& twoWords);
    // Hands over a snapshot's words: rows whose value stands are settled under one lock, a changed
    // one is handed over as a row read hands it over.
    void handOverWords(const std::vector<int>& rows, const RowTable<QString>& devices,
                       const std::vector<std::uint16_t>& words,
                       const std::vector<std::optional<std::uint16_t>>& nextWords);
    // Whether the row's value field holds the value's text. Under the record's lock.
    bool showsValue(int row, int value);
    Outcome serveWrite(RowSnapshot& snap);
    // A request this link took and cannot send: the window hears of it.
    void reportUnsent(const out::WriteRequest& request, WriteOutcome::Result result);
    Outcome applyFault(PassFault fault, int row);
    ExchangeResult exchange(const Bytes& request, const RowSnapshot& snap, bool settleFirst);
    comm::ReplyCheck checkReply(const Bytes& request, const Bytes& reply, const RowSnapshot& snap, bool read) const;
    // The reply to a two-word row's read of both words.
    comm::SnapshotWords readPair(const Bytes& request, const Bytes& reply, const RowSnapshot& snap) const;
    void handOver(int row, const QString& device, int value, std::optional<std::uint16_t> next = std::nullopt);
    void markRowFaulty(int row);
    // A read refused with an end code: said to the window once a fault.
    void sayReadRefused(int row, const QString& device, std::uint16_t endCode);
    void markRowSound(int row);
    void markRowsSound(std::span<const int> rows);
    void requestBokColour(std::uint32_t colour);
    void requestDeviceFieldColour(int row, std::uint32_t colour);
    void holdClient(const std::shared_ptr<comm::TcpClient>& client);
    void holdClient(const std::shared_ptr<comm::UdpClient>& client);
    void releaseClients();
    // Sleeps, waking early on a stop or a write; false when stopped.
    bool sleepFor(Millis duration);
    // Sleeps until something changes after `seen` (at most the idle time).
    void idle(std::uint64_t seen);

    PollShared& shared_;
    MonitorState& s_;
    comm::PlcLink& link_;
    const int plc_;
    const bool reportsTcpLoss_;

    // (s_.Wake.mutex)
    // Set under the lock (the waits' predicates read them there); read without it elsewhere.
    std::atomic<bool> stop_{false};
    std::atomic<bool> wakeWrite_{false};
    // The clients the link's passes use, so a stop can abort them. Written by this link's poll
    // thread only, which may read them without the lock; kept from pass to pass while the
    // connection stands, released when it changes or the link goes idle.
    std::shared_ptr<comm::TcpClient> tcpInUse_;
    std::shared_ptr<comm::UdpClient> udpInUse_;
    int heldGeneration_ = -1;  // the connection the held clients belong to
    // A refused read was said and no read of the link has succeeded since.
    bool refusalSaid_ = false;

    // This link's poll thread only.
    int passGeneration_ = 0;
    int faultGeneration_ = -1;
    // The word each row's device last held as far as this link knows, read
    // or written: a word output's "before" for the journal.
    struct KnownWord {
        bool valid = false;
        QString device;
        std::uint16_t word = 0;
    };
    RowTable<KnownWord> known_{};
    int nextRow_ = 1;            // where the cycle goes on
    int readBackRow_ = 0;        // a row just written, read back before the cycle goes on
    int currentRow_ = 0;         // the row of the pass under way, 0 before one is taken
    int lastTcpRow_ = 0;         // the row of the link's last TCP exchange
    // Whether the PLC reads every row in one request, as far as this connection has shown:
    // Untried until the first snapshot is answered; NoAnswer while a first one went unanswered and
    // the rows are read one by one to tell a silent PLC from one that ignores the request.
    enum class MultiRead : std::uint8_t { Untried, Works, NoAnswer, Refused };
    MultiRead multiRead_ = MultiRead::Untried;
    std::uint8_t snapshotSid_ = 0;  // FINS service ID of the last snapshot
    std::optional<SnapshotPlan> snapshotPlan_;
    // The text this link last put into each row's value field (or found there showing the value
    // read), and its value: while the field still holds that very text, it shows that value.
    RowTable<QString> shownText_;
    RowTable<int> shownValue_{};
    // The next word this link last handed over for each two-word row.
    RowTable<std::optional<std::uint16_t>> shownNext_{};
    QString hostOfText_;     // the host whose text the UDP client was last given
    std::string hostText_;
};

// ---------------------------------------------------------------------------
// Waiting and stopping
// ---------------------------------------------------------------------------

void LinkPoller::holdClient(const std::shared_ptr<comm::TcpClient>& client) {
    if (client == tcpInUse_) return;
    std::shared_ptr<comm::TcpClient> old = client;
    {
        std::lock_guard guard(s_.Wake.mutex);
        tcpInUse_.swap(old);
        heldGeneration_ = passGeneration_;
        if (stop_ && client) client->abort();
    }
    // The client given up is released outside the lock.
}

void LinkPoller::holdClient(const std::shared_ptr<comm::UdpClient>& client) {
    if (client == udpInUse_) return;
    std::shared_ptr<comm::UdpClient> old = client;
    {
        std::lock_guard guard(s_.Wake.mutex);
        udpInUse_.swap(old);
        heldGeneration_ = passGeneration_;
        if (stop_ && client) client->abort();
    }
}

void LinkPoller::releaseClients() {
    if (!tcpInUse_ && !udpInUse_) return;
    std::shared_ptr<comm::TcpClient> tcp;
    std::shared_ptr<comm::UdpClient> udp;
    {
        std::lock_guard guard(s_.Wake.mutex);
        tcp = std::move(tcpInUse_);
        udp = std::move(udpInUse_);
    }
    // A client a maker button has replaced is released here, after the pass
    // that held it, and outside the lock.
}

bool LinkPoller::sleepFor(Millis duration) {
    if (duration.count() <= 0) {
        // No pause (scan time 0): a write's wake is consumed, nothing waited for.
        if (wakeWrite_.load()) wakeWrite_ = false;
        return !stop_;
    }
    std::unique_lock guard(s_.Wake.mutex);
    if (duration.count() > 0) s_.Wake.cv.wait_for(guard, duration, [this] { return stop_ || wakeWrite_; });
    wakeWrite_ = false;
    return !stop_;
}

void LinkPoller::idle(std::uint64_t seen) {
    std::unique_lock guard(s_.Wake.mutex);
    s_.Wake.cv.wait_for(guard, shared_.timings.idle,
                        [&] { return stop_ || wakeWrite_ || s_.Wake.changes != seen; });
    wakeWrite_ = false;
}

// ---------------------------------------------------------------------------
// The pass
// ---------------------------------------------------------------------------

// A pass that raises (no memory, no file handle for a new socket) ends like a
// faulty row: marked, paced, and the thread goes on with the next pass.
void LinkPoller::runGuardedPass() {
    try {
        runPass();
        // A client a maker button has replaced is released after the pass that held it.
        if (heldGeneration_ != link_.generation) releaseClients();
        return;
    } catch (...) {
    }
    try {
        releaseClients();
        if (currentRow_ >= 1 && currentRow_ <= RowCount) markRowFaulty(currentRow_);
        else {
            s_.Plc1Lost = 1;
            requestBokColour(MonitorState::ColorPink);
        }
    } catch (...) {
        // Reporting failed too; the pause below still paces the thread.
    }
    sleepFor(std::max(shared_.timings.udpFaultPause, Millis(std::max(0, s_.ScanTimeMs.load()))));
}

bool LinkPoller::gateOpen() const {
    const bool modesOff = s_.Monitoring == 1 && s_.SetupMode == 0 && s_.OpenMode == 0 && s_.SaveMode == 0;
    if (!modesOff || makerOfLink(s_, plc_) == Maker::None) return false;
    // Off-line (an address without a port): nothing to poll on this link.
    return plc_ == 1 ? s_.OfflineMode == 0 : link_.port() != 0;
}

// The maker button connected with clients of its own and asked for the
// poller's; a fault asked for fresh ones. The same connect procedure as the
// maker button's, without the probe.
void LinkPoller::reopenIfAsked() {
    if (link_.reopenRequested.exchange(0) == 0) return;
    if (makerOfLink(s_, plc_) == Maker::None) return;
    comm::LinkIdentity id = link_.identity();
    id.maker = makerOfLink(s_, plc_);
    link_.setClients({});
    if (id.tcp && !sleepFor(shared_.timings.settle)) return;
    comm::ConnectOptions options;
    options.timings = {shared_.timings.tcpConnect, shared_.timings.tcpRead, shared_.timings.udpReceive,
                       shared_.timings.settle};
    options.probe = false;
    options.wait = [this](Millis pause) { return sleepFor(pause); };
    options.holdTcp = [this](const std::shared_ptr<comm::TcpClient>& c) { holdClient(c); };
    options.holdUdp = [this](const std::shared_ptr<comm::UdpClient>& c) { holdClient(c); };
    comm::ConnectResult result = comm::connectLink(id, options);
    // Errors are left for the first exchange to find: it reports the loss. A maker button that
    // dropped or replaced the connection meanwhile keeps its own clients (or none).
    if (auto* clients = std::get_if<comm::LinkClients>(&result))
        link_.setClientsOf(passGeneration_, std::move(*clients));
}

std::optional<int> LinkPoller::nextRow() {
    const int other = plc_ == 1 ? 2 : 1;
    for (int step = 0; step < RowCount; ++step) {
        if (nextRow_ < 1 || nextRow_ > RowCount) nextRow_ = 1;
        const int row = nextRow_++;
        if (s_.linkOfRow(row) == plc_) return row;
        // A row routed to a link without a maker is polled by nobody: it
        // carries no fault mark.
        if (shared_.rowFaulty[row] != 0 && makerOfLink(s_, other) == Maker::None) markRowSound(row);
    }
    return std::nullopt;
}

// The row of this pass and everything about it, under the record's lock: a
// write composed for a row of this link comes first, then the row just
// written is read back, then the cycle goes on.
std::optional<RowSnapshot> LinkPoller::takeSnapshot() {
    RowSnapshot snap;
    // The oldest request for this link goes first. A panel that only
    // monitors sends none, whatever asked for one.
    std::optional<out::WriteRequest> request = s_.Writes.take(plc_);
    if (request && s_.MonitorOnly == 1) {
        reportUnsent(*request, WriteOutcome::Result::NotSent);
        request.reset();
    }
    const int pending = request ? request->row : 0;
    const bool writeHere = request.has_value();
    // Reads of the row from here on show what the PLC holds after this write.
    if (writeHere && pending >= 1 && pending <= RowCount) ++s_.RowWritesTaken[pending];
    const bool readBack = !writeHere && readBackRow_ != 0 && s_.linkOfRow(readBackRow_) == plc_;
    int row = 0;
    if (writeHere) row = pending >= 1 && pending <= RowCount ? pending : 0;
    else if (readBack) row = readBackRow_;
    else if (auto next = nextRow()) row = *next;
    readBackRow_ = 0;
    if (row == 0 && !writeHere) return std::nullopt;
    if (!writeHere && !readBack) {
        // The first row of this link in the cycle: rows before it are not its own.
        bool first = true;
        for (int r = 1; r < row; ++r) first = first && s_.linkOfRow(r) != plc_;
        snap.firstOfCycle = first;
    }
    const auto [id, clients] = link_.identityAndClients();
    snap.host = id.host;
    snap.port = id.port;
    snap.target.row = row;
    snap.target.maker = makerOfLink(s_, plc_);
    snap.target.tcp = id.tcp;
    snap.hasClient = id.tcp ? clients.tcp != nullptr : clients.udp != nullptr;
    if (clients.route) snap.target.route = comm::FinsRoute{clients.route->plcNode, clients.route->panelNode};
    snap.clients = clients;
    std::lock_guard guard(s_.lock);
    snap.target.device = row >= 1 ? s_.RowDevice[row] : QString();
    snap.twoWords = row >= 1 && s_.RowFormat[row].twoWords();
    snap.write = std::move(request);
    return snap;
}

void LinkPoller::runPass() {
    // What has changed so far: a change after this ends the idle wait below.
    const std::uint64_t seen = s_.Wake.changes.load();
    currentRow_ = 0;
    passGeneration_ = link_.generation;
    if (passGeneration_ != faultGeneration_) {
        // Faults of an earlier connection say nothing about this one, nor
        // do the words it held.
        faultGeneration_ = passGeneration_;
        known_ = {};
        // Their marks go with them, painted white: a mark forgotten but
        // left pink would stay, as no later pass looks at the row again
        // unless it is faulty.
        std::vector<int> forgotten;
        for (int row = 1; row <= RowCount; ++row)
            if (s_.linkOfRow(row) == plc_ && shared_.rowFaulty[row] != 0) forgotten.push_back(row);
        if (!forgotten.empty()) markRowsSound(forgotten);
        // A new connection may be to another PLC: it is asked for snapshots afresh.
        multiRead_ = MultiRead::Untried;
        refusalSaid_ = false;
    }
    reopenIfAsked();
    if (!gateOpen()) {
        releaseClients();
        idle(seen);
        return;
    }
    if (snapshotsOn() && !writeWaiting()) {
        // The snapshot reads the row just written back with all the others.
        readBackRow_ = 0;
        if (s_.Plc1Lost == 0) requestBokColour(MonitorState::ColorCyan);
        if (serveSnapshot() == Outcome::NextPass) return;
        sleepFor(Millis(std::max(0, s_.ScanTimeMs.load())));
        return;
    }
    std::optional<RowSnapshot> snap = takeSnapshot();
    if (!snap) {
        releaseClients();
        idle(seen);  // no row is routed to this link
        return;
    }
    currentRow_ = snap->target.row;
    if (s_.Plc1Lost == 0) requestBokColour(MonitorState::ColorCyan);
    if (serveRow(*snap) == Outcome::NextPass) return;
    sleepFor(Millis(std::max(0, s_.ScanTimeMs.load())));
}

LinkPoller::Outcome LinkPoller::serveRow(RowSnapshot& snap) {
    const int row = snap.target.row;
    // The write goes to the device and PLC the operator asked for, whatever the row shows now.
    if (snap.write) return serveWrite(snap);
    // A row whose link has no maker (or is off-line) is not polled, so it carries no fault mark.
    if (snap.target.maker == Maker::None || snap.port == 0) {
        markRowSound(row);
        return Outcome::Pause;
    }
    // A row without a device is blank: nothing to read, nothing wrong.
    if (snap.target.device.isEmpty()) {
        if (shared_.rowFaulty[row] != 0) markRowSound(row);
        return Outcome::Pause;
    }
    // Only PLC1's rows have their digits checked, as the panel always did.
    if (deviceTextRejected(snap.target.device, snap.target.maker, plc_ == 1))
        return applyFault(PassFault::DeviceRejected, row);
    // The connection could not be opened again (no node granted, say): lost.
    if (!snap.hasClient) return applyFault(snap.target.tcp ? PassFault::TcpLost : PassFault::UdpSendFailed, row);
    // A two-word row reads its word and the next in one request; where no word follows its device,
    // its own word alone.
    std::optional<Bytes> request = snap.twoWords ? buildPairRead(snap.target) : std::nullopt;
    const bool pair = request.has_value();
    if (!pair) request = buildRowRead(snap.target);
    // No frame can carry this device: the row is faulty, never wrapped into another device.
    if (!request) return applyFault(PassFault::NoFrame, row);
    if (s_.Monitoring == 0 || stopRequested()) return Outcome::NextPass;

    ExchangeResult result = exchange(*request, snap, snap.firstOfCycle);
    if (multiRead_ == MultiRead::NoAnswer) {
        // A PLC that answers one-word reads but not the snapshot does not have it; one that answers
        // nothing was silent, and is asked for a snapshot again once it answers.
        multiRead_ = result.fault ? MultiRead::Untried : MultiRead::Refused;
    }
    if (result.fault) return applyFault(*result.fault, row);
    // A reply on a connection a maker button has replaced says nothing about the new one.
    if (link_.generation != passGeneration_) return Outcome::NextPass;
    if (plc_ == 1 && comm::isMcMaker(snap.target.maker)) s_.McUdpNoReply = 0;

    // Only a complete, successful reply to this very request carries the row's
    // value: an error reply's bytes written back by the next bit output would
    // land in the other fifteen bits of a live device.
    comm::ReplyCheck check;
    std::optional<std::uint16_t> next;
    if (pair) {
        const comm::SnapshotWords words = readPair(*request, result.reply, snap);
        check.fault = words.fault;
        check.endCode = words.endCode;
        if (words.fault == comm::ReplyFault::None) {
            check.word = words.words[0];
            next = words.words[1];
        }
    } else {
        check = checkReply(*request, result.reply, snap, true);
    }
    if (!result.doubtful && check.fault == comm::ReplyFault::ErrorEndCode)
        sayReadRefused(row, snap.target.device, check.endCode);
    if (result.doubtful || check.fault != comm::ReplyFault::None || !check.word)
        return applyFault(PassFault::BadReply, row);
    refusalSaid_ = false;
    markRowSound(row);
    handOver(row, snap.target.device, *check.word, next);
    return Outcome::Pause;
}

bool LinkPoller::snapshotsOn() const {
    return multiRead_ == MultiRead::Untried || multiRead_ == MultiRead::Works;
}

bool LinkPoller::writeWaiting() const { return s_.Writes.hasFor(plc_); }

// One exchange reads every row of the link; each row's word is handed over as
// a row read would. Rows that cannot be polled are marked as a row read marks
// them. The first snapshot of a connection that the PLC refuses (an end code,
// no answer) sends the link to row-by-row reads, and the operator sees only the rows.
LinkPoller::Outcome LinkPoller::serveSnapshot() {
    const Maker maker = makerOfLink(s_, plc_);
    const int other = plc_ == 1 ? 2 : 1;
    RowTable<bool> onLink{};
    RowTable<QString> devices;
    RowTable<bool> twoWords{};
    bool anyRow = false;
    for (int row = 1; row <= RowCount; ++row) {
        if (s_.linkOfRow(row) == plc_) {
            onLink[row] = anyRow = true;
            continue;
        }
        // A row routed to a link without a maker is polled by nobody: it carries no fault mark.
        if (shared_.rowFaulty[row] != 0 && makerOfLink(s_, other) == Maker::None) markRowSound(row);
    }
    if (!anyRow) return Outcome::Pause;
    const auto [id, clients] = link_.identityAndClients();
    std::optional<std::pair<std::uint8_t, std::uint8_t>> route;
    if (clients.route) route = std::pair{clients.route->plcNode, clients.route->panelNode};
    // The kept plan stands while the rows show the texts it was made for; only then are they copied.
    bool planStands = snapshotPlan_ && snapshotPlan_->maker == maker && snapshotPlan_->tcp == id.tcp &&
                      snapshotPlan_->route == route && snapshotPlan_->onLink == onLink;
    {
        std::lock_guard guard(s_.lock);
        for (int row = 1; row <= RowCount && planStands; ++row)
            planStands = !onLink[row] || (sameText(s_.RowDevice[row], snapshotPlan_->devices[row]) &&
                                          s_.RowFormat[row].twoWords() == snapshotPlan_->twoWords[row]);
        if (!planStands)
            for (int row = 1; row <= RowCount; ++row)
                if (onLink[row]) {
                    devices[row] = s_.RowDevice[row];
                    twoWords[row] = s_.RowFormat[row].twoWords();
                }
    }
    if (!planStands) planSnapshot(maker, id.tcp, route, onLink, devices, twoWords);
    const SnapshotPlan& planned = *snapshotPlan_;
    const RowTable<QString>& rowDevices = planned.devices;
    for (const int row : planned.rejected) applyFault(PassFault::DeviceRejected, row);
    for (const int row : planned.blank)
        if (shared_.rowFaulty[row] != 0) markRowSound(row);
    if (planned.firstRow == 0) return Outcome::Pause;

    RowSnapshot snap;
    snap.host = id.host;
    snap.port = id.port;
    snap.target.row = planned.firstRow;
    snap.target.maker = maker;
    snap.target.tcp = id.tcp;
    snap.target.device = rowDevices[planned.firstRow];
    snap.clients = clients;
    currentRow_ = snap.target.row;
    if (!(id.tcp ? clients.tcp != nullptr : clients.udp != nullptr))
        return applyFault(id.tcp ? PassFault::TcpLost : PassFault::UdpSendFailed, snap.target.row);

    // Rows no frame can carry are faulty, never wrapped into another device.
    for (const int row : planned.unframed) applyFault(PassFault::NoFrame, row);
    if (!snapshotPlan_->read) return Outcome::Pause;
    comm::SnapshotRead* plan = &*snapshotPlan_->read;
    if (maker == Maker::Omron) {
        // Service IDs 16..255: never a row's (0..15), and a late reply to the last snapshot is not this one's.
        snapshotSid_ = snapshotSid_ >= 0xFF || snapshotSid_ < 0x10 ? 0x10 : snapshotSid_ + 1;
        plan->setSid(snapshotSid_);
    }
    if (s_.Monitoring == 0 || stopRequested()) return Outcome::NextPass;

    // No settle pause: every cycle is one exchange, and the input is emptied before each request.
    ExchangeResult result = exchange(plan->request(), snap, false);
    if (result.fault && multiRead_ == MultiRead::Untried && !stopRequested() &&
        link_.generation == passGeneration_ && result.fault != PassFault::UdpSendFailed) {
        // No answer to the first snapshot: the rows one by one tell whether the PLC is silent.
        multiRead_ = MultiRead::NoAnswer;
        return Outcome::NextPass;
    }
    if (result.fault) {
        const Outcome outcome = applyFault(*result.fault, plan->rows().front());
        // No row was read: each is marked, as a read of each row would have marked it. A lost PLC1 connection
        // is reported instead, and closing or a new connection marks nothing.
        const bool reported = *result.fault == PassFault::TcpLost && reportsTcpLoss_;
        if (!reported && !stopRequested() && link_.generation == passGeneration_)
            for (const int row : plan->rows()) markRowFaulty(row);
        return outcome;
    }
    if (link_.generation != passGeneration_) return Outcome::NextPass;

    const comm::SnapshotWords words = plan->read(result.reply);
    if (words.fault != comm::ReplyFault::None) {
        if (multiRead_ == MultiRead::Untried) {
            // Refused (an end code, or an answer that is none to this request): row by row from now on.
            multiRead_ = MultiRead::Refused;
            return Outcome::NextPass;
        }
        if (words.fault == comm::ReplyFault::ErrorEndCode && !plan->rows().empty())
            sayReadRefused(plan->rows().front(), rowDevices[plan->rows().front()], words.endCode);
        for (const int row : plan->rows()) applyFault(PassFault::BadReply, row);
        return Outcome::Pause;
    }
    multiRead_ = MultiRead::Works;
    refusalSaid_ = false;
    if (plc_ == 1 && comm::isMcMaker(maker)) s_.McUdpNoReply = 0;
    markRowsSound(plan->rows());
    handOverWords(plan->rows(), rowDevices, words.words, words.nextWords);
    return Outcome::Pause;
}

void LinkPoller::planSnapshot(Maker maker, bool tcp, std::optional<std::pair<std::uint8_t, std::uint8_t>> route,
                              const RowTable<bool>& onLink, const RowTable<QString>& devices,
                              const RowTable<bool>& twoWords) {
    SnapshotPlan plan;
    plan.twoWords = twoWords;
    plan.maker = maker;
    plan.tcp = tcp;
    plan.route = route;
    plan.onLink = onLink;
    plan.devices = devices;
    std::vector<comm::RowDevice> rows;
    for (int row = 1; row <= RowCount; ++row) {
        if (!onLink[row]) continue;
        if (devices[row].isEmpty()) {
            plan.blank.push_back(row);
            continue;
        }
        // Only PLC1's rows have their digits checked, as the panel always did.
        if (deviceTextRejected(devices[row], maker, plc_ == 1)) {
            plan.rejected.push_back(row);
            continue;
        }
        rows.push_back(comm::RowDevice{row, devices[row].toStdString(), twoWords[row]});
    }
    if (!rows.empty()) {
        plan.firstRow = rows.front().row;
        if (comm::isMcMaker(maker)) {
            plan.read = comm::SnapshotRead::forMc(
                maker == Maker::Keyence ? comm::McMaker::Keyence : comm::McMaker::Mitsubishi, rows);
        } else if (route) {
            plan.read = comm::SnapshotRead::forFins(tcp ? comm::FinsTransport::Tcp : comm::FinsTransport::Udp,
                                                    comm::FinsRoute{route->first, route->second}, 0x10, rows);
        }
        for (const comm::RowDevice& row : rows)
            if (!plan.read || std::find(plan.read->rows().begin(), plan.read->rows().end(), row.row) == plan.read->rows().end())
                plan.unframed.push_back(row.row);
    }
    snapshotPlan_ = std::move(plan);
}

bool LinkPoller::showsValue(int row, int value) {
    const QString& field = s_.RowValue[row];
    if (value == shownValue_[row] && !shownText_[row].isNull() && field.constData() == shownText_[row].constData() &&
        field.size() == shownText_[row].size())
        return true;
    char text[8];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    if (field != QLatin1String(text, end - text)) return false;
    // Holding the text keeps it from changing in place, so the next pass knows it by its address.
    shownText_[row] = field;
    shownValue_[row] = value;
    return true;
}

void LinkPoller::handOverWords(const std::vector<int>& rows, const RowTable<QString>& devices,
                               const std::vector<std::uint16_t>& words,
                               const std::vector<std::optional<std::uint16_t>>& nextWords) {
    const std::int64_t now = MonotonicMs();
    std::array<bool, RowCount + 1> changed{};
    {
        std::lock_guard guard(s_.lock);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int row = rows[i];
            const int value = words[i];
            // The row's value is now that of the device it shows, unless the
            // operator changed the device while this pass was reading.
            if (sameText(s_.RowDevice[row], devices[row])) {
                if (s_.RowValueUnread[row] != 0) s_.RowValueUnread[row] = 0;
                // Stored only when it changes: the window thread reads it from another core.
                if (s_.RowReadAtMs[row].load(std::memory_order_relaxed) != now)
                    s_.RowReadAtMs[row].store(now, std::memory_order_release);
            }
            KnownWord& known = known_[row];
            known.valid = true;
            if (!sameText(known.device, devices[row])) known.device = devices[row];
            known.word = static_cast<std::uint16_t>(value);
            // The PLC holds what the row shows: nothing to hand over, unless
            // an output waits for this read (handOver tells the window).
            if (value == s_.RowLastValue[row] && showsValue(row, value) && s_.RowValuePending[row] == 0 &&
                nextWords[i] == shownNext_[row])
                continue;
            changed[row] = true;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (changed[rows[i]]) handOver(rows[i], devices[rows[i]], words[i], nextWords[i]);
}

WriteOutcome unsentOutcome(const out::WriteRequest& request, WriteOutcome::Result result) {
    WriteOutcome outcome;
    outcome.id = request.id;
    outcome.row = request.row;
    outcome.link = request.plc;
    outcome.device = QString::fromStdString(request.deviceText);
    outcome.kind = request.bit != 0 ? WriteOutcome::Kind::Bit : WriteOutcome::Kind::Word;
    outcome.bitNumber = request.bit;
    outcome.undo = request.origin == out::Origin::Undo;
    outcome.oldWord = request.shownBefore;
    outcome.newWord = out::wordAfter(request, request.shownBefore.value_or(0));
    outcome.twoWords = request.twoWords;
    outcome.oldWord2 = request.shownBefore2;
    outcome.newWord2 = request.word2;
    outcome.host = QString::fromStdString(request.link.host);
    outcome.port = request.link.port;
    outcome.tcp = request.link.tcp;
    outcome.maker = request.link.maker;
    outcome.result = result;
    return outcome;
}

void LinkPoller::reportUnsent(const out::WriteRequest& request, WriteOutcome::Result result) {
    shared_.window.writeFinished(unsentOutcome(request, result));
}

// A write: the word is read as the PLC holds it just before, the request's
// word (or bit) is written, and the row is read back at the next pass. When
// the word cannot be read nothing is written: the history needs the word
// the output replaces, and a bit output the other fifteen bits.
LinkPoller::Outcome LinkPoller::serveWrite(RowSnapshot& snap) {
    const out::WriteRequest& request = *snap.write;
    const int row = snap.target.row;
    // A request made for another PLC than the one this link talks to now is never sent here.
    const out::LinkId now{snap.host.toStdString(), snap.port, snap.target.tcp, snap.target.maker};
    if (!(now == request.link)) {
        reportUnsent(request, WriteOutcome::Result::OtherPlc);
        return Outcome::NextPass;
    }
    if (!snap.hasClient) {
        reportUnsent(request, WriteOutcome::Result::NoReply);
        return applyFault(snap.target.tcp ? PassFault::TcpLost : PassFault::UdpSendFailed, row);
    }
    const auto read = buildRequestRead(request, snap.target);
    if (!read) {
        reportUnsent(request, WriteOutcome::Result::NotSent);
        return Outcome::Pause;
    }
    WriteOutcome outcome;
    outcome.id = request.id;
    outcome.row = row;
    outcome.link = plc_;
    outcome.device = QString::fromStdString(request.deviceText);
    outcome.undo = request.origin == out::Origin::Undo;
    outcome.kind = request.bit != 0 ? WriteOutcome::Kind::Bit : WriteOutcome::Kind::Word;
    outcome.bitNumber = request.bit;
    outcome.twoWords = request.twoWords;
    outcome.newWord2 = request.word2;
    outcome.host = snap.host;
    outcome.port = snap.port;
    outcome.tcp = snap.target.tcp;
    outcome.maker = snap.target.maker;

    ExchangeResult before = exchange(*read, snap, snap.firstOfCycle);
    // A word read beside stray bytes may be another request's: no write is built on it.
    // Two words are read as a pair, so both old words come from one moment of the PLC.
    std::optional<std::uint16_t> wordBefore;
    if (!before.fault && !before.doubtful) {
        if (request.twoWords) {
            const comm::SnapshotWords pair = readPair(*read, before.reply, snap);
            if (pair.fault == comm::ReplyFault::None && pair.words.size() == 2) {
                wordBefore = pair.words[0];
                outcome.oldWord2 = pair.words[1];
            }
        } else if (const comm::ReplyCheck check = checkReply(*read, before.reply, snap, true);
                   check.fault == comm::ReplyFault::None && check.word) {
            wordBefore = *check.word;
        }
    }
    std::optional<Bytes> write;
    if (wordBefore) {
        outcome.oldWord = *wordBefore;
        outcome.newWord = out::wordAfter(request, *wordBefore);
        write = buildRequestWrite(request, snap.target, outcome.newWord);
    }
    if (!write) {
        outcome.oldWord = request.shownBefore;
        outcome.oldWord2 = request.shownBefore2;
        outcome.newWord = out::wordAfter(request, request.shownBefore.value_or(0));
        outcome.result = WriteOutcome::Result::NotSent;
        shared_.window.writeFinished(outcome);
        if (before.fault) return applyFault(*before.fault, row);
        if (row != 0) readBackRow_ = row;  // the row's value shows the operator what the PLC holds
        return Outcome::NextPass;
    }
    // Only a stop holds back a write the operator asked for; a pause of polling does not.
    if (stopRequested()) {
        outcome.result = WriteOutcome::Result::NotSent;
        shared_.window.writeFinished(outcome);
        return Outcome::NextPass;
    }
    ExchangeResult result = exchange(*write, snap, false);
    if (result.fault) {
        outcome.result = WriteOutcome::Result::NoReply;
        shared_.window.writeFinished(outcome);
        return applyFault(*result.fault, row);
    }
    const comm::ReplyCheck written = checkReply(*write, result.reply, snap, false);
    outcome.result = written.fault == comm::ReplyFault::None ? WriteOutcome::Result::Ok
                     : written.fault == comm::ReplyFault::ErrorEndCode ? WriteOutcome::Result::EndCode
                                                                       : WriteOutcome::Result::NoReply;
    outcome.endCode = written.endCode;
    if (row != 0) {
        known_[row] = written.fault == comm::ReplyFault::None && snap.target.device == outcome.device
                          ? KnownWord{true, snap.target.device, outcome.newWord}
                          : KnownWord{};
    }
    shared_.window.writeFinished(outcome);
    // Read back at once; the cycle goes on from the row after it.
    if (row != 0) {
        readBackRow_ = row;
        nextRow_ = row + 1;
    }
    return Outcome::NextPass;
}

// One request and its reply on the link's client, TCP or UDP alike.
ExchangeResult LinkPoller::exchange(const Bytes& request, const RowSnapshot& snap, bool settleFirst) {
    const comm::LinkClients& clients = snap.clients;
    const bool mc = comm::isMcMaker(snap.target.maker);
    if (snap.target.tcp) {
        holdClient(clients.tcp);
        if (!clients.tcp) return {{}, PassFault::TcpLost};
        // Once a cycle, let earlier replies' leftovers arrive before they are dropped.
        if (settleFirst && !sleepFor(shared_.timings.settle)) return {{}, PassFault::TcpLost};
        const comm::AnnouncedLength announced = mc ? comm::AnnouncedLength(comm::mcAnnouncedLength)
                                                   : comm::AnnouncedLength(comm::finsTcpAnnouncedLength);
        // The exchange drops what earlier replies left before the request goes out.
        comm::TcpExchange exchanged = clients.tcp->exchange(request, announced, shared_.timings.tcpRead);
        // Bytes that came after the previous reply: that reply may have been a
        // copy of an older one, so its row is marked too.
        const int previousRow = std::exchange(lastTcpRow_, snap.target.row);
        if (exchanged.staleBytes > 0 && previousRow != 0 && previousRow != snap.target.row) markRowFaulty(previousRow);
        // A peer that keeps sending more than its replies is a fault of its
        // PLC, as a broken connection is: it is dropped.
        if (clients.tcp->sendsSurplus()) {
            clients.tcp->close();
            return {{}, PassFault::TcpLost};
        }
        // A reply that never completes counts as nothing read.
        if (exchanged.status != comm::IoStatus::Ok || exchanged.reply.empty()) return {{}, PassFault::TcpLost};
        return {std::move(exchanged.reply), std::nullopt, !exchanged.clean()};
    }
    holdClient(clients.udp);
    if (!clients.udp) return {{}, PassFault::UdpSendFailed};
    // The send drops what came before it, so a late reply to an earlier
    // request never passes for this one's.
    if (!sameText(snap.host, hostOfText_)) {
        hostOfText_ = snap.host;
        hostText_ = snap.host.toStdString();
    }
    if (clients.udp->send(hostText_, snap.port, request) != comm::IoStatus::Ok)
        return {{}, PassFault::UdpSendFailed};
    comm::Received received = clients.udp->receive();
    if (received.bytes.empty()) return {{}, PassFault::UdpNoReply};
    return {std::move(received.bytes), std::nullopt};
}

comm::SnapshotWords LinkPoller::readPair(const Bytes& request, const Bytes& reply, const RowSnapshot& snap) const {
    if (comm::isMcMaker(snap.target.maker)) return comm::readMcPair(reply);
    return comm::readFinsPair(request, reply, finsTransportOf(snap.target.tcp));
}

comm::ReplyCheck LinkPoller::checkReply(const Bytes& request, const Bytes& reply, const RowSnapshot& snap,
                                        bool read) const {
    if (comm::isMcMaker(snap.target.maker)) return comm::checkMcReply(reply, read);
    // Only the reply to this very request: its SID, command and nodes.
    return comm::checkFinsReplyTo(request, reply,
                                  snap.target.tcp ? comm::FinsTransport::Tcp : comm::FinsTransport::Udp, read);
}

LinkPoller::Outcome LinkPoller::applyFault(PassFault fault, int row) {
    const bool exchangeFault = fault == PassFault::UdpSendFailed || fault == PassFault::UdpNoReply ||
                               fault == PassFault::TcpLost;
    // Closing, or a maker button has replaced the connection: not this connection's fault.
    if (exchangeFault && (stopRequested() || link_.generation != passGeneration_)) return Outcome::NextPass;
    if (fault == PassFault::TcpLost && reportsTcpLoss_) {
        shared_.window.reportConnectionLost(passGeneration_);
        return Outcome::NextPass;
    }
    const FaultPolicy policy = policyOf(fault);
    if (policy.markRow) markRowFaulty(row);
    if (policy.reopen) link_.reopenRequested = 1;
    if (policy.bokYellow) {
        requestBokColour(MonitorState::ColorYellow);
        shared_.window.setBokCaption(plc_ == 2 ? QStringLiteral("PLC2") : QStringLiteral("PLC1"));
        shared_.captionLink = plc_;
        if (plc_ == 1 && comm::isMcMaker(makerOfLink(s_, plc_))) s_.McUdpNoReply = 1;
    }
    if (policy.faultPause) sleepFor(shared_.timings.udpFaultPause);
    return Outcome::Pause;
}

void LinkPoller::handOver(int row, const QString& device, int value, std::optional<std::uint16_t> next) {
    const QString text = QString::number(value);
    bool unchanged = false;
    {
        std::lock_guard guard(s_.lock);
        // The row's value is now that of the device it shows, unless the
        // operator changed the device while this pass was reading.
        const bool sameDevice = s_.RowDevice[row] == device;
        if (sameDevice) {
            s_.RowValueUnread[row] = 0;
            s_.RowReadAtMs[row] = MonotonicMs();
        }
        known_[row] = KnownWord{true, device, static_cast<std::uint16_t>(value)};
        unchanged = value == s_.RowLastValue[row] && s_.RowValue[row] == text && next == shownNext_[row];
        shownNext_[row] = next;
        if (!unchanged) {
            s_.RowValue[row] = text;
            shownText_[row] = text;
            shownValue_[row] = value;
        }
    }
    // An output waiting for its read-back hears of every read of its row,
    // a read that confirms the value shown as much as one that changes it.
    const bool outputWaits = s_.RowValuePending[row] == 1;
    if (unchanged && !outputWaits) return;
    if (!unchanged) {
        s_.RowLastValue[row] = value;
        shared_.window.markValueField(row);
    }
    const QString bits = QString::fromStdString(comm::IntToBinText(static_cast<std::uint32_t>(value), 16));
    shared_.window.showRowWords(row, value, next, bits);
    // Ends the wait on the window thread, after the value is painted, and
    // only if this read was made after the link took the awaited write.
    if (outputWaits) shared_.window.endRowWait(row, s_.RowWritesTaken[row].load());
}

// ---------------------------------------------------------------------------
// Fault marks: each describes the present and goes with the event that ends it
// ---------------------------------------------------------------------------

void LinkPoller::requestBokColour(std::uint32_t colour) {
    if (s_.BokFill.load() != colour) shared_.window.paintBok(colour);
}

void LinkPoller::requestDeviceFieldColour(int row, std::uint32_t colour) {
    if (s_.DeviceFieldFill[row].load() != colour) shared_.window.paintDeviceField(row, colour);
}

void LinkPoller::markRowFaulty(int row) {
    shared_.rowFaulty[row] = 1;
    s_.Plc1Lost = 1;
    requestDeviceFieldColour(row, MonitorState::ColorPink);
    requestBokColour(MonitorState::ColorPink);
}

void LinkPoller::sayReadRefused(int row, const QString& device, std::uint16_t endCode) {
    if (refusalSaid_ || stopRequested() || link_.generation != passGeneration_) return;
    refusalSaid_ = true;
    shared_.window.readRefused(plc_, row, device, endCode, makerOfLink(s_, plc_));
}

void LinkPoller::markRowSound(int row) { markRowsSound(std::span(&row, 1)); }

void LinkPoller::markRowsSound(std::span<const int> rows) {
    for (const int row : rows) {
        if (shared_.rowFaulty[row] != 0) shared_.rowFaulty[row] = 0;
        requestDeviceFieldColour(row, MonitorState::ColorWhite);
    }
    // This link answers again: its name leaves ENT.
    int named = plc_;
    if (shared_.captionLink.load() == plc_ && shared_.captionLink.compare_exchange_strong(named, 0))
        shared_.window.setBokCaption(QStringLiteral("ENT"));
    if (s_.Plc1Lost == 0) return;
    for (int n = 1; n <= RowCount; ++n)
        if (shared_.rowFaulty[n] != 0) return;
    // Every row of both links read good since its last fault: ENT shows the present state again.
    s_.Plc1Lost = 0;
    requestBokColour(MonitorState::ColorCyan);
}

// ---------------------------------------------------------------------------
// Both links
// ---------------------------------------------------------------------------

PollEngine::PollEngine(MonitorState& state, PollWindow& window, PollTimings timings)
    : shared_(state, window, timings),
      link1_(std::make_unique<LinkPoller>(shared_, 1, true)),
      link2_(std::make_unique<LinkPoller>(shared_, 2, false)) {}

PollEngine::~PollEngine() = default;

void PollEngine::run() {
    std::thread second([this] { link2_->run(); });
    link1_->run();
    second.join();
}

void PollEngine::runPass() { link1_->runGuardedPass(); }

void PollEngine::requestStop() {
    link1_->requestStop();
    link2_->requestStop();
}

void PollEngine::wakeForWrite(int plc) {
    if (plc != 2) link1_->wakeForWrite();
    if (plc != 1) link2_->wakeForWrite();
}

bool PollEngine::stopRequested() const { return link1_->stopRequested(); }

}  // namespace morvek::poll
