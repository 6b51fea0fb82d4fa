// Connecting PLC1 with a maker button: off-line choice, TCP or UDP connection,
// the probe that only a PLC of that family answers, and the set-up of the rows
// and the poll thread after a success. Pressed again, the button disconnects.

#include <asio.hpp>
#include <chrono>
#include <functional>
#include <optional>

#include "app/convert.h"
#include "comm/fins_frame.h"
#include "comm/mc_frame.h"
#include "comm/poll_thread.h"
#include "comm/transport.h"
#include "input/keypad_rules.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

const QString kCannotConnect = QStringLiteral("PLC1に接続出来ません");
constexpr int kPortMin = 1, kPortMax = 65535;
constexpr int kNodeMin = 1, kNodeMax = 254;
const QString kKeyenceTcpError = QStringLiteral("PLC1接続エラー: TCP接続IPアドレス、PORT ご確認ください。");
const QString kCannotConnect2 = QStringLiteral("PLC2に接続出来ません");
const QString kKeyenceTcpError2 = QStringLiteral("PLC2接続エラー: TCP接続IPアドレス、PORT ご確認ください。");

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

// A host the clients can use: a numeric IP address or "localhost".
bool isUsableHost(const std::string& host) {
    if (host == "localhost") return true;
    std::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

QString lastOctet(const QString& address) { return address.mid(address.lastIndexOf(u'.') + 1); }

namespace comm = morvek::comm;

// The FINS/TCP node address exchange on a connected client. Only a complete
// reply that grants a node makes the connection: any other server that talks
// back is refused.
std::optional<comm::FinsTcpNodes> exchangeFinsNodes(comm::TcpClient& client, std::chrono::milliseconds readTimeout,
                                                   const std::function<void()>& settle) {
    client.write(comm::buildFinsNodeAddressRequest());
    settle();
    const comm::Received reply =
        comm::readAnnounced(client, comm::finsTcpAnnouncedLength, readTimeout, comm::fins::kNodeReplySize);
    return comm::isFinsNodeAddressReply(reply.bytes) ? comm::parseFinsNodeAddressReply(reply.bytes) : std::nullopt;
}

// The MC probe over TCP: its reply, completed to its announced length when it
// comes in several segments, is the expected one. No value when the write or
// the read failed (the connection ends without a message).
std::optional<bool> probeMcOverTcp(comm::TcpClient& client, std::chrono::milliseconds readTimeout) {
    if (client.write(comm::probeMcRequest()) != comm::IoStatus::Ok) return std::nullopt;
    const comm::Received reply = comm::readAnnounced(client, comm::mcAnnouncedLength, readTimeout);
    if (reply.status != comm::IoStatus::Ok && reply.status != comm::IoStatus::Timeout) return std::nullopt;
    return !reply.bytes.empty() && comm::isProbeMcReply(reply.bytes, true);
}

}  // namespace

void TForm2::BMClick(QObject* Sender) { makerButtonClick(PlcMaker::Mitsubishi, Sender); }
void TForm2::BKClick(QObject* Sender) { makerButtonClick(PlcMaker::Keyence, Sender); }
void TForm2::BOClick(QObject* Sender) { makerButtonClick(PlcMaker::Omron, Sender); }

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
    // The poll thread reads the transports through copies: each is the transport
    // of the connection made (taken when a maker button connects, and when a
    // transport switch has disconnected), never a switch flipped under a
    // connection still in use. The scan time follows its field.
    s.Tcp1On = TCP1->isChecked() ? 1 : 0;
    s.Tcp2On = TCP2->isChecked() ? 1 : 0;
    auto scanTime = [this, &s] {
        // A text that is not a pause of 0..10000 ms keeps the last valid one.
        s.ScanTimeMs = morvek::input::ScanTimeFromText(SCANTIME->text(), s.ScanTimeMs);
    };
    connect(SCANTIME, &QLineEdit::textChanged, this, scanTime);
    scanTime();
}

void TForm2::TCP1Click(QObject*) {
    MonitorState& s = State();
    if (s.Plc1Mitsubishi == 1) BMClick(BM);
    if (s.Plc1Keyence == 1) BKClick(BK);
    if (s.Plc1Omron == 1) BOClick(BO);
    s.Tcp1On = TCP1->isChecked() ? 1 : 0;
}

void TForm2::TCP2Click(QObject*) {
    MonitorState& s = State();
    if (s.Plc2Mitsubishi == 1) BMClick(BM2);
    if (s.Plc2Keyence == 1) BKClick(BK2);
    if (s.Plc2Omron == 1) BOClick(BO2);
    s.Tcp2On = TCP2->isChecked() ? 1 : 0;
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

void TForm2::makerButtonClick(PlcMaker maker, QObject* Sender) {
    if (Sender == BM2 || Sender == BK2 || Sender == BO2) {
        plc2MakerButtonClick(maker);
        return;
    }
    MonitorState& s = State();
    using comm::IoStatus;

    struct Params {
        StyledButton* button;
        QString code;
        MonitorState::Flag* flag;
        PageTable<QString>* pageSet;
        QString defaultStart;
        QString* startDevice;
        std::chrono::milliseconds udpTimeout;
        QString tcpFailure;
    };
    const Params m = maker == PlcMaker::Mitsubishi
                         ? Params{BM, "BM", &s.Plc1Mitsubishi, &s.PageSetMitsubishi, "X0", &s.StartDeviceMitsubishi,
                                  connectTimings_.udpReceiveMc, kCannotConnect}
                     : maker == PlcMaker::Keyence
                         ? Params{BK, "BK", &s.Plc1Keyence, &s.PageSetKeyence, "X0", &s.StartDeviceKeyence,
                                  connectTimings_.udpReceiveMc, kKeyenceTcpError}
                         : Params{BO, "BO", &s.Plc1Omron, &s.PageSetOmron, "0", &s.StartDeviceOmron,
                                  connectTimings_.udpReceiveOmron, kCannotConnect};
    const bool omron = maker == PlcMaker::Omron;
    const bool plc1Button = Sender == m.button;

    // 1. PLC1 button without an address: nothing to do.
    if (plc1Button && TIP->text().isEmpty()) return;

    // 2. A first selection.
    if (s.SelectedRow == 0) {
        Panel[1]->setFill(MonitorState::ColorBlack);
        Panel[1]->setStroke(MonitorState::ColorBlack);
        s.PrevSelectedRow = 1;
        s.SelectedRow = 1;
    }

    // 3. Pause monitoring; the PLC2 buttons stop here.
    s.OfflineMode = 0;
    s.Monitoring = 0;
    s.WordWritePending = 0;
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
    s.OutputArmed = 0;
    if (!plc1Button) return;
    // PLC1's connection is dropped or replaced from here on: a pass still
    // holding the old one keeps its faults to itself.
    ++s.Plc1Generation;

    // 4. Pressed while PLC1 has a maker: disconnect, keeping the rows in page 1.
    if (s.plc1HasMaker()) {
        for (int n = 1; n <= RowCount; ++n) {
            const QString text = TDB[n]->text();
            if (s.Plc1Mitsubishi == 1) s.PageSetMitsubishi[1][n] = text;
            if (s.Plc1Keyence == 1) s.PageSetKeyence[1][n] = text;
            if (s.Plc1Omron == 1) s.PageSetOmron[1][n] = text;
        }
        ResetGrid();
        // No row is polled any more: no fault mark stays.
        for (int n = 1; n <= RowCount; ++n) TDB[n]->setFill(MonitorState::ColorWhite);
        s.clearPlc1Makers();
        for (const char* name : {"BM", "BO", "BK"}) ChangeFillColor(QString::fromLatin1(name), MonitorState::ColorGrey, 0);
        if (maker == PlcMaker::Mitsubishi) TDB0->setText(QStringLiteral("X0"));
        ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
        BOK->setText(QStringLiteral("ENT"));
        return;
    }

    // 5. The other makers are not chosen.
    const std::pair<PlcMaker, const char*> others[] = {
        {PlcMaker::Mitsubishi, "BM"}, {PlcMaker::Keyence, "BK"}, {PlcMaker::Omron, "BO"}};
    for (const auto& [other, name] : others) {
        if (other == maker) continue;
        (other == PlcMaker::Mitsubishi ? s.Plc1Mitsubishi : other == PlcMaker::Keyence ? s.Plc1Keyence : s.Plc1Omron) = 0;
        ChangeFillColor(QString::fromLatin1(name), MonitorState::ColorGrey, 0);
    }

    // 6. An address without a port chooses the maker off-line.
    auto chooseOffline = [&] {
        ChangeFillColor(m.code, MonitorState::ColorYellow, 0);
        *m.flag = 1;
        s.OfflineMode = 1;
    };
    if (!TIP->text().isEmpty() && TP->text().isEmpty()) {
        chooseOffline();
        s.Plc1MakerCode = m.code;
        s.PageDevices = *m.pageSet;
        const int page = s.CurrentPage;
        if (page >= 1 && page <= PageCount)
            for (int n = 1; n <= RowCount; ++n) TDB[n]->setText(s.PageDevices[page][n]);
        return;
    }

    // 7. Address and port.
    const QString host = TIP->text();
    const int port = StrToIntInRange(TP->text(), kPortMin, kPortMax);
    {
        std::lock_guard guard(s.lock);
        s.Plc1Host = host;
    }
    s.Plc1Port = port;
    const auto port16 = static_cast<std::uint16_t>(port);
    const std::string hostText = host.toStdString();

    // 8. Omron: the FINS node numbers over UDP.
    std::optional<std::uint8_t> plcNode;
    std::uint8_t ownNode = 0;
    if (omron) {
        if (NODE->text().isEmpty()) NODE->setText(lastOctet(ownIpv4Towards(host, port16)));
        ownNode = static_cast<std::uint8_t>(StrToIntInRange(NODE->text(), kNodeMin, kNodeMax));
        plcNode = comm::finsNodeFromHost(hostText);
        std::lock_guard guard(s.lock);
        s.FinsOwnNode = QByteArray(1, static_cast<char>(ownNode));
        s.Plc1FinsNode = plcNode ? QByteArray(1, static_cast<char>(*plcNode)) : QByteArray();
    }

    // 9. and 10. Open the transport and probe.
    const bool tcp = TCP1->isChecked();
    const auto settle = [this] { pause(connectTimings_.settle); };
    bool probed = false;
    if (tcp) {
        std::shared_ptr<comm::TcpClient> old;
        {
            std::lock_guard guard(s.lock);
            old = std::move(s.Plc1TcpClient);
        }
        if (old) {
            old.reset();
            pause(connectTimings_.settle);
        }
        auto client = std::make_shared<comm::TcpClient>();
        if (client->connect(hostText, port16, connectTimings_.tcpConnect) != IoStatus::Ok) {
            dialogs().showMessage(m.tcpFailure);
            return;
        }
        {
            std::lock_guard guard(s.lock);
            s.Plc1TcpClient = client;
        }
        if (omron) {
            const auto nodes = exchangeFinsNodes(*client, connectTimings_.tcpRead, settle);
            if (!nodes) {
                dialogs().showMessage(kCannotConnect);
                return;
            }
            s.Plc1FinsClientNode = nodes->clientNode;
            s.Plc1FinsServerNode = nodes->serverNode;
            probed = true;
        } else {
            const std::optional<bool> answered = probeMcOverTcp(*client, connectTimings_.tcpRead);
            if (!answered) return;
            probed = *answered;
        }
    } else {
        // An address that is no IP address names no PLC to send to (names are
        // not looked up): say so, rather than fail silently or choose off-line.
        if (!isUsableHost(hostText)) {
            dialogs().showMessage(kCannotConnect);
            return;
        }
        auto client = std::make_shared<comm::UdpClient>(morvek::poll::kUdpBufferSize, m.udpTimeout);
        client->open();
        {
            std::lock_guard guard(s.lock);
            s.UdpClient = client;
        }
        if (omron) {
            // A PLC address without a last octet names no FINS node to ask.
            if (!plcNode) {
                dialogs().showMessage(kCannotConnect);
                return;
            }
            const comm::FinsRoute route{*plcNode, ownNode};
            if (client->send(hostText, port16, comm::buildProbeFinsEcho(route)) != IoStatus::Ok) {
                chooseOffline();
                return;
            }
            const comm::Received reply = client->receive();
            if (reply.bytes.empty() || !comm::isProbeFinsEchoReply(reply.bytes, route)) {
                dialogs().showMessage(kCannotConnect);
                return;
            }
            probed = true;
        } else {
            if (client->send(hostText, port16, comm::probeMcRequest()) != IoStatus::Ok) return;
            const comm::Received reply = client->receive();
            if (reply.status != IoStatus::Ok && reply.status != IoStatus::Timeout) return;
            probed = !reply.bytes.empty() && comm::isProbeMcReply(reply.bytes, false);
        }
    }

    // 12. No reply or a wrong one.
    if (!probed) {
        dialogs().showMessage(kCannotConnect);
        return;
    }

    // 11. Connected.
    ChangeFillColor(m.code, MonitorState::ColorCyan, 0);
    BOK->setText(QStringLiteral("ENT"));
    *m.flag = 1;
    // A fault of an earlier connection is no fault of this one.
    s.Plc1Lost = 0;
    s.Tcp1On = tcp ? 1 : 0;
    if (tcp) s.ReconnectTcp1 = 1;
    else s.RenewUdpClient = 1;
    EnableRowFields();
    if (s.PollThreadCreated == 0) {
        auto* thread = new TMyThread(this, s, pollTimings_);
        s.PollThread = thread;
        s.PollThreadCreated = 1;
        thread->start();
    }

    const bool mcLabels = !omron;
    s.HexBitLabels = mcLabels ? 1 : 0;
    FCH15->setText(mcLabels ? QStringLiteral("0-15") : QStringLiteral("0-F"));
    for (int k = 1; k <= RowCount; ++k) {
        const QString decimal = QString::number(k - 1);
        const QString hex = QString::number(k - 1, 16).toUpper();
        Lab[k]->setText(mcLabels ? decimal : hex);
        for (int r = 1; r <= RowCount; ++r) BitButton[r][k]->setText(mcLabels ? hex : decimal);
    }

    if (s.Plc1MakerCode != m.code) {
        TDB0->setText(m.defaultStart);
        for (int n = 1; n <= RowCount; ++n) TDB[n]->setText((*m.pageSet)[1][n]);
    } else {
        TDB0->setText(*m.startDevice);
    }
    if (TDB0->text().isEmpty()) TDB0->setText(m.defaultStart);
    for (int n = 1; n <= RowCount; ++n)
        if (TDB[n]->text().isEmpty()) TDB[n]->setText((*m.pageSet)[1][n]);

    s.Plc1MakerCode = m.code;
    BOK->setFocus();
    s.Monitoring = 1;
}

// PLC2's maker buttons: the same connection as PLC1's (probe, node exchange,
// transports) with PLC2's fields, clients and generation. PLC1's rows, pages
// and start device stay as they are, and PLC1's polling goes on afterwards.
void TForm2::plc2MakerButtonClick(PlcMaker maker) {
    MonitorState& s = State();
    using comm::IoStatus;

    struct Params {
        QString code;
        MonitorState::Flag* flag;
        std::chrono::milliseconds udpTimeout;
        QString tcpFailure;
    };
    const Params m = maker == PlcMaker::Mitsubishi ? Params{"BM2", &s.Plc2Mitsubishi, connectTimings_.udpReceiveMc,
                                                            kCannotConnect2}
                     : maker == PlcMaker::Keyence  ? Params{"BK2", &s.Plc2Keyence, connectTimings_.udpReceiveMc,
                                                            kKeyenceTcpError2}
                                                   : Params{"BO2", &s.Plc2Omron, connectTimings_.udpReceiveOmron,
                                                            kCannotConnect2};
    const bool omron = maker == PlcMaker::Omron;

    // 1. No address: nothing to do.
    if (TIP2->text().isEmpty()) return;

    // 2. A first selection.
    if (s.SelectedRow == 0) {
        Panel[1]->setFill(MonitorState::ColorBlack);
        Panel[1]->setStroke(MonitorState::ColorBlack);
        s.PrevSelectedRow = 1;
        s.SelectedRow = 1;
    }

    // 3. Pause monitoring while PLC2's connection changes; whatever the
    // outcome, polling resumes as it was (and for PLC2 once it is connected).
    const bool wasMonitoring = s.Monitoring == 1;
    s.Monitoring = 0;
    s.WordWritePending = 0;
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
    s.OutputArmed = 0;
    bool connected = false;
    struct Resume {
        MonitorState& s;
        const bool& was;
        const bool& now;
        ~Resume() {
            if (was || now) s.Monitoring = 1;
        }
    } resume{s, wasMonitoring, connected};
    // PLC2's connection is dropped or replaced from here on.
    ++s.Plc2Generation;

    auto dropClients = [&s] {
        std::shared_ptr<comm::TcpClient> tcp;
        std::shared_ptr<comm::UdpClient> udp;
        {
            std::lock_guard guard(s.lock);
            tcp = std::move(s.Plc2TcpClient);
            udp = std::move(s.Plc2UdpClient);
        }
    };

    // 4. Pressed while PLC2 has a maker: disconnect PLC2 only.
    if (s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1 || s.Plc2Omron == 1) {
        s.clearPlc2Makers();
        for (const char* name : {"BM2", "BO2", "BK2"}) ChangeFillColor(QString::fromLatin1(name), MonitorState::ColorGrey, 0);
        dropClients();
        return;
    }

    // 5. The other makers are not chosen.
    s.clearPlc2Makers();
    for (const char* name : {"BM2", "BO2", "BK2"})
        if (m.code != QLatin1String(name)) ChangeFillColor(QString::fromLatin1(name), MonitorState::ColorGrey, 0);

    // 6. An address without a port chooses the maker off-line: marked, not polled.
    if (TP2->text().isEmpty()) {
        ChangeFillColor(m.code, MonitorState::ColorYellow, 0);
        s.Plc2Port = 0;
        *m.flag = 1;
        return;
    }

    // 7. Address and port.
    const QString host = TIP2->text();
    const int port = StrToIntInRange(TP2->text(), kPortMin, kPortMax);
    {
        std::lock_guard guard(s.lock);
        s.Plc2Host = host;
    }
    s.Plc2Port = port;
    const auto port16 = static_cast<std::uint16_t>(port);
    const std::string hostText = host.toStdString();

    // 8. Omron: the FINS node numbers over UDP (the panel's own node is shared).
    std::optional<std::uint8_t> plcNode;
    std::uint8_t ownNode = 0;
    if (omron) {
        if (NODE->text().isEmpty()) NODE->setText(lastOctet(ownIpv4Towards(host, port16)));
        ownNode = static_cast<std::uint8_t>(StrToIntInRange(NODE->text(), kNodeMin, kNodeMax));
        plcNode = comm::finsNodeFromHost(hostText);
        std::lock_guard guard(s.lock);
        s.FinsOwnNode = QByteArray(1, static_cast<char>(ownNode));
        s.Plc2FinsNode = plcNode ? QByteArray(1, static_cast<char>(*plcNode)) : QByteArray();
    }

    // 9. and 10. Open the transport and probe.
    const bool tcp = TCP2->isChecked();
    const auto settle = [this] { pause(connectTimings_.settle); };
    bool probed = false;
    dropClients();
    if (tcp) {
        auto client = std::make_shared<comm::TcpClient>();
        if (client->connect(hostText, port16, connectTimings_.tcpConnect) != IoStatus::Ok) {
            dialogs().showMessage(m.tcpFailure);
            return;
        }
        {
            std::lock_guard guard(s.lock);
            s.Plc2TcpClient = client;
        }
        if (omron) {
            const auto nodes = exchangeFinsNodes(*client, connectTimings_.tcpRead, settle);
            if (!nodes) {
                dialogs().showMessage(kCannotConnect2);
                return;
            }
            s.Plc2FinsClientNode = nodes->clientNode;
            s.Plc2FinsServerNode = nodes->serverNode;
            probed = true;
        } else {
            const std::optional<bool> answered = probeMcOverTcp(*client, connectTimings_.tcpRead);
            if (!answered) return;
            probed = *answered;
        }
    } else {
        if (!isUsableHost(hostText)) {
            dialogs().showMessage(kCannotConnect2);
            return;
        }
        auto client = std::make_shared<comm::UdpClient>(morvek::poll::kUdpBufferSize, m.udpTimeout);
        client->open();
        {
            std::lock_guard guard(s.lock);
            s.Plc2UdpClient = client;
        }
        if (omron) {
            if (!plcNode) {
                dialogs().showMessage(kCannotConnect2);
                return;
            }
            const comm::FinsRoute route{*plcNode, ownNode};
            if (client->send(hostText, port16, comm::buildProbeFinsEcho(route)) != IoStatus::Ok) {
                dialogs().showMessage(kCannotConnect2);
                return;
            }
            const comm::Received reply = client->receive();
            if (reply.bytes.empty() || !comm::isProbeFinsEchoReply(reply.bytes, route)) {
                dialogs().showMessage(kCannotConnect2);
                return;
            }
            probed = true;
        } else {
            if (client->send(hostText, port16, comm::probeMcRequest()) != IoStatus::Ok) return;
            const comm::Received reply = client->receive();
            if (reply.status != IoStatus::Ok && reply.status != IoStatus::Timeout) return;
            probed = !reply.bytes.empty() && comm::isProbeMcReply(reply.bytes, false);
        }
    }

    // 12. No reply or a wrong one.
    if (!probed) {
        dropClients();
        dialogs().showMessage(kCannotConnect2);
        return;
    }

    // 11. Connected: PLC2's rows are polled from the next cycle on.
    ChangeFillColor(m.code, MonitorState::ColorCyan, 0);
    *m.flag = 1;
    s.Tcp2On = tcp ? 1 : 0;
    if (tcp) s.ReconnectTcp2 = 1;
    else s.RenewUdpClient2 = 1;
    EnableRowFields();
    if (s.PollThreadCreated == 0) {
        auto* thread = new TMyThread(this, s, pollTimings_);
        s.PollThread = thread;
        s.PollThreadCreated = 1;
        thread->start();
    }
    connected = true;
}
