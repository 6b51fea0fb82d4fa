// Random keystroke sequences through the typing filters, applied after every
// change exactly as the typing handlers do (edited text -> filter -> field).

#include "grid/device_address.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace morvek::grid {
namespace {

// ---- The address syntax, written apart from the filter -------------------

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsMark(QChar c) { return c == u'-' || c == u'.'; }

// The device names of each maker and whether their numbers are hexadecimal.
struct Name { const char16_t* name; bool hex; };
std::vector<Name> Names(Maker maker) {
    if (maker == Maker::Mitsubishi)
        return {{u"X", true},   {u"Y", true},   {u"B", true},   {u"W", true},   {u"SB", true},  {u"SW", true},
                {u"DX", true},  {u"DY", true},  {u"D", false},  {u"M", false},  {u"L", false},  {u"F", false},
                {u"V", false},  {u"SM", false}, {u"SD", false}, {u"R", false},  {u"ZR", false}, {u"TS", false},
                {u"TC", false}, {u"TN", false}, {u"CS", false}, {u"CC", false}, {u"CN", false}};
    if (maker == Maker::Keyence) return {{u"B", true}, {u"W", true}, {u"D", false}, {u"X", false}, {u"Y", false}};
    return {{u"D", false}, {u"W", false}, {u"H", false}, {u"A", false}};
}

// The longest name that starts `t`; none when no name does.
std::optional<Name> NameOf(const QString& t, Maker maker) {
    std::optional<Name> best;
    for (const Name& n : Names(maker)) {
        const QString name = QString::fromUtf16(n.name);
        if (t.startsWith(name) && (!best || name.size() > QString::fromUtf16(best->name).size())) best = n;
    }
    return best;
}

// "S", "T", "C", "Z": the start of a longer name.
bool IsNameBeginning(const QString& t, Maker maker) {
    for (const Name& n : Names(maker)) {
        const QString name = QString::fromUtf16(n.name);
        if (name.size() > t.size() && name.startsWith(t) && !t.isEmpty()) return true;
    }
    return false;
}

qsizetype NameLength(const QString& t, Maker maker) {
    const auto name = NameOf(t, maker);
    return name ? QString::fromUtf16(name->name).size() : 0;
}

// Every character at a place the maker's syntax allows.
bool HasAllowedCharacters(const QString& t, Maker maker) {
    if (maker == Maker::None) return t == t.toUpper();
    if (t.isEmpty()) return true;
    const bool mc = maker != Maker::Omron;
    const auto name = NameOf(t, maker);
    if (!name) {
        if (mc) return IsNameBeginning(t, maker);
        if (!IsDigit(t[0])) return false;
    }
    const bool hex = name && name->hex;
    for (qsizetype i = std::max<qsizetype>(1, NameLength(t, maker)); i < t.size(); ++i) {
        const QChar c = t[i];
        if (!IsDigit(c) && !IsMark(c) && !(hex && c >= u'A' && c <= u'F')) return false;
    }
    return true;
}

// Allowed characters and no leading zero: what the filter leaves when it has
// nothing more to remove.
bool IsSettled(const QString& t, Maker maker) {
    if (!HasAllowedCharacters(t, maker)) return false;
    if (maker == Maker::None) return true;
    const qsizetype at = NameLength(t, maker);
    return !(t.size() >= at + 2 && t[at] == u'0' && !IsMark(t[at + 1]));
}

bool IsSettledStartDevice(const QString& t, Maker maker) {
    if (t.isEmpty() || maker == Maker::None) return t == t.toUpper();
    for (QChar c : t) if (IsMark(c)) return false;
    return HasAllowedCharacters(t, maker);
}

// `after` is `before`, or `before` less one character: one UTF-16 unit or
// one surrogate pair. Of equal neighbours the one at the first difference is
// taken, which gives the same text.
bool LostAtMostOneCharacter(const QString& before, const QString& after) {
    if (before == after) return true;
    const QStringView b(before);
    const QStringView a(after);
    qsizetype i = 0;
    while (i < a.size() && b[i] == a[i]) ++i;
    switch (b.size() - a.size()) {
    case 1:
        return b.mid(i + 1) == a.mid(i);
    case 2:
        if (i + 1 < b.size() && b[i].isHighSurrogate() && b[i + 1].isLowSurrogate() &&
            b.mid(i + 2) == a.mid(i))
            return true;
        return i >= 1 && b[i - 1].isHighSurrogate() && b[i].isLowSurrogate() &&
               b.mid(i + 1) == a.mid(i - 1);
    default:
        return false;
    }
}

// ---- Keystrokes ----------------------------------------------------------

// Keys are weighted towards what an operator types, so that texts grow.
const QStringList& Keys() {
    static const QStringList keys = [] {
        QStringList k;
        for (QChar c : QStringLiteral("BDWXYbdwxy0123456789ABCDEFabcdef--..0000P"))
            k.append(QString(c));
        // The letters of the other devices and Omron's areas.
        for (QChar c : QStringLiteral("MLVSRZTCNHAsmtcnzrha"))
            k.append(QString(c));
        for (QChar c : QStringLiteral("0123456789XDW"))
            k.append(QString(c));
        for (QChar c : QStringLiteral("GMQZgmqzp !\"#$%&'()*+,/:;<=>?@[\\]^_`{|}~"))
            k.append(QString(c));
        // Non-ASCII: accented and special-cased letters (ß and the ﬀ
        // ligature grow when upper-cased), kana, full-width and Arabic-Indic
        // digits, the micro sign, a dotless i, and an emoji of two UTF-16 units.
        for (const char* s : {"\u00E9", "\u00DF", "\uFB00", "\u3042", "\uFF11", "\uFF21",
                              "\u0663", "\u00B5", "\u0131", "\U0001F600"})
            k.append(QString::fromUtf8(s));
        return k;
    }();
    return keys;
}

enum class Edit { Append, Insert, Delete };

struct Keystroke {
    Edit edit;
    qsizetype at;  // UTF-16 index of the insertion or of the deleted character
    QString key;
};

// Index of a random character start (not the low half of a surrogate pair).
qsizetype RandomCharacterStart(const QString& text, std::mt19937& random) {
    qsizetype at = std::uniform_int_distribution<qsizetype>(0, text.size() - 1)(random);
    if (text[at].isLowSurrogate() && at > 0) --at;
    return at;
}

Keystroke RandomKeystroke(const QString& text, std::mt19937& random) {
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    const QString& key = Keys()[std::uniform_int_distribution<qsizetype>(0, Keys().size() - 1)(random)];
    if (text.isEmpty() || roll < 55) return {Edit::Append, text.size(), key};
    if (roll < 80) return {Edit::Insert, RandomCharacterStart(text, random), key};
    return {Edit::Delete, RandomCharacterStart(text, random), {}};
}

QString Apply(const QString& text, const Keystroke& k) {
    QString edited = text;
    if (k.edit == Edit::Delete) {
        edited.remove(k.at, text[k.at].isHighSurrogate() ? 2 : 1);
    } else {
        edited.insert(k.at, k.key);
    }
    return edited;
}

// A change that adds one character or takes one away behind the first.
// Such changes keep a well-formed text well-formed. The others (a new first
// letter, deleting the first character, a key whose upper case is two
// characters) can leave characters that only later changes remove, since
// each change removes one character at most.
bool KeepsTheFirstCharacter(const Keystroke& k, const QString& text, Maker maker) {
    // Inside a device name of two letters, an edit makes another name or none.
    const qsizetype nameLength = IsMcMaker(maker) ? NameLength(text, maker) : 0;
    if (k.edit == Edit::Delete) return k.at > 0 && k.at >= nameLength;
    const QString upper = k.key.toUpper();
    if (upper.size() != 1 && !(upper.size() == 2 && upper[0].isHighSurrogate())) return false;
    if (text.isEmpty()) return true;
    if (k.at > 0) return k.at >= nameLength;
    // A letter typed in front of an MC address takes the place of its name;
    // a digit typed in front of an Omron area letter takes the letter's.
    if (maker == Maker::Omron) return IsDigit(text[0]);
    return !IsMcMaker(maker) || !(upper[0] >= u'A' && upper[0] <= u'Z');
}

QString Settle(QString text, Maker maker) {
    for (qsizetype passes = text.size() + 1; passes > 0; --passes) {
        const QString next = FilterDeviceText(text, maker);
        if (next == text) break;
        text = next;
    }
    return text;
}

constexpr int kSequences = 3000;
constexpr int kLongestSequence = 40;

TEST(RowDeviceFilterFuzz, RandomTypingStaysInsideEachMakersSyntax) {
    std::mt19937 random(20240613u);
    for (Maker maker : {Maker::Mitsubishi, Maker::Keyence, Maker::Omron, Maker::None}) {
        int checkedChanges = 0;
        for (int sequence = 0; sequence < kSequences; ++sequence) {
            QString text;
            const int length = std::uniform_int_distribution<int>(1, kLongestSequence)(random);
            for (int step = 0; step < length; ++step) {
                const Keystroke k = RandomKeystroke(text, random);
                const QString edited = Apply(text, k);
                const QString filtered = FilterDeviceText(edited, maker);
                const auto context = [&] {
                    return ::testing::Message()
                           << "maker " << static_cast<int>(maker) << " sequence " << sequence
                           << " step " << step << ": " << text.toStdString() << " -> "
                           << edited.toStdString() << " -> " << filtered.toStdString();
                };

                const QString upper = edited.toUpper();
                if (maker == Maker::None) {
                    ASSERT_EQ(filtered, upper) << context();
                } else {
                    ASSERT_TRUE(LostAtMostOneCharacter(upper, filtered)) << context();
                }
                if (KeepsTheFirstCharacter(k, text, maker) && HasAllowedCharacters(text, maker)) {
                    ASSERT_TRUE(HasAllowedCharacters(filtered, maker)) << context();
                    if (k.edit != Edit::Delete && IsSettled(text, maker)) {
                        ASSERT_TRUE(IsSettled(filtered, maker)) << context();
                    }
                    ++checkedChanges;
                }
                text = filtered;
            }
            // Whatever the operator left, further changes settle it.
            ASSERT_TRUE(IsSettled(Settle(text, maker), maker)) << text.toStdString();
        }
        // Most keystrokes are of the checked kind; the checks above must have run.
        EXPECT_GT(checkedChanges, kSequences * 5) << static_cast<int>(maker);
    }
}

TEST(StartDeviceFilterFuzz, RandomTypingRemovesAtMostOneCharacter) {
    std::mt19937 random(20240614u);
    for (Maker maker : {Maker::Mitsubishi, Maker::Keyence, Maker::Omron, Maker::None}) {
        for (int sequence = 0; sequence < kSequences; ++sequence) {
            const bool historySwitchOn = sequence % 2 == 1;
            QString text;
            const int length = std::uniform_int_distribution<int>(1, kLongestSequence)(random);
            for (int step = 0; step < length; ++step) {
                const QString edited = Apply(text, RandomKeystroke(text, random));
                const QString filtered = FilterStartDeviceText(edited, maker, false, historySwitchOn, false);
                ASSERT_TRUE(LostAtMostOneCharacter(edited.toUpper(), filtered))
                    << static_cast<int>(maker) << ": " << edited.toStdString() << " -> "
                    << filtered.toStdString();
                text = filtered;
            }
            if (historySwitchOn) continue;
            // Outside the page form, further changes settle into a start device.
            for (qsizetype passes = text.size() + 1; passes > 0; --passes)
                text = FilterStartDeviceText(text, maker, false, false, false);
            ASSERT_TRUE(IsSettledStartDevice(text, maker)) << static_cast<int>(maker) << ": "
                                                           << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace morvek::grid
