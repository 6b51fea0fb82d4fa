// The real window's connection against the simulator or a small fake peer on
// loopback: what makes a connection, which numbers are refused, status marks
// that follow the present, a stale loss that must not drop a new connection,
// and closing at once whatever the PLC does.

#include <QElapsedTimer>
#include <QFileInfo>
#include <asio.hpp>
#include <thread>

#include "support/qt_wait.h"
#include "comm/test_hex.h"
#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

using morvek::plcsim::ReplyFaultMode;
using Millis = std::chrono::milliseconds;
using asio::ip::tcp;

enum class Maker { Mitsubishi, Keyence, Omron };

// A TCP server that takes one connection, reads the node address request and
// answers it with the given bytes; the connection stays open until the server goes.
class FakeFinsServer {
public:
    explicit FakeFinsServer(morvek::comm::Bytes reply)
        : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)), socket_(io_) {
        thread_ = std::thread([this, reply = std::move(reply)] {
            std::error_code ec;
            acceptor_.accept(socket_, ec);
            if (ec) return;
            std::array<std::uint8_t, 20> request{};
            asio::read(socket_, asio::buffer(request), ec);
            if (!ec) asio::write(socket_, asio::buffer(reply), ec);
        });
    }
    ~FakeFinsServer() {
        std::error_code ignored;
        acceptor_.close(ignored);  // releases an accept that never got a client
        thread_.join();
        socket_.close(ignored);
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    tcp::socket socket_;
    std::thread thread_;
};

class WindowConnectionTest : public FormFixture {
protected:
    // Short time-outs keep the fault tests quick; long ones show that closing
    // never waits for them.
    TForm2& createWindow(Millis socketWait = Millis(400)) {
        FormOptions options = plcsimOptions();
        options.pollTimings.tcpConnect = socketWait;
        options.pollTimings.tcpRead = socketWait;
        options.pollTimings.udpReceive = socketWait;
        form = std::make_unique<TForm2>(options);
        return showForm();
    }
    StyledButton* makerButton(Maker m) {
        return m == Maker::Mitsubishi ? form->BM : m == Maker::Keyence ? form->BK : form->BO;
    }
    std::uint16_t portFor(Maker m, bool tcp) const {
        const auto p = sim.ports();
        return m == Maker::Omron ? (tcp ? p.finsTcp : p.finsUdp) : (tcp ? p.mcTcp : p.mcUdp);
    }
    void press(Maker m, bool tcp, const QString& port, const QString& node = QStringLiteral("20")) {
        form->TIP->setText("127.0.0.1");
        form->TP->setText(port);
        form->NODE->setText(node);
        form->TCP1->setIsChecked(tcp);
        QTest::mouseClick(makerButton(m), Qt::LeftButton);
    }
    void press(Maker m, bool tcp) { press(m, tcp, QString::number(portFor(m, tcp))); }

    morvek::plcsim::Simulator sim;
};

const QString kCannotConnect = QStringLiteral("PLC1に接続出来ません");
const QString kConnectionLost = QStringLiteral("PLC1が切断されました。再接続してください。");

TEST_F(WindowConnectionTest, FinsTcpConnectsOnlyOnAGrantedNodeAddressReply) {
    struct Case {
        const char* name;
        const char* reply;
        bool connects;
    };
    const Case cases[] = {
        {"granted", "46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 15 00 00 00 0A", true},
        {"an HTTP server", "48 54 54 50 2F 31 2E 31 20 34 30 30 20 42 61 64 20 52 65 71 75 65 73 74", false},
        {"an MC PLC", "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 06 19 00 00 00 00 00 00", false},
        {"refused: node in use", "46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 21 00 00 00 15 00 00 00 0A", false},
        {"a FINS/TCP error frame", "46 49 4E 53 00 00 00 10 00 00 00 03 00 00 00 01 00 00 00 15 00 00 00 0A", false},
        {"announces more than it sends", "46 49 4E 53 00 00 00 20 00 00 00 01 00 00 00 00 00 00 00 15 00 00 00 0A",
         false},
    };
    TForm2& f = createWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        FakeFinsServer server(morvek::test::hex(c.reply));
        press(Maker::Omron, true, QString::number(server.port()));
        if (c.connects) {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
            EXPECT_EQ(f.State().Plc1Omron, 1);
            const auto route = f.State().Link1.clients().route;
            ASSERT_TRUE(route.has_value());
            EXPECT_EQ(route->panelNode, 0x15);
            EXPECT_EQ(route->plcNode, 0x0A);
            QTest::mouseClick(f.BO, Qt::LeftButton);  // disconnect for the next case
        } else {
            EXPECT_EQ(dialogs.messages, QStringList({kCannotConnect}));
            EXPECT_EQ(f.State().Plc1Omron, 0);
            EXPECT_EQ(f.State().Monitoring, 0);
            EXPECT_EQ(f.BO->fill(), MonitorState::ColorGrey);
        }
    }
}

TEST_F(WindowConnectionTest, AnMcProbeReplyInTwoSegmentsConnects) {
    sim.start();
    sim.setReplyFault(ReplyFaultMode::SplitReply);
    TForm2& f = createWindow();
    for (Maker m : {Maker::Mitsubishi, Maker::Keyence}) {
        dialogs.messages.clear();
        press(m, true);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        EXPECT_TRUE(f.State().plc1HasMaker());
        EXPECT_EQ(makerButton(m)->fill(), MonitorState::ColorCyan);
        QTest::mouseClick(makerButton(m), Qt::LeftButton);  // disconnect
    }
}

// A number the field cannot carry is refused with the conversion error; it is
// never wrapped into another port or node that might answer.
TEST_F(WindowConnectionTest, PortsAndNodesOutOfRangeAreRefusedNeverWrapped) {
    sim.start();
    TForm2& f = createWindow();
    const int mcUdp = sim.ports().mcUdp;
    const int finsUdp = sim.ports().finsUdp;
    struct Case {
        const char* name;
        Maker maker;
        QString port;
        QString node;
    };
    const Case cases[] = {
        {"port wrapping onto the PLC's", Maker::Mitsubishi, QString::number(mcUdp + 65536), "20"},
        {"port 0", Maker::Keyence, "0", "20"},
        {"negative port", Maker::Mitsubishi, "-1", "20"},
        {"port 65536", Maker::Mitsubishi, "65536", "20"},
        {"node 0", Maker::Omron, QString::number(finsUdp), "0"},
        {"node 255", Maker::Omron, QString::number(finsUdp), "255"},
        {"node wrapping onto 44", Maker::Omron, QString::number(finsUdp), "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        sim.clearRequests();
        press(c.maker, false, c.port, c.node);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].contains("is not a valid value")) << dialogs.messages[0].toStdString();
        EXPECT_FALSE(f.State().plc1HasMaker());
        EXPECT_EQ(f.State().Monitoring, 0);
        EXPECT_EQ(sim.requestCount(), 0u) << "nothing was sent";
    }
    // The edges of the ranges are good numbers.
    dialogs.messages.clear();
    press(Maker::Omron, false, QString::number(finsUdp), "254");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(f.State().Plc1Omron, 1);
}

TEST_F(WindowConnectionTest, EntReturnsToCyanOnceEveryRowReadsGoodAgain) {
    sim.start();
    TForm2& f = createWindow();
    press(Maker::Mitsubishi, false);
    ASSERT_WAIT_EQ(f.BOK->fill(), MonitorState::ColorCyan, 3000);
    sim.setReplyFault(ReplyFaultMode::ErrorEndCode);
    ASSERT_WAIT_EQ(f.BOK->fill(), MonitorState::ColorPink, 3000);
    ASSERT_WAIT_EQ(f.TDB[16]->fill(), MonitorState::ColorPink, 3000);
    sim.clearFaults();
    ASSERT_WAIT_EQ(f.BOK->fill(), MonitorState::ColorCyan, 3000);
    EXPECT_EQ(f.State().Plc1Lost, 0);
    for (int n = 1; n <= RowCount; ++n) EXPECT_EQ(f.TDB[n]->fill(), MonitorState::ColorWhite) << "row " << n;
}

TEST_F(WindowConnectionTest, AReconnectAfterALossShowsEntCyan) {
    sim.start();
    TForm2& f = createWindow();
    press(Maker::Mitsubishi, true);
    ASSERT_WAIT_EQ(f.BOK->fill(), MonitorState::ColorCyan, 3000);
    sim.setCloseAfter(1);
    ASSERT_WAIT_EQ(dialogs.messages, QStringList({kConnectionLost}), 3000);
    EXPECT_EQ(f.BOK->fill(), MonitorState::ColorPink);
    sim.setCloseAfter(std::nullopt);
    press(Maker::Mitsubishi, true);
    ASSERT_EQ(f.State().Plc1Mitsubishi, 1);
    ASSERT_WAIT_EQ(f.BOK->fill(), MonitorState::ColorCyan, 3000);
    EXPECT_EQ(f.State().Plc1Lost, 0);
}

// The operator reconnects while a pass still waits on the silent old
// connection: when that wait ends, the new connection stays.
TEST_F(WindowConnectionTest, AStaleLossNeverDropsANewConnection) {
    sim.start();
    TForm2& f = createWindow();
    press(Maker::Mitsubishi, true);
    ASSERT_WAIT_TRUE(sim.requestCount() >= 5, 3000);
    sim.setSilent(true);
    const std::size_t asked = sim.requestCount();
    ASSERT_WAIT_TRUE(sim.requestCount() > asked, 3000);  // a pass waits in vain
    QTest::mouseClick(f.BM, Qt::LeftButton);                      // disconnect
    sim.setSilent(false);
    QTest::mouseClick(f.BM, Qt::LeftButton);  // connect again
    ASSERT_EQ(f.State().Plc1Mitsubishi, 1);
    QTest::qWait(1000);  // well past the old pass's 400 ms wait
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
    EXPECT_EQ(f.State().Monitoring, 1);
    EXPECT_EQ(f.BM->fill(), MonitorState::ColorCyan);
    EXPECT_EQ(f.BOK->fill(), MonitorState::ColorCyan);
    sim.setWord("X20", 9);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("9"), 3000);
}

TEST_F(WindowConnectionTest, APinkDeviceFieldTurnsWhiteWhenItsRowIsNoLongerPolled) {
    sim.start();
    TForm2& f = createWindow();
    press(Maker::Mitsubishi, false);
    f.TDB[2]->setText("Q5");
    f.TDB[10]->setText("Q6");
    f.TDB[3]->setText("Q7");
    ASSERT_WAIT_EQ(f.TDB[2]->fill(), MonitorState::ColorPink, 3000);
    ASSERT_WAIT_EQ(f.TDB[10]->fill(), MonitorState::ColorPink, 3000);
    ASSERT_WAIT_EQ(f.TDB[3]->fill(), MonitorState::ColorPink, 3000);

    // Routed to PLC2, which has no maker: row 10 is not polled.
    f.RowSwitch[10]->setIsChecked(true);
    f.Switch9Click(f.RowSwitch[10]);
    ASSERT_WAIT_EQ(f.TDB[10]->fill(), MonitorState::ColorWhite, 3000);

    // Paged away while polling stays stopped: the mark belonged to the old text.
    f.State().Monitoring = 0;
    f.TDB[2]->setText("X10");
    EXPECT_EQ(f.TDB[2]->fill(), MonitorState::ColorWhite);

    // Disconnected: no row is polled.
    f.State().Monitoring = 1;
    QTest::mouseClick(f.BM, Qt::LeftButton);
    ASSERT_FALSE(f.State().plc1HasMaker());
    for (int n = 1; n <= RowCount; ++n) EXPECT_EQ(f.TDB[n]->fill(), MonitorState::ColorWhite) << "row " << n;
    QTest::qWait(100);
    EXPECT_EQ(f.TDB[3]->fill(), MonitorState::ColorWhite) << "nothing paints it again";
}

// The poll thread learns of a flipped transport switch only once the switch has
// disconnected PLC1, never while the connection of the old transport is in use.
TEST_F(WindowConnectionTest, TheTransportCopyChangesOnlyAfterTheDisconnect) {
    sim.start();
    TForm2& f = createWindow();
    press(Maker::Keyence, true);
    ASSERT_EQ(f.State().Plc1Keyence, 1);
    ASSERT_TRUE(f.State().Link1.tcp());
    int flippedUnderAConnection = 0;
    QObject::connect(f.TCP1, &QAbstractButton::toggled, [&] {
        MonitorState& s = f.State();
        if (s.plc1HasMaker() && !s.Link1.tcp()) ++flippedUnderAConnection;
    });
    QTest::mouseClick(f.TCP1, Qt::LeftButton);
    EXPECT_EQ(flippedUnderAConnection, 0);
    EXPECT_FALSE(f.State().plc1HasMaker());
    EXPECT_FALSE(f.State().Link1.tcp());
}

// Closing ends the poll thread at once, however long its socket call would
// wait, and both files are still written. The time-outs are thirty seconds;
// the bound is generous on purpose: only waiting for a time-out exceeds it.
TEST_F(WindowConnectionTest, ClosingEndsAtOnceAndStillWritesBothFiles) {
    struct Case {
        const char* name;
        Maker maker;
        bool tcp;
        std::optional<std::size_t> answered;  // requests answered before silence; none: always
        bool polling;
    };
    const Case cases[] = {
        {"idle", Maker::Mitsubishi, true, std::nullopt, false},
        {"polling over TCP", Maker::Mitsubishi, true, std::nullopt, true},
        {"polling over UDP", Maker::Omron, false, std::nullopt, true},
        {"silent PLC over TCP", Maker::Keyence, true, 3, true},
        {"silent PLC over UDP", Maker::Mitsubishi, false, 3, true},
        {"silent PLC in a FINS/TCP reconnection", Maker::Omron, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.stop();
        sim.clearFaults();
        sim.clearRequests();
        sim.start();
        QFile::remove(settingsPath());
        QFile::remove(historyPath());
        createWindow(Millis(30000));
        sim.setSilentAfter(c.answered);
        press(c.maker, c.tcp);
        ASSERT_TRUE(form->State().plc1HasMaker());
        if (c.answered) {
            // The thread now waits for a reply that never comes.
            ASSERT_WAIT_TRUE(sim.requestCount() > *c.answered, 3000);
            QTest::qWait(100);
        } else {
            ASSERT_WAIT_TRUE(sim.requestCount() >= 5, 3000);
        }
        if (!c.polling) {
            form->State().Monitoring = 0;
            QTest::qWait(50);
        }
        QElapsedTimer timer;
        timer.start();
        form->close();
        form.reset();
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_TRUE(QFileInfo::exists(settingsPath()));
        EXPECT_TRUE(QFileInfo::exists(historyPath()));
        EXPECT_FALSE(dialogs.messages.contains(kConnectionLost));
    }
}

}  // namespace
