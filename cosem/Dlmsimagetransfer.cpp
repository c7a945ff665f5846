/*
 * Describes the image transfer class (class_id 18): the record of an image waiting for activation,
 * the array of such records, the transfer status labels, and the attribute and method tables. Each
 * image_to_activate_info entry holds the size, identification and signature of one image. Of the
 * four methods, the two that carry structure parameters are refused, while verify and activate
 * send a fixed parameter.
 */
#include "Dlmsimagetransfer.h"

#include "Dlms_record_kinds.h"

namespace {

// The three names match the three elements below and the count 3 in kImageToActivateInfoStructDef.
const char* const kInfoNames[] = {"image_to_activate_size", "image_to_activate_identification",
                                  "image_to_activate_signature"};
constexpr TElementDef kInfoElements[] = {
    ElemOnly(dtUInt32),       // image_to_activate_size
    ElemOnly(dtOctetString),  // image_to_activate_identification
    ElemOnly(dtOctetString),  // image_to_activate_signature
};
// The array has one element definition, so each entry is a whole ImageToActivateInfoStruct.
constexpr TElementDef kInfoElement[] = {ElemRecord(kImageToActivateInfoStructDef)};

// Statuses 0 to 7 carry translated labels, so 6 gives "6 (activation successful)"; a higher value
// gets EnumText's default text.
constexpr TLabel kTransferStates[] = {
    {0, "DLMS/TransferNotInitiatedText", "transfer not initiated"},
    {1, "DLMS/TransferInitiatedText", "transfer initiated"},
    {2, "DLMS/VerificationInitiatedText", "verification initiated"},
    {3, "DLMS/VerificationSuccessfulText", "verification successful"},
    {4, "DLMS/VerificationFailedText", "verification failed"},
    {5, "DLMS/ActivationInitiatedText", "activation initiated"},
    {6, "DLMS/ActivationSuccessfulText", "activation successful"},
    {7, "DLMS/ActivationFailedText", "activation failed"},
};

}  // namespace

const TRecordDef kImageToActivateInfoStructDef{RecordKind::ImageToActivateInfoStruct, dtStructure,
                                               "ImageToActivateInfoStruct", "ImageToActivateInfoElement", kInfoNames, 3,
                                               kInfoElements};
const TRecordDef kImageToActivateInfoArrayDef{RecordKind::ImageToActivateInfoArray, dtArray, "ImageToActivateInfoArray",
                                              "ImageToActivateInfo", nullptr, 0, kInfoElement};

std::string ImageTransferStatusText(const TDLMSDataType& status) { return EnumText(status, kTransferStates); }

namespace {

// Entry i is attribute i + 2, so image_transfer_status is attribute 6 and image_to_activate_info
// is attribute 7.
const TAttributeDef kAttributes[] = {
    AttrOnly(dtUInt32),                         // image_block_size
    AttrOnly(dtBitString),                      // image_transferred_blocks_status
    AttrOnly(dtUInt32),                         // image_first_not_transferred_block_number
    AttrOnly(dtBoolean),                        // image_transfer_enabled
    AttrOnly(dtEnum, ImageTransferStatusText),  // image_transfer_status
    AttrRecord(kImageToActivateInfoArrayDef),   // image_to_activate_info
};

// The image data goes through the two refused methods, so this table leaves only image_verify and
// image_activate usable.
const TMethodDef kMethods[] = {
    MethodRefused(dtStructure),  // image_transfer_initiate: carries the image identification and size
    MethodRefused(dtStructure),  // image_block_transfer: carries the image blocks
    MethodFixed(),               // image_verify
    MethodFixed(),               // image_activate
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSImageTransfer>(); }

}  // namespace

const TClassDef kImageTransferClass{18, "DLMSImageTransfer", 'C', kAttributes, CountWithLogicalName(kAttributes),
                                    kMethods, CountOf(kMethods), Create};
