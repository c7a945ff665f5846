#pragma once
// Interface class "script table" (class_id 9): numbered scripts, each a list
// of actions that write an attribute or execute a method of another object;
// the method execute runs one script by its identifier.

#include <string>

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kActionSpecificationStructDef;
extern const TRecordDef kActionSpecificationArrayDef;
extern const TRecordDef kScriptsStructDef;
extern const TRecordDef kScriptsArrayDef;

ULVET_DECLARE_RECORD(TActionSpecificationStruct, kActionSpecificationStructDef);
ULVET_DECLARE_RECORD(TActionSpecificationArray, kActionSpecificationArrayDef);
ULVET_DECLARE_RECORD(TScriptsStruct, kScriptsStructDef);
ULVET_DECLARE_RECORD(TScriptsArray, kScriptsArrayDef);

// The text of an action specification: "{1 (write attribute), 3, 1-0:1.8.0*255, 2, 5}";
// "???" for a value without its five elements.
std::string ActionSpecificationText(const TDLMSDataType& action);
// The text of any value in which action specifications show in their own form.
std::string ScriptsText(const TDLMSDataType& value);

extern const TClassDef kScriptTableClass;

class TDLMSScriptTable : public TDLMSInterfaceClass {
public:
    TDLMSScriptTable() : TDLMSInterfaceClass(kScriptTableClass) {}
};
