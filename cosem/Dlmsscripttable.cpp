/*
 * Defines the records of the script table, an array of scripts, each a script identifier with an
 * array of five-element action specifications, and gives them a text form. ScriptsText walks any
 * value recursively, printing arrays in brackets and structures in braces, and hands each action
 * specification to ActionSpecificationText, which puts a label for the service_id beside its
 * number through ServiceLabel. The scripts attribute uses ScriptsText for its text, and execute
 * takes a script_identifier.
 */
#include "Dlmsscripttable.h"

#include <cstdlib>

#include "Dlms_record_kinds.h"

namespace {

const char* const kActionNames[] = {"service_id", "class_id", "logical_name", "index", "parameter"};
constexpr TElementDef kActionElements[] = {
    ElemOnly(dtEnum),    // service_id
    ElemOnly(dtUInt16),  // class_id
    ElemLogicalName(),   // logical_name
    ElemOnly(dtInt8),    // index
    ElemAny(),           // parameter: any element, null data included
};
constexpr TElementDef kActionElement[] = {ElemRecord(kActionSpecificationStructDef)};

const char* const kScriptNames[] = {"script_identifier", "actions"};
constexpr TElementDef kScriptElements[] = {
    ElemOnly(dtUInt16),
    ElemRecord(kActionSpecificationArrayDef),
};
constexpr TElementDef kScriptElement[] = {ElemRecord(kScriptsStructDef)};

constexpr TLabel kServices[] = {
    {1, "DLMS/WriteAttributeText", "write attribute"},
    {2, "DLMS/ExecuteSpecificMethodText", "execute specific method"},
};

// The service label follows the service_id's text read as a decimal number.
std::string ServiceLabel(const std::string& text) {
    // end stays null when the text is empty, so the check below yields -1 for that case too.
    char* end = nullptr;
    const long number = text.empty() ? -1 : std::strtol(text.c_str(), &end, 10);
    // A text with trailing characters such as "1x" leaves end on the 'x' and gives -1; "2" gives 2
    // and so the second label.
    const long service = (end != nullptr && *end == '\0') ? number : -1;
    for (const TLabel& label : kServices) {
        if (label.value == service) return LabelText(label);
    }
    return "???";
}

}  // namespace

const TRecordDef kActionSpecificationStructDef{RecordKind::ActionSpecificationStruct, dtStructure,
                                               "ActionSpecificationStruct", "ActionSpecificationElement", kActionNames,
                                               5, kActionElements};
const TRecordDef kActionSpecificationArrayDef{RecordKind::ActionSpecificationArray, dtArray, "ActionSpecificationArray",
                                              "ActionSpecification", nullptr, 0, kActionElement};
const TRecordDef kScriptsStructDef{RecordKind::ScriptsStruct, dtStructure, "ScriptsStruct", "ScriptsElement",
                                   kScriptNames, 2, kScriptElements};
const TRecordDef kScriptsArrayDef{RecordKind::ScriptsArray, dtArray, "ScriptsArray", "Scripts", nullptr, 0,
                                  kScriptElement};

std::string ActionSpecificationText(const TDLMSDataType& action) {
    if (action.Items.size() < 5) return "???";
    const std::string service = action.Items[0].ToText();
    // The service_id keeps its own text before its label, so "1" starts the text as "{1 ("
    // followed by the write-attribute label.
    std::string text = "{" + service + " (" + ServiceLabel(service) + ")";
    // Items 1 to 4 follow as their plain texts, comma separated; any item past the fifth is not
    // shown.
    for (std::size_t i = 1; i < 5; ++i) text += ", " + action.Items[i].ToText();
    return text + "}";
}

std::string ScriptsText(const TDLMSDataType& value) {
    // Chosen by Format, the record kind, not by tag: a plain structure of five elements is walked
    // generically instead.
    if (value.Format == RecordKind::ActionSpecificationStruct) return ActionSpecificationText(value);
    // Any value that is neither an array nor a structure is a leaf and shows its own text.
    if (value.TypeTag != dtArray && value.TypeTag != dtStructure) return value.ToText();
    std::string text = value.TypeTag == dtArray ? "[" : "{";
    // An empty array gives "[]" and an empty structure "{}".
    for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (i > 0) text += ", ";
        text += ScriptsText(value.Items[i]);
    }
    return text + (value.TypeTag == dtArray ? "]" : "}");
}

namespace {

const TAttributeDef kAttributes[] = {
    AttrRecord(kScriptsArrayDef, ScriptsText),  // scripts
};

// The identifier is a 16-bit unsigned number, the same type as script_identifier.
constexpr TMethodDef kMethods[] = {
    MethodMember(dtUInt16),  // execute: the script_identifier
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSScriptTable>(); }

}  // namespace

const TClassDef kScriptTableClass{9, "DLMSScriptTable", 'C', kAttributes, CountWithLogicalName(kAttributes),
                                  kMethods, CountOf(kMethods), Create};
