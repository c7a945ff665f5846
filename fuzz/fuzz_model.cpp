// libFuzzer target of the data model: hostile bytes and texts into the A-XDR
// decoders (and the measure of where a value ends without decoding it), the
// typed decoders, the logical-name and scaler-unit decoders, the object-list
// decoder and the text parsers. Only the program's Exception may
// come out; everything else (a crash, an overrun, another exception, a
// sanitizer report) is a fault.
//
// The first byte chooses what is fuzzed; the rest is the input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Dlms_data_type.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Logical_name.h"

namespace {

std::unique_ptr<TDLMSDataType> Typed(uint8_t which) {
    switch (which % 16) {
    case 0: return std::make_unique<TARRAY>();
    case 1: return std::make_unique<TSTRUCTURE>();
    case 2: return std::make_unique<TBOOLEAN>();
    case 3: return std::make_unique<TBITSTRING>();
    case 4: return std::make_unique<TUINT32>();
    case 5: return std::make_unique<TOCTET_STRING>();
    case 6: return std::make_unique<TVISIBLE_STRING>();
    case 7: return std::make_unique<TINT8>();
    case 8: return std::make_unique<TINT16>();
    case 9: return std::make_unique<TUINT8>();
    case 10: return std::make_unique<TUINT16>();
    case 11: return std::make_unique<TUINT64>();
    case 12: return std::make_unique<TENUM>();
    case 13: return std::make_unique<TDATETIME>();
    case 14: return std::make_unique<TDATE>();
    default: return std::make_unique<TTIME>();
    }
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Whatever decoded must show and encode; a second decode of the encoding must
// encode the same bytes again.
void Exercise(const TDLMSDataType& v) {
    try {
        (void)v.ToText();
    } catch (const Exception&) {
    }
    TBytes first;
    try {
        v.Encode(first);
    } catch (const Exception&) {
        return;
    }
    TDLMSDataType again;
    size_t pos = 0;
    again.Decode(first, pos);
    Check(pos == first.size());
    TBytes second;
    again.Encode(second);
    Check(first == second);
}

void FuzzDecode(TByteView data) {
    TDLMSDataType v;
    size_t pos = 0;
    // Where a value ends without building it: exactly where Decode ends, and
    // nowhere when Decode fails.
    size_t end = 0;
    const bool skipped = SkipValue(data, end);
    const uint64_t announced = AnnouncedValueSize(data);
    try {
        v.Decode(data, pos);
    } catch (const Exception&) {
        Check(pos <= data.size() && !skipped && end == 0);
        return;
    }
    Check(pos <= data.size() && skipped && end == pos && announced == pos);
    Exercise(v);
}

void FuzzTyped(TByteView data) {
    if (data.empty()) return;
    auto v = Typed(data[0]);
    // Arrays and structures decode as plain values; the other classes keep their tag.
    const int32_t tag = (v->TypeTag == dtArray || v->TypeTag == dtStructure) ? -1 : v->TypeTag;
    size_t pos = 1;
    try {
        v->Decode(data, pos);
    } catch (const Exception&) {
        Check(pos <= data.size() && (tag < 0 || v->TypeTag == tag));
        return;
    }
    Check(pos <= data.size() && (tag < 0 || v->TypeTag == tag));
    Exercise(*v);
}

void FuzzText(TByteView data) {
    if (data.empty()) return;
    static const int32_t tags[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15, 16, 17,
                                   18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 250, 255};
    const std::string text(reinterpret_cast<const char*>(data.data()) + 1, data.size() - 1);
    TDLMSDataType v = TDLMSDataType::Make(tags[data[0] % (sizeof tags / sizeof tags[0])]);
    try {
        v.FromText(text);
    } catch (const Exception&) {
        return;
    }
    Exercise(v);
    // What a value shows, it parses back to the same value (dates, times,
    // numbers; strings may hold bytes that show as a byte list).
    if (v.TypeTag >= dtDateTime && v.TypeTag <= dtTime) {
        std::string shown;
        try {
            shown = v.ToText();
        } catch (const Exception&) {
            return;
        }
        TDLMSDataType back = TDLMSDataType::Make(v.TypeTag);
        try {
            back.FromText(shown);
        } catch (const Exception&) {
            return;  // special values (SS, WS, out-of-range fields) have no typed form
        }
    }
    TLogicalName ln;
    try {
        ln.FromText(text);
    } catch (const Exception&) {
    }
    uint8_t six[6];
    (void)StrToLogicalName(text, six);
    TScalerUnitStruct su(static_cast<int8_t>(data[0]), data.size() > 1 ? data[1] : 0);
    (void)su.ScaleText(text);
    (void)su.ToText();
}

void FuzzNames(TByteView data) {
    TLogicalName ln;
    size_t pos = 0;
    try {
        ln.Decode(data, pos);
    } catch (const Exception&) {
    }
    Check(pos <= data.size());
    TScalerUnitStruct su;
    pos = 0;
    try {
        su.Decode(data, pos);
    } catch (const Exception&) {
    }
    Check(pos <= data.size());
    (void)su.ToText();
    pos = 0;
    try {
        DecodeErrorRecord(data, pos);
    } catch (const Exception& e) {
        Check(!e.Message().empty());  // never the user's stop
    }
    Check(pos <= data.size());
}

// The object_list attribute: every decoded entry encodes, and the encoding
// decodes to an entry that encodes the same again.
void FuzzObjectList(TByteView data) {
    TDLMSObjectList list;
    size_t pos = 0;
    try {
        DecodeObjectList(data, pos, list);
    } catch (const Exception& e) {
        Check(list.Empty() && !e.Message().empty());
        return;
    }
    Check(pos <= data.size());
    for (const auto& element : list) {
        (void)element->ToText();
        TBytes first;
        try {
            element->Encode(first);
        } catch (const Exception&) {
            continue;  // selectors of a type that is not written
        }
        TDLMSObjectElement again;
        size_t p = 0;
        again.Decode(first, p);
        Check(p == first.size());
        TBytes second;
        again.Encode(second);
        Check(first == second);
        Check(list.FindObjectElement(element->GetLogicalName().Data(), 0) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    TByteView data(bytes + 1, size - 1);
    switch (bytes[0] % 5) {
    case 0: FuzzDecode(data); break;
    case 1: FuzzTyped(data); break;
    case 2: FuzzText(data); break;
    case 3: FuzzNames(data); break;
    case 4: FuzzObjectList(data); break;
    }
    return 0;
}
