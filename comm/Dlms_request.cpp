// Single-item requests and the checks of result vectors (see the header).

#include "Dlms_request.h"

#include <vector>

#include "Dlms.h"
#include "Dlmsobject.h"
#include "Exception.h"
#include "Language.h"

// The index is cast to one byte, so 256 becomes 0; the access selection is moved into the item,
// not copied.
TDLMSReadWriteObject RequestItem(uint16_t classId, const TLogicalName& name, int index, TBytes access) {
    return TDLMSReadWriteObject(classId, name.Data(), static_cast<uint8_t>(index), std::move(access));
}

TDLMSReadWriteObject AttributeItem(const TDLMSObject& object, int index, TBytes access) {
    return RequestItem(static_cast<uint16_t>(object.GetClassId()), object.GetLogicalName(), index, std::move(access));
}

// Builds the item with no access selection, then has the object append the attribute's A-XDR
// encoding to the item's Data.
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

// DecodeLength advances pos past the count, so the returned position is where the first entry
// begins.
size_t CheckResultCount(TByteView result, size_t expected) {
    size_t pos = 0;
    if (DecodeLength(result, pos) != expected) throw Exception(WrongAnswerText("Common/CountText"));
    return pos;
}

// The bounds check comes first so that result[pos] can be read. An error record raises its text
// from DecodeErrorRecord; otherwise pos must hold the result byte 0, which is consumed.
void CheckWriteResult(TByteView result, size_t& pos) {
    if (pos >= result.size()) throw Exception(WrongAnswerText("Common/IncorrectText"));
    DecodeErrorRecord(result, pos);
    if (result[pos] != 0) throw Exception(WrongAnswerText("Common/IncorrectText"));
    ++pos;
}

void CheckActionResult(TByteView result, size_t pos) { DecodeErrorRecord(result, pos); }

// An error record spans its tag, its unit count and two bytes per UTF-16 unit: FA 03 at pos ends
// at pos + 2 + 6 = pos + 8. Anything else is taken as one A-XDR value that SkipValues steps over.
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

namespace {

// The text of the error record at the start of entry ("" when it is none).
std::string ErrorOf(TByteView entry) {
    // DecodeErrorRecord reports a record by raising its text, which is caught and returned. A
    // record that raises nothing yields "".
    if (entry.empty() || entry[0] != kErrorRecordTag) return std::string();
    try {
        size_t pos = 0;
        DecodeErrorRecord(entry, pos);
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::string();
}

TItemResult EntryOf(TByteView bytes) {
    TItemResult r;
    r.Entry.assign(bytes.begin(), bytes.end());
    r.Error = ErrorOf(bytes);
    return r;
}

// The single entry of a request of one item.
TItemResult OnlyEntry(const TBytes& result) { return std::move(SplitResult(result, 1).front()); }

}  // namespace

// Raises TItemError rather than handing back bytes, so callers can use a call without its return
// value purely as a check.
const TBytes& TItemResult::Value() const {
    if (!Error.empty()) throw TItemError(Error);
    return Entry;
}

namespace {

// The entries; with copyLast unset, the last entry's bytes are left to the
// caller (its Error is set all the same).
std::vector<TItemResult> Split(TByteView result, size_t count, bool copyLast) {
    size_t pos = 0;
    try {
        // A wrong count is raised as TItemError, so the pages show it as the item's error.
        pos = CheckResultCount(result, count);
    } catch (const Exception& e) {
        throw TItemError(e.Message());
    }
    std::vector<TItemResult> entries;
    entries.reserve(count);
    std::string undelimited;
    for (size_t k = 0; k < count; ++k) {
        // Once one entry could not be delimited, every later entry gets that text and no bytes.
        if (!undelimited.empty()) {
            TItemResult lost;
            lost.Error = undelimited;
            entries.push_back(std::move(lost));
            continue;
        }
        // The last entry, and an entry that failed to delimit, reach to the end of the vector.
        size_t end = result.size();
        if (k + 1 < count) {
            try {
                end = ResultEntryEnd(result, pos);
            } catch (const Exception& e) {
                undelimited = e.Message().empty() ? WrongAnswerText("Common/IncorrectText") : e.Message();
            }
        }
        // With copyLast unset, the last entry's bytes are not copied. Only its error text is read.
        if (k + 1 < count || copyLast) {
            entries.push_back(EntryOf(result.subspan(pos, end - pos)));
        } else {
            TItemResult last;
            last.Error = ErrorOf(result.subspan(pos, end - pos));
            entries.push_back(std::move(last));
        }
        pos = end;
    }
    return entries;
}

}  // namespace

std::vector<TItemResult> SplitResult(TByteView result, size_t count) { return Split(result, count, true); }

std::vector<TItemResult> ReadItems(TDLMS& client, std::vector<TDLMSReadWriteObject>& items) {
    TBytes result;
    client.Get(items, result);
    const size_t count = items.size();
    // copyLast is false, so the last entry's bytes are supplied below from result itself.
    std::vector<TItemResult> entries = Split(result, count, false);
    // The last entry reaches to the end of the vector: it takes the vector's
    // own bytes instead of a copy (a profile's buffer may be large).
    if (!entries.empty() && entries.size() == count) {
        // start is the count's length plus the sizes of the earlier entries. If an earlier entry
        // could not be delimited, it already reaches the end, and the last entry is left empty.
        size_t start = 0;
        if (count > 0) {
            // Where the last entry starts: after the count and the others.
            start = CheckResultCount(result, count);
            for (size_t k = 0; k + 1 < count; ++k) start += entries[k].Entry.size();
        }
        result.erase(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(start));
        entries.back().Entry = std::move(result);
    }
    return entries;
}

TBytes ReadOne(TDLMS& client, TDLMSReadWriteObject item) {
    std::vector<TDLMSReadWriteObject> items{std::move(item)};
    std::vector<TItemResult> entries = ReadItems(client, items);
    // Called only to raise the item's error before its bytes are moved out.
    entries.front().Value();
    return std::move(entries.front().Entry);
}

void WriteOne(TDLMS& client, TDLMSReadWriteObject item) {
    std::vector<TDLMSReadWriteObject> items{std::move(item)};
    TBytes result;
    client.Set(items, result);
    const TItemResult entry = OnlyEntry(result);
    const TBytes& value = entry.Value();
    // Only the first byte is checked. An empty entry or a nonzero first byte is treated as a
    // malformed answer.
    if (value.empty() || value[0] != 0) throw TItemError(WrongAnswerText("Common/IncorrectText"));
}

TBytes RunOne(TDLMS& client, TDLMSReadWriteObject item) {
    std::vector<TDLMSReadWriteObject> items{std::move(item)};
    TBytes result;
    client.Action(items, result);
    TItemResult entry = OnlyEntry(result);
    // Raises the error record's text. Any other entry, whatever it holds, is returned as the
    // method's result.
    entry.Value();
    return std::move(entry.Entry);
}
