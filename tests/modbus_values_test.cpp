// Register values on the wire and the words a transaction result is told in.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "modbus/register_value.h"
#include "modbus/result_text.h"

namespace selvane::modbus {
namespace {

TEST(RegisterValue, SignedPairsTravelHighWordFirst) {
    struct Case {
        int32_t value;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {523263, {0x00, 0x07, 0xFB, 0xFF}},  // the target example: 0x0007FBFF
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},         {-2, {0xFF, 0xFF, 0xFF, 0xFE}},
        {0x12345678, {0x12, 0x34, 0x56, 0x78}}, {-2147483647 - 1, {0x80, 0x00, 0x00, 0x00}},
        {65536, {0x00, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::array<uint8_t, 4> out{};
        encodeS32(c.value, out);
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(decodeS32(c.bytes), c.value);
    }
}

TEST(RegisterValue, SingleRegistersTravelHighByteFirst) {
    struct Case {
        uint16_t value;
        std::array<uint8_t, 2> bytes;
    };
    const Case cases[] = {{0x1234, {0x12, 0x34}}, {0x00FF, {0x00, 0xFF}}, {65535, {0xFF, 0xFF}}};
    for (const Case& c : cases) {
        std::array<uint8_t, 2> out{};
        encodeU16(c.value, out);
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(decodeU16(c.bytes), c.value);
    }
    // Register i of a read reply starts at byte 3 + 2i.
    const std::vector<uint8_t> reply = {0x01, 0x03, 0x04, 0x00, 0x07, 0xFB, 0xFF, 0x48, 0x82};
    EXPECT_EQ(replyRegister(reply, 0), 0x0007);
    EXPECT_EQ(replyRegister(reply, 1), 0xFBFF);
}

TEST(ResultText, EveryAmountIsToldInWords) {
    ResultDetail refusal;
    refusal.exceptionCode = 2;
    ResultDetail halfWritten;
    halfWritten.requestLength = 8;
    halfWritten.bytesWritten = 3;
    struct Case {
        int32_t result;
        ResultDetail detail;
        std::string words;
    };
    const Case cases[] = {
        {0, {}, "ok"},
        {-1, {}, "the port is not open; nothing sent"},
        {1234, {}, "register not available on this drive; nothing sent"},
        {0x40000000, {}, "function code or register count not supported; nothing sent"},
        {0x40000 + 0x8000, {}, "purging the port failed"},
        // Before sending: the write; after: the reply.
        {0x1000000 + 0x8000, {}, "writing the request failed"},
        {0x1000000 + 0x2000000 + 0x8000, halfWritten,
         "writing the request failed; the request was not written whole (5 of 8 bytes left "
         "unsent)"},
        {0x1000000 + 0x2000000 + 0x4000 + 0x8000,
         {},
         "reading the reply failed (the line hung up or the port failed); no reply or a short "
         "reply (fewer bytes than expected)"},
        {0x2000000 + 0x4000 + 0x8000, {}, "no reply or a short reply (fewer bytes than expected)"},
        {0x2000000 + 0x4000 + 0x8000, refusal,
         "the drive refused the request: exception 2 (illegal data address: the drive has no "
         "such register)"},
        {0x4000000 + 0x4000 + 0x8000, {}, "the reply came from another address"},
        {0x8000000 + 0x4000 + 0x8000, {}, "the reply carries another function code"},
        {0x10000000 + 0x4000 + 0x8000, {}, "the reply's CRC is wrong (one byte)"},
        {2 * 0x10000000 + 0x4000 + 0x8000, {}, "the reply's CRC is wrong (both bytes)"},
        {0x800000 + 0x4000 + 0x8000,
         {},
         "the reply does not answer the request (its byte count or echo differs)"},
        {0x400000 + 0x4000 + 0x8000,
         {},
         "another reply followed the one received, which may have been a late answer to an "
         "earlier request"},
        // The drive layer's own codes, by name.
        {-2,
         {},
         "the link is taken by an operation of this program or the program is closing; "
         "nothing sent"},
        {-3, {}, "the drive's gear ratio is not one its model has"},
        {-7, {}, "not a known result (0xFFFFFFF9)"},
        // A port operation's own error bits (never with the transaction's
        // end amount 0x8000).
        {2, {}, "the port could not be opened"},
        {0x100 | 0x1000, {}, "setting the baud rate failed; setting the parity failed"},
        {0x1000000, {}, "writing to the port failed (not every byte left the port)"},
        {0x1000000 + 1, {}, "writing to the port failed (not every byte left the port)"},
        {100, {}, "reading the boot loader's answer failed (the line hung up or the port failed)"},
        {0x200, {}, "the boot loader did not answer in time"},
        {0x300, {}, "the boot loader answered with another character than the acknowledgement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(describeResult(c.result, c.detail), c.words);
    }
}

TEST(ResultText, TheRecordShowsARefusalOnlyWhenItIsOne) {
    serial::PortRecord r;
    const std::array<uint8_t, 8> request = {0x01, 0x04, 0x00, 0x11, 0x00, 0x01, 0x61, 0xCF};
    std::copy(request.begin(), request.end(), r.txBuffer.begin());
    r.requestLength = 8;
    r.bytesWritten = 8;
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        std::optional<uint8_t> code;
    };
    // Exception replies, their CRCs computed apart from the code under test.
    const Case cases[] = {
        {"illegal data address", {0x01, 0x84, 0x02, 0xC2, 0xC1}, 2},
        {"server failure", {0x01, 0x84, 0x04, 0x42, 0xC3}, 4},
        {"CRC wrong", {0x01, 0x84, 0x02, 0xC2, 0xC2}, std::nullopt},
        {"another function's refusal", {0x01, 0x83, 0x02, 0xC0, 0xF1}, std::nullopt},
        {"another drive's refusal", {0x02, 0x84, 0x02, 0x32, 0xC1}, std::nullopt},
        {"cut short", {0x01, 0x84, 0x02}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.rxBuffer.fill(0);
        std::copy(c.reply.begin(), c.reply.end(), r.rxBuffer.begin());
        r.replyLength = static_cast<int32_t>(c.reply.size());
        EXPECT_EQ(resultDetail(r).exceptionCode, c.code);
    }
}

}  // namespace
}  // namespace selvane::modbus
