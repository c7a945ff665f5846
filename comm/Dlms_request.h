#pragma once
// Requests of single attributes and methods of COSEM objects, and the checks
// that every page makes of the client's result vectors (Dlms.h: the count of
// results, then one entry per item).
//
// The pages send one item per request: an attribute read, an attribute
// written, a method run. These helpers build those items, run them through
// the client and check the reply; what fails raises an Exception with the
// texts the pages show ("Wrong answer: Count", the client's error record).

#include <cstddef>
#include <cstdint>
#include <string>

#include "Dlms_data_type.h"
#include "Logical_name.h"
#include "Read_write_object.h"

class TDLMS;
class TDLMSObject;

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

// One GET of attribute index: the value decoded into object (which raises an
// error record's text). The item names classId and name.
void ReadAttribute(TDLMS& client, uint16_t classId, const TLogicalName& name, TDLMSObject& object, int index);
// One SET of attribute index with data, the value already encoded.
void WriteAttribute(TDLMS& client, uint16_t classId, const TLogicalName& name, int index, TBytes data);
// One ACTION of method index with data, the parameter already encoded.
void ExecuteMethod(TDLMS& client, uint16_t classId, const TLogicalName& name, int index, TBytes data);
