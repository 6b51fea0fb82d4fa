#pragma once
// The words a simulator was asked to read, in order: a one-word read counts
// once, a multi-word read (a whole screen in one request) once for each word
// it asked for, each as a one-word read of that word (a refused one not at
// all). Tests that follow which
// devices were read and in what order read them the same way either way.

#include <vector>

#include "plcsim/request_handler.h"

namespace morvek::test {

inline std::vector<plcsim::RequestRecord> wordReads(const std::vector<plcsim::RequestRecord>& log) {
    using plcsim::RequestKind;
    std::vector<plcsim::RequestRecord> out;
    for (const plcsim::RequestRecord& r : log) {
        if (r.kind == RequestKind::McRead || r.kind == RequestKind::FinsRead) {
            out.push_back(r);
            continue;
        }
        // A multi-word read refused (a PLC without it) read nothing.
        if (r.kind != RequestKind::McRandomRead && r.kind != RequestKind::FinsMultiRead) continue;
        if (r.endCode != 0) continue;
        for (const plcsim::ReadItem& item : r.items) {
            plcsim::RequestRecord one = r;
            one.kind = r.kind == RequestKind::McRandomRead ? RequestKind::McRead : RequestKind::FinsRead;
            one.area = item.area;
            one.head = item.head;
            one.points = 1;
            one.items.clear();
            out.push_back(one);
        }
    }
    return out;
}

// Whether the simulator has had a request after its newest write (and a
// write at all): the link that sent the write had its reply and told the
// window of the write's outcome before it asked again. The window hears of
// it at its next look at its events.
inline bool answeredLastWrite(const std::vector<plcsim::RequestRecord>& log) {
    using plcsim::RequestKind;
    for (std::size_t i = log.size(); i > 0; --i) {
        const RequestKind kind = log[i - 1].kind;
        if (kind == RequestKind::McWrite || kind == RequestKind::FinsWrite) return i < log.size();
    }
    return false;
}

}  // namespace morvek::test
