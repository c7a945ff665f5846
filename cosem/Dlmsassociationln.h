#pragma once
// Interface class "association LN" (class_id 15): one per association of a
// meter. Its object_list names every object the meter offers in that
// association, with class_id, version, logical name and access rights.
//
// The object keeps the object_list it decodes in a list of its own; the
// meter's object list that the rest of the program searches is filled by the
// client, never from here. A new object_list replaces the old one only when
// it decoded whole: a failed read leaves the old list as it was, and the list
// never holds a mix of old and new entries.
//
// The six methods (HLS authentication, secrets, objects and users) are
// refused before anything is sent. The secret (attribute 7) is shown and
// written like any octet string, as reading and writing meter parameters is
// the workbench's job; it is marked secret (IsSecretAttribute) so that no log
// or trace line carries it.

#include <string>

#include "Dlms_interface_class.h"
#include "Dlmsobjectlist.h"

extern const TClassDef kAssociationLogicalNameClass;

class TDLMSAssociationLogicalName : public TDLMSInterfaceClass {
public:
    TDLMSAssociationLogicalName() : TDLMSInterfaceClass(kAssociationLogicalNameClass) {}

    // The entries of the last object_list that decoded whole.
    const TDLMSObjectList& ObjectList() const { return objectList_; }

protected:
    void DecodeCustom(TByteView bytes, std::size_t& pos, int index) override;
    void EncodeCustom(TBytes& bytes, int index) const override;
    std::string CustomText(int index) const override;
    void SetCustomText(const std::string& text, int index) override;
    TAttributeValue CustomValue(int index) override;
    int32_t CustomMemorySize() const override;
    void AssignCustom(const TDLMSInterfaceClass& other, int index) override;

private:
    TDLMSObjectList objectList_;
};

// "0 (non-associated)"; "3 (???)".
std::string AssociationStatusText(const TDLMSDataType& status);
