// The connection doctor's box: the usual message first, then what was found
// and what to check, for each kind of failure.

#include <gtest/gtest.h>

#include "comm/connect_doctor.h"

namespace morvek::comm {
namespace {

using K = ConnectFaultKind;

TEST(ConnectDoctor, EachFailureSaysWhatWasFoundAndWhatToCheck) {
  struct Case {
    ConnectFault fault;
    const char* found;  // a piece the finding must hold
    const char* check;  // a piece the advice must hold
  };
  const Case cases[] = {
      {{K::Refused, ProtocolFamily::Mc, true, 0}, "192.168.3.39:5000 (TCP) で待ち受けているものがありません", "ポート番号"},
      {{K::NoReply, ProtocolFamily::Mc, false, 0}, "192.168.3.39:5000 (UDP) から時間内に応答がありません", "ファイアウォール"},
      {{K::NoReply, ProtocolFamily::Mc, false, 0}, "応答がありません", "TCP/UDPの切替"},
      {{K::ClosedWithoutReply, ProtocolFamily::Fins, true, 0}, "応答せずに切断しました", "同時接続数"},
      {{K::NotThisProtocol, ProtocolFamily::Mc, true, 0}, "MCプロトコル（3Eフレーム、バイナリ） の応答ではありません",
       "別のプロトコル"},
      {{K::NotThisProtocol, ProtocolFamily::Fins, false, 0}, "FINS の応答ではありません", "別のプロトコル"},
      {{K::McEndCode, ProtocolFamily::Mc, true, 0xC059}, "終了コード C059 を返しました: コマンドまたはフレームを受け付けません",
       "交信データコードをバイナリ"},
      {{K::McEndCode, ProtocolFamily::Mc, true, 0xC059}, "3EフレームのバイナリMCプロトコルが有効になっていません", "MCプロトコル交信を有効"},
      {{K::McEndCode, ProtocolFamily::Mc, true, 0xC05C}, "終了コード C05C を返しました: 要求の内容に誤りがあります", "交信データコード"},
      {{K::McEndCode, ProtocolFamily::Mc, false, 0x4031}, "終了コード 4031 を返しました: デバイスまたは範囲がPLCの範囲外です",
       "デバイス範囲"},
      {{K::McEndCode, ProtocolFamily::Mc, true, 0xC0B5}, "終了コード C0B5 を返しました。", "終了コード C0B5 の意味"},
      {{K::FinsEndCode, ProtocolFamily::Fins, false, 0x1103}, "FINSの終了コード 1103 を返しました: アドレスが範囲外です",
       "CIOエリア"},
      {{K::FinsEndCode, ProtocolFamily::Fins, false, 0x8401}, "終了コード 8401 を返しました: コマンドが定義されていません",
       "FINSを受け付けるPLC"},
      {{K::FinsEndCode, ProtocolFamily::Fins, false, 0x0205}, "FINSの終了コード 0205 を返しました。", "ノード番号"},
      {{K::FinsNodeRefused, ProtocolFamily::Fins, true, 0x20}, "接続がすべて使用中です（エラーコード 0020）", "他のパソコン"},
      {{K::FinsNodeRefused, ProtocolFamily::Fins, true, 0x21}, "すでに接続されています（エラーコード 0021）", "前の接続"},
      {{K::FinsNodeRefused, ProtocolFamily::Fins, true, 0x25}, "ノード割り当てを拒否しました（エラーコード 0025）",
       "接続を許可するIPアドレス"},
  };
  const QString message = QStringLiteral("PLC1に接続出来ません");
  for (const Case& c : cases) {
    const QStringList lines = connectDoctorLines(message, c.fault, QStringLiteral("192.168.3.39"), 5000);
    const std::string all = lines.join('\n').toStdString();
    ASSERT_EQ(lines.size(), 3) << all;
    EXPECT_EQ(lines[0], message) << all;
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("原因: "))) << all;
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.found))) << all;
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("確認: "))) << all;
    EXPECT_TRUE(lines[2].contains(QString::fromUtf8(c.check))) << all;
  }
}

}  // namespace
}  // namespace morvek::comm
