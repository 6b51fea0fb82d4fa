// The connection doctor's box: the usual message first, then what was found
// and what to check, for each kind of failure.

#include <gtest/gtest.h>

#include "comm/connect_doctor.h"

namespace morvek::comm {
namespace {

using K = ConnectFaultKind;

// The default host and port appear in findings as "host:port (TCP|UDP)", so each case can match
// that exact text.
LinkIdentity at(Maker maker, bool tcp, const char* host = "192.168.3.39", std::uint16_t port = 5000) {
    LinkIdentity id;
    id.host = QString::fromLatin1(host);
    id.port = port;
    id.tcp = tcp;
    id.maker = maker;
    return id;
}

TEST(ConnectDoctor, EachFailureSaysWhatWasFoundAndWhatToCheck) {
    // found and check are substrings, so the wording around them may change without breaking a
    // case.
    struct Case {
        ConnectFault fault;
        LinkIdentity where;
        const char* found;  // a piece the finding must hold
        const char* check;  // a piece the advice must hold
    };
    // The same fault can read differently by maker: end code 0xC059 gives a different finding and
    // advice for each of the two makers used. An MC end code of 0 is reported as not a PLC reply.
    // FINS cases carrying a further 0x0401 tell of the refused echo probe as well as the row read.
    const Case cases[] = {
        {{K::Refused, {}}, at(Maker::Mitsubishi, true), "192.168.3.39:5000 (TCP) に接続できません: 待ち受けているものがない", "ポート番号"},
        {{K::NoReply, {}}, at(Maker::Keyence, false), "192.168.3.39:5000 (UDP) から時間内に応答がありません", "ファイアウォール"},
        {{K::NoReply, {}}, at(Maker::Omron, false), "応答がありません", "TCP/UDPの切替"},
        {{K::NotPlcReply, {}}, at(Maker::Mitsubishi, true), "MCプロトコル（3Eフレーム、バイナリ） の応答ではありません",
         "別のプロトコル"},
        {{K::NotPlcReply, {}}, at(Maker::Omron, false), "FINS の応答ではありません", "別のプロトコル"},
        {{K::McEndCode, 0xC059}, at(Maker::Mitsubishi, true),
         "終了コード C059 を返しました: コマンドまたはフレームを受け付けません", "交信データコードをバイナリ"},
        {{K::McEndCode, 0xC059}, at(Maker::Keyence, true), "3EフレームのバイナリMCプロトコルが有効になっていません",
         "MCプロトコル交信を有効"},
        {{K::McEndCode, 0xC05C}, at(Maker::Mitsubishi, false), "終了コード C05C を返しました: 要求の内容に誤りがあります",
         "交信データコード"},
        {{K::McEndCode, 0x4031}, at(Maker::Mitsubishi, false),
         "終了コード 4031 を返しました: デバイスまたは範囲がPLCの範囲外です", "デバイス範囲"},
        {{K::McEndCode, 0xC0B5}, at(Maker::Mitsubishi, true), "終了コード C0B5 を返しました。", "終了コード C0B5 の意味"},
        {{K::McEndCode, 0}, at(Maker::Mitsubishi, true), "PLCの応答ではありません", "ゲートウェイ"},
        {{K::FinsEndCode, 0x1103}, at(Maker::Omron, false), "FINSの終了コード 1103 を返しました: アドレスが範囲外です",
         "CIOエリア"},
        {{K::FinsEndCode, 0x8401}, at(Maker::Omron, false),
         "終了コード 8401 を返しました: コマンドが定義されていません", "FINSを受け付けるPLC"},
        {{K::FinsEndCode, 0x0205}, at(Maker::Omron, false), "FINSの終了コード 0205 を返しました。", "ノード番号"},
        // The echo probe refused, and the read of the first row's channel too.
        {{K::FinsEndCode, 0x0401, 0x0401}, at(Maker::Omron, false),
         "エコーテストを受け付けません（0401: コマンド未サポート）。先頭行のチャネルの読出しにもFINSの終了コード 0401 を返しました",
         "FINSを受け付けるPLC"},
        {{K::FinsEndCode, 0x1103, 0x0401}, at(Maker::Omron, false),
         "（0401: コマンド未サポート）。先頭行のチャネルの読出しにもFINSの終了コード 1103 を返しました: アドレスが範囲外です",
         "CIOエリア"},
        {{K::NotPlcReply, {}, 0x0401}, at(Maker::Omron, false), "0401: コマンド未サポート", "チャネル番号"},
        {{K::FinsNodeRefused, 0x20}, at(Maker::Omron, true), "接続がすべて使用中です（エラーコード 0020）", "他のパソコン"},
        {{K::FinsNodeRefused, 0x21}, at(Maker::Omron, true), "すでに接続されています（エラーコード 0021）", "前の接続"},
        {{K::FinsNodeRefused, 0x25}, at(Maker::Omron, true), "ノード割り当てを拒否しました（エラーコード 0025）",
         "接続を許可するIPアドレス"},
        {{K::BadAddress, {}}, at(Maker::Omron, false, "plc.local"), "plc.local はIPアドレスでないか、FINSのノード番号",
         "数字で"},
        {{K::SendFailed, {}}, at(Maker::Omron, false), "要求を送れませんでした", "ネットワーク"},
        {{K::SocketError, {}}, at(Maker::Omron, true), "通信エラー", "PLCの電源"},
    };
    // This message stands for the caller's own text, which must come back unchanged as the first
    // line.
    const QString message = QStringLiteral("PLC1に接続出来ません");
    for (const Case& c : cases) {
        // Every failure in the table must give exactly three lines: the message, then a finding
        // starting with its label, then advice starting with its label. The ASSERT stops the whole
        // test at the first case with a different line count.
        const QStringList lines = connectDoctorLines(message, c.fault, c.where);
        const std::string all = lines.join('\n').toStdString();
        ASSERT_EQ(lines.size(), 3) << all;
        EXPECT_EQ(lines[0], message) << all;
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("原因: "))) << all;
        EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.found))) << all;
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("確認: "))) << all;
        EXPECT_TRUE(lines[2].contains(QString::fromUtf8(c.check))) << all;
    }
    // Closing gave the connection up: nothing was found.
    EXPECT_EQ(connectDoctorLines(message, {K::Stopped, {}}, at(Maker::Omron, true)), QStringList{message});
}

}  // namespace
}  // namespace morvek::comm
