/*
 * Turns a connection fault and the link it was meant for into the operator's message lines: the
 * message, then "原因: " with what was found and "確認: " with what to check. adviceFor() picks an
 * Advice pair by fault kind. For end codes it hands the work to the MC, FINS, node-refusal or
 * refused-echo helpers, and these look up mcEndCodeMeaning() or finsEndCodeMeaning() for a known
 * meaning. When an Advice comes back with an empty finding, as for Stopped, connectDoctorLines()
 * returns the message alone.
 */
#include "comm/connect_doctor.h"

namespace morvek::comm {

namespace {

// The width 4 is a minimum: 0x21 shows as "0021", and a code wider than four digits keeps all of
// them.
QString hex4(std::uint32_t code) { return QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper(); }

QString transportName(bool tcp) { return tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"); }

QString protocolName(Maker maker) {
  return maker == Maker::Omron ? QStringLiteral("FINS") : QStringLiteral("MCプロトコル（3Eフレーム、バイナリ）");
}

struct Advice {
  QString found;
  QString check;
};

Advice mcEndCodeAdvice(std::uint16_t code) {
  // Code 0 is handled before the meaning lookup because mcEndCodeMeaning() has no text for it, and
  // the advice concerns the peer rather than the code.
  if (code == 0)
    return {QStringLiteral("MCプロトコルの応答はありましたが、PLCの応答ではありません（受け付けないはずの要求に正常終了を返しました）。"),
            QStringLiteral("このポートの相手がPLCか（ゲートウェイや他の機器でないか）、選んだメーカー。")};
  const QString meaning = mcEndCodeMeaning(code);
  const QString found = meaning.isEmpty()
                            ? QStringLiteral("PLCがMCプロトコルの終了コード %1 を返しました。").arg(hex4(code))
                            : QStringLiteral("PLCがMCプロトコルの終了コード %1 を返しました: %2").arg(hex4(code), meaning);
  // The code picks the check text. Codes without a case here get the manual advice, but still the
  // known meaning in found when there is one.
  switch (code) {
  case 0xC059:
    return {found, QStringLiteral("PLCのEthernet設定で、このポートの交信データコードをバイナリにし、"
                                  "MCプロトコル交信を有効にしてください。")};
  case 0xC05C:
    return {found, QStringLiteral("PLCのEthernet設定（交信データコード、フレーム形式）と、選んだメーカーがPLCと合っているか。")};
  case 0x4031:
    return {found, QStringLiteral("行のデバイス番号がPLCのデバイス範囲内か（PLCのパラメータで設定された点数）。")};
  default:
    return {found, QStringLiteral("PLCのマニュアルで終了コード %1 の意味を調べてください。").arg(hex4(code))};
  }
}

Advice finsEndCodeAdvice(std::uint16_t code) {
  const QString meaning = finsEndCodeMeaning(code);
  const QString found = meaning.isEmpty()
                            ? QStringLiteral("PLCがFINSの終了コード %1 を返しました。").arg(hex4(code))
                            : QStringLiteral("PLCがFINSの終了コード %1 を返しました: %2").arg(hex4(code), meaning);
  // Masked as in finsEndCodeMeaning(), so codes that differ only in other bits get the same
  // advice. For example, 0x8401 & 0x7F3F is 0x0401.
  switch (code & 0x7F3F) {
  case 0x1101:
  case 0x1103:
    return {found, QStringLiteral("行のチャネル番号がPLCのCIOエリアの範囲内か。")};
  case 0x0401:
    return {found, QStringLiteral("接続先がFINSを受け付けるPLCか（別の機器がこのポートを使っていないか）。")};
  default:
    return {found, QStringLiteral("PLCのマニュアルで終了コード %1 の意味を調べてください。"
                                  "ノード番号（NODE欄とPLCのIPアドレスの末尾）もご確認ください。")
                       .arg(hex4(code))};
  }
}

// An end code as the operator reads it: the code, and what it means where the panel knows.
QString finsCodeLabel(std::uint16_t code) {
  // The unsupported-command code gets its own wording here in place of the table's meaning.
  if ((code & 0x7F3F) == 0x0401) return QStringLiteral("%1: コマンド未サポート").arg(hex4(code));
  const QString meaning = finsEndCodeMeaning(code);
  return meaning.isEmpty() ? hex4(code) : QStringLiteral("%1: %2").arg(hex4(code), meaning);
}

// The PLC answered the echo probe in FINS but refused it, and the one-word read that then
// confirms a FINS PLC failed too.
Advice refusedEchoAdvice(const ConnectFault& fault) {
  // A probe without a code is labelled as code 0.
  const auto echo = static_cast<std::uint16_t>(fault.probeEndCode.value_or(0));
  const QString first = QStringLiteral("PLCはFINSで応答しましたが、エコーテストを受け付けません（%1）。").arg(finsCodeLabel(echo));
  // Any kind other than FinsEndCode here means the confirming read gave no FINS end code, so the
  // finding says it had no reply.
  if (fault.kind != ConnectFaultKind::FinsEndCode)
    return {first + QStringLiteral("先頭行のチャネルの読出しには、その応答がありません。"),
            QStringLiteral("先頭行のチャネル番号、ノード番号（NODE欄とPLCのIPアドレスの末尾）。")};
  const auto code = static_cast<std::uint16_t>(fault.endCode.value_or(0));
  Advice advice = finsEndCodeAdvice(code);
  const QString meaning = finsEndCodeMeaning(code);
  // The check text stays that of finsEndCodeAdvice() for the read's code. Only found is rebuilt,
  // with the echo refusal first.
  advice.found = first + (meaning.isEmpty()
                              ? QStringLiteral("先頭行のチャネルの読出しにもFINSの終了コード %1 を返しました。").arg(hex4(code))
                              : QStringLiteral("先頭行のチャネルの読出しにもFINSの終了コード %1 を返しました: %2")
                                    .arg(hex4(code), meaning));
  return advice;
}

Advice finsNodeAdvice(std::uint32_t code) {
  switch (code) {
  // The codes are shown through hex4, so 0x20 appears as "0020".
  case 0x20:
    return {QStringLiteral("PLCのFINS/TCP接続がすべて使用中です（エラーコード %1）。").arg(hex4(code)),
            QStringLiteral("同じPLCにつないでいる他のパソコンやツールを閉じてください。")};
  case 0x21:
    return {QStringLiteral("このノードはPLCにすでに接続されています（エラーコード %1）。").arg(hex4(code)),
            QStringLiteral("前の接続が残っていないか。しばらく待つか、PLCのFINS/TCP接続を解放してから再接続してください。")};
  default:
    return {QStringLiteral("PLCがFINS/TCPのノード割り当てを拒否しました（エラーコード %1）。").arg(hex4(code)),
            QStringLiteral("PLCのFINS/TCP設定（ノードの自動割り当て、接続を許可するIPアドレス）。")};
  }
}

Advice adviceFor(const ConnectFault& fault, const LinkIdentity& id) {
  const QString where = QStringLiteral("%1:%2").arg(id.host).arg(id.port);
  const auto code = fault.endCode.value_or(0);
  // A refused echo probe takes precedence over the kind switch, but only for these two kinds.
  if (fault.probeEndCode && (fault.kind == ConnectFaultKind::FinsEndCode || fault.kind == ConnectFaultKind::NotPlcReply))
    return refusedEchoAdvice(fault);
  switch (fault.kind) {
  case ConnectFaultKind::BadAddress:
    // Only Omron over UDP needs a node number in the address, so only that case mentions it.
    return {id.maker == Maker::Omron && !id.tcp
                ? QStringLiteral("アドレス %1 はIPアドレスでないか、FINSのノード番号（最後の数）がありません。").arg(id.host)
                : QStringLiteral("アドレス %1 はIPアドレスではありません（名前は引きません）。").arg(id.host),
            QStringLiteral("IPアドレスを数字で入力してください（例 192.168.3.39）。")};
  case ConnectFaultKind::Refused:
    return {QStringLiteral("%1 (TCP) に接続できません: 待ち受けているものがないか（接続拒否）、時間内に応答がありません。").arg(where),
            QStringLiteral("ポート番号、PLCでそのポートのTCP交信が開いているか、PLCの電源、IPアドレスと経路、"
                           "TCP/UDPの切替がPLCの設定と合っているか。")};
  case ConnectFaultKind::NoReply:
    return {QStringLiteral("%1 (%2) から時間内に応答がありません。").arg(where, transportName(id.tcp)),
            QStringLiteral("IPアドレス、経路（ケーブル、ハブ、サブネット）、ファイアウォール、"
                           "TCP/UDPの切替がPLCの設定と合っているか。")};
  case ConnectFaultKind::NotPlcReply:
    return {QStringLiteral("%1 から応答はありましたが、%2 の応答ではありません。").arg(where, protocolName(id.maker)),
            QStringLiteral("このポートで別のプロトコルが動いていないか（ASCIIコード、他のフレーム、他の機器）、"
                           "ポート番号、選んだメーカー。")};
  case ConnectFaultKind::McEndCode:
    return mcEndCodeAdvice(static_cast<std::uint16_t>(code));
  case ConnectFaultKind::FinsEndCode:
    return finsEndCodeAdvice(static_cast<std::uint16_t>(code));
  case ConnectFaultKind::FinsNodeRefused:
    return finsNodeAdvice(code);
  case ConnectFaultKind::SendFailed:
    return {QStringLiteral("%1 (%2) へ要求を送れませんでした。").arg(where, transportName(id.tcp)),
            QStringLiteral("このパソコンのネットワーク接続と設定、IPアドレス、経路。")};
  case ConnectFaultKind::SocketError:
    return {QStringLiteral("%1 (%2) の応答を待つ間に通信エラーが起きました（接続が切れたか、届かない宛先です）。").arg(where, transportName(id.tcp)),
            QStringLiteral("IPアドレス、経路、PLCの電源、このポートがPLCの%1用か。").arg(protocolName(id.maker))};
  case ConnectFaultKind::Stopped:
    // Stopped falls through to the empty Advice, so the box shows just its message.
    break;
  }
  return {};
}

}  // namespace

QString mcEndCodeMeaning(std::uint16_t endCode) {
  switch (endCode) {
  case 0xC059: return QStringLiteral("コマンドまたはフレームを受け付けません（このポートで3EフレームのバイナリMCプロトコルが有効になっていません）。");
  case 0xC05C: return QStringLiteral("要求の内容に誤りがあります。");
  case 0x4031: return QStringLiteral("デバイスまたは範囲がPLCの範囲外です。");
  case 0xC051: return QStringLiteral("点数が範囲外です。");
  case 0xC056: return QStringLiteral("デバイスが範囲外です。");
  case 0xC061: return QStringLiteral("要求データ長が合いません。");
  default: return {};
  }
}

QString finsEndCodeMeaning(std::uint16_t endCode) {
  // Only the bits kept by 0x7F3F are compared; see finsEndCodeAdvice for an example.
  switch (endCode & 0x7F3F) {
  case 0x0401: return QStringLiteral("コマンドが定義されていません。");
  case 0x1001: return QStringLiteral("コマンドが長すぎます。");
  case 0x1002: return QStringLiteral("コマンドが短すぎます。");
  case 0x1003: return QStringLiteral("要素数とデータ数が合いません。");
  case 0x1101: return QStringLiteral("エリアの種別がありません。");
  case 0x1103: return QStringLiteral("アドレスが範囲外です。");
  case 0x1104: return QStringLiteral("要素数が範囲外です。");
  default: return {};
  }
}

QStringList connectDoctorLines(const QString& message, const ConnectFault& fault, const LinkIdentity& where) {
  const Advice advice = adviceFor(fault, where);
  // An empty finding means there is no advice, so no empty "原因" or "確認" line is shown.
  if (advice.found.isEmpty()) return {message};
  return {message, QStringLiteral("原因: ") + advice.found, QStringLiteral("確認: ") + advice.check};
}

}  // namespace morvek::comm
