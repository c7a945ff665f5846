// libFuzzer target of the GET, SET and ACTION layouts on their own: the
// response parsers on any bytes, an item's data cut into requests for any
// sizes, and result vectors split into their items' entries. Only the
// program's Exception may come out, never one of the user's stop; a parsed
// response points into its input only; every request fits the room and the
// PDU size it was built for, and the requests of a whole transfer carry the
// data exactly once, in order.
//
// Input: a mode byte, then what the mode reads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Dlms_apdu.h"
#include "Dlms_request.h"
#include "Exception.h"
#include "Fuzz_support.h"

namespace {

using fuzz::Bytes;
using fuzz::Input;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// A failure: the program's text, of the kind of an incorrect reply where the
// bytes were the meter's.
void CheckFailure(const Exception& e, bool reply) {
    Check(!e.IsAbort() && !e.Message().empty());
    if (reply) Check(e.Kind() == TErrorKind::IncorrectReply);
}

bool Inside(apdu::TBytesView part, const Bytes& whole) {
    if (part.empty()) return true;
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void Responses(Input& in) {
    const Bytes reply = in.Rest();
    try {
        const apdu::TGetResponse r = apdu::ParseGetResponse(reply);
        Check(r.Choice == 0x01 || r.Choice == 0x02);
        Check(Inside(r.Data, reply));
        if (r.Result != 0 && (r.Result != 1 || r.Code != 0)) Check(r.Data.empty());
    } catch (const Exception& e) {
        CheckFailure(e, true);
    }
    try {
        const apdu::TSetResponse r = apdu::ParseSetResponse(reply);
        Check(r.Choice >= 0x01 && r.Choice <= 0x03);
        Check(r.Trailing <= reply.size());
    } catch (const Exception& e) {
        CheckFailure(e, true);
    }
    try {
        const apdu::TActionResponse r = apdu::ParseActionResponse(reply);
        Check(r.Choice == 0x01 || r.Choice == 0x02 || r.Choice == 0x04);
        Check(Inside(r.Data, reply));
        if (r.Return != apdu::TActionResponse::TReturn::Data && r.Choice == 0x01) Check(r.Data.empty());
    } catch (const Exception& e) {
        CheckFailure(e, true);
    }
}

void Requests(Input& in, uint8_t mode) {
    static const uint8_t kName[6] = {0, 0, 13, 0, 0, 255};
    const uint8_t tag = (mode & 0x10) ? apdu::kSetRequest : apdu::kActionRequest;
    const uint16_t maxPdu = in.Word();
    const size_t room = in.Word();
    const Bytes access = in.Take(in.Byte() % 64);
    // Only the lengths decide how data are cut: a pattern of the length asked.
    size_t size = in.Word() % 8192;
    if (mode & 0x20) size = apdu::kMaxItemData + (mode & 0x40 ? 1 : 0);
    Bytes data(size);
    for (size_t k = 0; k < size; ++k) data[k] = static_cast<uint8_t>(k * 31 + 7);

    apdu::TDataTransfer state;
    uint8_t counter = in.Byte();
    const uint8_t first = apdu::NextInvokeId(counter);
    Bytes joined;
    Bytes out;
    try {
        for (size_t n = 0; !state.LastSent; ++n) {
            Check(n <= size + 1);  // every block carries data
            apdu::TSecretRange placed;
            apdu::BuildDataRequest(out, tag, counter, state, apdu::TItemRef{20, kName, 1}, access, data, maxPdu, room,
                                   placed);
            Check(out.size() <= room);
            Check(out.size() + apdu::kRequestHeader <= maxPdu);
            Check(out.size() >= 2 && out[1] == first && counter == first && state.InvokeId == first);
            Check(placed.Offset + placed.Length == out.size());
            joined.insert(joined.end(), out.begin() + static_cast<std::ptrdiff_t>(placed.Offset), out.end());
            Check(joined.size() == state.Sent);
            if (!state.LastSent) ++state.Block;  // acknowledged
        }
        Check(joined == data);
    } catch (const Exception& e) {
        CheckFailure(e, false);
        Check(out.size() <= room);
    }
}

void Results(Input& in) {
    const size_t count = in.Byte() % 8;
    const Bytes result = in.Rest();
    try {
        const std::vector<TItemResult> entries = SplitResult(result, count);
        Check(entries.size() == count);
        size_t bytes = 0;
        for (const TItemResult& r : entries) {
            bytes += r.Entry.size();
            try {
                const TBytes& value = r.Value();
                Check(r.Error.empty() && &value == &r.Entry);
            } catch (const TItemError& e) {
                CheckFailure(e, false);
                Check(e.Message() == r.Error);
            }
        }
        Check(bytes <= result.size());
    } catch (const TItemError& e) {
        CheckFailure(e, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Input in(bytes, size);
    const uint8_t mode = in.Byte();
    switch (mode % 3) {
    case 0:
        Responses(in);
        break;
    case 1:
        Requests(in, mode);
        break;
    default:
        Results(in);
        break;
    }
    return 0;
}
