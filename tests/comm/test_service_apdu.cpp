// The GET, SET and ACTION requests and responses as pure functions: requests
// byte for byte, data cut into blocks by the PDU size, responses parsed into
// their records or refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Dlms_apdu.h"
#include "Exception.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Six bytes that each built request carries right after the two-byte class id, so they appear as
// 00 00 01 00 00 FF in every expected text.
const uint8_t kClock[6] = {0, 0, 1, 0, 0, 255};
// The message every parser raises for a response it refuses, whether the response is too short,
// has a bad length or has an unknown choice.
const char kIncorrect[] = "Response error: Incorrect";

Bytes Hex(const std::string& text) {
    std::istringstream in(text);
    Bytes out;
    // Reads blank-separated hex words, so "02 81" gives two bytes.
    for (std::string t; in >> t;) out.push_back(static_cast<uint8_t>(std::stoul(t, nullptr, 16)));
    return out;
}

std::string HexOf(apdu::TBytesView bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        // Writes upper-case pairs with a blank before each one but the first, matching the
        // expected texts. Four characters hold the blank, two digits and the terminator.
        std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", v);
        out += b;
    }
    return out;
}

Bytes Built(void (*build)(Bytes&)) {
    Bytes out;
    build(out);
    return out;
}

// What a parser made of a response, or the message it raised.
template <class Parse, class Describe>
std::string Parsed(const std::string& hex, Parse parse, Describe describe) {
    const Bytes reply = Hex(hex);
    try {
        // An Exception becomes its message, so built records and refusals compare as one string.
        return describe(parse(apdu::TBytesView(reply)));
    } catch (const Exception& e) {
        return e.Message();
    }
}

std::string Describe(const apdu::TGetResponse& r) {
    return "choice " + std::to_string(r.Choice) + " id " + std::to_string(r.InvokeId) + " last " +
           std::to_string(r.LastBlock) + " block " + std::to_string(r.Block) + " result " + std::to_string(r.Result) +
           " code " + std::to_string(r.Code) + " data [" + HexOf(r.Data) + "]";
}

std::string Describe(const apdu::TSetResponse& r) {
    return "choice " + std::to_string(r.Choice) + " id " + std::to_string(r.InvokeId) + " result " +
           std::to_string(r.Result) + " block " + std::to_string(r.Block) + " trailing " + std::to_string(r.Trailing);
}

std::string Describe(const apdu::TActionResponse& r) {
    static const char* const kReturns[] = {"none", "data", "access"};
    // Return is used as an index into kReturns, whose order (none, data, access) is what the
    // expected texts show.
    return "choice " + std::to_string(r.Choice) + " id " + std::to_string(r.InvokeId) + " result " +
           std::to_string(r.Result) + " return " + kReturns[static_cast<int>(r.Return)] + " code " +
           std::to_string(r.Code) + " last " + std::to_string(r.LastBlock) + " block " + std::to_string(r.Block) +
           " data [" + HexOf(r.Data) + "]";
}

struct ParseCase {
    const char* reply;
    std::string parsed;
};

// The requests of one item's data until the one that ends it.
struct Transfer {
    std::vector<Bytes> requests;
    std::vector<apdu::TSecretRange> placed;
    apdu::TDataTransfer state;
    // Invoke-id counter handed to the builder. Starting at 0x80, it becomes 0x81 on the first
    // request and must stay there for the rest of the transfer.
    uint8_t counter = 0x80;
};

Transfer SendAll(uint8_t tag, const Bytes& data, uint16_t maxPdu, const Bytes& access = {}) {
    Transfer t;
    const apdu::TItemRef item{20, kClock, 6};
    // The cap of 1000 ends the loop if LastSent is never set, so the count check fails instead of
    // the test hanging.
    while (!t.state.LastSent && t.requests.size() < 1000) {
        Bytes out;
        apdu::TSecretRange placed;
        // 65535 is the room in the send buffer, large enough that only the PDU size cuts the data.
        apdu::BuildDataRequest(out, tag, t.counter, t.state, item, access, data, maxPdu, 65535, placed);
        t.requests.push_back(out);
        t.placed.push_back(placed);
        // The meter acknowledges a block that is not the last one by its number.
        if (!t.state.LastSent) ++t.state.Block;
    }
    return t;
}

}  // namespace

TEST(ServiceApdu, RequestsByteForByte) {
    const Bytes selection = Hex("02 02 04 06 00 00 00 01 06 00 00 00 03 12 00 01 12 00 00");
    // Layout of a GET: type 01, invoke id, class id 8 in two bytes, the six instance bytes,
    // attribute 2, then 00 for no selection. With a selection, that last byte is 01 and the
    // selection follows it.
    EXPECT_EQ(HexOf(Built([](Bytes& o) { apdu::BuildGetRequest(o, 0x81, {8, kClock, 2}, {}); })),
              "01 81 00 08 00 00 01 00 00 FF 02 00");
    Bytes get;
    apdu::BuildGetRequest(get, 0x8F, {7, kClock, 2}, selection);
    EXPECT_EQ(HexOf(get), "01 8F 00 07 00 00 01 00 00 FF 02 01 " + HexOf(selection));
    EXPECT_EQ(HexOf(Built([](Bytes& o) { apdu::BuildGetRequestNext(o, 0x82, 3); })), "02 82 00 00 00 03");
    EXPECT_EQ(HexOf(Built([](Bytes& o) { apdu::BuildActionRequestNext(o, 0x85, 0x01020304); })), "02 85 01 02 03 04");
    // Invoke ids cycle through 0x80 to 0x8F: 0x8F wraps to 0x80, and 0x00 enters the cycle at
    // 0x81.
    EXPECT_EQ(apdu::NextInvokeId(0x80), 0x81);
    EXPECT_EQ(apdu::NextInvokeId(0x8F), 0x80);
    EXPECT_EQ(apdu::NextInvokeId(0x00), 0x81);

    // Whole: set-request-normal with the value, action-request-normal with the parameter.
    const Bytes value = Hex("12 04 D2");
    Transfer set = SendAll(apdu::kSetRequest, value, 256);
    ASSERT_EQ(set.requests.size(), 1u);
    EXPECT_EQ(HexOf(set.requests[0]), "01 81 00 14 00 00 01 00 00 FF 06 00 12 04 D2");
    // The value starts at offset 12, after type, id, two class bytes, six instance bytes,
    // attribute and a 00 byte, and it runs for its 3 bytes.
    EXPECT_EQ(set.placed[0].Offset, 12u);
    EXPECT_EQ(set.placed[0].Length, 3u);
    Transfer action = SendAll(apdu::kActionRequest, Hex("01 10 02 58"), 256);
    ASSERT_EQ(action.requests.size(), 1u);
    EXPECT_EQ(HexOf(action.requests[0]), "01 81 00 14 00 00 01 00 00 FF 06 01 10 02 58");
    EXPECT_EQ(action.counter, 0x81);
}

// Data that do not fit go in blocks: the first with the head, the later ones
// with request type and invoke id, each as long as the PDU size lets it be,
// numbered from 1, the last one marked; together they are the data.
TEST(ServiceApdu, DataCutIntoBlocksByThePduSize) {
    struct Case {
        const char* name;
        uint8_t tag;
        size_t size;
        uint16_t maxPdu;
        // first is the type of the block carrying the head; later is the type of each block after
        // it.
        uint8_t first, later;  // request types
        size_t blocks;
        const char* lengthOfLater;  // raw-data length of a full later block
    };
    // A raw-data length below 128 is one byte (7F), 128 takes 81 80 and 300 (0x012C) takes 82 01
    // 2C. At PDU size 141, a block of 128 would need two bytes more than one of 127, so one byte
    // stays unused; at 142 the block of 128 fits.
    const Case cases[] = {
        {"SET, blocks of 127", apdu::kSetRequest, 400, 141, 0x02, 0x03, 4, "7F"},
        {"SET, blocks of 128", apdu::kSetRequest, 400, 142, 0x02, 0x03, 4, "81 80"},
        {"ACTION, blocks of 300", apdu::kActionRequest, 1000, 314, 0x04, 0x06, 4, "82 01 2C"},
        {"SET, one byte over the whole request", apdu::kSetRequest, 113, 128, 0x02, 0x03, 2, ""},
    };
    for (const Case& k : cases) {
        Bytes data(k.size);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
        const Transfer t = SendAll(k.tag, data, k.maxPdu);
        ASSERT_EQ(t.requests.size(), k.blocks) << k.name;
        EXPECT_EQ(t.counter, 0x81) << k.name;  // one invoke id for the whole attempt
        Bytes joined;
        for (size_t b = 0; b < t.requests.size(); ++b) {
            const Bytes& r = t.requests[b];
            EXPECT_LE(r.size() + apdu::kRequestHeader, k.maxPdu) << k.name << " block " << b + 1;
            EXPECT_EQ(r[0], b == 0 ? k.first : k.later) << k.name;
            EXPECT_EQ(r[1], 0x81) << k.name;
            // The last-block byte is at 12 in the first SET block, at 11 in the first ACTION block
            // (whose head is a byte shorter), and at 2 in every later block. The four bytes after
            // it are the block number.
            const size_t at = b == 0 ? 12 - (k.tag == apdu::kActionRequest) : 2;  // the last-block byte
            EXPECT_EQ(r[at], b + 1 == t.requests.size() ? 1 : 0) << k.name << " block " << b + 1;
            EXPECT_EQ(HexOf(apdu::TBytesView(r).subspan(at + 1, 4)), HexOf(Hex("00 00 00 0" + std::to_string(b + 1))))
                << k.name;
            const apdu::TSecretRange& p = t.placed[b];
            ASSERT_LE(p.Offset + p.Length, r.size()) << k.name;
            EXPECT_EQ(p.Offset + p.Length, r.size()) << k.name;  // the data end the request
            if (b == 1 && *k.lengthOfLater) {
                // The raw-data length lies between the block number and the data. It is checked
                // only in the second block, which is a full block in every case that gives a
                // length.
                EXPECT_EQ(HexOf(apdu::TBytesView(r).subspan(at + 5, p.Offset - at - 5)), k.lengthOfLater) << k.name;
            }
            // Because the data end each request, the bytes from Offset onward are that block's
            // share, and joining them in order must give back the data.
            joined.insert(joined.end(), r.begin() + static_cast<std::ptrdiff_t>(p.Offset), r.end());
        }
        EXPECT_EQ(joined, data) << k.name;
    }
}

TEST(ServiceApdu, DataThatCannotGoAreRefused) {
    struct Case {
        const char* name;
        uint8_t tag;
        size_t size;
        uint16_t maxPdu;
        size_t room;
        std::string error;
    };
    // At PDU size 24, SET has no room for data in its first block, while ACTION has one byte; at
    // 23 ACTION has none. Data of 65536 bytes are refused as Overflow, and a room of 50 below the
    // request size raises a buffer error.
    const Case cases[] = {
        {"SET first block without room for data", apdu::kSetRequest, 100, 24, 65535, "Set error: PDU size too short"},
        {"ACTION first block without room for data", apdu::kActionRequest, 100, 23, 65535,
         "Action error: PDU size too short"},
        {"ACTION one data byte in the first block", apdu::kActionRequest, 100, 24, 65535, ""},
        {"SET data of 65536 bytes", apdu::kSetRequest, 65536, 1024, 65535, "Set error: Overflow"},
        {"ACTION data of 65536 bytes", apdu::kActionRequest, 65536, 1024, 65535, "Action error: Overflow"},
        {"request beyond the send buffer", apdu::kSetRequest, 100, 256, 50, "Buffer error: Overflow"},
    };
    for (const Case& k : cases) {
        Bytes out;
        apdu::TDataTransfer state;
        apdu::TSecretRange placed;
        uint8_t counter = 0x80;
        std::string error;
        try {
            apdu::BuildDataRequest(out, k.tag, counter, state, {20, kClock, 1}, {}, Bytes(k.size, 0x11), k.maxPdu,
                                   k.room, placed);
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, k.error) << k.name;
    }
}

TEST(ServiceApdu, GetResponses) {
    // Choice 1 is result 0 then data, or result 1 then a code. Choice 2 adds a last-block byte and
    // four block bytes and gives the data a length, so bytes past that length are dropped. A
    // length longer than the rest is refused, and so is a five-byte length even when its data fit.
    const ParseCase cases[] = {
        {"01 81 00 09 02 12 34", "choice 1 id 129 last 1 block 0 result 0 code 0 data [09 02 12 34]"},
        {"01 82 01 04", "choice 1 id 130 last 1 block 0 result 1 code 4 data []"},
        {"01 82 01 00 11 00", "choice 1 id 130 last 1 block 0 result 1 code 0 data [11 00]"},
        {"01 82 01", kIncorrect},
        {"02 81 00 00 00 00 01 00 04 01 02 03 04 FF",
         "choice 2 id 129 last 0 block 1 result 0 code 0 data [01 02 03 04]"},
        {"02 81 01 00 00 00 02 00 02 AA BB", "choice 2 id 129 last 1 block 2 result 0 code 0 data [AA BB]"},
        {"02 81 01 00 00 00 01 01 04", "choice 2 id 129 last 1 block 1 result 1 code 4 data []"},
        {"02 81 01 00 00 00 01 00 05 01 02", kIncorrect},
        {"02 81 01 00 00 00 01 00 85 00 00 00 00 01 01", kIncorrect},
        {"02 81 01 00 00 01", kIncorrect},
        {"03 81 00", kIncorrect},
        {"", kIncorrect},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Parsed(c.reply, apdu::ParseGetResponse, [](const auto& r) { return Describe(r); }), c.parsed)
            << c.reply;
    // Raw-data lengths: 80 and 81 80 are both 128 bytes.
    for (const char* length : {"80", "81 80", "82 00 80"}) {
        // 128 bytes follow each length form, so the long forms, including a two-byte one with a
        // leading zero, must come to the same size.
        Bytes reply = Hex(std::string("02 81 01 00 00 00 01 00 ") + length);
        reply.resize(reply.size() + 128, 0x5A);
        EXPECT_EQ(apdu::ParseGetResponse(reply).Data.size(), 128u) << length;
    }
}

TEST(ServiceApdu, SetResponses) {
    // Choice 1 counts any bytes after the result as trailing rather than refusing them. Choice 2
    // needs a four-byte block number. Choice 3 carries that number only after a result of 0, and a
    // short block number is refused.
    const ParseCase cases[] = {
        {"01 81 00", "choice 1 id 129 result 0 block 0 trailing 0"},
        {"01 81 00 00", "choice 1 id 129 result 0 block 0 trailing 1"},
        {"01 81 03", "choice 1 id 129 result 3 block 0 trailing 0"},
        {"01 81", kIncorrect},
        {"02 81 00 00 00 01", "choice 2 id 129 result 0 block 1 trailing 0"},
        {"02 81 00 00", kIncorrect},
        {"03 81 00 00 00 00 02", "choice 3 id 129 result 0 block 2 trailing 0"},
        {"03 81 05", "choice 3 id 129 result 5 block 0 trailing 0"},
        {"03 81 00 00", kIncorrect},
        {"04 81 00", kIncorrect},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Parsed(c.reply, apdu::ParseSetResponse, [](const auto& r) { return Describe(r); }), c.parsed)
            << c.reply;
}

TEST(ServiceApdu, ActionResponses) {
    // After a result of 0, a byte says none, data (then 00 and the data) or access (then a code);
    // any other value, or access without its code, is refused. Choice 2 keeps as many bytes as its
    // length byte says and drops the rest.
    const ParseCase cases[] = {
        {"01 81 00 00", "choice 1 id 129 result 0 return none code 0 last 1 block 0 data []"},
        {"01 81 00 01 00 09 02 12 34", "choice 1 id 129 result 0 return data code 0 last 1 block 0 data [09 02 12 34]"},
        {"01 81 00 01 00", "choice 1 id 129 result 0 return data code 0 last 1 block 0 data []"},
        {"01 81 00 01 01 04", "choice 1 id 129 result 0 return access code 4 last 1 block 0 data []"},
        {"01 81 03", "choice 1 id 129 result 3 return none code 0 last 1 block 0 data []"},
        {"01 81 00 02", kIncorrect},
        {"01 81 00 01 02", kIncorrect},
        {"01 81 00 01 01", kIncorrect},
        {"02 81 00 00 00 00 01 03 AA BB CC DD", "choice 2 id 129 result 0 return none code 0 last 0 block 1 data [AA BB CC]"},
        {"02 81 01 00 00 00 02 04 AA", kIncorrect},
        {"04 81 00 00 00 02", "choice 4 id 129 result 0 return none code 0 last 1 block 2 data []"},
        {"03 81 00", kIncorrect},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Parsed(c.reply, apdu::ParseActionResponse, [](const auto& r) { return Describe(r); }), c.parsed)
            << c.reply;
}
