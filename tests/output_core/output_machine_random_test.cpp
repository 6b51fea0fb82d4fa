// Operator sequences drawn at random against two fake PLCs that also change
// their words by themselves, with links that take queued requests at random
// moments and answer Ok, with an end code or not at all. After every step the
// machine's promises are checked: nothing is written without ENT, Enter or
// CR; every request has one entry (an undo none) and one journal line; the
// device and PLC written are the ones the row showed; CR restores the newest
// output's device on the machine it was written to.
//
// A failure names its seed: add it to kKeptSeeds to replay it first.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "output/core/output_machine.h"
#include "output/core/write_queue.h"
#include "output_core/fake_panel.h"

namespace morvek::out {
namespace {

using test::FakePanel;
using Outcome = WriteResult::Outcome;

// Sequence i runs with seed kBaseSeed+i, so a reported seed number is enough to rebuild its whole
// sequence.
constexpr std::uint32_t kBaseSeed = 20261213;
constexpr int kSequences = 10000;
// Seeds that once found a fault, replayed before the others.
const std::vector<std::uint32_t> kKeptSeeds = {
    20261764,  // a bit the PLC had set by itself after the pick: CR then cleared it
};

// Device numbers 0..7 index memory_ directly. A request for kDevices or above is therefore
// reported as a failure in answer before any word is touched.
constexpr int kDevices = 8;  // D0..D7: rows often share a device
// pointPlc sends PLC1 to machine 0 or 2 and PLC2 to 1 or 3. Repointing a PLC therefore keeps the
// protocol family of its frames but changes the machine.
constexpr int kMachines = 4;
// Machines 0 and 2 speak MC and stand where PLC1 may point; 1 and 3 speak FINS, for PLC2.
const std::array<LinkId, kMachines> kMachineIds = {
    LinkId{"10.0.0.1", 5000, true, comm::Maker::Mitsubishi},
    LinkId{"10.0.0.2", 9600, false, comm::Maker::Omron},
    LinkId{"10.0.0.3", 5000, true, comm::Maker::Keyence},
    LinkId{"10.0.0.4", 9600, true, comm::Maker::Omron},
};

// Names follow the order of the Event alternatives; the static_assert catches a count mismatch but
// not a reordering.
const char* eventName(const Event& event) {
    static const char* const kNames[] = {"PickBit",     "Unpick",      "FieldEntered", "EnterKey", "EntKey",
                                         "OutputAsked", "CrKey",       "StopKey",     "RowChanged",   "PlcChanged", "PageChanged",
                                         "DropEntry",   "HistoryCleared", "HistoryLoaded", "LinkResult"};
    static_assert(std::size(kNames) == std::variant_size_v<Event>);
    return kNames[event.index()];
}

// How often the sequences reached the paths worth checking, so that a change of
// the generator cannot leave the checks with nothing to look at.
struct Reached {
    // The test requires each counter to reach 100 over all sequences. For example,
    // otherMachineWrites counts answers for a request whose PLC now points at a different machine
    // than the request's link.
    int bitOutputs = 0, wordOutputs = 0, undos = 0, undosChecked = 0, bitUndosChecked = 0, cancelledInQueue = 0,
        cancelTooLate = 0, offeredDrops = 0, otherMachineWrites = 0;
};

// One random run with its own panel, machine state, queue and PLC memory. It plays operator, PLCs
// and links around step(), and checks each step's effects as they come.
class Sequence {
public:
    explicit Sequence(std::uint32_t seed, Reached& reached) : reached_(reached), seed_(seed), rng_(seed) {}

    // Runs one sequence; false after the first broken promise (reported as a test failure).
    bool run() {
        setUp();
        // Each operator event follows 0..3 poll, PLC or link events, so requests are taken and
        // answered at varied moments relative to the keys.
        const int operatorEvents = pick(5, 40);
        for (int i = 0; i < operatorEvents && !failed_; ++i) {
            const int linkEvents = pick(0, 3);
            for (int j = 0; j < linkEvents && !failed_; ++j) linkOrPlcEvent();
            if (!failed_) operatorEvent();
        }
        // drain answers everything still queued, so the count of journal lines for each request
        // can be checked at the end.
        if (!failed_) drain();
        return !failed_;
    }

private:
    // Filled only for Bit and Word outputs. checkUndoLanded uses it to compare what CR restored
    // with what the PLC really held.
    struct Written {  // what a Bit or Word output found when it landed
        int machine = 0;
        std::uint16_t before = 0;
    };

    Reached& reached_;
    std::uint32_t seed_;
    std::mt19937 rng_;
    FakePanel panel_;
    OutputState state_;
    WriteQueue queue_;
    // memory_[machine][device] holds the words D0..D7 of each of the four machines.
    std::array<std::array<std::uint16_t, kDevices>, kMachines> memory_{};
    // Index 0 is unused; plcMachine_[1] and [2] are what linkOf turns into the panel's links.
    std::array<int, 3> plcMachine_{-1, -1, -1};        // [plc]: machine index, -1 none
    // A link holds at most one request at a time; take() does nothing while one is held.
    std::array<std::optional<WriteRequest>, 3> taken_;  // [plc]: taken by the link, not answered yet
    std::map<std::uint64_t, WriteRequest> made_;        // every request the machine made
    // The journal lines seen per request id. Each must end at exactly 1.
    std::map<std::uint64_t, int> journals_;
    std::map<std::uint64_t, Written> written_;
    // NoReply counts because answer writes the word anyway half the time a reply is lost.
    std::set<std::uint64_t> mayHaveLanded_;  // answered Ok, or not answered at all
    // Cleared at the start of each apply, so a DropEntry is only sent for the offer made by the
    // step just before it.
    std::optional<std::uint64_t> offeredDrop_;
    int steps_ = 0;
    std::vector<const char*> events_;  // named only when a check fails
    bool failed_ = false;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    std::uint16_t anyWord() { return static_cast<std::uint16_t>(pick(0, 65535)); }

    // Only the first failure is reported, so the message names the earliest step that went wrong
    // and the events leading up to it.
    void fail(const std::string& what) {
        if (failed_) return;
        failed_ = true;
        std::string names;
        for (const char* name : events_) names += std::string(names.empty() ? "" : " ") + name;
        ADD_FAILURE() << "seed " << seed_ << ", step " << steps_ << " (events: " << names << "): " << what;
    }

    // Returns -1 for a link that is none of the four machines.
    int machineOf(const LinkId& link) const {
        for (int m = 0; m < kMachines; ++m)
            if (kMachineIds[static_cast<std::size_t>(m)] == link) return m;
        return -1;
    }
    std::optional<LinkId> linkOf(int plc) const {
        const int m = plcMachine_[static_cast<std::size_t>(plc)];
        return m < 0 ? std::nullopt : std::optional<LinkId>(kMachineIds[static_cast<std::size_t>(m)]);
    }
    // Callers keep number below kDevices: rows only name D0..D7, and answer rejects larger numbers
    // before calling this.
    std::uint16_t& word(int machine, std::uint32_t number) {
        return memory_[static_cast<std::size_t>(machine)][number];
    }

    // ---- the fake panel ---------------------------------------------------

    // The word a row shows after a poll of its PLC, if it can be read.
    std::optional<std::uint16_t> polled(const RowView& v) {
        // A PLC with no machine, or a text with no device such as "X1" or "", reads nothing.
        const int m = plcMachine_[static_cast<std::size_t>(v.plc)];
        if (m < 0 || !v.device) return std::nullopt;
        return word(m, v.device->number);
    }
    void randomRow(int n) {
        const int plc = pick(1, 2);
        std::string text;
        // 80% of rows name D0..D7, 10% "X1", and 10% an empty text; 5% also carry a refusal.
        const int kind = pick(1, 10);
        if (kind <= 8) text = "D" + std::to_string(pick(0, kDevices - 1));
        else if (kind == 9) text = "X1";  // a text the PLC cannot address
        panel_.show(n, plc, text, std::nullopt, chance(5) ? "読み取り専用です。" : "");
    }
    void pollRow(int n) {
        RowView& v = panel_.rows[static_cast<std::size_t>(n)];
        v.shown = polled(v);
    }
    void pointPlc(int plc) {
        const int choice = pick(0, 5);
        // Choice 0 (one time in six) disconnects the PLC. Choices 1..3 point it at its home
        // machine, 0 or 1, and choices 4..5 at machine plc+1, 2 or 3.
        const int machine = choice == 0 ? -1 : (choice <= 3 ? plc - 1 : plc + 1);
        plcMachine_[static_cast<std::size_t>(plc)] = machine;
        panel_.setLink(plc, linkOf(plc));
        // Words shown before the repoint came from the old machine, so every row on this PLC loses
        // them until its next poll.
        for (int n = 1; n <= 16; ++n)
            if (panel_.rows[static_cast<std::size_t>(n)].plc == plc) panel_.rows[static_cast<std::size_t>(n)].shown.reset();
    }

    std::string randomHistoryLine() {
        const int plc = pick(1, 2);
        const std::string device = chance(90) ? "D" + std::to_string(pick(0, kDevices - 1)) : "Q9";
        std::string line = "P" + std::to_string(plc) + ";" + device;
        // A line is "P<plc>;<device>" followed by ":<bit>", ":!<bit>" or "-<word>". Cases 1..4 of
        // the switch below replace it, a third of the time, with malformed or blank lines.
        if (chance(50)) line += (chance(50) ? ":" : ":!") + std::to_string(pick(0, 15));
        else line += "-" + std::to_string(anyWord());
        if (chance(60)) line += " @" + linkText(kMachineIds[static_cast<std::size_t>(chance(70) ? plc - 1 : plc + 1)]);
        switch (pick(1, 12)) {
        case 1: return "junk";
        case 2: return "P3;D1:0";
        case 3: return line + "x";
        case 4: return chance(50) ? "" : " ";
        default: return line;
        }
    }

    // PLC1 is linked 90% of the time and PLC2 80%. Each row is polled once, so most rows start
    // with a shown word.
    void setUp() {
        for (auto& machine : memory_)
            for (auto& w : machine) w = anyWord();
        plcMachine_[1] = chance(90) ? 0 : -1;
        plcMachine_[2] = chance(80) ? 1 : -1;
        panel_.links[1] = linkOf(1);
        panel_.links[2] = linkOf(2);
        for (int n = 1; n <= 16; ++n) {
            randomRow(n);
            pollRow(n);
        }
        if (chance(30)) {
            HistoryLoaded loaded;
            for (int i = pick(0, 4); i > 0; --i) loaded.lines.push_back(randomHistoryLine());
            apply(loaded);
        }
    }

    // ---- events -------------------------------------------------------------

    std::string wordText(const std::optional<std::uint16_t>& shown) {
        // 30% give the shown word, 30% a random decimal, and 20% a "$" hex word in either case.
        // The last 20% cannot be a 16-bit word: "70000" and "$12345" are too large, and "-1" and
        // "abc" are not unsigned numbers.
        switch (pick(1, 10)) {
        case 1: case 2: case 3: return shown ? std::to_string(*shown) : "";
        case 4: case 5: case 6: return std::to_string(anyWord());
        case 7: case 8: {
            std::ostringstream hex;
            if (chance(50)) hex << std::uppercase;
            hex << std::hex << anyWord();
            return "$" + hex.str();
        }
        case 9: return chance(50) ? "70000" : "-1";
        default: return chance(50) ? "abc" : "$12345";
        }
    }

    void operatorEvent() {
        // Right after an offer, the operator accepts the drop half the time.
        if (offeredDrop_ && chance(50)) {
            const std::uint64_t id = *offeredDrop_;
            apply(DropEntry{id});
            return;
        }
        const int row = pick(1, 16);
        const RowView v = panel_.row(row);
        const auto textOfEdit = [&]() -> std::string {
            // Half the time the text the open edit had at Enter is reused; otherwise a fresh text
            // is made for the edited row.
            if (state_.edit && chance(50)) return state_.edit->textOnEnter;
            return wordText(panel_.row(state_.edit ? state_.edit->row : row).shown);
        };
        // The 24 cases weight the events: picks and ENT 3/24 each, CR 3/24, EntKey with no text
        // once more in the default case.
        switch (pick(1, 24)) {
        case 1: case 2: case 3: {
            const int bit = pick(1, 16);
            // Bit 1 is the lowest bit: with 32 shown, bit 6 is on. With no word shown, the state
            // is guessed.
            const bool isOn = v.shown ? ((*v.shown >> (bit - 1)) & 1U) != 0 : chance(50);
            apply(PickBit{row, bit, isOn});
            return;
        }
        case 4: apply(Unpick{}); return;
        case 5: case 6: apply(FieldEntered{Field::Value, row, v.shown ? std::to_string(*v.shown) : ""}); return;
        case 7: apply(FieldEntered{static_cast<Field>(pick(1, 3)), row, "D1"}); return;
        case 8: case 9: {
            // Enter lands on the edited row 70% of the time, so Enter on another row is tried too.
            const int at = state_.edit && chance(70) ? state_.edit->row : row;
            apply(EnterKey{Field::Value, at, textOfEdit()});
            return;
        }
        case 10: apply(EnterKey{static_cast<Field>(pick(1, 3)), row, "1"}); return;
        case 11: case 12: case 13: {
            EntKey ent;
            if (chance(80)) ent.editText = textOfEdit();
            apply(ent);
            return;
        }
        case 14: case 15: case 16: apply(CrKey{}); return;
        case 17: apply(StopKey{}); return;
        case 18: case 19:
            randomRow(row);
            apply(RowChanged{row});
            return;
        case 20: {
            // 0 repoints both PLCs, 1 only PLC1 and 2 only PLC2, before the machine is told.
            const int plc = pick(0, 2);
            if (plc != 2) pointPlc(1);
            if (plc != 1) pointPlc(2);
            apply(PlcChanged{plc});
            return;
        }
        case 21:
            // The new rows are not polled, so they show no word until a later poll.
            for (int n = 1; n <= 16; ++n) randomRow(n);
            apply(PageChanged{});
            return;
        case 22:
            if (chance(30)) {
                apply(HistoryCleared{});
            } else {
                HistoryLoaded loaded;
                for (int i = pick(0, 4); i > 0; --i) loaded.lines.push_back(randomHistoryLine());
                apply(loaded);
            }
            return;
        case 23: {
            // The window's own pick or entry, fixed at ENT or Enter.
            OutputAsked asked;
            asked.row = row;
            if (chance(50)) {
                asked.bit = pick(1, 16);
                // The bit asked for is the opposite of the one shown, so it toggles that bit.
                asked.on = v.shown ? ((*v.shown >> (asked.bit - 1)) & 1U) == 0 : chance(50);
            } else {
                asked.word = anyWord();
                if (chance(30)) asked.word2 = anyWord();
                if (chance(50)) asked.before = v.shown;
            }
            apply(asked);
            return;
        }
        default: apply(EntKey{}); return;
        }
    }

    // Between the operator's events: polls, the machines' own changes, the links.
    void linkOrPlcEvent() {
        // Over six draws: a poll 1, a change by a PLC of its own word 1, a take 2, an answer 2.
        switch (pick(1, 6)) {
        case 1: pollRow(pick(1, 16)); return;
        case 2: {
            std::uint16_t& w = word(pick(0, kMachines - 1), static_cast<std::uint32_t>(pick(0, kDevices - 1)));
            // Half the changes flip one bit, the case where the PLC changes a word between a bit
            // output and its CR.
            w = chance(50) ? anyWord() : static_cast<std::uint16_t>(w ^ (1U << pick(0, 15)));
            return;
        }
        case 3: case 4: take(pick(1, 2)); return;
        default: answer(pick(1, 2)); return;
        }
    }

    void take(int plc) {
        if (taken_[static_cast<std::size_t>(plc)]) return;
        taken_[static_cast<std::size_t>(plc)] = queue_.take(plc);
    }

    // The link sends what it took: only while it still talks to the request's PLC.
    void answer(int plc) {
        std::optional<WriteRequest>& held = taken_[static_cast<std::size_t>(plc)];
        if (!held) return;
        const WriteRequest request = *held;
        held.reset();
        WriteResult result;
        result.id = request.id;
        result.outcome = Outcome::NotSent;
        const int machine = plcMachine_[static_cast<std::size_t>(plc)];
        // The request reaches a machine only while its PLC still points there; otherwise it stays
        // NotSent with no word touched.
        const bool sameMachine = machine >= 0 && kMachineIds[static_cast<std::size_t>(machine)] == request.link;
        if (machine >= 0 && !sameMachine) ++reached_.otherMachineWrites;
        if (sameMachine) {
            const bool mc = comm::isMcMaker(request.link.maker);
            if (request.device.family != (mc ? DeviceRef::Family::Mc : DeviceRef::Family::Fins) ||
                request.device.number >= kDevices) {
                fail("request " + std::to_string(request.id) + " addresses a device its PLC's frames do not");
                return;
            }
            std::uint16_t& w = word(machine, request.device.number);
            const std::uint16_t before = w;
            const std::uint16_t after = wordAfter(request, before);
            const int roll = pick(1, 10);
            // 70% Ok, 10% EndCode, 20% NoReply.
            result.outcome = roll <= 7 ? Outcome::Ok : (roll == 8 ? Outcome::EndCode : Outcome::NoReply);
            result.before = before;
            result.after = after;
            result.sentAtMs = 1;
            // A two-word request reads and writes the device's next word too (none past the last).
            std::uint16_t spare = 0;
            // For D7 there is no next word; spare takes the second word instead of writing past
            // memory_.
            std::uint16_t& next = request.device.number + 1 < kDevices ? word(machine, request.device.number + 1) : spare;
            if (request.twoWords) {
                result.before2 = next;
                result.after2 = request.word2;
            }
            // Ok always writes, NoReply half the time, and EndCode never.
            if (result.outcome == Outcome::Ok || (result.outcome == Outcome::NoReply && chance(50))) {
                w = after;
                if (request.twoWords) next = request.word2;
                if (request.origin != Origin::Undo) written_[request.id] = Written{machine, before};
            }
            // CR's result is checked only on Ok, when the fake surely wrote it.
            if (result.outcome == Outcome::Ok && request.origin == Origin::Undo) checkUndoLanded(request, machine);
        }
        apply(LinkResult{result});
    }

    // CR restored the word, or the bit, as it was before the output it takes back.
    void checkUndoLanded(const WriteRequest& undo, int machine) {
        const auto it = std::find_if(state_.entries.begin(), state_.entries.end(),
                                     [&](const Entry& e) { return e.id == undo.undoOf; });
        if (it == state_.entries.end()) return;  // cleared or reloaded meanwhile
        const Entry& entry = *it;
        const std::uint16_t now = word(machine, undo.device.number);
        // Counts checks separately for word outputs (bit 0) and bit outputs.
        ++(entry.bit == 0 ? reached_.undosChecked : reached_.bitUndosChecked);
        // Both the entry's link and the machine the output landed on must be the one the undo
        // wrote to.
        if (entry.link && machineOf(*entry.link) != machine) fail("the undo landed on another machine than its output");
        const auto w = written_.find(entry.id);
        if (w != written_.end() && w->second.machine != machine) fail("the undo landed on another machine than its output");
        // For a word, the restored value must equal the entry's before and, if known, what the PLC
        // held before the output.
        if (entry.bit == 0) {
            if (now != entry.before) fail("the undo left " + std::to_string(now) + ", the entry was " + std::to_string(entry.before));
            if (w != written_.end() && now != w->second.before)
                fail("the undo left " + std::to_string(now) + ", the PLC held " + std::to_string(w->second.before) +
                     " before the output");
        } else if ((((now >> (entry.bit - 1)) & 1U) != 0) != !entry.on) {
            fail("the undo did not put bit " + std::to_string(entry.bit) + " back");
        } else if (w != written_.end() && (((now ^ w->second.before) >> (entry.bit - 1)) & 1U) != 0) {
            fail("the undo left bit " + std::to_string(entry.bit) + " otherwise than the PLC held it before the output");
        }
    }

    // At the end every request still on its way is taken and answered.
    void drain() {
        // Up to 1000 rounds of take and answer. The loop stops as soon as neither link holds a
        // request after take.
        for (int guard = 0; guard < 1000 && !failed_; ++guard) {
            bool busy = false;
            for (int plc = 1; plc <= 2; ++plc) {
                take(plc);
                if (taken_[static_cast<std::size_t>(plc)]) {
                    answer(plc);
                    busy = true;
                }
            }
            if (!busy) break;
        }
        if (failed_) return;
        if (!state_.inFlight.empty()) fail(std::to_string(state_.inFlight.size()) + " requests never ended");
        for (const auto& [id, request] : made_)
            if (journals_[id] != 1) fail("request " + std::to_string(id) + " has " + std::to_string(journals_[id]) + " journal lines");
    }

    // ---- one step and its checks -------------------------------------------

    void apply(const Event& event) {
        ++steps_;
        events_.push_back(eventName(event));
        // Only these four events may produce an Enqueue.
        const bool mayWrite = std::holds_alternative<EntKey>(event) || std::holds_alternative<EnterKey>(event) ||
                              std::holds_alternative<OutputAsked>(event) || std::holds_alternative<CrKey>(event);
        const std::size_t entriesBefore = state_.entries.size();
        // The newest entry, blank lines passed over (ids start at 1).
        const auto newest = std::find_if(state_.entries.begin(), state_.entries.end(), [](const Entry& e) { return !e.blank; });
        const std::uint64_t newestBefore = newest == state_.entries.end() ? 0 : newest->id;
        // step is run with time 0.
        const std::vector<Effect> effects = step(state_, event, panel_, 0);

        offeredDrop_.reset();
        // Cancels taken back from the queue are answered after this step's checks, as a separate
        // LinkResult step of their own.
        std::vector<WriteRequest> cancels;
        for (std::size_t i = 0; i < effects.size() && !failed_; ++i) {
            const Effect& effect = effects[i];
            if (const auto* e = std::get_if<Enqueue>(&effect)) {
                if (!mayWrite) fail(std::string("a request from ") + eventName(event));
                // Enqueue must be the step's first effect.
                if (i != 0) fail("the request is not the first effect");
                checkRequest(e->request, entriesBefore, newestBefore);
                made_[e->request.id] = e->request;
                ++(e->request.origin == Origin::Bit    ? reached_.bitOutputs
                   : e->request.origin == Origin::Word ? reached_.wordOutputs
                                                       : reached_.undos);
                queue_.push(e->request);
            } else if (const auto* c = std::get_if<CancelRequest>(&effect)) {
                // false means the link already took the request. Its normal answer will end it, so
                // no Cancelled result is made.
                const bool wasInQueue = queue_.cancel(c->id);
                ++(wasInQueue ? reached_.cancelledInQueue : reached_.cancelTooLate);
                if (wasInQueue) {
                    if (!made_.count(c->id)) fail("cancel of an unknown request");
                    else cancels.push_back(made_[c->id]);
                }
            } else if (const auto* j = std::get_if<Journal>(&effect)) {
                if (!made_.count(j->request.id)) fail("a journal line for an unknown request");
                if (++journals_[j->request.id] > 1) fail("a second journal line for request " + std::to_string(j->request.id));
                if (j->result.id != j->request.id) fail("a journal line with another request's result");
                if (j->result.outcome == Outcome::Ok || j->result.outcome == Outcome::NoReply)
                    mayHaveLanded_.insert(j->request.id);
            } else if (const auto* o = std::get_if<OfferDrop>(&effect)) {
                offeredDrop_ = o->entryId;
                ++reached_.offeredDrops;
            }
        }
        // Entries are checked once all of the step's effects have been handled.
        if (!failed_) checkEntries();
        // The window reports each request it took back from the queue.
        for (const WriteRequest& request : cancels) {
            if (failed_) return;
            WriteResult result;
            result.id = request.id;
            result.outcome = Outcome::Cancelled;
            // Recursion: each Cancelled result is a step of its own, with its own checks and step
            // count.
            apply(LinkResult{result});
        }
    }

    void checkRequest(const WriteRequest& request, std::size_t entriesBefore, std::uint64_t newestBefore) {
        if (made_.count(request.id)) fail("a request id used twice");
        if (request.origin == Origin::Undo) {
            if (state_.entries.size() != entriesBefore) fail("an undo changed the number of entries");
            // CR must take back the newest non-blank entry, and it adds no entry of its own.
            if (newestBefore == 0 || request.undoOf != newestBefore) fail("CR took back another entry than the newest");
            return;
        }
        // An output adds exactly one entry, at the front, with the request's id, not yet
        // confirmed.
        if (state_.entries.size() != entriesBefore + 1 || state_.entries.front().id != request.id ||
            state_.entries.front().confirmed)
            fail("an output without its one new unconfirmed entry at the top");
        // The row as it showed when the output was asked for.
        const RowView v = panel_.row(request.row);
        // The panel has not changed during the step, so the request must match the row as it was
        // shown.
        if (request.plc != v.plc || !v.link || request.link != *v.link || !v.device || request.device != *v.device ||
            request.deviceText != v.deviceText || !v.refusal.empty())
            fail("request " + std::to_string(request.id) + " does not name the PLC and device row " +
                 std::to_string(request.row) + " showed");
        if (request.origin == Origin::Bit && (!v.shown || request.shownBefore != v.shown)) fail("a bit output without the shown word");
    }

    // Entries hold only outputs the PLC took, ones still on their way, and lines of a file.
    void checkEntries() {
        std::set<std::uint64_t> ids;
        for (const Entry& entry : state_.entries) {
            if (!ids.insert(entry.id).second) fail("two entries with one id");
            // Only entries for which namesOutput holds are compared with the requests in flight.
            if (!namesOutput(entry)) continue;
            const bool onItsWay = std::any_of(state_.inFlight.begin(), state_.inFlight.end(), [&](const WriteRequest& r) {
                return r.id == entry.id && r.origin != Origin::Undo;
            });
            // Each such entry is either confirmed or still on its way, never both and never
            // neither.
            if (entry.confirmed == onItsWay) fail("entry " + std::to_string(entry.id) + " is neither confirmed nor on its way");
            // Entries loaded from a file are not in made_, so only this machine's own outputs need
            // an Ok or lost reply behind their confirmation.
            if (entry.confirmed && made_.count(entry.id) && !mayHaveLanded_.count(entry.id))
                fail("entry " + std::to_string(entry.id) + " confirmed without an Ok or a lost reply");
        }
    }
};

TEST(OutputMachineRandom, OperatorSequencesKeepEveryPromise) {
    // Kept seeds run first, then kSequences consecutive seeds from kBaseSeed.
    std::vector<std::uint32_t> seeds = kKeptSeeds;
    for (int i = 0; i < kSequences; ++i) seeds.push_back(kBaseSeed + static_cast<std::uint32_t>(i));
    Reached reached;
    for (const std::uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Returning here also skips the coverage checks below, which are only meaningful once
        // every sequence has passed.
        if (!Sequence(seed, reached).run()) return;  // the first broken sequence is enough to replay
    }
    std::printf("reached: bit %d word %d undo %d, undos checked %d word %d bit, cancelled %d in queue %d too late, "
                "%d drops offered, %d requests for a machine their PLC no longer is\n",
                reached.bitOutputs, reached.wordOutputs, reached.undos, reached.undosChecked, reached.bitUndosChecked,
                reached.cancelledInQueue, reached.cancelTooLate, reached.offeredDrops, reached.otherMachineWrites);
    // Each path must be reached at least 100 times, so a generator that stops reaching a path
    // fails the test.
    for (const int count : {reached.bitOutputs, reached.wordOutputs, reached.undos, reached.undosChecked,
                            reached.bitUndosChecked, reached.cancelledInQueue, reached.cancelTooLate,
                            reached.offeredDrops, reached.otherMachineWrites})
        EXPECT_GE(count, 100);
}

}  // namespace
}  // namespace morvek::out
