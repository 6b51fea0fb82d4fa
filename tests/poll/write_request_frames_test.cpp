// The frames of a write request: one word, or a value of two words read and written in one request
// (MC batch read/write of two points, FINS memory area read/write of two items); none when no word
// follows the device.

#include <gtest/gtest.h>

#include "comm/write_request.h"

namespace {

using morvek::comm::Bytes;
using morvek::comm::Maker;
using morvek::out::DeviceRef;
using morvek::out::WriteRequest;
using morvek::poll::RowTarget;

WriteRequest request(DeviceRef device, bool twoWords) {
    WriteRequest r;
    r.row = 1;
    r.device = device;
    r.twoWords = twoWords;
    r.word = 0xE240;
    r.word2 = 0x0001;
    return r;
}

std::uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint16_t be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

TEST(WriteRequestFrames, ATwoWordValueIsReadAndWrittenAsTwoPointsOfOneRequest) {
    const RowTarget mc{1, Maker::Mitsubishi, true, std::nullopt, "D100"};
    const RowTarget fins{1, Maker::Omron, false, morvek::comm::FinsRoute{10, 20}, "D100"};
    const DeviceRef d100{DeviceRef::Family::Mc, 0xA8, 100};
    const DeviceRef dm100{DeviceRef::Family::Fins, 0x82, 100};
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two ? "two words" : "one word");
        const std::uint16_t points = two ? 2 : 1;
        // MC: the points field at 19, the words low byte first from 21.
        const Bytes mcRead = morvek::poll::buildRequestRead(request(d100, two), mc).value();
        EXPECT_EQ(le16(mcRead, 11), 0x0401);
        EXPECT_EQ(le16(mcRead, 19), points);
        const Bytes mcWrite = morvek::poll::buildRequestWrite(request(d100, two), mc, 0xE240).value();
        EXPECT_EQ(le16(mcWrite, 11), 0x1401);
        EXPECT_EQ(le16(mcWrite, 19), points);
        ASSERT_EQ(mcWrite.size(), 21u + 2 * points);
        EXPECT_EQ(le16(mcWrite, 21), 0xE240);
        if (two) {
            EXPECT_EQ(le16(mcWrite, 23), 0x0001);
        }
        // FINS: the items field at 16, the words high byte first from 18.
        const Bytes finsRead = morvek::poll::buildRequestRead(request(dm100, two), fins).value();
        EXPECT_EQ(be16(finsRead, 10), 0x0101);
        EXPECT_EQ(be16(finsRead, 16), points);
        const Bytes finsWrite = morvek::poll::buildRequestWrite(request(dm100, two), fins, 0xE240).value();
        EXPECT_EQ(be16(finsWrite, 10), 0x0102);
        EXPECT_EQ(be16(finsWrite, 16), points);
        ASSERT_EQ(finsWrite.size(), 18u + 2 * points);
        EXPECT_EQ(be16(finsWrite, 18), 0xE240);
        if (two) {
            EXPECT_EQ(be16(finsWrite, 20), 0x0001);
        }
    }

    // The last word a frame addresses has no next word: a two-word value there has no frame.
    const DeviceRef lastMc{DeviceRef::Family::Mc, 0xA8, 0xFFFFFF};
    const DeviceRef lastFins{DeviceRef::Family::Fins, 0x82, 0xFFFF};
    EXPECT_TRUE(morvek::poll::buildRequestRead(request(lastMc, false), mc));
    EXPECT_FALSE(morvek::poll::buildRequestRead(request(lastMc, true), mc));
    EXPECT_FALSE(morvek::poll::buildRequestWrite(request(lastMc, true), mc, 0));
    EXPECT_TRUE(morvek::poll::buildRequestRead(request(lastFins, false), fins));
    EXPECT_FALSE(morvek::poll::buildRequestRead(request(lastFins, true), fins));
    EXPECT_FALSE(morvek::poll::buildRequestWrite(request(lastFins, true), fins, 0));
}

}  // namespace
