#pragma once
// The object-list part of a meter file ("meter/dlms/"): one "object" element
// per entry with logical_name, class_id, version, the scaler and unit of the
// register family, and one "attribute" and "method" child per access entry
// in id order. Written and read through the XML store; the meter file is
// written with private permissions, as it also holds the meter password.

#include <string>

class TDLMSObjectList;
class TMyXmlFile;
class TProfileElement;

// Replaces the object-list part of the document with the list. Raises the
// store's errors.
void WriteObjectList(TMyXmlFile& file, const TDLMSObjectList& list);
// Appends the entries of the document's object-list part to the list. An
// entry that does not read (a logical name without six groups, a class_id or
// version out of range, an access mode above 255) is logged in red with
// "MainForm/XMLBadObjectText" and the file's path, and skipped.
void ReadObjectList(const TMyXmlFile& file, TDLMSObjectList& list);
// Writes the profile's object list into the meter file at path (created when
// missing; the other parts stay as they are) and saves it. A failure is
// logged in red and gives false; the file then keeps its last saved state.
bool SaveObjectListFile(const TProfileElement& profile, const std::string& path);
