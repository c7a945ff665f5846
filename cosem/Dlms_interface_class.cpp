/*
 * Implements a DLMS object driven by a class row (TClassDef): the constructor builds one value per
 * attribute and per method from the row, and the overrides then dispatch on the row's member kind.
 * Attribute 1, the logical name, is handled apart. Attributes 2 to attributeCount map to
 * attributes[index-2] and members_[index-2], and methods 1 to methodCount map to methods[index-1]
 * and parameters_[index-1]. A ScalerUnit attribute lives in the single scalerUnit_ struct and a
 * Custom one in a subclass, reached through the hooks at the end. The codec and text overrides
 * call the base method first.
 */
#include "Dlms_interface_class.h"

#include "Dlms_names.h"
#include "Exception.h"
#include "Language.h"
#include "Text_codec.h"

namespace {

// Names the expected tag in a decode error: the row's own error name, else the name of its type
// tag.
std::string TagErrorName(const TAttributeDef& a) {
    if (a.tagError != nullptr) return a.tagError;
    return GetDataTypeName(a.typeTag);
}

// Matches any control character or space; the unsigned cast keeps bytes of multi-byte UTF-8 text,
// which are 0x80 or above, from counting as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A register value typed with its unit behind it ("123 W·h"): the number only.
std::string CutAtBlank(const std::string& text) {
    // Example: "  123 W·h " trims to "123 W·h" and is then cut to "123"; text without a blank
    // comes back trimmed.
    const std::string t(textcodec::Trim(text));
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (IsBlank(t[i])) return t.substr(0, i);
    }
    return t;
}

}  // namespace

std::string LabelText(const TLabel& label) {
    // A label without a key, or a program with no language loaded, shows the built-in text;
    // otherwise the language text for the key is looked up, with the built-in text passed along.
    if (label.key == nullptr || gLanguage == nullptr) return label.text;
    return gLanguage->GetText(label.key, label.text);
}

std::string EnumText(const TDLMSDataType& value, const TLabel* labels, std::size_t count, const char* unknown) {
    // Only the low byte of the value selects a label, so Scalar 0x0102 looks up label value 2. The
    // result reads "<value text> (<label>)", with unknown inside the parentheses when no label
    // matches.
    const int low = static_cast<int>(value.Scalar & 0xFF);
    std::string text = value.ToText() + " (";
    const TLabel* found = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (labels[i].value == low) {
            found = &labels[i];
            break;
        }
    }
    text += found != nullptr ? LabelText(*found) : std::string(unknown);
    return text + ")";
}

// ------------------------------------------------------------ construction

TDLMSInterfaceClass::TDLMSInterfaceClass(const TClassDef& def)
    : TDLMSObject(def.classId, GetClassDescription(def.classId).AttributeNames, def.attributeCount,
                  GetClassDescription(def.classId).MethodNames, def.methodCount),
      def_(def) {
    // One slot per attribute from 2 on, so attributeCount 0 or 1 gives none. Example:
    // attributeCount 3 gives two slots, attribute 2 in slot 0 and attribute 3 in slot 1.
    const int members = def.attributeCount > 1 ? def.attributeCount - 1 : 0;
    members_.resize(static_cast<std::size_t>(members));
    for (int i = 0; i < members; ++i) {
        const TAttributeDef& a = def.attributes[i];
        switch (a.kind) {
            case TMemberKind::Typed:
                members_[i] = MakeTypedValue(a.typeTag);
                break;
            case TMemberKind::Untyped:
                members_[i] = std::make_unique<TDLMSDataType>();
                break;
            case TMemberKind::Record:
                members_[i] = std::make_unique<TRecord>(*a.record);
                break;
            // A ScalerUnit slot stays null: the value lives in scalerUnit_, and scalerUnitIndex_
            // keeps its attribute index, so slot 1 gives attribute 3.
            case TMemberKind::ScalerUnit:
                scalerUnit_ = std::make_unique<TScalerUnitStruct>();
                scalerUnitIndex_ = i + 2;
                break;
            // A Custom slot stays null too; the value is served only through the hooks, so Member
            // returns null for both of these kinds.
            case TMemberKind::Custom:
                break;
        }
    }
    // Only Member methods get a parameter value: a copy of the row's record, or a typed value set
    // to 0. Other methods keep a null slot.
    parameters_.resize(def.methodCount);
    for (int m = 0; m < def.methodCount; ++m) {
        const TMethodDef& md = def.methods[m];
        if (md.kind != TMethodKind::Member) continue;
        if (md.record != nullptr) {
            parameters_[m] = std::make_unique<TRecord>(*md.record);
        } else {
            parameters_[m] = MakeTypedValue(md.typeTag);
            parameters_[m]->Scalar = 0;
        }
    }
}

TDLMSInterfaceClass::~TDLMSInterfaceClass() = default;

// Each failure message names the class row, as "<what> Error: <class name>".
void TDLMSInterfaceClass::Raise(const char* what) const {
    throw Exception(std::string(what) + " Error: " + def_.name);
}

const TAttributeDef* TDLMSInterfaceClass::Attribute(int index) const {
    // Index 1 and any index past attributeCount give null, so callers treat a null row as the
    // logical name or as an unknown index.
    if (index < 2 || index > def_.attributeCount) return nullptr;
    return &def_.attributes[index - 2];
}

const TMethodDef* TDLMSInterfaceClass::Method(int index) const {
    // Methods count from 1; 0 or any index past methodCount gives null.
    if (index < 1 || index > def_.methodCount) return nullptr;
    return &def_.methods[index - 1];
}

TDLMSDataType* TDLMSInterfaceClass::Member(int index) {
    if (Attribute(index) == nullptr) return nullptr;
    // Returns null both for an index without a row and for the null slots of ScalerUnit and Custom
    // attributes, so callers check the kind first.
    return members_[static_cast<std::size_t>(index - 2)].get();
}

const TDLMSDataType* TDLMSInterfaceClass::Member(int index) const {
    // The const forms reuse the mutable ones, which change nothing.
    return const_cast<TDLMSInterfaceClass*>(this)->Member(index);
}

TDLMSDataType* TDLMSInterfaceClass::MethodParameter(int index) {
    if (Method(index) == nullptr) return nullptr;
    return parameters_[static_cast<std::size_t>(index - 1)].get();
}

const TDLMSDataType* TDLMSInterfaceClass::MethodParameter(int index) const {
    return const_cast<TDLMSInterfaceClass*>(this)->MethodParameter(index);
}

int32_t TDLMSInterfaceClass::GetMemorySize() const {
    // Counts each non-null value slot, each non-null parameter slot and the scaler_unit struct at
    // their struct sizes, plus what CustomMemorySize reports.
    int32_t size = TDLMSObject::GetMemorySize() + static_cast<int32_t>(sizeof(*this) - sizeof(TDLMSObject));
    for (const auto& m : members_) {
        if (m) size += static_cast<int32_t>(sizeof(TDLMSDataType));
    }
    for (const auto& p : parameters_) {
        if (p) size += static_cast<int32_t>(sizeof(TDLMSDataType));
    }
    if (scalerUnit_) size += static_cast<int32_t>(sizeof(TScalerUnitStruct));
    return size + CustomMemorySize();
}

// ------------------------------------------------------------ copies

void TDLMSInterfaceClass::AssignAttribute(const TDLMSObject& other, int index) {
    TDLMSObject::AssignAttribute(other, index);
    // Both objects must be built from the same row, compared by address, so matching slots hold
    // the same kind of value.
    const auto* from = dynamic_cast<const TDLMSInterfaceClass*>(&other);
    if (from == nullptr || &from->def_ != &def_) Raise("Attribute Assign");
    // Copying an object onto itself stops after the base step.
    if (from == this) return;
    const TAttributeDef* a = Attribute(index);
    if (a == nullptr) return;  // the logical name: copied by the base
    switch (a->kind) {
        case TMemberKind::ScalerUnit:
            *scalerUnit_ = *from->scalerUnit_;
            break;
        case TMemberKind::Custom:
            AssignCustom(*from, index);
            break;
        default:
            Member(index)->Assign(*from->Member(index));
            break;
    }
}

void TDLMSInterfaceClass::AssignMethodParameter(const TDLMSObject& other, int index) {
    TDLMSObject::AssignMethodParameter(other, index);
    const auto* from = dynamic_cast<const TDLMSInterfaceClass*>(&other);
    if (from == nullptr || &from->def_ != &def_) Raise("Method Assign");
    if (from == this) return;
    if (TDLMSDataType* parameter = MethodParameter(index)) parameter->Assign(*from->MethodParameter(index));
}

// ------------------------------------------------------------ attributes

void TDLMSInterfaceClass::DecodeAttribute(TByteView bytes, std::size_t& pos, int index) {
    TDLMSObject::DecodeAttribute(bytes, pos, index);
    if (index == 1) {
        logicalName_.Decode(bytes, pos);
    } else if (const TAttributeDef* a = Attribute(index)) {
        // The tag byte at pos is checked before decoding: an empty tag set accepts any byte,
        // otherwise a missing byte or a tag outside the set throws with the expected type's name.
        if (!a->tags.Empty() && (pos >= bytes.size() || !a->tags.Has(bytes[pos]))) {
            throw Exception(std::string("Decode Error: ") + TagErrorName(*a));
        }
        switch (a->kind) {
            case TMemberKind::ScalerUnit:
                scalerUnit_->Decode(bytes, pos);
                break;
            case TMemberKind::Custom:
                DecodeCustom(bytes, pos, index);
                break;
            default:
                Member(index)->Decode(bytes, pos);
                break;
        }
    } else {
        Raise("Attribute Decode");
    }
    // Reached only when decoding did not throw, so a failed decode leaves the valid flag as it
    // was.
    SetAttributeValid(index, true);
}

void TDLMSInterfaceClass::EncodeAttribute(TBytes& bytes, int index) const {
    TDLMSObject::EncodeAttribute(bytes, index);
    if (index == 1) {
        logicalName_.Encode(bytes);
        return;
    }
    const TAttributeDef* a = Attribute(index);
    if (a == nullptr) Raise("Attribute Encode");
    switch (a->kind) {
        // ScalerUnit and Custom values are encoded without the checks below.
        case TMemberKind::ScalerUnit:
            scalerUnit_->Encode(bytes);
            return;
        case TMemberKind::Custom:
            EncodeCustom(bytes, index);
            return;
        default:
            break;
    }
    const TDLMSDataType& member = *Member(index);
    // Never send what was never read or set: an untyped value without a type,
    // or a record structure that misses elements.
    if (member.TypeTag == dtDontCare && !IsAttributeValid(index)) Raise("Attribute Encode");
    if (!RecordsComplete(member)) Raise("Attribute Encode");
    member.Encode(bytes);
}

int32_t TDLMSInterfaceClass::GetAttributeType(int index) const {
    // The logical name is always an octet string. A ScalerUnit attribute reports the row's tag,
    // and a member reports its current tag, which SetAttributeText may have changed.
    if (index == 1) return dtOctetString;
    const TAttributeDef* a = Attribute(index);
    if (a == nullptr) return dtDontCare;
    switch (a->kind) {
        case TMemberKind::ScalerUnit:
            return a->typeTag;
        case TMemberKind::Custom:
            return CustomType(index);
        default:
            return Member(index)->TypeTag;
    }
}

TAttributeValue TDLMSInterfaceClass::GetAttributeValue(int index) {
    // Returns a pointer into this object, usable while the object lives; an unknown index gives an
    // empty value.
    if (index == 1) return &logicalName_;
    const TAttributeDef* a = Attribute(index);
    if (a == nullptr) return std::monostate{};
    switch (a->kind) {
        case TMemberKind::ScalerUnit:
            return scalerUnit_.get();
        case TMemberKind::Custom:
            return CustomValue(index);
        default:
            return Member(index);
    }
}

std::string TDLMSInterfaceClass::GetAttributeText(int index) const {
    // A non-empty text from the base wins; otherwise this class formats the value, and the row's
    // text function, when it has one, replaces the member's own text.
    std::string text = TDLMSObject::GetAttributeText(index);
    if (!text.empty()) return text;
    if (index == 1) return logicalName_.ToText();
    const TAttributeDef* a = Attribute(index);
    if (a == nullptr) return std::string();
    switch (a->kind) {
        case TMemberKind::ScalerUnit:
            return scalerUnit_->ToText();
        case TMemberKind::Custom:
            return CustomText(index);
        default:
            break;
    }
    const TDLMSDataType& member = *Member(index);
    return a->text != nullptr ? a->text(member) : member.ToText();
}

void TDLMSInterfaceClass::SetAttributeText(const std::string& text, int index, int32_t type) {
    TDLMSObject::SetAttributeText(text, index, type);
    if (index == 1) {
        logicalName_.FromText(text);
    } else if (const TAttributeDef* a = Attribute(index)) {
        switch (a->kind) {
            case TMemberKind::ScalerUnit:
                // A scaler_unit is given through SetScalerUnit, never typed.
                scalerUnit_->FromText(text);
                break;
            case TMemberKind::Custom:
                SetCustomText(text, index);
                break;
            default: {
                TDLMSDataType& member = *Member(index);
                // With kTypeArgSetsTag, the caller's type replaces the member's tag before
                // parsing, unless the type is dtError.
                if ((a->flags & kTypeArgSetsTag) != 0 && type != dtError) member.TypeTag = type;
                try {
                    member.FromText((a->flags & kCutAtBlank) != 0 ? CutAtBlank(text) : text);
                } catch (const Exception&) {
                    // A failure on any other attribute is rethrown with its original message.
                    if (!IsSecretAttribute(def_.classId, index)) throw;
                    // A conversion message quotes the text typed, and the pages
                    // log messages: a mistyped PIN must not reach the log.
                    throw Exception("Parse Error: " + GetDataTypeName(static_cast<int16_t>(member.TypeTag)));
                }
                break;
            }
        }
    } else {
        Raise("Attribute Set");
    }
    // Reached only after a successful parse, as in decoding.
    SetAttributeValid(index, true);
}

// ------------------------------------------------------------ methods

void TDLMSInterfaceClass::DecodeMethodResult(TByteView bytes, std::size_t& pos, int index) {
    TDLMSObject::DecodeMethodResult(bytes, pos, index);
    if (def_.methodCount == 0) return;  // a class without methods reads nothing back
    const TMethodDef* m = Method(index);
    if (m == nullptr || m->kind == TMethodKind::Refused) Raise("Method Decode");
    // Consumes one byte: an expected value of -1 accepts any byte, otherwise the byte must match.
    auto take = [&](int expected) {
        if (pos >= bytes.size()) Raise("Method Decode");
        const std::uint8_t b = bytes[pos];
        if (expected >= 0 && b != expected) Raise("Method Decode");
        ++pos;
    };
    take(1);  // parameter present
    // A Fixed result is exactly three bytes: 1, then the row's paramType, then 0, or any byte when
    // anyValue is set. Example with paramType 0x0F: 01 0F 00.
    if (m->kind == TMethodKind::Fixed) {
        take(m->paramType);
        take(m->anyValue ? -1 : 0);
        return;
    }
    // Otherwise the result must start with one of the method's result tags when the method lists
    // any, and it is decoded into the method's parameter value.
    if (!m->resultTags.Empty() && (pos >= bytes.size() || !m->resultTags.Has(bytes[pos]))) {
        Raise("Method Decode");
    }
    MethodParameter(index)->Decode(bytes, pos);
}

void TDLMSInterfaceClass::EncodeMethodParameters(TBytes& bytes, int index) const {
    TDLMSObject::EncodeMethodParameters(bytes, index);
    const TMethodDef* m = Method(index);
    if (m == nullptr || m->kind == TMethodKind::Refused) Raise("Method Encode");
    // Fixed methods send the same three bytes their result check expects, with 0 as the last byte.
    if (m->kind == TMethodKind::Fixed) {
        bytes.push_back(1);
        bytes.push_back(m->paramType);
        bytes.push_back(0);
        return;
    }
    const TDLMSDataType& parameter = *MethodParameter(index);
    // A parameter with an incomplete record throws before the presence byte is written.
    if (!RecordsComplete(parameter)) Raise("Method Encode");
    bytes.push_back(1);
    parameter.Encode(bytes);
}

std::string TDLMSInterfaceClass::GetMethodParameterText(int index) const {
    std::string text = TDLMSObject::GetMethodParameterText(index);
    if (!text.empty()) return text;
    const TMethodDef* m = Method(index);
    // Methods other than Member have no parameter value, so their text is empty.
    if (m == nullptr || m->kind != TMethodKind::Member) return std::string();
    return MethodParameter(index)->ToText();
}

void TDLMSInterfaceClass::SetMethodParameterText(const std::string& text, int index) {
    TDLMSObject::SetMethodParameterText(text, index);
    const TMethodDef* m = Method(index);
    if (m == nullptr || m->kind == TMethodKind::Refused) Raise("Method Set");
    if (m->kind == TMethodKind::Fixed) return;  // the parameter is fixed: the text is not used
    MethodParameter(index)->FromText(text);
    // Only a parameter that was parsed is marked valid; the text for a Fixed method is dropped
    // before this point.
    SetMethodValid(index, true);
}

int32_t TDLMSInterfaceClass::GetMethodParameterType(int index) const {
    const TMethodDef* m = Method(index);
    if (m == nullptr) return dtDontCare;
    // Only Member methods report their value's current tag; all other methods report the row's
    // paramType.
    if (m->kind == TMethodKind::Member) return MethodParameter(index)->TypeTag;
    return m->paramType;
}

// ------------------------------------------------------------ scaler and unit

int TDLMSInterfaceClass::GetScalerUnitAttribute(int index) const {
    const TAttributeDef* a = Attribute(index);
    // The row's scaledBy names the scaler_unit attribute for this attribute; index 1 and unknown
    // indexes ask the base.
    return a != nullptr ? a->scaledBy : TDLMSObject::GetScalerUnitAttribute(index);
}

int32_t TDLMSInterfaceClass::GetScaler() const {
    return scalerUnit_ ? scalerUnit_->GetScaler() : TDLMSObject::GetScaler();
}

int32_t TDLMSInterfaceClass::GetUnit() const {
    return scalerUnit_ ? scalerUnit_->GetUnit() : TDLMSObject::GetUnit();
}

std::string TDLMSInterfaceClass::GetUnitText() const {
    // The unit code indexes UnitNames directly.
    return scalerUnit_ ? std::string(UnitNames[scalerUnit_->GetUnit()]) : TDLMSObject::GetUnitText();
}

void TDLMSInterfaceClass::SetScalerUnit(int8_t scaler, uint8_t unit) {
    if (!scalerUnit_) {
        TDLMSObject::SetScalerUnit(scaler, unit);
        return;
    }
    scalerUnit_->SetScalerUnit(scaler, unit);
    // Marks the scaler_unit attribute valid through the index recorded at construction.
    SetAttributeValid(scalerUnitIndex_, true);
}

std::string TDLMSInterfaceClass::ScaleText(const std::string& text, int index) const {
    const TAttributeDef* a = Attribute(index);
    // Attributes are scaled here only when their row names a scaler_unit and the class has one;
    // all others use the base.
    if (a == nullptr || a->scaledBy == 0 || !scalerUnit_) return TDLMSObject::ScaleText(text, index);
    return scalerUnit_->ScaleText(text);
}

// ------------------------------------------------------------ custom hooks

void TDLMSInterfaceClass::DecodeCustom(TByteView, std::size_t&, int) { Raise("Attribute Decode"); }
// These are the default hooks for Custom attributes. Decoding, encoding, setting and assigning
// throw, while text and value come back empty, so a Custom attribute gets content only from a
// subclass override.
void TDLMSInterfaceClass::EncodeCustom(TBytes&, int) const { Raise("Attribute Encode"); }
std::string TDLMSInterfaceClass::CustomText(int) const { return std::string(); }
void TDLMSInterfaceClass::SetCustomText(const std::string&, int) { Raise("Attribute Set"); }
TAttributeValue TDLMSInterfaceClass::CustomValue(int) { return std::monostate{}; }
// Attribute(index) is not null here, since GetAttributeType calls this only after finding a Custom
// row.
int32_t TDLMSInterfaceClass::CustomType(int index) const { return Attribute(index)->typeTag; }
void TDLMSInterfaceClass::AssignCustom(const TDLMSInterfaceClass&, int) { Raise("Attribute Assign"); }
