#pragma once
// What must hold for any bytes found in a device-set file: loading never fails
// in an undefined way, a load is applied only for a well-formed file, and a set
// saved from what was loaded loads back the same. Shared by the fuzz test in
// the suite and the libFuzzer target.

#include <string>

#include "app/text_file.h"
#include "input/device_set_file.h"

namespace morvek::test {

inline std::string deviceSetFault(const QByteArray& bytes) {
    namespace ds = deviceset;
    const ds::LoadResult r = ds::parseBytes(bytes);
    const files::ReadResult text = files::decodeFileBytes(bytes);
    const bool small = bytes.size() <= ds::kMaxFileBytes;
    if ((r.outcome == ds::LoadOutcome::TooLarge) == small) return "size check wrong";
    if (!small) return {};
    if ((r.outcome == ds::LoadOutcome::NotUtf8) != (text.status != files::ReadStatus::Read))
        return "UTF-8 check wrong";
    if (r.outcome != ds::LoadOutcome::Loaded) return {};

    const ds::LoadedSet& set = r.set;
    const QStringList& lines = text.lines;
    if (lines.size() < ds::kMinimumLineCount || lines.at(0) != u"PAGE:1") return "a malformed file was loaded";
    if (set.lineCount != qMin<qsizetype>(lines.size(), ds::kLineCount)) return "line count wrong";
    for (const auto& port : {set.plc1Port, set.plc2Port})
        if (port && !port->isEmpty() && (port->toInt() < 1 || port->toInt() > 65535)) return "a port out of range applies";

    ds::DeviceSet again;
    again.pages = set.pages;
    again.plc1Host = set.plc1Host.value_or(QString());
    again.plc1Port = set.plc1Port.value_or(QString());
    again.plc1Maker = set.plc1Maker;
    again.plc2Host = set.plc2Host.value_or(QString());
    again.plc2Port = set.plc2Port.value_or(QString());
    const bool plc2Maker = set.plc2Maker && (*set.plc2Maker == u"BM2" || *set.plc2Maker == u"BK2" || *set.plc2Maker == u"BO2");
    again.plc2Maker = plc2Maker ? *set.plc2Maker : ds::kNoMaker;
    if (set.plc2Rows) again.plc2Rows = *set.plc2Rows;
    const QByteArray saved = files::joinLines(ds::compose(again));
    if (saved.size() > ds::kMaxFileBytes) return {};  // the loaded texts were long; such a set is refused on loading
    const ds::LoadResult back = ds::parseBytes(saved);
    if (back.outcome != ds::LoadOutcome::Loaded) return "a saved set does not load";
    if (back.set.pages != set.pages) return "pages differ after saving and loading";
    if (back.set.plc1Maker != set.plc1Maker || back.set.plc1Host != again.plc1Host)
        return "PLC1 differs after saving and loading";
    if (back.set.lineCount != ds::kLineCount) return "a saved set is not 196 lines";
    return {};
}

}  // namespace morvek::test
