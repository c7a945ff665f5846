#pragma once
// The text form of a six-byte OBIS logical name: A-B:C.D.E*F.

#include <cstdint>
#include <string>

// Parses an OBIS text: decimal groups 0..255, any non-digit ending a group.
// Exactly six groups give the bytes and true (a separator after the sixth
// group is accepted; digits after it are dropped); otherwise the bytes become
// 0.0.0.0.0.255 and the result is false.
bool StrToLogicalName(const std::string& text, uint8_t out[6]);

// The form A-B:C.D.E*F ("1-0:1.8.0*255").
std::string LogicalNameToStr(const uint8_t bytes[6]);
