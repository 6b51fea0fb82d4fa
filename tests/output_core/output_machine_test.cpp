// The output machine's transitions as tables: each case runs a few events on
// a fixed panel, then checks the effects of the last one, in order, and the
// state it leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <thread>

#include "output/core/output_machine.h"
#include "output/core/write_queue.h"
#include "output_core/fake_panel.h"

namespace morvek::out {
namespace {

using test::FakePanel;
using test::kinds;
using Effects = std::vector<Effect>;
using Outcome = WriteResult::Outcome;

// Three links given as host, port, TCP flag and maker; linkText shows the flag as TCP for true and
// UDP for false. standardPanel gives kLink1 to PLC1 and kLink2 to PLC2. kOtherMachine differs from
// kLink1 only in its host, so a CR case can tell an entry's stored link from the PLC's current one
// by the host alone.
const LinkId kLink1{"10.0.0.1", 5000, true, comm::Maker::Mitsubishi};
const LinkId kLink2{"10.0.0.2", 9600, false, comm::Maker::Omron};
const LinkId kOtherMachine{"10.0.0.9", 5000, true, comm::Maker::Mitsubishi};
// The texts that Message and OfferDrop effects are compared with. kNotRead is also the refusal
// text standardPanel puts on row 3, so a refused row is expected to pass its own text through.
// kCannot is for rows with no device or no usable link, and kStillSending is for CR while a
// request is still in flight.
const std::string kNotRead = "値を読み込んでいません。";
const std::string kCannot = "この行には出力できません。";
const std::string kStillSending = "前の出力を PLC へ送信中です。送信が終わってからもう一度出力してください。";

// Every row from 1 to 16 is first shown on PLC1 with no device and no value, so rows 5 to 16
// cannot be written. Rows 1 to 4 are then shown again: row 1 is D100 showing 5, row 2 is D200 on
// PLC2 showing 7, row 3 shows 1 but carries kNotRead as its refusal, and row 4 has a device but no
// value.
FakePanel standardPanel() {
    FakePanel panel;
    panel.links[1] = kLink1;
    panel.links[2] = kLink2;
    for (int n = 1; n <= 16; ++n) panel.show(n, 1, "", std::nullopt);
    panel.show(1, 1, "D100", 5);
    panel.show(2, 2, "D200", 7);
    panel.show(3, 1, "D300", 1, kNotRead);
    panel.show(4, 1, "D400", std::nullopt);
    return panel;
}

// Wraps a link's answer to request id. before is the word the link read ahead of the write, left
// empty when it read none, and after is the word it wrote. With the defaults, result(1,
// Outcome::EndCode) carries no word read and an after of 0.
LinkResult result(std::uint64_t id, Outcome outcome, std::optional<std::uint16_t> before = std::nullopt,
                  std::uint16_t after = 0) {
    WriteResult r;
    r.id = id;
    r.outcome = outcome;
    r.before = before;
    r.after = after;
    return LinkResult{r};
}

// Takes the request from the first effect. std::get throws std::bad_variant_access if that effect
// is no Enqueue, so the tests call this only after asserting the effect kinds.
const WriteRequest& enqueued(const Effects& fx) { return std::get<Enqueue>(fx.front()).request; }
// Returns the text of the first Message effect, or an empty string when there is none; question
// below does the same for OfferDrop.
std::string messageText(const Effects& fx) {
    for (const Effect& e : fx)
        if (const auto* m = std::get_if<Message>(&e)) return m->text;
    return {};
}
std::string question(const Effects& fx) {
    for (const Effect& e : fx)
        if (const auto* q = std::get_if<OfferDrop>(&e)) return q->question;
    return {};
}

// One row of a table run by runCases.
struct Case {
    const char* name;
    std::vector<Event> before;               // run first, effects not checked
    std::function<void(FakePanel&)> change;  // then the panel changes (may be empty)
    // The single event whose effects are checked.
    Event event;
    const char* effects;  // the kinds of the event's effects, in order
    // May be nullptr, in which case only the kinds of the effects are compared.
    std::function<void(const OutputState&, const Effects&)> check;
};

// Word output of 42 on row 1 (request 1), answered Ok with the PLC's word 9 before it.
const std::vector<Event> kConfirmedWord = {FieldEntered{Field::Value, 1, "5"}, EntKey{"42"},
                                           result(1, Outcome::Ok, 9, 42)};

// Each case starts from a fresh standardPanel and a default OutputState, so request ids start at 1
// in every case and no case sees another's history. The panel change runs after the before events,
// so it acts only on the checked event; that is how a link is removed or replaced after an entry
// was written.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePanel panel = standardPanel();
        OutputState state;
        for (const Event& e : c.before) step(state, e, panel, 0);
        if (c.change) c.change(panel);
        const Effects fx = step(state, c.event, panel, 0);
        // kinds joins the effect kinds with single spaces, and an empty string means no effects.
        // ASSERT_EQ returns from runCases on a mismatch, so the rest of that table does not run
        // until the case passes.
        ASSERT_EQ(kinds(fx), c.effects);
        if (c.check) c.check(state, fx);
    }
}

TEST(OutputMachine, OperatorEventsMakeRequestsOnlyFromEnterEntAndCr) {
    // A pick and a value edit never exist together here: picking a bit drops the edit, and
    // entering a value field drops the pick.
    runCases({
        {"a tap picks a bit, switching it the other way", {}, {}, PickBit{1, 3, false}, "PickShown",
         [](const OutputState& s, const Effects& fx) {
             // PickBit carries the bit's state as the event reports it, and the pick holds the
             // opposite; here false becomes on.
             EXPECT_EQ(s.pick, (Pick{1, 3, true}));
             EXPECT_EQ(std::get<PickShown>(fx[0]).pick, s.pick);
         }},
        {"a second tap on the same bit lets it go", {PickBit{1, 3, true}}, {}, PickBit{1, 3, false},
         "PickShown ResumePolling", [](const OutputState& s, const Effects&) { EXPECT_FALSE(s.pick); }},
        {"a tap on another bit moves the pick and drops the edit", {FieldEntered{Field::Value, 1, "5"}, PickBit{1, 3, true}},
         {}, PickBit{2, 16, true}, "PickShown",
         [](const OutputState& s, const Effects&) {
             // The new pick again holds the opposite of the reported state. A pick on any other
             // row or bit ends the value edit that was started before.
             EXPECT_EQ(s.pick, (Pick{2, 16, false}));
             EXPECT_FALSE(s.edit);
         }},
        {"unpick with a pick", {PickBit{1, 1, false}}, {}, Unpick{}, "PickShown",
         [](const OutputState& s, const Effects&) { EXPECT_FALSE(s.pick); }},
        {"unpick without one", {}, {}, Unpick{}, "", nullptr},
        {"entering a value field drops the pick", {PickBit{1, 1, false}}, {}, FieldEntered{Field::Value, 2, "7"},
         "PickShown",
         [](const OutputState& s, const Effects&) {
             // The edit remembers the row and the text the field held on entry. Enter and ENT
             // later compare against textOnEnter to decide whether anything changed.
             EXPECT_FALSE(s.pick);
             ASSERT_TRUE(s.edit);
             EXPECT_EQ(s.edit->row, 2);
             EXPECT_EQ(s.edit->textOnEnter, "7");
         }},
        {"entering another field keeps the pick", {PickBit{2, 1, false}}, {}, FieldEntered{Field::Device, 1, "D100"}, "",
         [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.pick); }},
        {"entering another field drops the edit", {FieldEntered{Field::Value, 1, "5"}}, {},
         FieldEntered{Field::Connection, 0, "5000"}, "", [](const OutputState& s, const Effects&) { EXPECT_FALSE(s.edit); }},
        {"Enter on the text the field had: nothing written", {FieldEntered{Field::Value, 1, "5"}}, {},
         EnterKey{Field::Value, 1, "5"}, "ResumePolling",
         [](const OutputState& s, const Effects&) {
             // The text equals textOnEnter, so the edit ends with no request and no entry.
             EXPECT_FALSE(s.edit);
             EXPECT_TRUE(s.entries.empty());
             EXPECT_TRUE(s.inFlight.empty());
         }},
        {"Enter on a changed text writes the word the row showed it for", {FieldEntered{Field::Value, 1, "5"}}, {},
         EnterKey{Field::Value, 1, "42"}, "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState& s, const Effects& fx) {
             // Ids come from nextId, which starts at 1 and is spent only when a request is made,
             // hence nextId 2 afterwards. bit 0 marks a whole-word write, device comes from the
             // row's PLC and device text, and shownBefore is the 5 the row displayed.
             const WriteRequest& r = enqueued(fx);
             EXPECT_EQ(r.id, 1U);
             EXPECT_EQ(r.origin, Origin::Word);
             EXPECT_EQ(r.plc, 1);
             EXPECT_EQ(r.link, kLink1);
             EXPECT_EQ(r.row, 1);
             EXPECT_EQ(r.deviceText, "D100");
             EXPECT_EQ(r.device, test::deviceOf(1, 100));
             EXPECT_EQ(r.bit, 0);
             EXPECT_EQ(r.word, 42);
             EXPECT_EQ(r.shownBefore, std::optional<std::uint16_t>(5));
             EXPECT_EQ(std::get<Preview>(fx[1]).word, 42);
             // The history entry appears at once, unconfirmed, with the shown 5 as its word
             // before; a later result decides whether it stays.
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_EQ(s.entries[0].id, 1U);
             EXPECT_EQ(s.entries[0].before, 5);
             EXPECT_FALSE(s.entries[0].confirmed);
             EXPECT_EQ(s.entries[0].link, kLink1);
             EXPECT_FALSE(s.edit);
             EXPECT_EQ(s.inFlight.size(), 1U);
             EXPECT_EQ(s.nextId, 2U);
         }},
        {"Enter on PLC2's row names PLC2's link and device", {}, {}, EnterKey{Field::Value, 2, "$1aF"},
         "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState&, const Effects& fx) {
             // A $ prefix reads the rest as hexadecimal in either case, so $1aF is 0x1AF, that is
             // 431.
             EXPECT_EQ(enqueued(fx).word, 0x1AF);
             EXPECT_EQ(enqueued(fx).plc, 2);
             EXPECT_EQ(enqueued(fx).link, kLink2);
             EXPECT_EQ(enqueued(fx).device, test::deviceOf(2, 200));
         }},
        {"a text that is no word is refused and the edit stays", {FieldEntered{Field::Value, 1, "5"}}, {},
         EnterKey{Field::Value, 1, "65536"}, "Message",
         [](const OutputState& s, const Effects& fx) {
             // 65536 does not fit in 16 bits. The edit survives the refusal, so the field can
             // still be corrected and entered again.
             EXPECT_EQ(messageText(fx), "'65536' is not a valid integer value");
             EXPECT_TRUE(s.edit);
             EXPECT_TRUE(s.entries.empty());
         }},
        {"a row that refuses says why", {}, {}, EnterKey{Field::Value, 3, "1"}, "Message",
         [](const OutputState& s, const Effects& fx) {
             // Row 3's own refusal text is the message. nextId stays 1, so a refused Enter spends
             // no id.
             EXPECT_EQ(messageText(fx), kNotRead);
             EXPECT_EQ(s.nextId, 1U);
         }},
        {"a row without a device cannot be written", {}, {}, EnterKey{Field::Value, 5, "1"}, "Message",
         [](const OutputState&, const Effects& fx) { EXPECT_EQ(messageText(fx), kCannot); }},
        {"a word on a row not read yet: its own value stands as the word before", {}, {},
         EnterKey{Field::Value, 4, "300"}, "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState& s, const Effects& fx) {
             // Row 4 shows no value, so the request carries no shown word and the entry falls back
             // to the written 300 as its word before.
             EXPECT_FALSE(enqueued(fx).shownBefore);
             EXPECT_EQ(s.entries[0].before, 300);
         }},
        {"Enter outside a field outputs the pick", {PickBit{1, 2, false}}, {}, EnterKey{Field::Other, 0, ""},
         "Enqueue PickShown Preview HistoryChanged ResumePolling", nullptr},
        {"Enter outside a field without a pick", {}, {}, EnterKey{Field::Other, 0, ""}, "", nullptr},
        {"Enter in a device field never outputs", {PickBit{1, 2, false}}, {}, EnterKey{Field::Device, 1, "D100"}, "",
         [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.pick); }},
        {"Enter in a connection field never outputs", {PickBit{1, 2, false}}, {},
         EnterKey{Field::Connection, 0, "5000"}, "", [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.pick); }},
        {"ENT outputs the pick: the bit set in the shown word", {PickBit{1, 3, false}}, {}, EntKey{},
         "Enqueue PickShown Preview HistoryChanged ResumePolling",
         [](const OutputState& s, const Effects& fx) {
             // Bits are numbered from 1, so bit 3 is the mask 4. The shown 5 already has that bit
             // set, so the word to write stays 5 | 4 = 5. Preview is the third effect here because
             // PickShown, which ends the pick, comes second.
             const WriteRequest& r = enqueued(fx);
             EXPECT_EQ(r.origin, Origin::Bit);
             EXPECT_EQ(r.bit, 3);
             EXPECT_TRUE(r.on);
             EXPECT_EQ(r.word, 5 | 4);
             EXPECT_EQ(std::get<Preview>(fx[2]).word, 5 | 4);
             EXPECT_FALSE(s.pick);
             // The entry records the bit and its new state, with the shown 5 as the word before.
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_EQ(s.entries[0].bit, 3);
             EXPECT_TRUE(s.entries[0].on);
             EXPECT_EQ(s.entries[0].before, 5);
         }},
        {"ENT switching a bit off", {PickBit{1, 1, true}}, {}, EntKey{},
         "Enqueue PickShown Preview HistoryChanged ResumePolling",
         [](const OutputState&, const Effects& fx) { EXPECT_EQ(enqueued(fx).word, 4); }},
        {"a second ENT after a bit output writes nothing", {PickBit{1, 3, false}, EntKey{}}, {}, EntKey{},
         "ResumePolling", [](const OutputState& s, const Effects&) { EXPECT_EQ(s.inFlight.size(), 1U); }},
        {"ENT on a changed edit writes its row", {FieldEntered{Field::Value, 2, "7"}}, {}, EntKey{"8"},
         "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState&, const Effects& fx) {
             // EntKey carries the field's current text. 8 differs from the 7 held on entry, so row
             // 2 is written.
             EXPECT_EQ(enqueued(fx).row, 2);
             EXPECT_EQ(enqueued(fx).word, 8);
         }},
        {"ENT on an unchanged edit resumes polling only", {FieldEntered{Field::Value, 2, "7"}}, {}, EntKey{"7"},
         "ResumePolling", [](const OutputState& s, const Effects&) { EXPECT_FALSE(s.edit); }},
        {"ENT without pick or edit writes nothing", {}, {}, EntKey{"9"}, "ResumePolling", nullptr},
        {"ENT on a refused bit keeps the pick", {PickBit{3, 1, false}}, {}, EntKey{}, "Message",
         [](const OutputState& s, const Effects& fx) {
             // A refused bit output leaves the pick in place, unlike a successful one, which
             // consumes it.
             EXPECT_EQ(messageText(fx), kNotRead);
             EXPECT_TRUE(s.pick);
         }},
        {"ENT on a bit of a word not read", {PickBit{4, 1, false}}, {}, EntKey{}, "Message",
         [](const OutputState& s, const Effects& fx) {
             // Row 4 has no value to set a bit in, so the general kCannot is given rather than a
             // row's own text.
             EXPECT_EQ(messageText(fx), kCannot);
             EXPECT_TRUE(s.pick);
         }},
        {"ENT on a bit after its PLC went away", {PickBit{1, 1, false}}, [](FakePanel& p) { p.setLink(1, std::nullopt); },
         EntKey{}, "Message", [](const OutputState&, const Effects& fx) { EXPECT_EQ(messageText(fx), kCannot); }},
    });
}

TEST(OutputMachine, CrTakesBackTheNewestEntryOnThePlcItWasWrittenTo) {
    // CR looks at the newest entry, entries[0]. It passes over blank lines but stops at an unknown
    // line.
    runCases({
        {"CR with a pick only lets the pick go", {FieldEntered{Field::Value, 1, "5"}, EntKey{"42"},
         result(1, Outcome::Ok, 9, 42), PickBit{2, 1, false}}, {}, CrKey{}, "PickShown ResumePolling",
         [](const OutputState& s, const Effects&) {
             // The pick comes first: CR only ends it, so the confirmed entry from request 1 is
             // kept and nothing is sent.
             EXPECT_FALSE(s.pick);
             EXPECT_EQ(s.entries.size(), 1U);
             EXPECT_TRUE(s.inFlight.empty());
         }},
        {"CR with no history", {}, {}, CrKey{}, "ResumePolling", nullptr},
        {"CR on an output still on its way", {PickBit{1, 1, false}, EntKey{}}, {}, CrKey{}, "Message",
         [](const OutputState& s, const Effects& fx) {
             // The bit output from ENT has no result yet, so CR will not undo it and the request
             // stays in flight.
             EXPECT_EQ(messageText(fx), kStillSending);
             EXPECT_EQ(s.inFlight.size(), 1U);
         }},
        {"CR on a confirmed word writes the word the PLC had before", kConfirmedWord, {}, CrKey{},
         "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState& s, const Effects& fx) {
             // The undo writes 9, the word the PLC reported before request 1, not the 5 the row
             // showed. undoOf points at the entry being undone, and the entry's undoing holds the
             // undo's own id, here 2.
             const WriteRequest& r = enqueued(fx);
             EXPECT_EQ(r.origin, Origin::Undo);
             EXPECT_EQ(r.undoOf, 1U);
             EXPECT_EQ(r.word, 9);
             EXPECT_EQ(r.bit, 0);
             EXPECT_EQ(r.row, 1);
             EXPECT_EQ(r.link, kLink1);
             EXPECT_EQ(r.device, test::deviceOf(1, 100));
             EXPECT_EQ(std::get<Preview>(fx[1]).word, 9);
             EXPECT_EQ(s.entries[0].undoing, r.id);
         }},
        {"a second CR while the undo is on its way", [] {
             // kConfirmedWord followed by a first CR, which puts undo request 2 in flight.
             auto events = kConfirmedWord;
             events.push_back(CrKey{});
             return events;
         }(), {}, CrKey{}, "Message", [](const OutputState&, const Effects& fx) { EXPECT_EQ(messageText(fx), kStillSending); }},
        {"CR after the PLC was pointed at another machine asks to drop, writes nothing", kConfirmedWord,
         [](FakePanel& p) { p.setLink(1, kOtherMachine); }, CrKey{}, "OfferDrop",
         [](const OutputState& s, const Effects& fx) {
             // The current link differs from the one stored in the entry only by host, and that is
             // enough to refuse. The question quotes the entry as its shown line together with
             // both link texts. undoing stays 0 because nothing was sent.
             EXPECT_EQ(question(fx),
                       "出力履歴の最新の出力「P1;D100-9」は 10.0.0.1:5000/TCP/Mitsubishi "
                       "への出力です。いまの PLC1 は 10.0.0.9:5000/TCP/Mitsubishi のため元に戻せません。\n"
                       "この行を出力履歴から削除しますか？");
             EXPECT_EQ(std::get<OfferDrop>(fx[0]).entryId, 1U);
             EXPECT_EQ(s.entries[0].undoing, 0U);
         }},
        {"CR while the entry's PLC is not connected stops there and asks to drop it", kConfirmedWord,
         [](FakePanel& p) { p.setLink(1, std::nullopt); }, CrKey{}, "OfferDrop",
         [](const OutputState& s, const Effects& fx) {
             // With no link at all, the question takes its shorter form without link texts, and
             // nothing goes in flight.
             EXPECT_EQ(question(fx), "出力履歴の行「P1;D100-9」は元に戻せません。\nこの行を出力履歴から削除しますか？");
             EXPECT_TRUE(s.inFlight.empty());
         }},
        {"CR on an unknown line asks to drop it", {HistoryLoaded{{"P1;D100:x", "P1;D100-3"}}}, {}, CrKey{}, "OfferDrop",
         [](const OutputState&, const Effects& fx) {
             // The first loaded line is the newest. P1;D100:x is not a valid line, and CR stops at
             // it instead of passing on to the valid P1;D100-3 after it.
             EXPECT_EQ(question(fx), "出力履歴の行「P1;D100:x」は元に戻せません。\nこの行を出力履歴から削除しますか？");
         }},
        {"CR on an older file's word line writes to the PLC as it is now", {HistoryLoaded{{"P1;D100-7"}}}, {}, CrKey{},
         "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState&, const Effects& fx) {
             // A line with no @ link text is sent on the PLC's current link, and the row showing
             // D100 on PLC1 becomes the request's row.
             EXPECT_EQ(enqueued(fx).link, kLink1);
             EXPECT_EQ(enqueued(fx).word, 7);
             EXPECT_EQ(enqueued(fx).row, 1);
         }},
        {"CR on a two-word line writes both words back", {HistoryLoaded{{"P1;D100=57920,1"}}}, {}, CrKey{},
         "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState&, const Effects& fx) {
             // = marks a two-word line, and both stored words are written back: 57920 and then 1.
             const WriteRequest& r = enqueued(fx);
             EXPECT_TRUE(r.twoWords);
             EXPECT_EQ(r.word, 57920);
             EXPECT_EQ(r.word2, 1);
         }},
        {"CR on a bit line of a device no row shows", {HistoryLoaded{{"P2;D999:!3 @10.0.0.2:9600/UDP/Omron"}}}, {},
         CrKey{}, "Enqueue HistoryChanged ResumePolling",
         [](const OutputState&, const Effects& fx) {
             // No row shows D999 on PLC2, so row is 0 and no Preview is made. :!3 is bit 4 stored
             // as off, because the file counts bits from 0, and the undo switches it on. The
             // stored link equals PLC2's current kLink2, so the write is allowed.
             const WriteRequest& r = enqueued(fx);
             EXPECT_EQ(r.row, 0);
             EXPECT_EQ(r.plc, 2);
             EXPECT_EQ(r.device, test::deviceOf(2, 999));
             EXPECT_EQ(r.bit, 4);
             EXPECT_TRUE(r.on);
         }},
        {"CR on a row whose value is not read yet says so and keeps the entry", {HistoryLoaded{{"P1;D300-4"}}}, {},
         CrKey{}, "Message",
         [](const OutputState& s, const Effects& fx) {
             // Row 3 shows D300 but refuses, so its text is the message. The entry is kept with no
             // undo in flight, unlike a line whose device cannot be addressed, which is offered
             // for dropping.
             EXPECT_EQ(messageText(fx), kNotRead);
             EXPECT_TRUE(s.inFlight.empty());
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_EQ(s.entries[0].undoing, 0U);
         }},
        {"CR on a line whose device the PLC cannot address", {HistoryLoaded{{"P1;XYZ-1"}}}, {}, CrKey{}, "OfferDrop",
         [](const OutputState&, const Effects& fx) {
             // The line is quoted exactly as it stands in the history.
             EXPECT_EQ(question(fx), "出力履歴の行「P1;XYZ-1」は元に戻せません。\nこの行を出力履歴から削除しますか？");
         }},
        {"dropping an entry", {HistoryLoaded{{"junk", "P1;D100-3"}}}, {}, DropEntry{1}, "HistoryChanged",
         [](const OutputState& s, const Effects&) {
             // Loaded entries take ids from nextId in file order, so junk gets 1 and P1;D100-3
             // gets 2; DropEntry removes by id.
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_EQ(s.entries[0].id, 2U);
         }},
        {"a loaded history: newest first, fresh ids, blank lines kept", {PickBit{1, 1, false}, EntKey{}}, {},
         HistoryLoaded{{"P1;D1-2", "", "P2;D3:4"}}, "HistoryChanged",
         [](const OutputState& s, const Effects&) {
             // Request 1 was in flight, so the loaded lines take ids 2 to 4, the blank one
             // included. The loaded list replaces every earlier entry, including the unconfirmed
             // one, and loaded lines count as confirmed.
             ASSERT_EQ(s.entries.size(), 3U);
             EXPECT_EQ(s.entries[0].id, 2U);
             EXPECT_EQ(s.entries[0].deviceText, "D1");
             EXPECT_TRUE(s.entries[1].blank);
             EXPECT_EQ(s.entries[2].id, 4U);
             EXPECT_TRUE(s.entries[2].confirmed);
         }},
        {"CR passes over blank lines to the newest output", {HistoryLoaded{{"", " ", "P1;D100-7"}}}, {}, CrKey{},
         "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState& s, const Effects& fx) {
             // The empty line and the line of a single space are both blank, so CR reaches
             // entries[2].
             EXPECT_EQ(enqueued(fx).undoOf, s.entries[2].id);
             EXPECT_EQ(enqueued(fx).word, 7);
         }},
        {"clearing the history", {HistoryLoaded{{"P1;D1-2"}}}, {}, HistoryCleared{}, "HistoryChanged",
         [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.entries.empty()); }},
    });
}

TEST(OutputMachine, ChangesCancelTheRequestsTheyConcern) {
    // Requests 1 word on row 1 (PLC1), 2 word on row 2 (PLC2), 3 bit on row 1.
    const std::vector<Event> threeOutputs = {EnterKey{Field::Value, 1, "1"}, EnterKey{Field::Value, 2, "2"},
                                             PickBit{1, 1, false}, EntKey{}};
    // Request 1 confirmed, 2 its undo on row 1 (PLC1), 3 word on row 2 (PLC2); a pick on row 1.
    const std::vector<Event> withUndoOnRow1 = {EnterKey{Field::Value, 1, "1"}, result(1, Outcome::Ok, 5, 1), CrKey{},
                                               EnterKey{Field::Value, 2, "2"}, PickBit{1, 2, false}};
    // Collects the ids of the CancelRequest effects in the order they were made.
    const auto cancelled = [](const Effects& fx) {
        std::vector<std::uint64_t> ids;
        for (const Effect& e : fx)
            if (const auto* c = std::get_if<CancelRequest>(&e)) ids.push_back(c->id);
        return ids;
    };
    using Ids = std::vector<std::uint64_t>;
    // In these cases, row and page changes leave an undo in flight, a change of the undo's PLC
    // cancels it, and PlcChanged{0} cancels on both PLCs.
    runCases({
        {"STOP takes back every request and the pick; they stay until their results", [&] {
             auto events = threeOutputs;
             events.push_back(PickBit{2, 1, false});
             return events;
         }(), {}, StopKey{}, "PickShown CancelRequest CancelRequest CancelRequest",
         [&](const OutputState& s, const Effects& fx) {
             // STOP cancels requests 1 to 3 in id order, yet they stay in flight and keep their
             // entries; only their results remove them later.
             EXPECT_EQ(cancelled(fx), (Ids{1, 2, 3}));
             EXPECT_FALSE(s.pick);
             EXPECT_EQ(s.inFlight.size(), 3U);
             EXPECT_EQ(s.entries.size(), 3U);
         }},
        {"a row change takes back only that row's outputs, not an undo", withUndoOnRow1, {}, RowChanged{1},
         "PickShown", [&](const OutputState& s, const Effects&) { EXPECT_FALSE(s.pick); }},
        {"a row change on a row with outputs", threeOutputs, {}, RowChanged{1}, "CancelRequest CancelRequest",
         [&](const OutputState&, const Effects& fx) { EXPECT_EQ(cancelled(fx), (Ids{1, 3})); }},
        {"a row change drops that row's edit only", {FieldEntered{Field::Value, 2, "7"}}, {}, RowChanged{1}, "",
         [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.edit); }},
        {"a row change drops that row's edit", {FieldEntered{Field::Value, 2, "7"}}, {}, RowChanged{2}, "",
         [](const OutputState& s, const Effects&) { EXPECT_FALSE(s.edit); }},
        {"a page change takes back every output, not an undo", withUndoOnRow1, {}, PageChanged{},
         "PickShown CancelRequest", [&](const OutputState&, const Effects& fx) { EXPECT_EQ(cancelled(fx), (Ids{3})); }},
        {"PLC2 changed: its requests go, PLC1's pick stays", threeOutputs, {}, PlcChanged{2}, "CancelRequest",
         [&](const OutputState& s, const Effects& fx) {
             // PlcChanged cancels only the requests on that PLC, and request 2 is the only one on
             // PLC2.
             EXPECT_EQ(cancelled(fx), (Ids{2}));
             EXPECT_FALSE(s.pick);  // already consumed by ENT
         }},
        {"PLC1 changed: its undo goes too, and the pick on its row", withUndoOnRow1, {}, PlcChanged{1},
         "PickShown CancelRequest", [&](const OutputState&, const Effects& fx) { EXPECT_EQ(cancelled(fx), (Ids{2})); }},
        {"PLC2 changed keeps an edit on PLC1's row", {FieldEntered{Field::Value, 1, "5"}}, {}, PlcChanged{2}, "",
         [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.edit); }},
        {"both PLCs changed", withUndoOnRow1, {}, PlcChanged{0}, "PickShown CancelRequest CancelRequest",
         [&](const OutputState&, const Effects& fx) { EXPECT_EQ(cancelled(fx), (Ids{2, 3})); }},
    });
}

TEST(OutputMachine, ResultsConfirmOrRemoveWhatTheRequestPromised) {
    // Request 1 here is the word 42 on row 1, entered without a FieldEntered first.
    const std::vector<Event> oneWord = {EnterKey{Field::Value, 1, "42"}};
    runCases({
        {"Ok confirms the entry with the word the PLC had", oneWord, {}, result(1, Outcome::Ok, 9, 42),
         "Journal HistoryChanged TrendMark PreviewEnded",
         [](const OutputState& s, const Effects& fx) {
             // Ok confirms the entry and replaces the shown 5 with the 9 the link read, so a later
             // CR would write 9. The request leaves inFlight.
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_TRUE(s.entries[0].confirmed);
             EXPECT_EQ(s.entries[0].before, 9);
             EXPECT_TRUE(s.inFlight.empty());
             EXPECT_EQ(std::get<Journal>(fx[0]).request.id, 1U);
             // The trend mark gives the row, the device text and the words before and after, 9 and
             // 42; PreviewEnded then closes row 1's preview.
             const TrendMark& mark = std::get<TrendMark>(fx[2]);
             EXPECT_EQ(mark.row, 1);
             EXPECT_EQ(mark.deviceText, "D100");
             EXPECT_EQ(mark.before, 9);
             EXPECT_EQ(mark.after, 42);
             EXPECT_EQ(std::get<PreviewEnded>(fx[3]).row, 1);
         }},
        {"a bit the PLC already held as it was set leaves no entry", {PickBit{1, 2, false}, EntKey{}}, {},
         result(1, Outcome::Ok, 5 | 2, 5 | 2), "Journal HistoryChanged TrendMark PreviewEnded",
         [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.entries.empty()); }},
        {"a bit output that changed the bit is confirmed", {PickBit{1, 2, false}, EntKey{}}, {},
         result(1, Outcome::Ok, 4, 6), "Journal HistoryChanged TrendMark PreviewEnded",
         [](const OutputState& s, const Effects&) {
             // PickBit{1, 2, false} asked for bit 2 on, writing 5 | 2 = 7. In the case before, the
             // PLC already held 7, so before equals after and the entry is dropped. Here it held 4
             // and ends at 6, so the entry is kept with 4 as the word before.
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_TRUE(s.entries[0].confirmed);
             EXPECT_EQ(s.entries[0].before, 4);
         }},
        {"Ok without a word read keeps the shown one", oneWord, {}, result(1, Outcome::Ok, std::nullopt, 42),
         "Journal HistoryChanged TrendMark PreviewEnded",
         [](const OutputState& s, const Effects&) { EXPECT_EQ(s.entries[0].before, 5); }},
        {"an end code removes the entry", oneWord, {}, result(1, Outcome::EndCode),
         "Journal HistoryChanged OutputFailed PreviewEnded",
         [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.entries.empty()); }},
        {"no reply keeps the entry, which may have landed, but marks no trend", oneWord, {},
         result(1, Outcome::NoReply, 4, 42), "Journal HistoryChanged OutputFailed PreviewEnded",
         [](const OutputState& s, const Effects&) {
             // A NoReply result still carries the word read, 4, which becomes the word before. The
             // entry is confirmed because the write may have reached the PLC, but OutputFailed
             // takes the place of the trend mark.
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_TRUE(s.entries[0].confirmed);
             EXPECT_EQ(s.entries[0].before, 4);
         }},
        {"a cancelled request removes the entry", oneWord, {}, result(1, Outcome::Cancelled),
         "Journal HistoryChanged OutputFailed PreviewEnded", nullptr},
        {"a second result for the same request is ignored", {EnterKey{Field::Value, 1, "42"}, result(1, Outcome::Ok, 9, 42)},
         {}, result(1, Outcome::NoReply), "", [](const OutputState& s, const Effects&) { EXPECT_TRUE(s.entries[0].confirmed); }},
        {"a result for an unknown request", {}, {}, result(7, Outcome::Ok), "", nullptr},
        {"a result after the history was cleared still journals and marks", {EnterKey{Field::Value, 1, "42"}, HistoryCleared{}},
         {}, result(1, Outcome::Ok, 9, 42), "Journal TrendMark PreviewEnded", nullptr},
        {"a taken-back output does not move older entries", {HistoryLoaded{{"P1;D7-1"}}, EnterKey{Field::Value, 1, "42"}},
         {}, result(2, Outcome::EndCode), "Journal HistoryChanged OutputFailed PreviewEnded",
         [](const OutputState& s, const Effects&) {
             // The loaded line takes id 1, so the Enter is request 2. Its failure removes only its
             // own entry, and D7 stays.
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_EQ(s.entries[0].deviceText, "D7");
         }},
        {"an undo that landed removes its entry", [] {
             auto events = kConfirmedWord;
             events.push_back(CrKey{});
             return events;
         }(), {}, result(2, Outcome::Ok, 42, 9), "Journal HistoryChanged TrendMark PreviewEnded",
         [](const OutputState& s, const Effects& fx) {
             // A landed undo removes the entry it undid, here 42 back to 9, and marks the trend
             // from 42 to 9.
             EXPECT_TRUE(s.entries.empty());
             EXPECT_EQ(std::get<TrendMark>(fx[2]).before, 42);
             EXPECT_EQ(std::get<TrendMark>(fx[2]).after, 9);
         }},
        {"an undo that failed keeps its entry for another CR", [] {
             auto events = kConfirmedWord;
             events.push_back(CrKey{});
             events.push_back(result(2, Outcome::NoReply));
             return events;
         }(), {}, CrKey{}, "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState& s, const Effects& fx) {
             // After a NoReply on undo 2 the entry is free again, so this CR makes a new undo with
             // id 3.
             EXPECT_EQ(enqueued(fx).id, 3U);
             EXPECT_EQ(s.entries[0].undoing, 3U);
         }},
        {"an undo's failure is told", [] {
             auto events = kConfirmedWord;
             events.push_back(CrKey{});
             return events;
         }(), {}, result(2, Outcome::EndCode), "Journal HistoryChanged OutputFailed PreviewEnded",
         [](const OutputState& s, const Effects&) {
             // An undo that ends with an end code keeps the entry it was undoing, with undoing
             // reset to 0.
             ASSERT_EQ(s.entries.size(), 1U);
             EXPECT_EQ(s.entries[0].undoing, 0U);
         }},
    });
}

// The window's own pick and value entry, fixed by it at ENT or Enter.
TEST(OutputMachine, AnOutputTheWindowFixedIsMadeAsTheMachinesOwn) {
    // bitOn asks for bit 2 on row 1. pair asks for two words, carrying the words the window saw
    // before, 3 and 4. unread is bitOn moved to row 3, which refuses.
    OutputAsked bitOn;
    bitOn.row = 1;
    bitOn.bit = 2;
    bitOn.on = true;
    OutputAsked pair;
    pair.row = 1;
    pair.word = 57920;
    pair.word2 = 1;
    pair.before = 3;
    pair.before2 = 4;
    OutputAsked unread = bitOn;
    unread.row = 3;
    runCases({
        {"a bit switched on", {}, {}, bitOn, "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState& s, const Effects& fx) {
             // The word is still computed from the panel's 5, giving 5 | 2 = 7. shownHistoryLine
             // omits the link while historyLine appends it after @. The bit is written counting
             // from 0, so bit 2 appears as :1.
             const WriteRequest& r = enqueued(fx);
             EXPECT_EQ(r.origin, Origin::Bit);
             EXPECT_EQ(r.bit, 2);
             EXPECT_TRUE(r.on);
             EXPECT_EQ(r.word, 5 | 2);
             EXPECT_EQ(shownHistoryLine(s.entries[0]), "P1;D100:1");
             EXPECT_EQ(historyLine(s.entries[0]), "P1;D100:1 @10.0.0.1:5000/TCP/Mitsubishi");
         }},
        {"two words, going back to the words seen before the entry", {}, {}, pair,
         "Enqueue Preview HistoryChanged ResumePolling",
         [](const OutputState& s, const Effects& fx) {
             // Until a result arrives, the line shows the window's own before words, 3 and 4.
             const WriteRequest& r = enqueued(fx);
             EXPECT_TRUE(r.twoWords);
             EXPECT_EQ(r.word2, 1);
             EXPECT_EQ(shownHistoryLine(s.entries[0]), "P1;D100=3,4");
         }},
        {"the link's read before the write replaces both words", {pair}, {}, [] {
             // The link reports 8 and 9 as the two words it read before writing, and 57920 and 1
             // as the words written.
             LinkResult r = result(1, Outcome::Ok, 8, 57920);
             r.result.before2 = 9;
             r.result.after2 = 1;
             return r;
         }(), "Journal HistoryChanged TrendMark PreviewEnded",
         [](const OutputState& s, const Effects& fx) {
             // The link's read replaces both of the window's words, in the line and in the trend
             // mark.
             EXPECT_EQ(shownHistoryLine(s.entries[0]), "P1;D100=8,9");
             const TrendMark& mark = std::get<TrendMark>(fx[2]);
             EXPECT_EQ(mark.before, 8);
             EXPECT_EQ(mark.before2, 9);
             EXPECT_EQ(mark.after2, 1);
         }},
        {"a row that refuses says why and makes nothing", {}, {}, unread, "Message",
         [](const OutputState& s, const Effects& fx) {
             EXPECT_EQ(messageText(fx), kNotRead);
             EXPECT_TRUE(s.entries.empty());
         }},
    });
}

// The screen may swap the PLCs: a line's P2 is then served by link 1.
TEST(OutputMachine, CrSendsOnTheLinkThatServesTheLinesPlcNow) {
    class SwappedPanel : public FakePanel {
    public:
        // Maps PLC 1 to link 2 and PLC 2 to link 1.
        int linkOf(int plc) const override { return 3 - plc; }
    };
    SwappedPanel panel;
    // Copies standardPanel's rows and links into the base part while keeping the linkOf override.
    static_cast<FakePanel&>(panel) = standardPanel();
    OutputState state;
    step(state, HistoryLoaded{{"P2;D999-3"}}, panel, 0);
    const Effects fx = step(state, CrKey{}, panel, 0);
    // No row shows D999, so no Preview is made. The P2 line goes out as PLC 1, the link that
    // serves it now, and the word 3 is written back.
    ASSERT_EQ(kinds(fx), "Enqueue HistoryChanged ResumePolling");
    EXPECT_EQ(enqueued(fx).plc, 1);
    EXPECT_EQ(enqueued(fx).word, 3);
    EXPECT_FALSE(inShownHistory(state.entries[0]));

    // Another machine there now: the box names the link that serves it.
    panel.links[2] = kOtherMachine;
    OutputState other;
    // This line stores kLink2's text, which no longer matches what now serves its PLC, so CR
    // offers to drop the line instead of writing.
    step(other, HistoryLoaded{{"P2;D999-3 @10.0.0.2:9600/UDP/Omron"}}, panel, 0);
    EXPECT_EQ(question(step(other, CrKey{}, panel, 0)),
              "出力履歴の最新の出力「P2;D999-3」は 10.0.0.2:9600/UDP/Omron への出力です。いまの PLC1 は "
              "10.0.0.9:5000/TCP/Mitsubishi のため元に戻せません。\nこの行を出力履歴から削除しますか？");
}

TEST(OutputMachine, ABoxCutsALongLineAfterSixtyCharacters) {
    // Sixty kana, each one character but several bytes in UTF-8.
    const std::string kana60 = [] {
        std::string text;
        for (int i = 0; i < 60; ++i) text += "あ";
        return text;
    }();
    const FakePanel panel = standardPanel();
    // Sixty characters pass whole. A sixty-first, kana or ASCII, is cut and replaced by one
    // ellipsis, so the cut counts characters, not bytes.
    for (const auto& [line, shown] : std::vector<std::pair<std::string, std::string>>{
             {kana60, kana60}, {kana60 + "x", kana60 + "…"}, {std::string(61, 'x'), std::string(60, 'x') + "…"}}) {
        OutputState state;
        step(state, HistoryLoaded{{line}}, panel, 0);
        EXPECT_EQ(question(step(state, CrKey{}, panel, 0)),
                  "出力履歴の行「" + shown + "」は元に戻せません。\nこの行を出力履歴から削除しますか？");
    }
}

TEST(OutputMachine, AValueIsADecimalOrHexadecimalWord) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> word;
    };
    // Accepted: decimal digits, leading zeros allowed, up to 65535, or $ followed by hexadecimal
    // digits of either case up to $FFFF. Refused: the empty text, a lone $, values over 16 bits
    // however long, signs, surrounding spaces, a decimal point, the 0x prefix, and letters outside
    // hexadecimal.
    const Case cases[] = {
        {"0", 0},      {"65535", 65535}, {"007", 7},     {"$0", 0},          {"$FFFF", 0xFFFF}, {"$ffff", 0xFFFF},
        {"$1a", 0x1A}, {"", {}},         {"$", {}},      {"$12345", {}},     {"65536", {}},     {"99999999999", {}},
        {"-1", {}},    {"+1", {}},       {" 1", {}},     {"1 ", {}},         {"1.0", {}},       {"$G", {}},
        {"0x10", {}},  {"abc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FakePanel panel = standardPanel();
        OutputState state;
        const Effects fx = step(state, EnterKey{Field::Value, 1, c.text}, panel, 0);
        if (c.word) {
            ASSERT_EQ(kinds(fx), "Enqueue Preview HistoryChanged ResumePolling");
            EXPECT_EQ(enqueued(fx).word, *c.word);
        } else {
            EXPECT_EQ(kinds(fx), "Message");
            // The refusal quotes the text exactly as typed, inside single quotes.
            EXPECT_EQ(messageText(fx), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

TEST(HistoryLine, WritesAndReadsEveryFormAndKeepsOthersAsUnknown) {
    struct Case {
        const char* line;
        bool known;
        int plc;
        const char* device;
        int bit;
        bool on;
        std::uint16_t before;
        std::optional<LinkId> link;
    };
    // In a line, P1 or P2 names the PLC, and the device follows the semicolon. - carries a word, =
    // two words, : a bit switched on and :! a bit switched off. Bits count from 0 in the text and
    // from 1 in the entry, so :0 is bit 1 and :!15 is bit 16. An optional @ part names the link as
    // host:port/transport/maker.
    const Case cases[] = {
        {"P1;D100:0", true, 1, "D100", 1, true, 0, std::nullopt},  // an older file's bit line
        {"P2;D100:!15", true, 2, "D100", 16, false, 0, std::nullopt},
        {"P1;D200-1234", true, 1, "D200", 0, false, 1234, std::nullopt},
        {"P1;D200-65535 @10.0.0.1:5000/TCP/Mitsubishi", true, 1, "D200", 0, false, 65535, kLink1},
        {"P2;W1F:7 @10.0.0.2:9600/UDP/Omron", true, 2, "W1F", 8, true, 0, kLink2},
        {"P1;B0:!0 @plc.local:1/UDP/Keyence", true, 1, "B0", 1, false, 0, LinkId{"plc.local", 1, false, comm::Maker::Keyence}},
        {"P1;D1-0 @h:65535/TCP/None", true, 1, "D1", 0, false, 0, LinkId{"h", 65535, true, comm::Maker::None}},
        {"", false, 0, "", 0, false, 0, std::nullopt},
        {"P3;D100:0", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100:x", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100:16", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100:!", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100-65536", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100--5", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100-", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;:3", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;-3", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100", false, 0, "", 0, false, 0, std::nullopt},
        {"P1D100:0", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100=57920,1", true, 1, "D100", 0, false, 57920, std::nullopt},
        {"P1;D100=1,", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100=1,2,3", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100=65536,0", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100:0 @", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100:0 @10.0.0.1:5000/TCP/Siemens", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100:0 @10.0.0.1:0/TCP/Omron", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100:0 @10.0.0.1:5000/SCTP/Omron", false, 0, "", 0, false, 0, std::nullopt},
        {"P1;D100:0 @:5000/TCP/Omron", false, 0, "", 0, false, 0, std::nullopt},
        {"メモ", false, 0, "", 0, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Parsing never assigns an id; ids come only when a history is loaded into the state.
        const Entry entry = parseHistoryLine(c.line);
        EXPECT_EQ(entry.id, 0U);
        // An unknown line keeps its whole text in unknownLine and names no output. blank means the
        // line holds nothing but spaces, and the empty line counts as blank.
        if (!c.known) {
            EXPECT_EQ(entry.unknownLine, c.line);
            EXPECT_EQ(entry.deviceText, "");
            EXPECT_FALSE(namesOutput(entry));
            // Kept as it was, a blank line too.
            EXPECT_EQ(historyLine(entry), c.line);
            EXPECT_EQ(entry.blank, std::string(c.line).find_first_not_of(' ') == std::string::npos);
            continue;
        }
        EXPECT_EQ(entry.unknownLine, "");
        // Every readable line counts as a confirmed output.
        EXPECT_TRUE(entry.confirmed);
        EXPECT_EQ(entry.plc, c.plc);
        EXPECT_EQ(entry.deviceText, c.device);
        EXPECT_EQ(entry.bit, c.bit);
        // on matters only for bit lines, so word lines leave it unchecked.
        if (c.bit != 0) {
            EXPECT_EQ(entry.on, c.on);
        }
        EXPECT_EQ(entry.before, c.before);
        EXPECT_EQ(entry.link, c.link);
        EXPECT_EQ(historyLine(entry), c.line);  // read and written back unchanged
    }
    // A two-word line keeps the next word too; a number may be spelled with leading zeros.
    EXPECT_EQ(parseHistoryLine("P1;D100=57920,1").before2, std::optional<std::uint16_t>(1));
    EXPECT_EQ(parseHistoryLine("P1;D100-7").before2, std::nullopt);
    // :05 reads as bit 5 counted from 0, that is bit 6, and -0042 reads as 42.
    EXPECT_EQ(parseHistoryLine("P1;D100:05").bit, 6);
    EXPECT_EQ(parseHistoryLine("P1;D100-0042").before, 42);
}

TEST(LinkText, NamesAPlcAndReadsBack) {
    // Includes the host ::1, which itself holds colons, and the highest port, 65535.
    const LinkId links[] = {kLink1, kLink2, kOtherMachine, LinkId{"plc-7.example", 65535, false, comm::Maker::Keyence},
                            LinkId{"::1", 9600, true, comm::Maker::None}};
    EXPECT_EQ(linkText(kLink1), "10.0.0.1:5000/TCP/Mitsubishi");
    EXPECT_EQ(linkText(kLink2), "10.0.0.2:9600/UDP/Omron");
    // linkText followed by parseLinkText gives back each link unchanged; for ::1 this means the
    // port is read from after the last colon.
    for (const LinkId& link : links) EXPECT_EQ(parseLinkText(linkText(link)), link) << linkText(link);
    // Refused: a missing port or maker, a port over 65535 or with a leading zero, letters in the
    // port, a lower-case transport or maker, and a host containing a space.
    for (const char* text : {"", "10.0.0.1:5000/TCP", "10.0.0.1/TCP/Omron", "10.0.0.1:65536/TCP/Omron",
                             "10.0.0.1:05000/TCP/Omron", "10.0.0.1:50a/UDP/Omron", "10.0.0.1:5000/tcp/Omron",
                             "10.0.0.1:5000/TCP/omron", "a b:1/TCP/Omron"})
        EXPECT_FALSE(parseLinkText(text)) << text;
}

TEST(WordAfter, SetsOrClearsOneBitOrWritesTheWord) {
    struct Case {
        int bit;
        bool on;
        std::uint16_t word;
        std::uint16_t before;
        std::uint16_t after;
    };
    // Bit 1 is the mask 0x0001 and bit 16 the mask 0x8000, and only that bit changes, so setting
    // bit 5 in 0x0010 leaves the word as it is. Bit 0 writes the request's word whatever the PLC
    // held, here 1234 over 0xFFFF.
    const Case cases[] = {
        {1, true, 0, 0x0000, 0x0001},  {1, false, 0, 0xFFFF, 0xFFFE}, {16, true, 0, 0x0001, 0x8001},
        {16, false, 0, 0x8001, 0x0001}, {5, true, 0, 0x0010, 0x0010},  {0, false, 1234, 0xFFFF, 1234},
    };
    for (const Case& c : cases) {
        WriteRequest r;
        r.bit = c.bit;
        r.on = c.on;
        r.word = c.word;
        EXPECT_EQ(wordAfter(r, c.before), c.after) << "bit " << c.bit << " on " << c.on;
    }
}

TEST(WriteQueue, EachLinkTakesItsOwnInOrderAndACancelAfterTakingFails) {
    WriteQueue queue;
    const auto request = [](std::uint64_t id, int plc) {
        WriteRequest r;
        r.id = id;
        r.plc = plc;
        return r;
    };
    EXPECT_TRUE(queue.empty());
    // take on an empty queue returns no request.
    EXPECT_FALSE(queue.take(1));
    // Pushes 1, 3 and 4 for PLC1, and 2 and 5 for PLC2.
    for (const auto& [id, plc] : {std::pair{1, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 2}}) queue.push(request(id, plc));
    EXPECT_TRUE(queue.hasFor(1));
    EXPECT_EQ(queue.take(1)->id, 1U);
    // Request 3 is still queued, so it can be cancelled. Request 1 was already taken by link 1, so
    // cancelling it fails.
    EXPECT_TRUE(queue.cancel(3));
    EXPECT_FALSE(queue.cancel(3));  // gone already
    EXPECT_FALSE(queue.cancel(1));  // the link has it
    EXPECT_FALSE(queue.cancel(99));
    EXPECT_EQ(queue.take(2)->id, 2U);
    // The cancelled 3 is skipped, which leaves 4 as PLC1's next request.
    EXPECT_EQ(queue.take(1)->id, 4U);
    EXPECT_FALSE(queue.take(1));
    EXPECT_FALSE(queue.hasFor(1));
    // Request 5 remains for PLC2, so the queue is not empty even though PLC1 has nothing left.
    EXPECT_TRUE(queue.hasFor(2));
    EXPECT_FALSE(queue.empty());
    EXPECT_EQ(queue.take(2)->id, 5U);
    EXPECT_TRUE(queue.empty());
}

// The window pushes and cancels while both links take: every request ends
// exactly once, taken by its own link in order or cancelled before.
TEST(WriteQueue, PushCancelAndTakeFromThreadsLoseNothing) {
    // Every third id goes to PLC2 and the rest to PLC1. Every fourth id tries to cancel the one
    // pushed just before it, which succeeds only if that request's link has not taken it yet.
    constexpr std::uint64_t kRequests = 2000;
    WriteQueue queue;
    std::atomic<bool> pushed{false};
    // Indexed by PLC number, so slot 0 stays unused. Each slot is written only by its own link
    // thread and read only after join.
    std::array<std::vector<std::uint64_t>, 3> takenBy;
    const auto link = [&](int plc) {
        for (;;) {
            // pushed is read before draining. If it was already true, every push happened before
            // this drain, so an empty queue afterwards means the link is done. Reading it after
            // the drain could miss requests pushed in between.
            const bool last = pushed.load();
            while (const std::optional<WriteRequest> r = queue.take(plc)) {
                // A link must never receive another PLC's request.
                if (r->plc != plc) ADD_FAILURE() << "link " << plc << " took request " << r->id;
                takenBy[static_cast<std::size_t>(plc)].push_back(r->id);
            }
            if (last) return;
            std::this_thread::yield();
        }
    };
    std::thread link1(link, 1);
    std::thread link2(link, 2);
    std::vector<std::uint64_t> cancelled;
    for (std::uint64_t id = 1; id <= kRequests; ++id) {
        WriteRequest r;
        r.id = id;
        r.plc = id % 3 == 0 ? 2 : 1;
        queue.push(r);
        // Only a cancel that succeeds counts as that request's end.
        if (id % 4 == 0 && queue.cancel(id - 1)) cancelled.push_back(id - 1);
    }
    // Set after the last push, so a link that sees it true drains everything that remains.
    pushed = true;
    link1.join();
    link2.join();

    EXPECT_TRUE(queue.empty());
    std::vector<std::uint64_t> ended = cancelled;
    for (int plc = 1; plc <= 2; ++plc) {
        const auto& ids = takenBy[static_cast<std::size_t>(plc)];
        // Each link takes its own requests in push order, so its ids rise.
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << "link " << plc << " out of order";
        ended.insert(ended.end(), ids.begin(), ids.end());
    }
    std::sort(ended.begin(), ended.end());
    ASSERT_EQ(ended.size(), kRequests);
    // Once sorted, the cancelled and taken ids together are exactly 1 to 2000, so no request is
    // lost or ended twice.
    for (std::uint64_t i = 0; i < kRequests; ++i) EXPECT_EQ(ended[i], i + 1);
}

}  // namespace
}  // namespace morvek::out
