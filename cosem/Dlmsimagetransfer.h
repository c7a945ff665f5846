#pragma once
// Interface class "image transfer" (class_id 18): a meter receives a new
// firmware image in blocks, reports which blocks arrived, verifies the image
// and activates it.
//
// The workbench reads and writes the attributes and can run image_verify and
// image_activate, which take no data. image_transfer_initiate and
// image_block_transfer carry the image: they are refused before anything is
// sent, so the workbench never transfers an image.

#include <string>

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

// {image_to_activate_size, image_to_activate_identification, image_to_activate_signature}
extern const TRecordDef kImageToActivateInfoStructDef;
extern const TRecordDef kImageToActivateInfoArrayDef;

ULVET_DECLARE_RECORD(TImageToActivateInfoStruct, kImageToActivateInfoStructDef);
ULVET_DECLARE_RECORD(TImageToActivateInfoArray, kImageToActivateInfoArrayDef);

extern const TClassDef kImageTransferClass;

class TDLMSImageTransfer : public TDLMSInterfaceClass {
public:
    TDLMSImageTransfer() : TDLMSInterfaceClass(kImageTransferClass) {}
};

// "6 (activation successful)"; "9 (???)".
std::string ImageTransferStatusText(const TDLMSDataType& status);
