#include <gtest/gtest.h>

#include <vector>

#include "modbus/crc16.h"
#include "modbus/frame.h"

namespace selvane::modbus {
namespace {

std::vector<uint8_t> bytesOf(const std::array<uint8_t, 256>& tx, int length) {
    return {tx.begin(), tx.begin() + length};
}

TEST(Crc16Modbus, MatchesPublishedVectors) {
    // The CRC catalogue's check value, and request frames as printed in the
    // Modbus over serial line guide and common device manuals.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16Modbus(check, 9), 0x4B37);
    const uint8_t readHolding[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(crc16Modbus(readHolding, 6), 0x0A84);  // on the line: 84 0A
    const uint8_t guideExample[] = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
    EXPECT_EQ(crc16Modbus(guideExample, 6), 0x8776);  // on the line: 76 87
    EXPECT_EQ(crc16Modbus(check, 0), 0xFFFF);
}

TEST(RequestFrame, ReadInputRegisterFrameByteForByte) {
    std::array<uint8_t, 256> tx{};
    const RequestFrame f = buildRequestFrame(1, 4, 0x11, 1, nullptr, tx);
    ASSERT_TRUE(f.supported);
    EXPECT_EQ(bytesOf(tx, f.length),
              (std::vector<uint8_t>{0x01, 0x04, 0x00, 0x11, 0x00, 0x01, 0x61, 0xCF}));
    EXPECT_EQ(f.expectedReplyLength, 7);
}

TEST(RequestFrame, WriteMultipleOf32BitValueByteForByte) {
    // 523263 = 0x0007FBFF, high word first.
    std::array<uint8_t, 256> tx{};
    const uint8_t data[] = {0x00, 0x07, 0xFB, 0xFF};
    const RequestFrame f = buildRequestFrame(1, 16, 43, 2, data, tx);
    ASSERT_TRUE(f.supported);
    EXPECT_EQ(bytesOf(tx, f.length), (std::vector<uint8_t>{0x01, 0x10, 0x00, 0x2B, 0x00, 0x02, 0x04,
                                                           0x00, 0x07, 0xFB, 0xFF, 0x02, 0xB5}));
    EXPECT_EQ(f.expectedReplyLength, 8);
}

TEST(RequestFrame, WriteSingleCarriesTheValueInPlaceOfTheCount) {
    std::array<uint8_t, 256> tx{};
    const uint8_t data[] = {0x12, 0x34};
    const RequestFrame f = buildRequestFrame(7, 6, 42, 1, data, tx);
    ASSERT_TRUE(f.supported);
    ASSERT_EQ(f.length, 8);
    EXPECT_EQ(bytesOf(tx, 6), (std::vector<uint8_t>{0x07, 0x06, 0x00, 0x2A, 0x12, 0x34}));
    const uint16_t crc = crc16Modbus(tx.data(), 6);
    EXPECT_EQ(tx[6], crc & 0xFF);
    EXPECT_EQ(tx[7], crc >> 8);
    EXPECT_EQ(f.expectedReplyLength, 8);
}

TEST(RequestFrame, RefusesFunctionsAndCountsItCannotCarry) {
    std::array<uint8_t, 256> data{};
    struct Case {
        uint8_t function;
        uint16_t count;
        bool supported;
    };
    const Case cases[] = {
        {5, 1, false},   {1, 1, false},    {3, 125, true}, {4, 126, false},
        {16, 123, true}, {16, 124, false}, {3, 0, true},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 256> tx{};
        const RequestFrame f = buildRequestFrame(1, c.function, 0, c.count, data.data(), tx);
        EXPECT_EQ(f.supported, c.supported) << int(c.function) << "/" << c.count;
        if (f.supported) {
            EXPECT_LE(f.length, 256);
            EXPECT_LE(f.expectedReplyLength, 256);
        }
    }
}

}  // namespace
}  // namespace selvane::modbus
