#pragma once
// Requests of single attributes and methods of COSEM objects, and the checks
// of the client's result vectors (Dlms.h: the count of results, then one
// entry per item).
//
// The pages send one item per request: an attribute read, an attribute
// written, a method run. These helpers build those items, run them through
// the client and take the item's entry out of the result vector: the value,
// or the item's error raised as TItemError with the text the pages show (the
// client's error record, "Wrong answer: Count"). Whatever else they raise
// ended the request itself (no connection, the user's stop).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Dlms_data_type.h"
#include "Exception.h"
#include "Logical_name.h"
#include "Read_write_object.h"

class TDLMS;
class TDLMSObject;

// The meter was asked, but the item has no value: the text of its error
// record, or of a result vector that does not answer the request.
class TItemError : public Exception {
public:
    explicit TItemError(const std::string& message) : Exception(message) {}
};

// One item's entry of a result vector.
struct TItemResult {
    TBytes Entry;       // the entry as the result vector holds it
    std::string Error;  // the item's error; empty when Entry is its value
    // The value bytes (A-XDR, tag first; 00 of a SET; what a method
    // returned); raises TItemError with Error.
    const TBytes& Value() const;
};

// The entries of a result vector of count items; TItemError "Wrong answer:
// Count" unless it holds count. An entry that cannot be delimited (a value
// that is no A-XDR value) reaches to the end of the vector, and the items
// after it get the decoder's text as their error.
std::vector<TItemResult> SplitResult(TByteView result, size_t count);

// One GET of the items (their data emptied, as Get does); each item's entry.
std::vector<TItemResult> ReadItems(TDLMS& client, std::vector<TDLMSReadWriteObject>& items);
// Read one: the value of one attribute (A-XDR, tag first).
TBytes ReadOne(TDLMS& client, TDLMSReadWriteObject item);
// Write one: one SET of an attribute whose Data hold the encoded value. Its
// entry must be the result 00 ("Wrong answer: Incorrect" otherwise).
void WriteOne(TDLMS& client, TDLMSReadWriteObject item);
// Run one method: one ACTION of a method whose Data hold the encoded
// parameter; what the method returned (00 when nothing). Anything but an
// error record counts as carried out.
TBytes RunOne(TDLMS& client, TDLMSReadWriteObject item);

// The request item of an attribute or method of an object given by class id
// and logical name (an object-list entry's: an undefined class keeps its id).
TDLMSReadWriteObject RequestItem(uint16_t classId, const TLogicalName& name, int index, TBytes access = {});
// The same for an interface-class object (its own class id and logical name);
// WriteItem carries the attribute's encoding, MethodItem the method's
// encoded parameter.
TDLMSReadWriteObject AttributeItem(const TDLMSObject& object, int index, TBytes access = {});
TDLMSReadWriteObject WriteItem(const TDLMSObject& object, int index);
TDLMSReadWriteObject MethodItem(const TDLMSObject& object, int index);

// "Wrong answer: " and the text of detailKey ("Common/CountText").
std::string WrongAnswerText(const char* detailKey);

// Reads the count at the start of a result vector and returns the position
// of the first entry; "Wrong answer: Count" unless it equals expected.
size_t CheckResultCount(TByteView result, size_t expected);
// The entry of a SET at pos: the result byte 0 passes; an error record
// raises its text; a missing or other byte raises "Wrong answer: Incorrect".
void CheckWriteResult(TByteView result, size_t& pos);
// The entry of an ACTION at pos: an error record raises its text; anything
// else counts as carried out (its return data are not decoded), also a reply
// that ends after the count.
void CheckActionResult(TByteView result, size_t pos);
// Where the entry at pos ends: one A-XDR value, or one error record. Raises
// the decoder's text when the entry cannot be delimited (the entries after
// it can then not be found either).
size_t ResultEntryEnd(TByteView result, size_t pos);
