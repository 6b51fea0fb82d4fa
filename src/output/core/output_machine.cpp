// The one transition function of outputs: picks, value entries, ENT, CR and
// STOP become requests, cancels and history changes; the links' results
// confirm or remove what the requests promised.

#include "output/core/output_machine.h"

#include <algorithm>
#include <string_view>

namespace morvek::out {

namespace {

constexpr std::string_view kRowCannotOutput = "この行には出力できません。";
constexpr std::string_view kPreviousStillSending =
    "前の出力を PLC へ送信中です。送信が終わってからもう一度出力してください。";
constexpr std::string_view kAskDrop = "\nこの行を出力履歴から削除しますか？";
constexpr int kRows = 16;

using Effects = std::vector<Effect>;

// The PLCs a history names, each tail read once: a history names few PLCs,
// and a file of many different tails is read line by line, never searched long.
class TailCache {
public:
    // Looks the tail up in the cached pairs first; on a miss it parses the tail and caches the
    // result, including a failed parse, so a bad tail found again is not parsed again. Once kKept
    // tails are held, further new tails are parsed on each call but never stored.
    std::optional<LinkId> linkOf(std::string_view tail) {
        for (const auto& [known, link] : tails_)
            if (known == tail) return link;
        std::optional<LinkId> link = parseLinkText(std::string(tail));
        if (tails_.size() < kKept) tails_.emplace_back(std::string(tail), link);
        return link;
    }

private:
    // Bounds the cache so each lookup stays a short linear scan; past 16 distinct tails, each line
    // with a new tail costs one parse.
    static constexpr std::size_t kKept = 16;
    std::vector<std::pair<std::string, std::optional<LinkId>>> tails_;
};

// A line of a history file as an entry; `tails` (may be null) reads each PLC once.
Entry parseLine(const std::string& line, TailCache* tails);

// For example, plcName(2) gives "PLC2".
std::string plcName(int plc) { return "PLC" + std::to_string(plc); }

// A line as a box names it: cut short when it is too long for one.
std::string boxLine(const Entry& entry) {
    // Counts UTF-8 characters, not bytes: bytes of the form 10xxxxxx continue a character and are
    // skipped. On reaching the lead byte of the 61st character, characters is 60, so the substring
    // before it holds exactly 60 characters and "…" is added; a line of exactly 60 characters
    // comes back whole.
    constexpr std::size_t kShown = 60;  // characters
    const std::string line = shownHistoryLine(entry);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A character starts at every byte that does not continue one.
        if ((static_cast<unsigned char>(line[i]) & 0xC0U) == 0x80U) continue;
        if (characters++ == kShown) return line.substr(0, i) + "…";
    }
    return line;
}

// Question for OfferDrop when the newest entry cannot be undone; the line is shortened by boxLine
// and followed by the drop question.
std::string cannotUndoQuestion(const Entry& entry) {
    return "出力履歴の行「" + boxLine(entry) + "」は元に戻せません。" + std::string(kAskDrop);
}

// Used when the link recorded on the entry differs from the link its PLC number has now; it names
// both link texts and the PLC by linkNo.
std::string otherPlcQuestion(const Entry& entry, int linkNo, const LinkId& now) {
    return "出力履歴の最新の出力「" + boxLine(entry) + "」は " + linkText(*entry.link) + " への出力です。いまの " +
           plcName(linkNo) + " は " + linkText(now) + " のため元に戻せません。" + std::string(kAskDrop);
}

// A word as the operator types it: decimal 0..65535, or "$" and one to four
// hexadecimal digits.
std::optional<std::uint16_t> parseWordText(const std::string& text) {
    // Examples: "$ff" gives 255, "00012" gives 12, "70000" fails as soon as the running value
    // passes 65535, and "$", "$12345", "-1" and "" all give none. Four hex digits never exceed
    // 65535, so the cast is exact.
    if (text.empty()) return std::nullopt;
    if (text.front() == '$') {
        const std::string_view digits = std::string_view(text).substr(1);
        if (digits.empty() || digits.size() > 4) return std::nullopt;
        unsigned value = 0;
        for (const char c : digits) {
            unsigned digit = 0;
            if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
            else return std::nullopt;
            value = value * 16 + digit;
        }
        return static_cast<std::uint16_t>(value);
    }
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Returns a pointer into state.entries; it is only good until the vector next inserts or erases.
Entry* findEntry(OutputState& state, std::uint64_t id) {
    const auto it = std::find_if(state.entries.begin(), state.entries.end(),
                                 [id](const Entry& e) { return e.id == id; });
    return it == state.entries.end() ? nullptr : &*it;
}

// False when no entry has the id, so callers push no HistoryChanged for an entry that is already
// gone.
bool removeEntry(OutputState& state, std::uint64_t id) {
    const auto it = std::find_if(state.entries.begin(), state.entries.end(),
                                 [id](const Entry& e) { return e.id == id; });
    if (it == state.entries.end()) return false;
    state.entries.erase(it);
    return true;
}

// PickShown is pushed only when a pick was actually cleared, so repeated clears give no repeated
// effects.
void clearPick(OutputState& state, Effects& effects) {
    if (!state.pick) return;
    state.pick.reset();
    effects.push_back(PickShown{});
}

// Takes back every request in flight that `goes` names; its link reports
// Cancelled if it had not taken it yet, or its result when it had.
template <typename Predicate>
void cancelRequests(const OutputState& state, Effects& effects, Predicate goes) {
    // Only pushes CancelRequest; the request stays in inFlight until linkResult receives its
    // result.
    for (const WriteRequest& request : state.inFlight)
        if (goes(request)) effects.push_back(CancelRequest{request.id});
}

// Every origin but Undo, so page and row changes cancel new outputs while undos in flight go on.
bool isOutput(const WriteRequest& request) { return request.origin != Origin::Undo; }

// A new output: the request goes to the link first, its entry heads the
// history unconfirmed until the result comes.
void startOutput(OutputState& state, Effects& effects, WriteRequest request, Entry entry) {
    // The entry takes the request's id so linkResult finds it by request.id; inserting at the
    // front keeps the history newest-first, which undoNewest relies on.
    entry.id = request.id;
    state.inFlight.push_back(request);
    state.entries.insert(state.entries.begin(), std::move(entry));
    effects.push_back(Enqueue{std::move(request)});
}

// The link number when the view gives one, else the PLC number: linkNo 0 and plc 2 give 2.
int linkNoOf(const RowView& view) { return view.linkNo != 0 ? view.linkNo : view.plc; }

// Whether row `row` can take an output now; says why not when it cannot.
bool rowTakesOutput(Effects& effects, const RowView& view, bool needsShown) {
    // A refusal text from the row wins and is shown as it is. Otherwise a missing link or device,
    // or a missing shown word when needsShown, gives the generic message.
    if (!view.refusal.empty()) {
        effects.push_back(Message{view.refusal});
        return false;
    }
    if (!view.link || !view.device || (needsShown && !view.shown)) {
        effects.push_back(Message{std::string(kRowCannotOutput)});
        return false;
    }
    return true;
}

// Draws the next id. Callers check rowTakesOutput first, since view.link and view.device are
// dereferenced here. request.plc is the link number, while entryOn records view.plc.
WriteRequest requestOn(OutputState& state, const RowView& view, int row, Origin origin) {
    WriteRequest request;
    request.id = state.nextId++;
    request.plc = linkNoOf(view);
    request.link = *view.link;
    request.row = row;
    request.deviceText = view.deviceText;
    request.device = *view.device;
    request.shownBefore = view.shown;
    request.origin = origin;
    return request;
}

// The entry keeps view.plc, the number undoNewest later resolves through panel.link and
// panel.linkOf.
Entry entryOn(const RowView& view) {
    Entry entry;
    entry.plc = view.plc;
    entry.link = view.link;
    entry.deviceText = view.deviceText;
    return entry;
}

// needsShown is true because the word to write is derived from the row's shown word, so
// *view.shown is valid. after and id are copied before the moves. The effects then follow in
// order: Enqueue, PickShown when a pick existed, Preview, HistoryChanged, ResumePolling.
void bitOutput(OutputState& state, Effects& effects, const PanelView& panel, int row, int bit, bool on) {
    const RowView view = panel.row(row);
    if (!rowTakesOutput(effects, view, true)) return;
    WriteRequest request = requestOn(state, view, row, Origin::Bit);
    request.bit = bit;
    request.on = on;
    request.word = wordAfter(request, *view.shown);

    // The entry keeps the whole shown word as before, though CR on a bit entry flips the bit back
    // rather than rewriting it.
    Entry entry = entryOn(view);
    entry.bit = bit;
    entry.on = on;
    entry.before = *view.shown;

    const std::uint16_t after = request.word;
    const std::uint64_t id = request.id;
    startOutput(state, effects, std::move(request), std::move(entry));
    clearPick(state, effects);
    effects.push_back(Preview{row, after});
    effects.push_back(HistoryChanged{id});
    effects.push_back(ResumePolling{});
}

// A word output does not need a shown word, so rowTakesOutput is called with needsShown false.
void wordOutput(OutputState& state, Effects& effects, const PanelView& panel, const OutputAsked& asked) {
    const RowView view = panel.row(asked.row);
    if (!rowTakesOutput(effects, view, false)) return;
    WriteRequest request = requestOn(state, view, asked.row, Origin::Word);
    request.word = asked.word;
    // The row showed, before the entry, what the window says it did.
    if (asked.before) request.shownBefore = asked.before;
    if (asked.word2) {
        request.twoWords = true;
        request.word2 = *asked.word2;
        request.shownBefore2 = asked.before2 ? asked.before2 : view.shown2;
    }

    Entry entry = entryOn(view);
    // The fallback chain is asked.before, then the shown word, then the new word itself. With
    // nothing shown, writing 100 records before 100 until linkResult replaces it with the PLC's
    // own before.
    entry.before = asked.before.value_or(view.shown.value_or(asked.word));
    if (asked.word2) entry.before2 = asked.before2.value_or(view.shown2.value_or(*asked.word2));

    const std::uint64_t id = request.id;
    startOutput(state, effects, std::move(request), std::move(entry));
    // Only the value edit ends here; unlike bitOutput, the pick is left as it is.
    state.edit.reset();
    effects.push_back(Preview{asked.row, asked.word});
    effects.push_back(HistoryChanged{id});
    effects.push_back(ResumePolling{});
}

// Invalid text gets a message and no request. Valid text goes through wordOutput with no before
// values, so the entry's before falls back to the row's shown word.
void textOutput(OutputState& state, Effects& effects, const PanelView& panel, const std::string& text, int row) {
    const std::optional<std::uint16_t> value = parseWordText(text);
    if (!value) {
        effects.push_back(Message{"'" + text + "' is not a valid integer value"});
        return;
    }
    OutputAsked asked;
    asked.row = row;
    asked.word = *value;
    wordOutput(state, effects, panel, asked);
}

// CR: takes back the newest entry on the PLC it was written to, or says why not.
void undoNewest(OutputState& state, Effects& effects, const PanelView& panel) {
    // The first CR while a bit is picked only drops the pick.
    if (state.pick) {
        clearPick(state, effects);
        effects.push_back(ResumePolling{});
        return;
    }
    if (state.entries.empty()) {
        effects.push_back(ResumePolling{});
        return;
    }
    // A blank line names nothing: the newest entry is the first that does.
    const auto newest = std::find_if(state.entries.begin(), state.entries.end(), [](const Entry& e) { return !e.blank; });
    if (newest == state.entries.end()) {
        effects.push_back(ResumePolling{});
        return;
    }
    Entry& entry = *newest;
    // A line that did not parse can only be offered for removal.
    if (!entry.unknownLine.empty()) {
        effects.push_back(OfferDrop{entry.id, cannotUndoQuestion(entry)});
        return;
    }
    // An entry not yet confirmed, or with an undo already in flight, waits; the same CR later can
    // succeed.
    if (!entry.confirmed || entry.undoing != 0) {
        effects.push_back(Message{std::string(kPreviousStillSending)});
        return;
    }
    // Its PLC not connected: it stops CR as a line it cannot undo does,
    // never letting an older output be undone in its place.
    const std::optional<LinkId> now = panel.link(entry.plc);
    // No link on the entry's PLC now: offering the drop keeps CR from reaching past this entry to
    // an older one.
    if (!now) {
        effects.push_back(OfferDrop{entry.id, cannotUndoQuestion(entry)});
        return;
    }
    const int linkNo = panel.linkOf(entry.plc);
    // Entries loaded without an " @" tail have no link, pass this check and are undone on the
    // current link.
    if (entry.link && *entry.link != *now) {
        effects.push_back(OfferDrop{entry.id, otherPlcQuestion(entry, linkNo, *now)});
        return;
    }
    // The device text must still resolve on that PLC; if it does not, the entry is offered for
    // removal.
    const std::optional<DeviceRef> device = panel.device(entry.plc, entry.deviceText);
    if (!device) {
        effects.push_back(OfferDrop{entry.id, cannotUndoQuestion(entry)});
        return;
    }

    // The row that shows the device, if one does (0: none).
    int shownOn = 0;
    // The loop stops at the first match, so when shownOn is not 0, view is that row's view;
    // otherwise it is left unused.
    RowView view;
    for (int n = 1; n <= kRows && shownOn == 0; ++n) {
        view = panel.row(n);
        if (view.plc == entry.plc && view.deviceText == entry.deviceText) shownOn = n;
    }
    // It cannot take an output now (its value not read yet): the entry stays for the next CR.
    if (shownOn != 0 && !view.refusal.empty()) {
        effects.push_back(Message{view.refusal});
        return;
    }

    WriteRequest request;
    request.id = state.nextId++;
    request.origin = Origin::Undo;
    request.undoOf = entry.id;
    request.plc = linkNo;
    request.link = entry.link.value_or(*now);
    request.deviceText = entry.deviceText;
    request.device = *device;
    // When no row shows the device, row and shownBefore are not set here, so no Preview follows
    // and the trend takes its before from the result.
    if (shownOn != 0) {
        request.row = shownOn;
        request.shownBefore = view.shown;
        request.shownBefore2 = view.shown2;
    }
    // A bit entry is undone by writing the opposite state: entry on gives request off. A word
    // entry rewrites before, and before2 as a second word.
    if (entry.bit != 0) {
        request.bit = entry.bit;
        request.on = !entry.on;
    } else {
        request.word = entry.before;
        if (entry.before2) {
            request.twoWords = true;
            request.word2 = *entry.before2;
        }
    }
    // Marking the entry busy makes a second CR get the still-sending message. linkResult clears
    // the mark on failure and removes the entry on success. No new history entry is made for an
    // undo.
    entry.undoing = request.id;
    const std::uint64_t entryId = entry.id;
    state.inFlight.push_back(request);

    const int row = request.row;
    const std::optional<std::uint16_t> shown = request.shownBefore;
    // after is only meaningful with a shown word; the 0 is never previewed, because of the check
    // below.
    const std::uint16_t after = shown ? wordAfter(request, *shown) : 0;
    effects.push_back(Enqueue{std::move(request)});
    if (row != 0 && shown) effects.push_back(Preview{row, after});
    effects.push_back(HistoryChanged{entryId});
    effects.push_back(ResumePolling{});
}

// before2 and after2 are filled only for two-word requests and stay empty otherwise.
TrendMark trendMark(const WriteRequest& request, const WriteResult& result, std::uint16_t before,
                    std::optional<std::uint16_t> before2) {
    TrendMark mark{request.row, request.deviceText, before, result.after, std::nullopt, std::nullopt};
    if (request.twoWords) {
        mark.before2 = before2;
        mark.after2 = result.after2;
    }
    return mark;
}

// A result whose id is not in flight, such as a second result for the same request, is ignored.
// Every matched result is journalled.
void linkResult(OutputState& state, Effects& effects, const WriteResult& result) {
    const auto it = std::find_if(state.inFlight.begin(), state.inFlight.end(),
                                 [&](const WriteRequest& r) { return r.id == result.id; });
    if (it == state.inFlight.end()) return;
    // The request is copied out before erase, because erasing invalidates the iterator.
    const WriteRequest request = std::move(*it);
    state.inFlight.erase(it);
    effects.push_back(Journal{request, result});
    const bool ok = result.outcome == WriteResult::Outcome::Ok;

    // On success the undone entry leaves the history, and the trend's before is the PLC's reported
    // before, else the shown word, else 0.
    if (request.origin == Origin::Undo) {
        Entry* entry = findEntry(state, request.undoOf);
        if (ok) {
            if (entry && removeEntry(state, request.undoOf)) effects.push_back(HistoryChanged{request.undoOf});
            effects.push_back(trendMark(request, result, result.before.value_or(request.shownBefore.value_or(0)),
                                        result.before2 ? result.before2 : request.shownBefore2));
        } else {
            // The mark is cleared only if it still names this request.
            if (entry && entry->undoing == request.id) {
                entry->undoing = 0;
                effects.push_back(HistoryChanged{entry->id});
            }
            effects.push_back(OutputFailed{request, result});
        }
    } else {
        Entry* entry = findEntry(state, request.id);
        // A bit the PLC already held as the output set it (the grid showed an
        // older word) was not changed: CR, which switches a bit entry back,
        // would change it, so there is nothing to keep.
        const bool bitUnchanged = request.origin == Origin::Bit && result.before &&
                                  (((*result.before >> (request.bit - 1)) & 1U) != 0) == request.on;
        // A write whose reply was lost may well have landed: its entry stays,
        // for CR to restore the word before (which changes nothing if it did
        // not land), but the trend marks no write it does not know of.
        const bool mayHaveLanded = ok || result.outcome == WriteResult::Outcome::NoReply;
        // Example: bit 3 with result.before 0x0004 gives (4 >> 2) & 1 = 1, so an on-output changed
        // nothing and its entry is dropped. The trend marks it only on Ok.
        if (mayHaveLanded && bitUnchanged) {
            if (entry && removeEntry(state, request.id)) effects.push_back(HistoryChanged{request.id});
            if (ok) effects.push_back(trendMark(request, result, *result.before, std::nullopt));
        } else if (mayHaveLanded) {
            // The PLC's reported before wins over the word the row showed.
            std::uint16_t before = result.before.value_or(request.shownBefore.value_or(0));
            std::optional<std::uint16_t> before2 = result.before2 ? result.before2 : request.shownBefore2;
            if (entry) {
                entry->confirmed = true;
                // It goes back to what the PLC held just before it: both
                // words of a two-word output, or neither.
                if (result.before && !entry->before2) entry->before = *result.before;
                // A two-word entry is updated only when both reported words are present, so its
                // pair never mixes old and new values.
                if (result.before && entry->before2 && result.before2) {
                    entry->before = *result.before;
                    entry->before2 = *result.before2;
                }
                // The trend uses the entry's possibly corrected before, which is the same value CR
                // will restore.
                before = entry->before;
                if (entry->before2) before2 = entry->before2;
                effects.push_back(HistoryChanged{request.id});
            }
            if (ok) effects.push_back(trendMark(request, result, before, before2));
        } else if (entry && removeEntry(state, request.id)) {
            effects.push_back(HistoryChanged{request.id});
        }
        // The failure is reported for any outcome but Ok, including NoReply, whose entry was kept
        // above.
        if (!ok) effects.push_back(OutputFailed{request, result});
    }
    // Any request that was tied to a row ends its preview, whether it succeeded or failed.
    if (request.row != 0) effects.push_back(PreviewEnded{request.row});
}

// Visitor with one operator() per event kind. Each call changes state in place and appends
// effects, which step returns in order.
struct Stepper {
    OutputState& state;
    const PanelView& panel;
    Effects effects;

    void operator()(const PickBit& e) {
        // Picking the picked bit again unpicks it.
        if (state.pick && state.pick->row == e.row && state.pick->bit == e.bit) {
            clearPick(state, effects);
            effects.push_back(ResumePolling{});
            return;
        }
        // The pick proposes the opposite of the bit's state, so picking a bit that is on prepares
        // a switch-off. A pick ends any value edit.
        state.pick = Pick{e.row, e.bit, !e.isOn};
        state.edit.reset();
        effects.push_back(PickShown{state.pick});
    }
    void operator()(const Unpick&) { clearPick(state, effects); }
    void operator()(const FieldEntered& e) {
        // Entering the value field records its text, so ENT and Enter can later tell whether it
        // changed; this drops any pick.
        if (e.field == Field::Value) {
            state.edit = ValueEdit{e.row, e.text};
            clearPick(state, effects);
        } else {
            state.edit.reset();
        }
    }
    void operator()(const EnterKey& e) {
        switch (e.field) {
        case Field::Value:
            // Enter with the text unchanged since the field was entered ends the edit and writes
            // nothing.
            if (state.edit && state.edit->row == e.row && e.text == state.edit->textOnEnter) {
                state.edit.reset();
                effects.push_back(ResumePolling{});
            } else {
                textOutput(state, effects, panel, e.text, e.row);
            }
            return;
        case Field::Other:
            // Enter outside the value field outputs the pick, if there is one.
            if (state.pick) bitOutput(state, effects, panel, state.pick->row, state.pick->bit, state.pick->switchOn);
            return;
        case Field::Device:
        case Field::Connection:
            return;
        }
    }
    // A pick wins over an edit; an edit is output only if its text changed; otherwise the edit
    // just ends.
    void operator()(const EntKey& e) {
        if (state.pick) {
            bitOutput(state, effects, panel, state.pick->row, state.pick->bit, state.pick->switchOn);
        } else if (state.edit && e.editText && *e.editText != state.edit->textOnEnter) {
            const int row = state.edit->row;
            textOutput(state, effects, panel, *e.editText, row);
        } else {
            state.edit.reset();
            effects.push_back(ResumePolling{});
        }
    }
    void operator()(const OutputAsked& e) {
        if (e.bit != 0) bitOutput(state, effects, panel, e.row, e.bit, e.on);
        else wordOutput(state, effects, panel, e);
    }
    void operator()(const CrKey&) { undoNewest(state, effects, panel); }
    // STOP cancels every request in flight, undos included.
    void operator()(const StopKey&) {
        clearPick(state, effects);
        state.edit.reset();
        cancelRequests(state, effects, [](const WriteRequest&) { return true; });
    }
    void operator()(const RowChanged& e) {
        if (state.pick && state.pick->row == e.row) clearPick(state, effects);
        if (state.edit && state.edit->row == e.row) state.edit.reset();
        // Only the outputs of that row are cancelled; its undos go on.
        cancelRequests(state, effects, [&](const WriteRequest& r) { return r.row == e.row && isOutput(r); });
    }
    void operator()(const PageChanged&) {
        clearPick(state, effects);
        state.edit.reset();
        cancelRequests(state, effects, isOutput);
    }
    void operator()(const PlcChanged& e) {
        // plc 0 stands for every PLC.
        const auto onThatPlc = [&](int row) { return e.plc == 0 || panel.row(row).plc == e.plc; };
        if (state.pick && onThatPlc(state.pick->row)) clearPick(state, effects);
        if (state.edit && onThatPlc(state.edit->row)) state.edit.reset();
        cancelRequests(state, effects, [&](const WriteRequest& r) { return e.plc == 0 || r.plc == e.plc; });
    }
    void operator()(const DropEntry& e) {
        if (removeEntry(state, e.entryId)) effects.push_back(HistoryChanged{e.entryId});
    }
    void operator()(const HistoryCleared&) {
        state.entries.clear();
        effects.push_back(HistoryChanged{});
    }
    // Lines keep their file order, so the first line is the newest entry. Each entry gets a fresh
    // id from nextId.
    void operator()(const HistoryLoaded& e) {
        state.entries.clear();
        state.entries.reserve(e.lines.size());
        TailCache tails;
        for (const std::string& line : e.lines) {
            Entry entry = parseLine(line, &tails);
            entry.id = state.nextId++;
            state.entries.push_back(std::move(entry));
        }
        effects.push_back(HistoryChanged{});
    }
    void operator()(const LinkResult& e) { linkResult(state, effects, e.result); }
};

// The part of a history line after "P<plc>;": the device and what was
// output. A ":" anywhere makes a bit line, else "=" a two-word line, else "-"
// a word line; numbers are digits only (leading zeros allowed).
bool parseOutput(std::string_view body, Entry& entry) {
    // At most 10 digits keeps the uint64 sum from overflowing before the limit check: 15 for a bit
    // index, 65535 for a word.
    const auto number = [](std::string_view digits, unsigned limit) -> std::optional<unsigned> {
        if (digits.empty() || digits.size() > 10) return std::nullopt;
        std::uint64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > limit) return std::nullopt;
        return static_cast<unsigned>(value);
    };
    // ':' anywhere decides first, then '=', then '-'. So "D100:!3" is bit 4 off, "D100=1,2" is a
    // two-word line and "D100-5" is a word line. A separator at position 0 leaves no device and
    // fails.
    std::size_t mark = body.find(':');
    if (mark == std::string_view::npos) mark = body.find('=');
    if (mark == std::string_view::npos) mark = body.find('-');
    if (mark == std::string_view::npos || mark == 0) return false;
    entry.deviceText = std::string(body.substr(0, mark));
    std::string_view rest = body.substr(mark + 1);
    if (body[mark] == ':') {
        entry.on = true;
        if (!rest.empty() && rest.front() == '!') {
            entry.on = false;
            rest.remove_prefix(1);
        }
        const std::optional<unsigned> index = number(rest, 15);
        if (!index) return false;
        // The file's 0-based index 0..15 becomes bit 1..16.
        entry.bit = static_cast<int>(*index) + 1;
        return true;
    }
    entry.bit = 0;
    if (body[mark] == '=') {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return false;
        const std::optional<unsigned> first = number(rest.substr(0, comma), 65535);
        const std::optional<unsigned> second = number(rest.substr(comma + 1), 65535);
        if (!first || !second) return false;
        entry.before = static_cast<std::uint16_t>(*first);
        entry.before2 = static_cast<std::uint16_t>(*second);
        return true;
    }
    const std::optional<unsigned> before = number(rest, 65535);
    if (!before) return false;
    entry.before = static_cast<std::uint16_t>(*before);
    return true;
}

}  // namespace

// The file form adds " @" and the link text, which parseLine strips again; the shown form omits
// it.
std::string historyLine(const Entry& entry) {
    std::string line = shownHistoryLine(entry);
    if (namesOutput(entry) && entry.link) line += " @" + linkText(*entry.link);
    return line;
}

std::string shownHistoryLine(const Entry& entry) {
    // Blank and unparsed lines come back verbatim, so saving and loading keeps them.
    if (entry.blank || !entry.unknownLine.empty()) return entry.unknownLine;
    std::string line = "P" + std::to_string(entry.plc) + ";" + entry.deviceText;
    // For example, PLC 1, device D100, bit 4 off gives "P1;D100:!3", which parseOutput reads back
    // as bit 4 off.
    if (entry.bit >= 1 && entry.bit <= 16)
        line += (entry.on ? ":" : ":!") + std::to_string(entry.bit - 1);
    else if (entry.before2)
        line += "=" + std::to_string(entry.before) + "," + std::to_string(*entry.before2);
    else
        line += "-" + std::to_string(entry.before);
    return line;
}

namespace {

Entry parseLine(const std::string& line, TailCache* tails) {
    const auto unknown = [&line] {
        Entry e;
        e.unknownLine = line;
        return e;
    };
    // A line of spaces, tabs and CRs only is kept as a blank entry, marked confirmed so it never
    // blocks CR.
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
        Entry blank = unknown();
        blank.blank = true;
        blank.confirmed = true;
        return blank;
    }

    Entry entry;
    entry.confirmed = true;
    std::string_view body(line);
    // The last " @" starts the tail. A tail that does not parse turns the whole line into an
    // unknown entry.
    const std::size_t at = body.rfind(" @");
    if (at != std::string_view::npos) {
        const std::string_view tail = body.substr(at + 2);
        entry.link = tails ? tails->linkOf(tail) : parseLinkText(std::string(tail));
        if (!entry.link) return unknown();
        body = body.substr(0, at);
    }
    // The line must begin with "P1;" or "P2;".
    if (body.size() < 3 || body[0] != 'P' || (body[1] != '1' && body[1] != '2') || body[2] != ';') return unknown();
    entry.plc = body[1] - '0';
    if (!parseOutput(body.substr(3), entry)) return unknown();
    return entry;
}

}  // namespace

// Parses without a cache, parsing the tail every time.
Entry parseHistoryLine(const std::string& line) { return parseLine(line, nullptr); }

// Runs the event through a Stepper, which changes state in place, and returns the effects in the
// order they were pushed.
std::vector<Effect> step(OutputState& state, const Event& event, const PanelView& panel, std::int64_t nowMs) {
    (void)nowMs;
    Stepper stepper{state, panel, {}};
    std::visit(stepper, event);
    return std::move(stepper.effects);
}

}  // namespace morvek::out
