// The real window polling the simulator: a PLC that reads many words in one
// request gets one request a cycle, a PLC that refuses it is read row by row,
// and either way the operator sees every row right and nothing else.

#include <ostream>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using morvek::plcsim::RequestKind;

enum class Maker { Mitsubishi, Keyence, Omron };

struct Case {
    Maker maker;
    bool tcp;
    bool multiRead;  // the simulator answers the multi-word read
    const char* name;
};
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {Maker::Mitsubishi, true, true, "Mitsubishi_TCP"},         {Maker::Mitsubishi, false, true, "Mitsubishi_UDP"},
    {Maker::Keyence, true, true, "Keyence_TCP"},               {Maker::Keyence, false, true, "Keyence_UDP"},
    {Maker::Omron, true, true, "Omron_TCP"},                   {Maker::Omron, false, true, "Omron_UDP"},
    {Maker::Mitsubishi, true, false, "Mitsubishi_TCP_refused"}, {Maker::Mitsubishi, false, false, "Mitsubishi_UDP_refused"},
    {Maker::Keyence, true, false, "Keyence_TCP_refused"},       {Maker::Keyence, false, false, "Keyence_UDP_refused"},
    {Maker::Omron, true, false, "Omron_TCP_refused"},           {Maker::Omron, false, false, "Omron_UDP_refused"},
};

class SnapshotPlcsimTest : public FormFixture, public ::testing::WithParamInterface<Case> {
protected:
    // Page 1 of each maker: X0, X10, … (the word of sixteen X bits from 16 × (n − 1)) or CIO 0..15.
    static std::string simDevice(Maker maker, int row) {
        if (maker == Maker::Omron) return "CIO" + std::to_string(row - 1);
        return "X" + QString::number(16 * (row - 1), 16).toUpper().toStdString();
    }
    static std::uint16_t valueOf(int row, int round) { return static_cast<std::uint16_t>(row * 1000 + round * 7 + 1); }

    std::unique_ptr<morvek::plcsim::Simulator> sim;
};

TEST_P(SnapshotPlcsimTest, EveryRowShowsThePlcsWordAndNothingElseShows) {
    const Case c = GetParam();
    morvek::plcsim::SimulatorOptions options;
    options.noMultiRead = !c.multiRead;
    sim = std::make_unique<morvek::plcsim::Simulator>(options);
    sim->start();
    for (int row = 1; row <= RowCount; ++row) ASSERT_TRUE(sim->setWord(simDevice(c.maker, row), valueOf(row, 0)));

    form = std::make_unique<TForm2>(plcsimOptions());
    TForm2& f = showForm();
    const auto ports = sim->ports();
    const bool omron = c.maker == Maker::Omron;
    f.TIP->setText("127.0.0.1");
    f.TP->setText(QString::number(omron ? (c.tcp ? ports.finsTcp : ports.finsUdp) : (c.tcp ? ports.mcTcp : ports.mcUdp)));
    f.NODE->setText("20");
    f.TCP1->setIsChecked(c.tcp);
    QTest::mouseClick(c.maker == Maker::Mitsubishi ? f.BM : c.maker == Maker::Keyence ? f.BK : f.BO, Qt::LeftButton);
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();

    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            for (int row = 1; row <= RowCount; row += 5) sim->setWord(simDevice(c.maker, row), valueOf(row, round));
        for (int row = 1; row <= RowCount; ++row) {
            const int expected = row % 5 == 1 || round == 0 ? valueOf(row, round) : valueOf(row, 0);
            SCOPED_TRACE("row " + std::to_string(row) + ", round " + std::to_string(round));
            ASSERT_WAIT_EQ(f.TD[row]->text(), QString::number(expected), 3000);
        }
    }

    // Nothing but the rows shows whether the PLC reads many words at once.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(f.BOK->fill(), MonitorState::ColorCyan);
    EXPECT_EQ(f.BOK->text(), QString("ENT"));
    for (int row = 1; row <= RowCount; ++row) EXPECT_NE(f.TDB[row]->fill(), MonitorState::ColorPink) << "row " << row;

    // One multi-word read a cycle where the PLC has it; where it refused the
    // first, one-word reads only from then on.
    const auto log = sim->requests();
    std::size_t multi = 0, single = 0, multiAfterSingle = 0;
    for (const auto& r : log) {
        const bool isMulti = r.kind == RequestKind::McRandomRead || r.kind == RequestKind::FinsMultiRead;
        const bool isSingle = r.kind == RequestKind::McRead || r.kind == RequestKind::FinsRead;
        multi += isMulti;
        single += isSingle;
        if (isMulti && single > 0) ++multiAfterSingle;
        if (isMulti && c.multiRead) {
            EXPECT_EQ(r.items.size(), std::size_t(RowCount));
        }
    }
    if (c.multiRead) {
        EXPECT_GE(multi, 2U);
        EXPECT_EQ(single, 0U);
    } else {
        EXPECT_EQ(multi, 1U) << "the refusal is taken for the rest of the connection";
        EXPECT_GE(single, std::size_t(2 * RowCount));
        EXPECT_EQ(multiAfterSingle, 0U);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMakerAndTransport, SnapshotPlcsimTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
