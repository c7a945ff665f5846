// Single-item requests: read one, write one and run one method give the
// item's value or raise its error as TItemError; a failure of the request
// itself stays an ordinary Exception. Result vectors split into entries.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Dlms.h"
#include "Dlms_request.h"
#include "Dlms_test_support.h"
#include "Meter_sim.h"

using namespace dlms_test;

namespace {

// The outcome of a call: "value <hex>", "item error <text>" or "error <text>".
std::string Answer(const std::function<Bytes()>& call) {
    // The TItemError handler is checked before the general Exception one, so an item's own error
    // is reported apart from a failure of the whole request.
    try {
        const Bytes value = call();
        std::string hex;
        char b[4];
        for (uint8_t v : value) {
            // The first byte goes in without a space and later ones with one, so {0x12, 0x00,
            // 0x07} gives "12 00 07"; the 4-byte buffer holds a space, two digits and the
            // terminating NUL.
            std::snprintf(b, sizeof b, hex.empty() ? "%02X" : " %02X", v);
            hex += b;
        }
        return "value " + hex;
    } catch (const TItemError& e) {
        return "item error " + e.Message();
    } catch (const Exception& e) {
        return "error " + e.Message();
    }
}

// Each entry becomes "[" plus its bytes in decimal, each followed by a space, then "| " and the
// error text and "]": Entry {17, 5} with no error gives "[17 5 | ]", and an empty entry with no
// error gives "[| ]".
std::string Describe(const std::vector<TItemResult>& entries) {
    std::string out;
    for (const TItemResult& r : entries) {
        out += "[";
        for (uint8_t v : r.Entry) out += std::to_string(v) + " ";
        out += "| " + r.Error + "]";
    }
    return out;
}

}  // namespace

TEST(DlmsRequest, ResultVectorsSplitIntoEntries) {
    struct Case {
        const char* name;
        Bytes result;
        size_t count;
        std::string entries;  // or the TItemError's text
    };
    // The leading byte of each result must equal count: a result starting 0x01 while two entries
    // are asked for raises "Wrong answer: Count", and an empty result raises "Decode Error: Object
    // Count".
    const Case cases[] = {
        {"one value", {0x01, 0x12, 0x00, 0x07}, 1, "[18 0 7 | ]"},
        {"an error record, then a value", {0x02, 0xFA, 0x01, 0x00, 0x41, 0x11, 0x05}, 2, "[250 1 0 65 | A][17 5 | ]"},
        {"a value, then nothing", {0x02, 0x11, 0x05}, 2, "[17 5 | ][| ]"},
        {"a last value taken whole", {0x01, 0x09, 0x05, 0x01}, 1, "[9 5 1 | ]"},
        {"a value that cannot be delimited reaches to the end", {0x02, 0x09, 0x05, 0x01, 0x11, 0x05}, 2,
         "[9 5 1 17 5 | ][| Decode Error: OCTET_STRING]"},
        {"another count", {0x01, 0x11, 0x05}, 2, "Wrong answer: Count"},
        {"no count", {}, 1, "Decode Error: Object Count"},
    };
    for (const Case& c : cases) {
        std::string got;
        // A TItemError thrown for the result as a whole replaces the entry description, so one
        // expected string covers both outcomes.
        try {
            got = Describe(SplitResult(c.result, c.count));
        } catch (const TItemError& e) {
            got = e.Message();
        }
        EXPECT_EQ(got, c.entries) << c.name;
    }
}

TEST(DlmsRequest, OneItemGivesItsValueOrRaisesItsError) {
    TcpSession s;
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    const Bytes voltage = s.meter.AttributeValue(3, ToObis(kVoltage), 2);
    struct Case {
        const char* name;
        std::function<Bytes()> call;
        std::string outcome;
    };
    // The expected outcome of "read one" goes through Answer itself, so it takes the same "value
    // ..." form as the actual answer.
    const std::vector<Case> cases = {
        {"read one", [&] { return ReadOne(c, Item(3, kVoltage, 2)); }, Answer([&] { return voltage; })},
        {"read one undefined", [&] { return ReadOne(c, Item(1, kUndefined, 2)); },
         "item error Access error: Object undefined"},
        {"read one denied", [&] { return ReadOne(c, Item(1, kDenied, 2)); }, "item error Access error: Read/Write denied"},
        {"write one",
         [&] {
             // Returning the meter's attribute after the write checks what the meter actually
             // stored, not the write's reply.
             WriteOne(c, Item(1, kU16, 2, {}, {0x12, 0x00, 0x07}));
             return s.meter.AttributeValue(1, ToObis(kU16), 2);
         },
         "value 12 00 07"},
        {"write one read-only", [&] { WriteOne(c, Item(1, kReadOnlyU16, 2, {}, {0x12, 0x00, 0x07})); return Bytes(); },
         "item error Access error: Read/Write denied"},
        {"run one method", [&] { return RunOne(c, Item(8, kClock, 6, {}, {0x01, 0x10, 0x00, 0x3C})); }, "value 00"},
        {"run one undefined method", [&] { return RunOne(c, Item(1, kUndefined, 1, {}, {0x01, 0x11, 0x00})); },
         "item error Access error: Object undefined"},
    };
    // No retry counted across all these calls shows that refused items never made the client
    // reconnect.
    for (const Case& k : cases) EXPECT_EQ(Answer(k.call), k.outcome) << k.name;
    EXPECT_EQ(c.RetryCount, 0);

    // Two items in one request: each its own entry.
    std::vector<TDLMSReadWriteObject> items{Item(1, kUndefined, 2), Item(3, kVoltage, 2)};
    // Each entry carries its own outcome: Value() on the undefined item raises its TItemError,
    // while the next entry still gives the voltage.
    const std::vector<TItemResult> entries = ReadItems(c, items);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Answer([&] { return entries[0].Value(); }), "item error Access error: Object undefined");
    EXPECT_EQ(entries[1].Value(), voltage);
}

TEST(DlmsRequest, ARequestThatNeverGotThroughIsNoItemError) {
    TcpSession s;
    // With a silent meter, a short timeout and one attempt, the request fails fast and must
    // surface as a plain "error", never as an item error.
    s.profile.ResponseTimeout = 100;
    s.profile.RepeateAttempts = 1;
    s.meter.faults().SetSilent(true);
    TDLMS& c = s.Client();
    EXPECT_EQ(Answer([&] { return ReadOne(c, Item(3, kVoltage, 2)); }), "error Port error: Read timeout");
    EXPECT_EQ(Answer([&] {
                  WriteOne(c, Item(1, kU16, 2, {}, {0x12, 0x00, 0x07}));
                  return Bytes();
              }),
              "error Port error: Read timeout");
}
