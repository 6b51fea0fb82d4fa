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

}  // namespace morvek::test
