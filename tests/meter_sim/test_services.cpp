// GET, SET and ACTION as the meter serves them: block transfer both ways,
// lists, HDLC segmentation, access rights, the exception response.

#include <gtest/gtest.h>

#include "Sim_time.h"
#include "Test_session.h"

using namespace simtest;

namespace {

std::string U32Hex(uint32_t v) {
    return HexOf(Bytes{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v)});
}

// 0-0:128.0.4.255 holds 400 long-unsigned values i * 3.
Bytes BigArray() {
    Bytes b{0x01, 0x82, 0x01, 0x90};
    for (int i = 0; i < 400; ++i) {
        uint16_t v = static_cast<uint16_t>(i * 3);
        b.insert(b.end(), {0x12, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    }
    return b;
}

Bytes OctetString(size_t n, uint8_t seed) {
    Bytes b{0x09};
    if (n < 128) {
        b.push_back(static_cast<uint8_t>(n));
    } else {
        b.insert(b.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    }
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(seed + i * 13));
    return b;
}

std::string LengthHex(size_t n) {
    if (n < 128) return HexOf(Bytes{static_cast<uint8_t>(n)});
    if (n < 256) return HexOf(Bytes{0x81, static_cast<uint8_t>(n)});
    return HexOf(Bytes{0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
}

}  // namespace

class Services : public Session {
protected:
    // Follows a reply in blocks (GET C4 02 with a result byte before the raw
    // data, ACTION C7 02 without), checking the block numbers and that no
    // APDU exceeds the client's max PDU; the joined raw data.
    Bytes Blocks(Bytes reply, const std::string& head, bool resultByte, const std::string& next, size_t maxPdu) {
        Bytes data;
        for (uint32_t block = 1; block < 50; ++block) {
            EXPECT_LE(reply.size(), maxPdu);
            if (reply.size() < 10 || HexOf(Bytes(reply.begin(), reply.begin() + 3)) != head) {
                ADD_FAILURE() << "not a block: " << HexOf(reply);
                return data;
            }
            EXPECT_EQ(HexOf(Bytes(reply.begin() + 4, reply.begin() + 8)), U32Hex(block));
            size_t i = 8;
            if (resultByte) {
                EXPECT_EQ(reply[i], 0x00);
                ++i;
            }
            size_t len = reply[i++];
            if (len & 0x80) {
                size_t n = len & 0x7F;
                len = 0;
                while (n--) len = len << 8 | reply[i++];
            }
            EXPECT_EQ(i + len, reply.size());
            data.insert(data.end(), reply.begin() + static_cast<std::ptrdiff_t>(std::min(i, reply.size())), reply.end());
            if (reply[3]) return data;
            reply = c->Exchange(H(next + " " + U32Hex(block)));
        }
        ADD_FAILURE() << "no last block";
        return data;
    }
};

TEST_F(Services, GetRegisterValueScalerUnitAndLogicalName) {
    Start();
    EXPECT_EQ(GetHex(3, "01 00 20 07 00 FF", 2), "12 08 FD");           // 230.1 V
    EXPECT_EQ(GetHex(3, "01 00 20 07 00 FF", 3), "02 02 0F FF 16 23");  // scaler -1, unit V
    EXPECT_EQ(GetHex(3, "01 00 20 07 00 FF", 1), "09 06 01 00 20 07 00 FF");
    EXPECT_EQ(GetHex(1, "00 00 60 01 00 FF", 2), "09 08 31 32 33 34 35 36 37 38");  // serial number
}

// Security setup version 1: security_policy and security_suite are enums,
// the system titles octet strings.
TEST_F(Services, SecuritySetupAttributesCarryTheirTypes) {
    Start();
    EXPECT_EQ(GetHex(64, "00 00 2B 00 00 FF", 2), "16 00");
    EXPECT_EQ(GetHex(64, "00 00 2B 00 00 FF", 3), "16 00");
    EXPECT_EQ(GetHex(64, "00 00 2B 00 00 FF", 5), "09 08 55 4C 56 31 32 33 34 35");
}

TEST_F(Services, GetResultsForWrongRequests) {
    Start(meter_sim::MeterConfig(), 16);  // the public association
    struct Case {
        const char* request;
        const char* answer;
    } cases[] = {
        {"C0 01 81 00 01 00 00 63 63 63 FF 02 00", "C4 01 81 01 04"},  // object undefined
        {"C0 01 81 00 03 00 00 80 00 00 FF 02 00", "C4 01 81 01 09"},  // class inconsistent
        {"C0 01 81 00 01 00 00 80 00 00 FF 09 00", "C4 01 81 01 04"},  // no attribute 9
        {"C0 01 81 00 01 00 00 80 00 03 FF 02 00", "C4 01 81 01 03"},  // no access
        {"C0 01 81 00 01 00 00 80 00 05 FF 02 00", "C4 01 81 01 03"},  // write only
        {"C0 01 81 00 01 00 00 80 00 00 FF 02 01 02 02 04 06 00 00 00 01 06 00 00 00 01 12 00 01 12 00 00",
         "C4 01 81 01 FA"},  // selective access on a data object
        {"C0 01 82 00 01 00 00 80 00 00 FF 02 00", "C4 01 82 00 12 03 E8"},  // invoke id echoed
        {"C0 02 81 00 00 00 01", "C4 02 81 01 00 00 00 01 01 10"},  // no long GET in progress
    };
    for (const Case& k : cases) EXPECT_EQ(Ask(k.request), k.answer) << k.request;
}

TEST_F(Services, GetWithBlockTransferKeepsEveryApduWithinTheClientPdu) {
    Start(meter_sim::MeterConfig(), 1, 128, 256);
    Bytes expected = BigArray();
    Bytes data = Blocks(c->Exchange(H("C0 01 81 00 01 00 00 80 00 04 FF 02 00")), "C4 02 81", true, "C0 02 81", 256);
    EXPECT_EQ(HexOf(data), HexOf(expected));
}

TEST_F(Services, GetNextWithAWrongBlockNumberEndsTheTransfer) {
    Start(meter_sim::MeterConfig(), 1, 128, 256);
    std::string first = Ask("C0 01 81 00 01 00 00 80 00 04 FF 02 00");
    ASSERT_EQ(first.substr(0, 23), "C4 02 81 00 00 00 00 01");
    // The block before the next one again (the answer was lost): sent again.
    EXPECT_EQ(Ask("C0 02 81 00 00 00 00"), first);
    EXPECT_EQ(Ask("C0 02 81 00 00 00 05"), "C4 02 81 01 00 00 00 05 01 13");
    EXPECT_EQ(Ask("C0 02 81 00 00 00 01"), "C4 02 81 01 00 00 00 01 01 10");
}

TEST_F(Services, HdlcSegmentsLongRepliesAndCollectsSegmentedRequests) {
    Start(meter_sim::MeterConfig(), 1, 64, 2048);
    EXPECT_EQ(c->maxInfoTx, 64);
    EXPECT_EQ(c->maxInfoRx, 64);
    int before = c->framesSent;
    EXPECT_EQ(GetHex(1, "00 00 80 00 04 FF", 2), HexOf(BigArray()));
    // 1208 bytes in 64-byte frames: one request and 18 polls for the segments.
    EXPECT_GE(c->framesSent - before, 19);
    // A 300-byte value travels in five segments to the meter.
    Bytes value = OctetString(300, 7);
    EXPECT_EQ(Ask("C1 01 81 00 01 00 00 80 00 01 FF 02 00 " + HexOf(value)), "C5 01 81 00");
    EXPECT_EQ(GetHex(1, "00 00 80 00 01 FF", 2), HexOf(value));
    EXPECT_EQ(HexOf(meter->AttributeValue(1, meter_sim::ParseObis("0-0:128.0.1.255"), 2)), HexOf(value));
}

TEST_F(Services, SetResults) {
    Start();
    struct Case {
        const char* request;
        const char* answer;
    } cases[] = {
        {"C1 01 81 00 01 00 00 80 00 00 FF 02 00 12 04 D2", "C5 01 81 00"},
        {"C1 01 81 00 01 00 00 80 00 00 FF 02 00 11 05", "C5 01 81 0C"},           // type unmatched
        {"C1 01 81 00 01 00 00 80 00 00 FF 02 00 12 04", "C5 01 81 0C"},           // truncated value
        {"C1 01 81 00 03 01 00 20 07 00 FF 02 00 12 00 01", "C5 01 81 03"},        // read only
        {"C1 01 81 00 01 00 00 80 00 03 FF 02 00 06 00 00 00 01", "C5 01 81 03"},  // no access
        {"C1 01 81 00 01 00 00 63 63 63 FF 02 00 11 01", "C5 01 81 04"},           // undefined
        {"C1 01 81 00 01 00 00 80 00 00 FF 01 00 09 06 00 00 80 00 00 FF", "C5 01 81 03"},  // logical name
        {"C1 01 81 00 01 00 00 80 00 05 FF 02 00 06 00 00 00 07", "C5 01 81 00"},  // write only
    };
    for (const Case& k : cases) EXPECT_EQ(Ask(k.request), k.answer) << k.request;
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 04 D2");
    EXPECT_EQ(HexOf(meter->AttributeValue(1, meter_sim::ParseObis("0-0:128.0.5.255"), 2)), "06 00 00 00 07");
}

TEST_F(Services, PublicAssociationReadsButNeverWrites) {
    Start(meter_sim::MeterConfig(), 16);
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 03 E8");
    EXPECT_EQ(Ask("C1 01 81 00 01 00 00 80 00 00 FF 02 00 12 04 D2"), "C5 01 81 03");
    EXPECT_EQ(Ask("C3 01 81 00 0B 00 00 0B 00 00 FF 02 01 12 00 01"), "C7 01 81 03 00");
}

TEST_F(Services, LocalPortPasswordsAreForTheManagementAssociationOnly) {
    Start();
    const char* ln = "00 00 14 00 00 FF";
    EXPECT_EQ(GetHex(19, ln, 6), "09 08 31 32 33 34 35 36 37 38");  // device address: the serial number
    EXPECT_EQ(GetHex(19, ln, 7), "09 08 50 31 2D 34 30 37 31 31");  // "P1-40711"
    EXPECT_EQ(GetHex(19, ln, 9), "09 08 57 35 2D 38 33 39 33 33");  // "W5-83933"
    EXPECT_EQ(Ask("C1 01 81 00 13 00 00 14 00 00 FF 08 00 09 03 41 42 43"), "C5 01 81 00");
    EXPECT_EQ(GetHex(19, ln, 8), "09 03 41 42 43");
    EXPECT_EQ(Ask("C1 01 81 00 13 00 00 14 00 00 FF 03 00 16 0A"), "C5 01 81 FA");  // no baud rate 10
    EXPECT_EQ(Ask("C1 01 81 00 13 00 00 14 00 00 FF 03 00 16 09"), "C5 01 81 00");

    // The public association reads the port settings but not the passwords.
    Reconnect(16);
    EXPECT_EQ(GetHex(19, ln, 6), "09 08 31 32 33 34 35 36 37 38");
    for (const char* attribute : {"07", "08", "09"})
        EXPECT_EQ(Ask(std::string("C0 01 81 00 13 00 00 14 00 00 FF ") + attribute + " 00"), "C4 01 81 01 03");
}

TEST_F(Services, SetWithDataBlocks) {
    Start();
    Bytes value = OctetString(600, 3);
    auto block = [&](size_t from, size_t n) { return HexOf(Bytes(value.begin() + from, value.begin() + from + n)); };
    EXPECT_EQ(Ask("C1 02 81 00 01 00 00 80 00 01 FF 02 00 00 00 00 00 01 81 C8 " + block(0, 200)),
              "C5 02 81 00 00 00 01");
    EXPECT_EQ(Ask("C1 03 81 00 00 00 00 02 81 C8 " + block(200, 200)), "C5 02 81 00 00 00 02");
    EXPECT_EQ(Ask("C1 03 81 01 00 00 00 03 " + LengthHex(value.size() - 400) + " " + block(400, value.size() - 400)),
              "C5 03 81 00 00 00 00 03");
    EXPECT_EQ(HexOf(meter->AttributeValue(1, meter_sim::ParseObis("0-0:128.0.1.255"), 2)), HexOf(value));

    // Refused at the first block when the attribute cannot be written.
    EXPECT_EQ(Ask("C1 02 82 00 03 01 00 20 07 00 FF 02 00 00 00 00 00 01 02 12 00"), "C5 03 82 03 00 00 00 01");
    // A block out of turn ends the transfer.
    EXPECT_EQ(Ask("C1 02 83 00 01 00 00 80 00 01 FF 02 00 00 00 00 00 01 02 09 05"), "C5 02 83 00 00 00 01");
    EXPECT_EQ(Ask("C1 03 83 00 00 00 00 03 01 01"), "C5 03 83 13 00 00 00 03");
    EXPECT_EQ(Ask("C1 03 83 01 00 00 00 02 05 01 02 03 04 05"), "C5 03 83 12 00 00 00 02");
    // The joined blocks must be one value of the right type.
    EXPECT_EQ(Ask("C1 02 84 00 01 00 00 80 00 00 FF 02 00 01 00 00 00 01 02 11 05"), "C5 03 84 0C 00 00 00 01");
}

TEST_F(Services, Lists) {
    Start();
    // Two attributes, the second undefined.
    EXPECT_EQ(Ask("C0 03 81 02 00 01 00 00 80 00 00 FF 02 00 00 01 00 00 63 63 63 FF 02 00"),
              "C4 03 81 02 00 12 03 E8 01 04");
    // Two values written, one refused.
    EXPECT_EQ(Ask("C1 04 81 02 00 01 00 00 80 00 00 FF 02 00 00 03 01 00 20 07 00 FF 02 00 02 12 00 07 12 00 08"),
              "C5 05 81 02 00 03");
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 00 07");
    // Two methods: a special day inserted, a method denied.
    EXPECT_EQ(Ask("C3 03 81 02 00 0B 00 00 0B 00 00 FF 01 00 0F 00 00 28 00 00 FF 02 02"
                  " 02 03 12 00 09 09 05 FF FF 05 01 FF 11 02 0F 00"),
              "C7 03 81 02 00 00 03 00");
}

TEST_F(Services, SpecialDaysInsertReplaceAndDelete) {
    Start();
    const std::string table = "0B 00 00 0B 00 00 FF";
    EXPECT_EQ(Ask("C3 01 81 00 " + table + " 01 01 02 03 12 00 05 09 05 FF FF 06 01 FF 11 03"), "C7 01 81 00 00");
    EXPECT_EQ(Ask("C3 01 81 00 " + table + " 01 01 02 03 12 00 01 09 05 FF FF 01 02 FF 11 04"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(11, "00 00 0B 00 00 FF", 2),
              "01 03 02 03 12 00 01 09 05 FF FF 01 02 FF 11 04 02 03 12 00 02 09 05 FF FF 0C 19 FF 11 02"
              " 02 03 12 00 05 09 05 FF FF 06 01 FF 11 03");
    EXPECT_EQ(Ask("C3 01 81 00 " + table + " 02 01 12 00 02"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(11, "00 00 0B 00 00 FF", 2),
              "01 02 02 03 12 00 01 09 05 FF FF 01 02 FF 11 04 02 03 12 00 05 09 05 FF FF 06 01 FF 11 03");
    // A date of 4 bytes is the wrong type.
    EXPECT_EQ(Ask("C3 01 81 00 " + table + " 01 01 02 03 12 00 07 09 04 FF FF 06 01 11 03"), "C7 01 81 0C 00");
    EXPECT_EQ(Ask("C3 01 81 00 " + table + " 09 01 12 00 02"), "C7 01 81 04 00");  // no method 9
}

TEST_F(Services, ClockWritesAndMethods) {
    meter_sim::MeterConfig cfg;
    cfg.clockStart = meter_sim::ParseLocalTime("2024-03-15 10:20:30");
    cfg.clockFrozen = true;
    Start(cfg);
    const std::string clock = "00 08 00 00 01 00 00 FF";
    // shift_time by +100 s, then adjust to the minute, then to the quarter.
    EXPECT_EQ(Ask("C3 01 81 " + clock + " 06 01 10 00 64"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(8, "00 00 01 00 00 FF", 2), "09 0C 07 E8 03 0F 05 0A 16 0A 00 FF C4 00");
    EXPECT_EQ(Ask("C3 01 81 " + clock + " 03 01 0F 00"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(8, "00 00 01 00 00 FF", 2), "09 0C 07 E8 03 0F 05 0A 16 00 00 FF C4 00");
    EXPECT_EQ(Ask("C3 01 81 " + clock + " 01 01 0F 00"), "C7 01 81 00 00");  // 10:22 is nearest to 10:15
    EXPECT_EQ(GetHex(8, "00 00 01 00 00 FF", 2), "09 0C 07 E8 03 0F 05 0A 0F 00 00 FF C4 00");
    EXPECT_EQ(Ask("C3 01 81 " + clock + " 06 01 10 03 E9"), "C7 01 81 FA 00");  // beyond 900 s
    // Written in UTC (deviation 0): the meter keeps its local time (UTC + 60 min).
    EXPECT_EQ(Ask("C1 01 81 " + clock + " 02 00 09 0C 07 E8 06 01 FF 08 00 00 00 00 00 00"), "C5 01 81 00");
    EXPECT_EQ(GetHex(8, "00 00 01 00 00 FF", 2), "09 0C 07 E8 06 01 06 09 00 00 00 FF C4 00");
    // Not a date.
    EXPECT_EQ(Ask("C1 01 81 " + clock + " 02 00 09 0C 07 E8 02 1E FF 08 00 00 00 80 00 00"), "C5 01 81 FA");
    EXPECT_EQ(GetHex(8, "00 00 01 00 00 FF", 3), "10 00 3C");
}

TEST_F(Services, ActivityCalendarPassiveBecomesActive) {
    Start();
    const std::string cal = "00 14 00 00 0D 00 00 FF";
    std::string season = "01 01 02 03 09 02 53 32 09 0C FF FF 04 01 FF 00 00 00 FF 80 00 FF 09 02 57 32";
    std::string week = "01 01 02 08 09 02 57 32 11 03 11 03 11 03 11 03 11 03 11 03 11 03";
    std::string day = "01 01 02 02 11 03 01 01 02 03 09 04 06 00 00 00 09 06 00 00 0A 00 64 FF 12 00 03";
    EXPECT_EQ(Ask("C1 01 81 " + cal + " 06 00 09 03 4E 45 57"), "C5 01 81 00");
    EXPECT_EQ(Ask("C1 01 81 " + cal + " 07 00 " + season), "C5 01 81 00");
    EXPECT_EQ(Ask("C1 01 81 " + cal + " 08 00 " + week), "C5 01 81 00");
    EXPECT_EQ(Ask("C1 01 81 " + cal + " 09 00 " + day), "C5 01 81 00");
    EXPECT_EQ(Ask("C1 01 81 " + cal + " 09 00 01 01 02 02 11 03"), "C5 01 81 0C");  // no day schedule
    EXPECT_EQ(Ask("C1 01 81 " + cal + " 03 00 " + season), "C5 01 81 03");         // active: read only
    EXPECT_EQ(Ask("C3 01 81 " + cal + " 01 01 0F 00"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(20, "00 00 0D 00 00 FF", 2), "09 03 4E 45 57");
    EXPECT_EQ(GetHex(20, "00 00 0D 00 00 FF", 3), season);
    EXPECT_EQ(GetHex(20, "00 00 0D 00 00 FF", 4), week);
    EXPECT_EQ(GetHex(20, "00 00 0D 00 00 FF", 5), day);
}

TEST_F(Services, DisconnectControlThroughItsMethodsAndTheScriptTable) {
    Start();
    const std::string dc = "00 46 00 00 60 03 0A FF";
    EXPECT_EQ(Ask("C3 01 81 " + dc + " 01 01 0F 00"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(70, "00 00 60 03 0A FF", 2), "03 00");
    EXPECT_EQ(GetHex(70, "00 00 60 03 0A FF", 3), "16 00");
    // Script 2 of the disconnect script table reconnects (mode 2: at once).
    EXPECT_EQ(Ask("C3 01 81 00 09 00 00 0A 00 6A FF 01 01 12 00 02"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(70, "00 00 60 03 0A FF", 2), "03 01");
    // Mode 1: a remote reconnection only makes it ready.
    EXPECT_EQ(Ask("C1 01 81 " + dc + " 04 00 16 01"), "C5 01 81 00");
    EXPECT_EQ(Ask("C3 01 81 00 09 00 00 0A 00 6A FF 01 01 12 00 01"), "C7 01 81 00 00");
    EXPECT_EQ(Ask("C3 01 81 " + dc + " 02 01 0F 00"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(70, "00 00 60 03 0A FF", 3), "16 02");
    EXPECT_EQ(Ask("C3 01 81 00 09 00 00 0A 00 6A FF 01 01 12 00 09"), "C7 01 81 FA 00");  // no script 9
    // The tariff scripts write the current tariff.
    EXPECT_EQ(Ask("C3 01 81 00 09 00 00 0A 00 64 FF 01 01 12 00 03"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(1, "00 00 60 0E 00 FF", 2), "11 03");
}

TEST_F(Services, RegisterResetWhereAllowed) {
    Start();
    EXPECT_EQ(Ask("C3 01 81 00 03 00 00 60 08 00 FF 01 01 0F 00"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(3, "00 00 60 08 00 FF", 2), "06 00 00 00 00");
    EXPECT_EQ(Ask("C3 01 81 00 03 01 00 01 08 00 FF 01 01 0F 00"), "C7 01 81 03 00");
    EXPECT_EQ(Ask("C3 01 81 00 04 01 00 01 06 00 FF 01 00"), "C7 01 81 00 00");
    EXPECT_EQ(GetHex(4, "01 00 01 06 00 FF", 2), "06 00 00 00 00");
}

TEST_F(Services, ActionReturnInParameterBlocks) {
    Start(meter_sim::MeterConfig(), 1, 128, 256);
    const std::string ss = "00 40 00 00 2B 00 00 FF";
    Bytes expected{0x09, 0x82, 0x02, 0x58};
    for (size_t i = 0; i < 600; ++i) expected.push_back(static_cast<uint8_t>(i * 7 + 3));
    Bytes data = Blocks(c->Exchange(H("C3 01 81 " + ss + " 07 01 02 02 16 00 09 00")), "C7 02 81", false, "C3 02 81", 256);
    EXPECT_EQ(HexOf(data), HexOf(expected));
    // Fits: an action-response-normal with the data.
    Reconnect(1, 128, 1024);
    std::string normal = Ask("C3 01 81 " + ss + " 07 01 02 02 16 00 09 00");
    EXPECT_EQ(normal.substr(0, 17), "C7 01 81 00 01 00");
    EXPECT_EQ(normal.substr(18), HexOf(expected));
}

TEST_F(Services, ActionParametersInBlocks) {
    for (bool normalReply : {false, true}) {
        meter_sim::MeterConfig cfg;
        cfg.actionBlockReplyNormal = normalReply;
        Start(cfg);
        // insert {index 7, date FF FF 07 04 FF, day 3}: 02 03 12 00 07 09 05 FF FF 07 04 FF 11 03 in two blocks.
        EXPECT_EQ(Ask("C3 04 81 00 0B 00 00 0B 00 00 FF 01 00 00 00 00 01 06 02 03 12 00 07 09"), "C7 04 81 00 00 00 01");
        std::string last = Ask("C3 06 81 01 00 00 00 02 08 05 FF FF 07 04 FF 11 03");
        EXPECT_EQ(last, normalReply ? "C7 01 81 00 00" : "C7 02 81 01 00 00 00 01 00");
        // The same with the parameter's presence byte in front, as some clients send it.
        EXPECT_EQ(Ask("C3 04 82 00 0B 00 00 0B 00 00 FF 02 00 00 00 00 01 03 01 12 00"), "C7 04 82 00 00 00 01");
        EXPECT_EQ(Ask("C3 06 82 01 00 00 00 02 01 01"), normalReply ? "C7 01 82 00 00" : "C7 02 82 01 00 00 00 01 00");
        EXPECT_EQ(GetHex(11, "00 00 0B 00 00 FF", 2),
                  "01 02 02 03 12 00 02 09 05 FF FF 0C 19 FF 11 02 02 03 12 00 07 09 05 FF FF 07 04 FF 11 03");
        // Blocks out of turn, denied methods.
        EXPECT_EQ(Ask("C3 06 83 01 00 00 00 02 01 01"), "C7 01 83 FA 00");
        EXPECT_EQ(Ask("C3 04 84 00 0F 00 00 28 00 00 FF 01 00 00 00 00 01 02 0F 00"), "C7 01 84 03 00");
    }
}

TEST_F(Services, ExceptionResponsesAndConfirmedServiceErrors) {
    Start();
    struct Case {
        const char* request;
        const char* answer;
    } cases[] = {
        {"05 01 02 00 08", "0E 05 03 02"},                   // short-name read
        {"06 01 02 00 08 01 11 00", "0E 06 03 02"},          // short-name write
        {"CB 01 81", "D8 02 02"},                            // unknown APDU
        {"C0 01 81 00 08 00 00 01", "D8 02 03"},             // truncated GET
        {"C0 01 81 00 08 00 00 01 00 00 FF 02 00 00", "D8 02 03"},  // trailing byte
        {"C0 07 81", "D8 02 02"},                            // unknown GET choice
        {"C1 01 81 00 01 00 00 80 00 00 FF 02 05 11 00", "D8 02 03"},  // bad access selection flag
        {"C3 01 81 00 0B 00 00 0B 00 00 FF 01 02", "D8 02 03"},        // bad parameter flag
        {"C0 01 81 00 01 00 00 80 00 04 FF 02 01 02 01 01 01 01 01 01 01 01 01", "D8 02 03"},  // selector data truncated
    };
    for (const Case& k : cases) EXPECT_EQ(Ask(k.request), k.answer) << k.request;
    // Still served after all that.
    EXPECT_EQ(GetHex(1, "00 00 80 00 00 FF", 2), "12 03 E8");
}

TEST_F(Services, NothingBeforeTheAssociation) {
    meter = std::make_unique<meter_sim::Meter>();
    pipe = TcpPipe(meter->StartTcp());
    c = std::make_unique<Client>(*pipe, 16);
    c->Connect();
    EXPECT_EQ(Ask("C0 01 81 00 08 00 00 01 00 00 FF 02 00"), "D8 01 01");
}

TEST_F(Services, ConformanceLimitsTheServices) {
    Start();
    // An association proposing GET only (no block transfer, no lists, no SET).
    c->Connect();
    Bytes aarq = Aarq(1, "12345678", 128);
    aarq[aarq.size() - 4] = 0x00;  // 00 7E 1F -> 00 00 10
    aarq[aarq.size() - 3] = 0x10;
    Bytes aare = c->Exchange(aarq);
    ASSERT_GE(aare.size(), 40u);
    EXPECT_EQ(HexOf(Bytes(aare.end() - 9, aare.end() - 4)), "04 00 00 00 10");
    EXPECT_EQ(Ask("C1 01 81 00 01 00 00 80 00 00 FF 02 00 12 00 01"), "D8 01 02");
    EXPECT_EQ(Ask("C0 03 81 01 00 01 00 00 80 00 00 FF 02 00"), "D8 01 02");
    EXPECT_EQ(Ask("C0 01 81 00 01 00 00 80 00 04 FF 02 00"), "C4 01 81 01 FA");  // too long, no blocks
}
