// Random operator sequences on the real window against the simulator: taps,
// keys and typing in seeded random order, while the PLC changes words by
// itself and now and then answers slowly. After every step and every
// sequence the output rules must hold, checked from outside: the writes the
// simulator received, journal.csv and the history lines.
//
// A failing sequence prints its seed and its steps; a seed that once found a
// fault goes into kKeptSeeds, which run first.

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>
#include <random>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;
using morvek::plcsim::RequestKind;
using morvek::plcsim::Simulator;

constexpr std::uint32_t kBaseSeed = 20261213;
// As many as run in about a minute in a RelWithDebInfo build.
constexpr int kSequences = 90;

// Seeds that once broke a rule, run first, each as its own case; one whose
// fault is still open names it and is skipped.
struct KeptSeed {
    std::uint32_t seed;
    const char* openFault;  // nullptr: fixed, runs
};
// Seeds that once found a fault, fixed now: CR dropped a bit line whose bit
// the PLC still held on, writing nothing (it judged the bit by its button's
// colour, stale while polling was paused).
constexpr KeptSeed kKeptSeeds[] = {
    {20261237, nullptr},
    {20261249, nullptr},
    {20261260, nullptr},
    {20261284, nullptr},
    {20261288, nullptr},
};
void PrintTo(const KeptSeed& k, std::ostream* os) { *os << k.seed; }
bool kept(std::uint32_t seed) {
    for (const KeptSeed& k : kKeptSeeds)
        if (k.seed == seed) return true;
    return false;
}

constexpr std::uint8_t kMcDeviceD = 0xA8;

enum class Act : std::uint8_t {
    TapBit, TapValue, TapDevice, TypeDigits, NewDevice,
    Ent, Cr, Stop, EnterKey, Escape, Tab, ArrowKey, ArrowButton, PageKey, PageButton,
};

// Whether the operator asked for a write with this step (Esc is the key for CR).
bool asksForWrite(Act a) {
    return a == Act::Ent || a == Act::Cr || a == Act::Escape || a == Act::EnterKey || a == Act::NewDevice;
}

struct Step {
    Act act = Act::Ent;
    int row = 0;
    int bit = 0;
    QString text;
    Qt::Key key = Qt::Key_unknown;
    bool outside = false;  // the PLC changed a word before the step
    std::string outsideDevice;
    std::uint16_t outsideWord = 0;
    int delayMs = -1;      // the simulator's reply delay set before the step (-1: unchanged)
};

std::string describe(const Step& s) {
    std::string out;
    if (s.delayMs >= 0) out += "[delay " + std::to_string(s.delayMs) + "ms] ";
    if (s.outside) out += "[PLC " + s.outsideDevice + "=" + std::to_string(s.outsideWord) + "] ";
    switch (s.act) {
    case Act::TapBit: return out + "tap bit " + std::to_string(s.bit - 1) + " of row " + std::to_string(s.row);
    case Act::TapValue: return out + "tap value field of row " + std::to_string(s.row);
    case Act::TapDevice: return out + "tap device field of row " + std::to_string(s.row);
    case Act::TypeDigits: return out + "type " + s.text.toStdString() + " over row " + std::to_string(s.row) + "'s value";
    case Act::NewDevice: return out + "type " + s.text.toStdString() + " into row " + std::to_string(s.row) + "'s device, Enter";
    case Act::Ent: return out + "ENT";
    case Act::Cr: return out + "CR";
    case Act::Stop: return out + "STOP";
    case Act::EnterKey: return out + "Enter";
    case Act::Escape: return out + "Escape";
    case Act::Tab: return out + "Tab";
    case Act::ArrowKey:
        return out + (s.key == Qt::Key_Left ? "Left" : s.key == Qt::Key_Right ? "Right" : s.key == Qt::Key_Up ? "Up" : "Down");
    case Act::ArrowButton: return out + std::array{"BLT", "BRT", "BUP", "BDN"}[s.row] + " (arrow button)";
    case Act::PageKey: return out + (s.key == Qt::Key_PageDown ? "PageDown" : "PageUp");
    case Act::PageButton: return out + (s.row ? "page down button" : "page up button");
    }
    return out;
}

// One sequence drawn from its seed alone.
std::vector<Step> drawSequence(std::uint32_t seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int length = pick(5, 40);
    // Weights of the actions, in the order of Act.
    const std::vector<int> weights = {14, 6, 3, 8, 2, 12, 6, 2, 6, 2, 2, 4, 2, 2, 1};
    std::discrete_distribution<int> action(weights.begin(), weights.end());
    std::vector<Step> steps;
    for (int i = 0; i < length; ++i) {
        Step s;
        s.act = static_cast<Act>(action(rng));
        s.row = pick(1, 16);
        s.bit = pick(1, 16);
        switch (s.act) {
        case Act::TypeDigits: s.text = QString::number(pick(0, pick(0, 1) ? 65535 : 999)); break;
        case Act::NewDevice: s.text = QStringLiteral("D%1").arg(pick(0, 15)); break;
        case Act::ArrowKey: s.key = std::array{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}[pick(0, 3)]; break;
        case Act::ArrowButton: s.row = pick(0, 3); break;
        case Act::PageKey: s.key = pick(0, 1) ? Qt::Key_PageDown : Qt::Key_PageUp; break;
        case Act::PageButton: s.row = pick(0, 1); break;
        default: break;
        }
        if (pick(0, 99) < 15) {
            s.outside = true;
            s.outsideDevice = "D" + std::to_string(pick(0, 15));
            s.outsideWord = std::uint16_t(pick(0, 65535));
        }
        if (pick(0, 99) < 8) s.delayMs = pick(0, 2) ? pick(20, 150) : 0;
        steps.push_back(s);
    }
    return steps;
}

struct SimWrite {
    std::string device;
    std::uint16_t word;
    bool operator<(const SimWrite& o) const { return std::tie(device, word) < std::tie(o.device, o.word); }
    bool operator==(const SimWrite& o) const { return device == o.device && word == o.word; }
};

class OperatorSequencesTest : public FormFixture {
protected:
    void SetUp() override { sim.start(); }

    // A fresh window with its own files, PLC1 the simulator's Mitsubishi over
    // TCP with rows D0..D15, connected by its maker button.
    TForm2& openAndConnect(QTemporaryDir& files) {
        destroyForm();
        sim.setDelay(Millis(0));
        QByteArray settings = "127.0.0.1\r\n" + QByteArray::number(sim.ports().mcTcp) + "\r\nTCP1ON\r\nBM\r\nD0\r\n";
        for (int n = 0; n < 16; ++n) settings += "D" + QByteArray::number(n) + "\r\n";
        QFile file(QDir(files.path()).filePath(QStringLiteral("FMorvekPLC1.txt")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings);
        file.close();
        for (int n = 0; n < 16; ++n) sim.setWord("D" + std::to_string(n), std::uint16_t(100 + n * 100));
        dialogs.messages.clear();
        dialogs.questions.clear();
        dialogs.answers.clear();
        FormOptions options = plcsimOptions();
        options.dataDir = files.path();
        journalPath = QDir(files.path()).filePath(QStringLiteral("journal.csv"));
        TForm2& f = createForm(options);
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        tap(f.BM);
        WAIT_EQ(f.TD[16]->text(), QStringLiteral("1600"), 5000);
        sim.clearRequests();
        return f;
    }

    void tap(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    void typeOver(StyledEdit* field, const QString& keys) {
        tap(field);
        QTest::keyClick(field, Qt::Key_End);
        for (qsizetype n = field->text().size(); n > 0; --n) QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, keys);
        QCoreApplication::processEvents();
    }

    bool writeQueued() const {
        for (int row = 0; row <= 16; ++row)
            if (form->rowWriteQueued(row)) return true;
        return false;
    }
    // The PLC answers at once and nothing the panel asked for is still on its way.
    void settleAll() {
        sim.setDelay(Millis(0));
        (void)QTest::qWaitFor([&] { return !writeQueued(); }, 3000);
        EXPECT_FALSE(writeQueued()) << "a write never got its result";
        QTest::qWait(30);
    }

    std::vector<SimWrite> simWrites() const {
        std::vector<SimWrite> out;
        for (const auto& r : sim.requests()) {
            if (r.kind != RequestKind::McWrite) continue;
            const std::string device = (r.area == kMcDeviceD ? "D" : "?") + std::to_string(r.head);
            for (std::size_t i = 0; i < r.data.size(); ++i)
                out.push_back({r.area == kMcDeviceD ? "D" + std::to_string(r.head + i) : device, r.data[i]});
        }
        return out;
    }
    std::size_t simWriteCount() const {
        std::size_t n = 0;
        for (const auto& r : sim.requests()) n += r.kind == RequestKind::McWrite;
        return n;
    }

    // journal.csv after its header: time, plc, device, old, new, kind, result.
    QList<QStringList> journal() const {
        QFile file(journalPath);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QList<QStringList> rows;
        for (qsizetype i = 1; i < lines.size(); ++i) rows << lines[i].split(u',');
        return rows;
    }
    static bool replied(const QStringList& line) {
        const QString result = line.value(6);
        return result == QStringLiteral("ok") || (result.size() == 4 && !result.startsWith(QStringLiteral("not")));
    }
    static QString journalText(const QList<QStringList>& lines) {
        QStringList out;
        for (const QStringList& l : lines) out << l.mid(2).join(u',');
        return out.join(QStringLiteral(" | "));
    }
    QStringList history() const {
        QStringList heads;
        for (const QString& line : form->FNames) heads << line.section(QStringLiteral(" @"), 0, 0);
        return heads;
    }
    // The device a history line stands for: "P1;D3:0" and "P1;D3-400" both D3.
    static QString lineDevice(const QString& head) {
        const QString rest = head.section(u';', 1);
        const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[:\\-]")));
        return end < 0 ? rest : rest.left(end);
    }

    void doStep(TForm2& f, const Step& s) {
        if (s.delayMs >= 0) sim.setDelay(Millis(s.delayMs));
        if (s.outside) sim.setWord(s.outsideDevice, s.outsideWord);
        switch (s.act) {
        case Act::TapBit: tap(f.BitButton[s.row][s.bit]); break;
        case Act::TapValue: tap(f.TD[s.row]); break;
        case Act::TapDevice: tap(f.TDB[s.row]); break;
        case Act::TypeDigits: typeOver(f.TD[s.row], s.text); break;
        case Act::NewDevice:
            typeOver(f.TDB[s.row], s.text);
            QTest::keyClick(f.TDB[s.row], Qt::Key_Return);
            break;
        case Act::Ent: tap(f.BOK); break;
        case Act::Cr: tap(f.BCR); break;
        case Act::Stop: tap(f.BST); break;
        case Act::EnterKey: press(Qt::Key_Return); break;
        case Act::Escape: press(Qt::Key_Escape); break;
        case Act::Tab: press(Qt::Key_Tab); break;
        case Act::ArrowKey: press(s.key); break;
        case Act::ArrowButton: tap(std::array<QWidget*, 4>{f.BLT, f.BRT, f.BUP, f.BDN}[s.row]); break;
        // Every question about leaving history mode is answered No: the rows stay D0..D15.
        case Act::PageKey: press(s.key); break;
        case Act::PageButton: tap(s.row ? f.BPD : f.BPU); break;
        }
        QCoreApplication::processEvents();
    }

    // Rules 2 and 3 on what the sequence left: every write the PLC received
    // has one journal line that says it was answered, none more; every history
    // line has a landed output of its device behind it.
    void checkRecords() {
        const QList<QStringList> lines = journal();
        std::multiset<SimWrite> received;
        for (const SimWrite& w : simWrites()) received.insert(w);
        std::multiset<SimWrite> journalled;
        std::map<QString, int> landed;
        for (const QStringList& l : lines) {
            EXPECT_NE(l.value(6), QStringLiteral("no reply")) << "a write lost its reply: " << journalText(lines);
            if (!replied(l)) continue;
            journalled.insert({l.value(2).toStdString(), std::uint16_t(l.value(4).toUInt())});
            if (l.value(6) == QStringLiteral("ok") && l.value(5) != QStringLiteral("undo")) ++landed[l.value(2)];
        }
        EXPECT_EQ(simWriteCount(), received.size()) << "a write of more than one word";
        if (received != journalled) {
            std::string got;
            for (const SimWrite& w : received) got += w.device + "=" + std::to_string(w.word) + " ";
            ADD_FAILURE() << "writes the PLC received: " << got << "\njournal: " << journalText(lines).toStdString();
        }
        std::map<QString, int> lineCount;
        for (const QString& head : history()) ++lineCount[lineDevice(head)];
        for (const auto& [device, n] : lineCount)
            EXPECT_LE(n, landed[device]) << device.toStdString() << ": more history lines than landed outputs; history "
                                         << history().join('|').toStdString() << "; journal "
                                         << journalText(lines).toStdString();
    }

    // What the rows showing `device` show, against what the PLC holds.
    std::string shownWords(TForm2& f, const QString& device) const {
        std::string out = "PLC " + std::to_string(sim.word(device.toStdString()).value_or(0)) + ", rows";
        for (int row = 1; row <= 16; ++row)
            if (f.TDB[row]->text() == device) out += " " + std::to_string(row) + ":" + f.TD[row]->text().toStdString();
        return out;
    }

    // A bit line ("P1;D3:10") whose bit the PLC holds off: nothing left to take back.
    bool bitLineOff(const QString& head) const {
        const QString rest = head.section(u';', 1);
        const qsizetype colon = rest.indexOf(u':');
        if (colon < 0) return false;
        const std::uint16_t now = sim.word(rest.left(colon).toStdString()).value_or(0);
        return (now >> rest.mid(colon + 1).toInt()) % 2 == 0;
    }

    // Rule 4: CR, each time waiting for its result, until the history is
    // empty. Each CR writes once, to the device of the newest line, whether a
    // row shows it or not, and takes that line; the only other lines that may
    // go are bit lines whose bit the PLC already holds off. A CR that takes
    // nothing (a row not read yet) may be pressed again, but not for ever.
    void undoEverything(TForm2& f) {
        int idle = 0;
        int rounds = 0;
        while (!history().isEmpty() && rounds++ < 60) {
            const QStringList before = history();
            QString newest;
            for (const QString& head : before)
                if (!head.trimmed().isEmpty()) {
                    newest = head;
                    break;
                }
            const std::size_t writesBefore = simWriteCount();
            const qsizetype journalBefore = journal().size();
            tap(f.BCR);
            (void)QTest::qWaitFor([&] { return history() != before && !writeQueued(); }, 1500);
            settleAll();
            const std::vector<SimWrite> writes = simWrites();
            const std::size_t made = writes.size() - writesBefore;
            const QStringList after = history();
            if (after == before) {
                EXPECT_EQ(made, 0u) << "CR wrote but the history kept its lines: " << before.join('|').toStdString();
                if (++idle >= 3) {
                    ADD_FAILURE() << "CR takes no line back: " << before.join('|').toStdString() << "; messages "
                                  << dialogs.messages.join('|').toStdString();
                    return;
                }
                continue;
            }
            idle = 0;
            // What went: the line taken back and bit lines with nothing to take back.
            QStringList gone = before;
            for (const QString& head : after) {
                ASSERT_TRUE(gone.removeOne(head)) << "CR added a line: " << before.join('|').toStdString() << " -> "
                                                  << after.join('|').toStdString();
            }
            const bool tookNewest = !newest.isEmpty() && gone.contains(newest);
            for (const QString& head : gone)
                if (head != newest || !tookNewest) {
                    EXPECT_TRUE(bitLineOff(head)) << "CR dropped " << head.toStdString() << " with nothing written: "
                                                  << before.join('|').toStdString() << " -> "
                                                  << after.join('|').toStdString() << "; shown "
                                                  << shownWords(f, lineDevice(head));
                }
            ASSERT_EQ(made, tookNewest ? 1u : 0u)
                << "CR on " << before.join('|').toStdString() << " -> " << after.join('|').toStdString()
                << "; shown " << shownWords(f, lineDevice(gone.first())) << "; messages "
                << dialogs.messages.join('|').toStdString();
            if (!tookNewest) continue;
            EXPECT_EQ(QString::fromStdString(writes.back().device), lineDevice(newest))
                << "CR on " << newest.toStdString() << " wrote another device";
            const QList<QStringList> lines = journal();
            EXPECT_EQ(lines.size(), journalBefore + 1) << journalText(lines).toStdString();
            if (lines.size() > journalBefore) {
                EXPECT_EQ(lines.back().value(5), QStringLiteral("undo")) << journalText(lines).toStdString();
            }
        }
    }

    // Returns the number of steps run.
    int runSequence(std::uint32_t seed) {
        const std::vector<Step> steps = drawSequence(seed);
        std::string log = "seed " + std::to_string(seed) + ":";
        for (std::size_t i = 0; i < steps.size(); ++i) log += "\n  " + std::to_string(i + 1) + ". " + describe(steps[i]);
        SCOPED_TRACE(log);
        QTemporaryDir files;
        TForm2& f = openAndConnect(files);
        if (f.TD[16]->text() != QStringLiteral("1600")) return 0;
        int stepNo = 0;
        for (const Step& s : steps) {
            ++stepNo;
            SCOPED_TRACE("step " + std::to_string(stepNo) + ": " + describe(s));
            const bool queuedBefore = writeQueued();
            const std::size_t writesBefore = simWriteCount();
            doStep(f, s);
            QTest::qWait(3);
            // After a step that may write, with the PLC answering at once, the
            // write is through before the next step: it is this step's.
            if (asksForWrite(s.act)) (void)QTest::qWaitFor([&] { return !writeQueued(); }, 300);
            QTest::qWait(2);
            const std::size_t made = simWriteCount() - writesBefore;
            // Rule 1: nothing written by a step that did not ask, unless an
            // earlier write was still on its way when it began.
            if (!asksForWrite(s.act) && !queuedBefore) {
                EXPECT_EQ(made, 0u) << "a write no ENT, Enter or CR asked for";
            }
        }
        settleAll();
        checkRecords();
        undoEverything(f);
        settleAll();
        checkRecords();
        destroyForm();
        return stepNo;
    }

    Simulator sim;
    QString journalPath;
};

class KeptSeedTest : public OperatorSequencesTest, public ::testing::WithParamInterface<KeptSeed> {};

TEST_P(KeptSeedTest, KeepsTheOutputRules) {
    if (GetParam().openFault) GTEST_SKIP() << "seed " << GetParam().seed << ": " << GetParam().openFault;
    runSequence(GetParam().seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeptSeedTest, ::testing::ValuesIn(kKeptSeeds),
                         [](const auto& info) { return std::to_string(info.param.seed); });

TEST_F(OperatorSequencesTest, RandomSequencesKeepTheOutputRules) {
    std::vector<std::uint32_t> seeds;
    for (int i = 0; i < kSequences; ++i)
        if (!kept(kBaseSeed + std::uint32_t(i))) seeds.push_back(kBaseSeed + std::uint32_t(i));
    // One sequence alone, to follow a seed: MORVEK_SEQUENCE_SEED=<seed>.
    if (const char* one = std::getenv("MORVEK_SEQUENCE_SEED")) seeds = {std::uint32_t(std::strtoul(one, nullptr, 10))};
    int steps = 0;
    int run = 0;
    for (std::uint32_t seed : seeds) {
        steps += runSequence(seed);
        ++run;
        // The first failing sequence is the one to read; the rest would only repeat it.
        if (HasFailure() && !std::getenv("MORVEK_SEQUENCE_ALL")) break;
    }
    std::printf("%d sequences, %d steps\n", run, steps);
}

}  // namespace
