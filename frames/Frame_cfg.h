#pragma once
// CFG files of frames: a frame's identity and each parameter's title,
// column, object, flags and current value, saved to an XML document (id
// "config") and loaded back.
//
//   <doc app="ulvet-dlms" id="config" ver="1.0">
//     <frame Description="..." data="...">
//       <param Title="..." ColumnTitle="..." data="..."/>
//     </frame>
//   </doc>
//
// Each "data" attribute is a binary record (A-XDR fields, see the .cpp)
// written as two check bytes and the scrambled record bytes, two upper-case
// hexadecimal digits each. The scramble and the check bytes only catch a
// damaged or hand-edited file; they are no protection: anyone can read and
// rewrite the records.
//
// Loading into a frame whose parameters are the user's own (NoUserParams
// set) replaces its description and parameters with the file's; loading
// into any other frame (a family page's fixed rows) takes the values after
// checking that the file describes the same rows. Either way the file is
// read and checked completely first: the frame changes only when all of it
// loaded. Each record is length-checked; a record that is too short, too
// long or malformed is reported like a failed check.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "Dlms_data_type.h"
#include "Profile.h"

class TUserFrameLogic;

// Tags of the two kinds of record.
constexpr uint8_t kCfgFrameTag = 0x46;
constexpr uint8_t kCfgParamTag = 0x50;

// The "data" text of a record: 4 + 2n upper-case hexadecimal digits.
std::string CfgEncodeData(const TBytes& record, uint8_t tag);
// The record of a "data" text; false (record empty) for an odd length, fewer
// than 4 digits, any character but 0-9 and A-F, or a check mismatch.
bool CfgDecodeData(const std::string& text, TBytes& record, uint8_t tag);

using TCfgProgress = std::function<void(int done)>;

// Saves the page's frame to fileName (atomically: a failed save leaves the
// old file as it was; owner-only, as the values may hold a password or key
// of the meter). Returns true on success. Failures are logged in red
// ("Save configuration error: ..."); a value that cannot be encoded is saved
// without value, with a red line, and the save goes on.
bool SaveFrameCfg(TUserFrameLogic& page, const std::string& fileName, const TCfgProgress& progress = {});

// Loads fileName into the page's frame and lays the grid out again
// (BuildRows without table). Returns true on success; a failure is one red
// line ("Load configuration error: does not match", "...: CRC data error" or
// the error's message) and leaves the frame as it was. The page's ShowValue
// runs for the loaded values once the frame holds them; what it raises ends
// the load the same way, the values staying loaded.
bool LoadFrameCfg(TUserFrameLogic& page, const std::string& fileName, const TCfgProgress& progress = {});

// What a CFG file says of one of its parameters but its value.
struct TCfgParamHead {
    std::string Title;
    std::string Column;
    uint8_t Kind = 0;
    uint16_t Flags = 0;
    std::array<uint8_t, 6> LogicalName{};
    uint16_t ClassId = 0;
    int8_t Index = 0;
};
// Visits every "param" element of a CFG file, in order, with what it says
// of its parameter (values are not decoded). False, with the text a failed
// load gives after "Load configuration error: " in failure, when the file
// does not open or a record does not check.
bool ReadCfgParamHeads(const std::string& fileName, const std::function<void(const TCfgParamHead&)>& visit,
                       std::string& failure);

// Gives trial what a CFG file knows of frame but its rows (title, subtitle,
// type, flags and whether it takes the user's rows): the stand-in a page
// loads a file into and checks before it takes the file.
void SetCfgStandIn(TFrameElement& trial, const TFrameElement& frame);
