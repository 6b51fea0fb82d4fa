// Connecting a PLC with a maker button: off-line choice, TCP or UDP
// connection, the probe that only a PLC of that family answers, and the
// set-up after a success. Pressed again, the button disconnects. PLC1's and
// PLC2's buttons run the same procedure on their own link; what only PLC1
// does (its pages, labels and start device, Omron off-line on a send error)
// is an option of the role.

#include <asio.hpp>
#include <chrono>
#include <optional>

#include "app/convert.h"
#include "comm/connect_doctor.h"
#include "comm/fins_frame.h"
#include "comm/plc_link.h"
#include "comm/poll_thread.h"
#include "grid/state_makers.h"
#include "input/keypad_rules.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace comm = morvek::comm;
using comm::Maker;

namespace {

// The computer's own IPv4 address on the way to the PLC: the local end of a
// UDP socket aimed at it (nothing is sent). Falls back to loopback.
QString ownIpv4Towards(const QString& host, std::uint16_t port) {
    try {
        asio::io_context io;
        asio::ip::udp::socket socket(io);
        const auto address = asio::ip::make_address_v4(host.toStdString());
        socket.connect(asio::ip::udp::endpoint(address, port ? port : 9600));
        return QString::fromStdString(socket.local_endpoint().address().to_string());
    } catch (const std::exception&) {
        return QStringLiteral("127.0.0.1");
    }
}

QString lastOctet(const QString& address) { return address.mid(address.lastIndexOf(u'.') + 1); }

// The channel of the first row the PLC serves that names one (channel 0 when
// none does yet): a PLC that refuses the echo probe is confirmed by reading it.
std::uint16_t firstRowChannel(TForm2& form, int plc) {
    MonitorState& s = form.State();
    for (int n = 1; n <= RowCount; ++n) {
        if (s.linkOfRow(n) != plc) continue;
        if (const auto word = comm::finsWordAddress(form.TDB[n]->text().toStdString())) return *word;
    }
    return 0;
}

const char* makerCode(Maker maker) { return maker == Maker::Mitsubishi ? "BM" : maker == Maker::Keyence ? "BK" : "BO"; }

}  // namespace

// What differs between the two PLCs' maker buttons.
struct TForm2::MakerRole {
    int plc;
    StyledEdit* address;
    StyledEdit* port;
    OnOffSwitch* tcpSwitch;
    QString suffix;  // "" for PLC1's buttons and flags, "2" for PLC2's
    QString cannotConnect;
    QString keyenceTcpError;
    // PLC1: the rows, pages, start device and bit labels follow the maker,
    // and ENT takes the focus.
    bool ownsRows;
    // PLC1: an Omron probe that cannot be sent chooses Omron off-line.
    bool offlineOnOmronSendError;
};

TForm2::MakerRole TForm2::makerRole(int plc) {
    if (plc == 2)
        return {2, TIP2, TP2, TCP2, QStringLiteral("2"), QStringLiteral("PLC2に接続出来ません"),
                QStringLiteral("PLC2接続エラー: TCP接続IPアドレス、PORT ご確認ください。"), false, false};
    return {1, TIP, TP, TCP1, QString(), QStringLiteral("PLC1に接続出来ません"),
            QStringLiteral("PLC1接続エラー: TCP接続IPアドレス、PORT ご確認ください。"), true, true};
}

MonitorState::Flag& TForm2::makerFlag(int plc, Maker maker) {
    MonitorState& s = State();
    if (plc == 2) return maker == Maker::Mitsubishi ? s.Plc2Mitsubishi : maker == Maker::Keyence ? s.Plc2Keyence : s.Plc2Omron;
    return maker == Maker::Mitsubishi ? s.Plc1Mitsubishi : maker == Maker::Keyence ? s.Plc1Keyence : s.Plc1Omron;
}

void TForm2::BMClick(QObject* Sender) { makerButtonClick(Maker::Mitsubishi, Sender); }
void TForm2::BKClick(QObject* Sender) { makerButtonClick(Maker::Keyence, Sender); }
void TForm2::BOClick(QObject* Sender) { makerButtonClick(Maker::Omron, Sender); }

void TForm2::wireCommHandlers() {
    MonitorState& s = State();
    onClick(BM, [this](QObject* b) { BMClick(b); });
    onClick(BK, [this](QObject* b) { BKClick(b); });
    onClick(BO, [this](QObject* b) { BOClick(b); });
    onClick(BM2, [this](QObject* b) { BMClick(b); });
    onClick(BK2, [this](QObject* b) { BKClick(b); });
    onClick(BO2, [this](QObject* b) { BOClick(b); });
    onClick(TCP1, [this](QObject* b) { TCP1Click(b); });
    onClick(TCP2, [this](QObject* b) { TCP2Click(b); });
    // A link's transport is that of the connection made (taken when a maker
    // button connects, and when a transport switch has disconnected), never a
    // switch flipped under a connection still in use. The scan time follows its field.
    s.Link1.setTcp(TCP1->isChecked());
    s.Link2.setTcp(TCP2->isChecked());
    auto scanTime = [this, &s] {
        // A text that is not a pause of 0..10000 ms keeps the last valid one.
        s.ScanTimeMs = morvek::input::ScanTimeFromText(SCANTIME->text(), s.ScanTimeMs);
    };
    connect(SCANTIME, &QLineEdit::textChanged, this, scanTime);
    scanTime();
}

void TForm2::TCP1Click(QObject*) { transportSwitchClick(1); }
void TForm2::TCP2Click(QObject*) { transportSwitchClick(2); }

void TForm2::transportSwitchClick(int plc) {
    const MakerRole role = makerRole(plc);
    MonitorState& s = State();
    if (makerFlag(plc, Maker::Mitsubishi) == 1) BMClick(plc == 2 ? BM2 : BM);
    if (makerFlag(plc, Maker::Keyence) == 1) BKClick(plc == 2 ? BK2 : BK);
    if (makerFlag(plc, Maker::Omron) == 1) BOClick(plc == 2 ? BO2 : BO);
    s.link(plc).setTcp(role.tcpSwitch->isChecked());
}

void TForm2::EnableRowFields() {
    MonitorState& s = State();
    if (s.RowFieldsEnabled != 0) return;
    s.RowFieldsEnabled = 1;
    for (int n = 1; n <= RowCount; ++n) {
        TDB[n]->setEnabled(true);
        TD[n]->setEnabled(true);
    }
    Panel[1]->setFill(MonitorState::ColorBlack);
    Panel[1]->setStroke(MonitorState::ColorBlack);
    s.PrevSelectedRow = 1;
    s.SelectedRow = 1;
}

bool TForm2::linkPolled(int plc) {
    MonitorState& s = State();
    const bool maker = makerFlag(plc, Maker::Mitsubishi) == 1 || makerFlag(plc, Maker::Keyence) == 1 ||
                       makerFlag(plc, Maker::Omron) == 1;
    if (!maker) return false;
    return plc == 1 ? s.OfflineMode == 0 : s.Link2.port() != 0;
}

void TForm2::makerButtonClick(Maker maker, QObject* Sender) {
    const bool plc2Button = Sender == BM2 || Sender == BK2 || Sender == BO2;
    const MakerRole role = makerRole(plc2Button ? 2 : 1);
    MonitorState& s = State();

    // 1. No address: nothing to do.
    if (role.address->text().isEmpty()) return;

    // 2. A first selection.
    if (s.SelectedRow == 0) {
        Panel[1]->setFill(MonitorState::ColorBlack);
        Panel[1]->setStroke(MonitorState::ColorBlack);
        s.PrevSelectedRow = 1;
        s.SelectedRow = 1;
    }

    // 3. Pause monitoring while the connection changes. Afterwards the other
    // link's rows go on as they were, and this link's once it is connected.
    const bool wasMonitoring = s.Monitoring == 1;
    if (role.plc == 1) s.OfflineMode = 0;
    s.Monitoring = 0;
    // Writes for this PLC not yet sent were meant for the connection now replaced.
    cancelQueuedWrites(morvek::out::PlcChanged{role.plc});
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
    bool connected = false;
    struct Resume {
        TForm2& form;
        const bool& was;
        const bool& now;
        ~Resume() {
            if (now || (was && (form.linkPolled(1) || form.linkPolled(2)))) form.State().Monitoring = 1;
        }
    } resume{*this, wasMonitoring, connected};
    // The link's connection is dropped or replaced from here on: a pass still
    // holding the old one keeps its faults to itself.
    comm::PlcLink& link = s.link(role.plc);
    ++link.generation;

    // 4. Pressed while the PLC has a maker: disconnect.
    const Maker current = makerFlag(role.plc, Maker::Mitsubishi) == 1 ? Maker::Mitsubishi
                          : makerFlag(role.plc, Maker::Keyence) == 1  ? Maker::Keyence
                          : makerFlag(role.plc, Maker::Omron) == 1    ? Maker::Omron
                                                                       : Maker::None;
    if (current != Maker::None) {
        disconnectMaker(role, maker);
        return;
    }

    // 5. The other makers are not chosen.
    for (Maker other : {Maker::Mitsubishi, Maker::Keyence, Maker::Omron}) {
        if (other == maker) continue;
        makerFlag(role.plc, other) = 0;
        ChangeFillColor(QString::fromLatin1(makerCode(other)) + role.suffix, MonitorState::ColorGrey, 0);
    }

    // 6. An address without a port chooses the maker off-line; the address is
    // kept, so leaving setup can choose it again.
    const QString host = role.address->text();
    if (role.port->text().isEmpty()) {
        link.setHost(host);
        link.setPort(0);
        chooseOffline(role, maker, true);
        return;
    }

    // 7. and 8. The link's identity: address, port, transport and FINS nodes.
    comm::LinkIdentity id;
    id.host = host;
    id.port = static_cast<std::uint16_t>(StrToIntInRange(role.port->text(), comm::kPortMin, comm::kPortMax));
    id.tcp = role.tcpSwitch->isChecked();
    id.maker = maker;
    if (maker == Maker::Omron) {
        if (NODE->text().isEmpty()) NODE->setText(lastOctet(ownIpv4Towards(host, id.port)));
        id.ownNode = static_cast<std::uint8_t>(StrToIntInRange(NODE->text(), comm::kNodeMin, comm::kNodeMax));
        id.plcNode = comm::finsNodeFromHost(host.toStdString());
    }
    link.setIdentity(id);
    link.setClients({});

    // 9. and 10. Open the transport and probe.
    comm::ConnectOptions options;
    if (maker == Maker::Omron) options.finsConfirmWord = firstRowChannel(*this, role.plc);
    options.timings = {connectTimings_.tcpConnect, connectTimings_.tcpRead,
                       maker == Maker::Omron ? connectTimings_.udpReceiveOmron : connectTimings_.udpReceiveMc,
                       connectTimings_.settle};
    options.wait = [this](std::chrono::milliseconds duration) {
        pause(duration);
        return true;
    };
    comm::ConnectResult result = comm::connectLink(id, options);
    if (auto* fault = std::get_if<comm::ConnectFault>(&result)) {
        lastConnectFault_[role.plc] = *fault;
        reportConnectFault(role, maker, id.tcp, *fault);
        return;
    }
    lastConnectFault_[role.plc].reset();

    // 11. Connected: the poll thread opens its own clients for the link.
    link.setClients(std::move(std::get<comm::LinkClients>(result)));
    link.reopenRequested = 1;
    ChangeFillColor(QString::fromLatin1(makerCode(maker)) + role.suffix, MonitorState::ColorCyan, 0);
    makerFlag(role.plc, maker) = 1;
    if (role.ownsRows) {
        BOK->setText(QStringLiteral("ENT"));
        // A fault of an earlier connection is no fault of this one.
        s.Plc1Lost = 0;
    }
    // The rows of this PLC have not been read from it yet: they show no value,
    // and take no output, until they are.
    for (int row = 1; row <= RowCount; ++row) {
        if (s.linkOfRow(row) != role.plc) continue;
        s.RowReadAtMs[row] = 0;
        s.RowValueUnread[row] = 1;
    }
    EnableRowFields();
    if (s.PollThreadCreated == 0) {
        auto* thread = new TMyThread(this, s, pollTimings_);
        s.PollThread = thread;
        s.PollThreadCreated = 1;
        thread->start();
    }
    if (role.ownsRows) showRowsOfMaker(maker);
    else EnableRowRouting(s.SetupMode == 0);
    connected = true;
}

void TForm2::reportConnectFault(const MakerRole& role, Maker maker, bool tcp, const comm::ConnectFault& fault) {
    comm::PlcLink& link = State().link(role.plc);
    link.setClients({});
    // The message box keeps its message first and adds what was found and what to check.
    const comm::LinkIdentity where = link.identity();
    const auto tell = [&](const QString& message) {
        dialogs().showMessage(comm::connectDoctorLines(message, fault, where).join(u'\n'));
    };
    using K = comm::ConnectFaultKind;
    switch (fault.kind) {
    case K::Refused:
        tell(maker == Maker::Keyence ? role.keyenceTcpError : role.cannotConnect);
        return;
    case K::Stopped:
        return;
    case K::SendFailed:
    case K::SocketError:
        if (maker == Maker::Omron && !tcp && fault.kind == K::SendFailed && role.offlineOnOmronSendError) {
            chooseOffline(role, maker, false);
            return;
        }
        // An error raised while sending or receiving the MC probe ends the
        // connection silently; a FINS one is told.
        if (maker != Maker::Omron) return;
        break;
    default:
        break;
    }
    tell(role.cannotConnect);
}

void TForm2::chooseOffline(const MakerRole& role, Maker maker, bool showPages) {
    MonitorState& s = State();
    ChangeFillColor(QString::fromLatin1(makerCode(maker)) + role.suffix, MonitorState::ColorYellow, 0);
    makerFlag(role.plc, maker) = 1;
    if (!role.ownsRows) {
        EnableRowRouting(s.SetupMode == 0);
        return;
    }
    s.OfflineMode = 1;
    if (!showPages) return;
    s.Plc1MakerCode = QString::fromLatin1(makerCode(maker));
    s.PageDevices = *pageSetOf(maker);
    const int page = s.CurrentPage;
    if (page >= 1 && page <= PageCount)
        for (int n = 1; n <= RowCount; ++n) TDB[n]->setText(s.PageDevices[page][n]);
}

PageTable<QString>* TForm2::pageSetOf(Maker maker) {
    MonitorState& s = State();
    return maker == Maker::Mitsubishi ? &s.PageSetMitsubishi
           : maker == Maker::Keyence  ? &s.PageSetKeyence
                                      : &s.PageSetOmron;
}

void TForm2::disconnectMaker(const MakerRole& role, Maker pressed) {
    MonitorState& s = State();
    if (role.ownsRows) {
        // PLC1's rows are kept in page 1 of its maker's set.
        for (int n = 1; n <= RowCount; ++n) {
            const QString text = TDB[n]->text();
            if (s.Plc1Mitsubishi == 1) s.PageSetMitsubishi[1][n] = text;
            if (s.Plc1Keyence == 1) s.PageSetKeyence[1][n] = text;
            if (s.Plc1Omron == 1) s.PageSetOmron[1][n] = text;
        }
        ResetGrid();
        // No row is polled any more: no fault mark stays.
        for (int n = 1; n <= RowCount; ++n) TDB[n]->setFill(MonitorState::ColorWhite);
    }
    releaseLink(role);
    if (!role.ownsRows) {
        RefreshRouteButtons();
        return;
    }
    if (pressed == Maker::Mitsubishi) TDB0->setText(QStringLiteral("X0"));
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
    BOK->setText(QStringLiteral("ENT"));
}

void TForm2::releaseLink(const MakerRole& role) {
    for (Maker m : {Maker::Mitsubishi, Maker::Omron, Maker::Keyence}) {
        makerFlag(role.plc, m) = 0;
        ChangeFillColor(QString::fromLatin1(makerCode(m)) + role.suffix, MonitorState::ColorGrey, 0);
    }
    // Only now, with no maker left, the clients go: a pass that began before the flags fell (and may
    // be opening clients of its own) belongs to an older generation and installs none of them.
    comm::PlcLink& link = State().link(role.plc);
    link.reopenRequested = 0;
    ++link.generation;
    link.setClients({});
}

void TForm2::dropLostPlc1() {
    MonitorState& s = State();
    // PLC1's rows are kept in page 1 of its maker's set, as a disconnect keeps them.
    if (PageTable<QString>* pages = s.plc1HasMaker() ? pageSetOf(morvek::grid::Plc1Maker(s)) : nullptr)
        for (int n = 1; n <= RowCount; ++n)
            (*pages)[1][n] = s.RowOnPlc2[n] == 1 ? s.Plc1RowDevice[n] : TDB[n]->text();
    releaseLink(makerRole(1));
}

// PLC1 connected: bit labels for the maker, and rows from its page set or
// the remembered devices; ENT takes the focus.
void TForm2::showRowsOfMaker(Maker maker) {
    MonitorState& s = State();
    const bool mcLabels = maker != Maker::Omron;
    s.HexBitLabels = mcLabels ? 1 : 0;
    FCH15->setText(mcLabels ? QStringLiteral("0-15") : QStringLiteral("0-F"));
    for (int k = 1; k <= RowCount; ++k) {
        const QString decimal = QString::number(k - 1);
        const QString hex = QString::number(k - 1, 16).toUpper();
        Lab[k]->setText(mcLabels ? decimal : hex);
        for (int r = 1; r <= RowCount; ++r) BitButton[r][k]->setText(mcLabels ? hex : decimal);
    }
    const QString code = QString::fromLatin1(makerCode(maker));
    const QString defaultStart = maker == Maker::Omron ? QStringLiteral("0") : QStringLiteral("X0");
    const QString& remembered = maker == Maker::Mitsubishi ? s.StartDeviceMitsubishi
                                : maker == Maker::Keyence  ? s.StartDeviceKeyence
                                                           : s.StartDeviceOmron;
    const PageTable<QString>& pageSet = *pageSetOf(maker);
    // A row still routed to PLC2 (PLC1 lost while PLC2 went on) keeps PLC2's
    // device; PLC1's is kept for its return.
    auto setPlc1Device = [&](int n, const QString& text) {
        if (s.RowOnPlc2[n] == 1) s.Plc1RowDevice[n] = text;
        else TDB[n]->setText(text);
    };
    if (s.Plc1MakerCode != code) {
        TDB0->setText(defaultStart);
        for (int n = 1; n <= RowCount; ++n) setPlc1Device(n, pageSet[1][n]);
    } else {
        TDB0->setText(remembered);
    }
    if (TDB0->text().isEmpty()) TDB0->setText(defaultStart);
    for (int n = 1; n <= RowCount; ++n)
        if (s.RowOnPlc2[n] == 0 && TDB[n]->text().isEmpty()) TDB[n]->setText(pageSet[1][n]);
    s.Plc1MakerCode = code;
    BOK->setFocus();
}
