// Single-item requests and the checks of result vectors (see the header).

#include "Dlms_request.h"

#include <vector>

#include "Dlms.h"
#include "Dlmsobject.h"
#include "Exception.h"
#include "Language.h"

TDLMSReadWriteObject RequestItem(uint16_t classId, const TLogicalName& name, int index, TBytes access) {
    return TDLMSReadWriteObject(classId, name.Data(), static_cast<uint8_t>(index), std::move(access));
}

TDLMSReadWriteObject AttributeItem(const TDLMSObject& object, int index, TBytes access) {
    return RequestItem(static_cast<uint16_t>(object.GetClassId()), object.GetLogicalName(), index, std::move(access));
}

TDLMSReadWriteObject WriteItem(const TDLMSObject& object, int index) {
    TDLMSReadWriteObject item = AttributeItem(object, index);
    object.EncodeAttribute(item.Data, index);
    return item;
}

TDLMSReadWriteObject MethodItem(const TDLMSObject& object, int index) {
    TDLMSReadWriteObject item = AttributeItem(object, index);
    object.EncodeMethodParameters(item.Data, index);
    return item;
}

std::string WrongAnswerText(const char* detailKey) {
    return Translate("Interface/WrongAnswerText") + ": " + Translate(detailKey);
}

size_t CheckResultCount(TByteView result, size_t expected) {
    size_t pos = 0;
    if (DecodeLength(result, pos) != expected) throw Exception(WrongAnswerText("Common/CountText"));
    return pos;
}

void CheckWriteResult(TByteView result, size_t& pos) {
    if (pos >= result.size()) throw Exception(WrongAnswerText("Common/IncorrectText"));
    DecodeErrorRecord(result, pos);
    if (result[pos] != 0) throw Exception(WrongAnswerText("Common/IncorrectText"));
    ++pos;
}

void CheckActionResult(TByteView result, size_t pos) { DecodeErrorRecord(result, pos); }

size_t ResultEntryEnd(TByteView result, size_t pos) {
    if (pos < result.size() && result[pos] == kErrorRecordTag) {
        if (pos + 1 >= result.size()) throw Exception("Decode Error: MY_ERROR");
        const size_t end = pos + 2 + 2 * size_t{result[pos + 1]};
        if (end > result.size()) throw Exception("Decode Error: MY_ERROR");
        return end;
    }
    SkipValues(result, pos, 1, 0);
    return pos;
}

void ReadAttribute(TDLMS& client, uint16_t classId, const TLogicalName& name, TDLMSObject& object, int index) {
    std::vector<TDLMSReadWriteObject> items{RequestItem(classId, name, index)};
    TBytes reply;
    client.Get(items, reply);
    size_t pos = CheckResultCount(reply, 1);
    object.DecodeAttribute(reply, pos, index);
}

void WriteAttribute(TDLMS& client, uint16_t classId, const TLogicalName& name, int index, TBytes data) {
    std::vector<TDLMSReadWriteObject> items{RequestItem(classId, name, index)};
    items.back().Data = std::move(data);
    TBytes reply;
    client.Set(items, reply);
    size_t pos = CheckResultCount(reply, 1);
    CheckWriteResult(reply, pos);
}

void ExecuteMethod(TDLMS& client, uint16_t classId, const TLogicalName& name, int index, TBytes data) {
    std::vector<TDLMSReadWriteObject> items{RequestItem(classId, name, index)};
    items.back().Data = std::move(data);
    TBytes reply;
    client.Action(items, reply);
    CheckActionResult(reply, CheckResultCount(reply, 1));
}
