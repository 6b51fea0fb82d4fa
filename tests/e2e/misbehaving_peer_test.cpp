// The real window against small fake MC servers that misbehave: one that sends
// every reply twice over TCP, and UDP servers that answer from a port other
// than the one asked. No row may ever show a word that is not its own device's.

#include <algorithm>
#include <asio.hpp>
#include <map>
#include <thread>

#include "comm/mc_frame.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "support/two_port_udp_peer.h"
#include "ui/widgets.h"

namespace {

using asio::ip::tcp;
using asio::ip::udp;
using morvek::comm::Bytes;
using Millis = std::chrono::milliseconds;

const QString kConnectionLost = QStringLiteral("PLC1が切断されました。再接続してください。");

// The word a fake server gives for a device: its number plus one, so that a
// value names the device it was read from.
std::uint16_t wordOf(std::uint32_t deviceNumber) { return static_cast<std::uint16_t>(deviceNumber + 1); }

// The answer of a well-behaved MC server: the probe's error reply, or a
// one-word read's reply carrying wordOf(device number).
Bytes mcAnswer(const Bytes& request) {
    if (request == morvek::comm::probeMcRequest()) return morvek::comm::probeMcExpectedReply();
    if (request.size() != 21) {
        // Any other command (a random read of the whole screen, say) is refused
        // with C059, as by a PLC that does not know it.
        Bytes refused{0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0B, 0x00, 0x59, 0xC0,
                      0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
        if (request.size() >= 15) std::copy(request.begin() + 11, request.begin() + 15, refused.begin() + 16);
        return refused;
    }
    const std::uint32_t number = request[15] | (request[16] << 8) | (request[17] << 16);
    const std::uint16_t word = wordOf(number);
    Bytes reply{0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00};
    reply.push_back(static_cast<std::uint8_t>(word));
    reply.push_back(static_cast<std::uint8_t>(word >> 8));
    return reply;
}

// An MC server over TCP that sends every answer twice, in two writes, as a
// peer repeating its replies does. Any number of connections.
class RepeatingTcpServer {
public:
    RepeatingTcpServer() : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~RepeatingTcpServer() {
        io_.stop();
        thread_.join();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io) {}
        tcp::socket socket;
        std::array<std::uint8_t, 256> buffer{};
    };
    void accept() {
        auto connection = std::make_shared<Connection>(io_);
        acceptor_.async_accept(connection->socket, [this, connection](const std::error_code& ec) {
            if (ec) return;
            std::error_code ignored;
            connection->socket.set_option(tcp::no_delay(true), ignored);
            serve(connection);
            accept();
        });
    }
    // One request per read: the panel has one request outstanding at a time.
    void serve(const std::shared_ptr<Connection>& connection) {
        connection->socket.async_read_some(asio::buffer(connection->buffer),
                                           [this, connection](const std::error_code& ec, std::size_t n) {
                                               if (ec) return;
                                               const Bytes answer = mcAnswer(
                                                   Bytes(connection->buffer.begin(),
                                                         connection->buffer.begin() + static_cast<std::ptrdiff_t>(n)));
                                               std::error_code ignored;
                                               asio::write(connection->socket, asio::buffer(answer), ignored);
                                               asio::write(connection->socket, asio::buffer(answer), ignored);
                                               serve(connection);
                                           });
    }

    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

// An MC server over UDP that answers the probe from its own port and sends
// 0xBEEF from a second port before each read's answer; the answer itself comes
// from its own port, or, spoofing, only from the second port.
constexpr std::uint16_t kStrayWord = 0xBEEF;

morvek::test::TwoPortUdpPeer::Script spoofingMcServer(bool answersFromOwnPort) {
    return [answersFromOwnPort](const Bytes& request, morvek::test::TwoPortUdpPeer::Reply& reply) {
        const Bytes answer = mcAnswer(request);
        // The probe's answer, and a refusal (no word to spoof), come from the own port.
        if (request == morvek::comm::probeMcRequest() || answer.size() != 13) {
            reply.fromOwnPort(answer);
            return;
        }
        Bytes stray = answer;
        stray[11] = static_cast<std::uint8_t>(kStrayWord);
        stray[12] = static_cast<std::uint8_t>(kStrayWord >> 8);
        reply.fromOtherPort(stray);
        if (!answersFromOwnPort) return;
        std::this_thread::sleep_for(Millis(2));  // the stray is there first
        reply.fromOwnPort(answer);
    };
}

class MisbehavingPeerTest : public FormFixture {
protected:
    TForm2& createWindow() {
        form = std::make_unique<TForm2>(plcsimOptions());
        TForm2& f = showForm();
        // Records every value a row shows that is not its own device's word.
        for (int n = 1; n <= RowCount; ++n) {
            QObject::connect(f.TD[n], &QLineEdit::textChanged, [this, n](const QString& text) {
                if (text.isEmpty()) return;
                const auto device =
                    morvek::comm::parseMcDevice(morvek::comm::McMaker::Mitsubishi, form->TDB[n]->text().toStdString());
                if (!device || text == QLatin1String("0")) return;  // the grid's own reset
                if (text.toInt() != wordOf(device->number))
                    wrongValues.append(QStringLiteral("row %1 (%2): %3").arg(n).arg(form->TDB[n]->text(), text));
                else
                    ++rightValues;
            });
        }
        return f;
    }
    void pressMitsubishi(std::uint16_t port, bool tcp) {
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(port));
        form->TCP1->setIsChecked(tcp);
        // A scan pause long beside a loopback reply's copy: any copy is there
        // before the next request goes out.
        form->SCANTIME->setText("30");
        QTest::mouseClick(form->BM, Qt::LeftButton);
    }

    QStringList wrongValues;
    int rightValues = 0;
};

TEST_F(MisbehavingPeerTest, RepliesSentTwiceOverTcpShiftNoRowAndDropThePlc) {
    RepeatingTcpServer server;
    TForm2& f = createWindow();
    pressMitsubishi(server.port(), true);
    ASSERT_TRUE(f.State().plc1HasMaker()) << "a probe reply cut to its length connects";
    ASSERT_WAIT_TRUE(dialogs.messages.contains(kConnectionLost), 5000);
    EXPECT_EQ(f.BM->fill(), MonitorState::ColorGrey);
    EXPECT_EQ(f.BOK->fill(), MonitorState::ColorPink);
    EXPECT_FALSE(f.State().plc1HasMaker());
    EXPECT_TRUE(wrongValues.isEmpty()) << wrongValues.join(" | ").toStdString();
}

TEST_F(MisbehavingPeerTest, OverUdpOnlyThePlcsOwnPortIsBelieved) {
    struct Case {
        const char* name;
        bool answersFromOwnPort;
    };
    const Case cases[] = {{"a stray from another port before each answer", true},
                          {"every answer from another port", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvek::test::TwoPortUdpPeer server(spoofingMcServer(c.answersFromOwnPort));
        TForm2& f = createWindow();
        wrongValues.clear();
        rightValues = 0;
        pressMitsubishi(server.port(), false);
        ASSERT_TRUE(f.State().plc1HasMaker()) << "the probe is answered from the PLC's port";
        EXPECT_EQ(f.BM->fill(), MonitorState::ColorCyan);
        if (c.answersFromOwnPort) {
            // Each row's value is shown once; a further cycle shows nothing else.
            ASSERT_WAIT_TRUE(rightValues >= RowCount, 8000);
            QTest::qWait(600);
        } else {
            // No answer comes from the PLC: the UDP fault shows, with the PLC named.
            ASSERT_WAIT_TRUE(f.BOK->text() == "PLC1", 5000);
            EXPECT_EQ(f.BOK->fill(), MonitorState::ColorYellow);
            QTest::qWait(300);
            EXPECT_EQ(rightValues, 0);
        }
        EXPECT_TRUE(wrongValues.isEmpty()) << wrongValues.join(" | ").toStdString();
        destroyForm();
    }
}

}  // namespace
