#pragma once
// Texts of the communication stack: every message of the link layer and the
// client is a looked-up head and detail joined by ": ", raised with the kind
// of failure it stands for. Each key travels with its English default; the
// active language file may replace it.

#include <cstdint>
#include <string>

#include "Exception.h"

struct TTextKey {
    const char* Key;
    const char* Default;
};

// The text of a key in the active language, else its default.
std::string GetCommText(const TTextKey& key);
// head + ": " + detail.
std::string JoinCommText(const TTextKey& head, const TTextKey& detail);
// The kind of failure a head and detail stand for: a read time-out is
// Timeout, no active association NoAssociation, an incorrect response
// IncorrectReply, anything else Failure.
TErrorKind CommErrorKind(const TTextKey& head, const TTextKey& detail);
// Raises head + ": " + detail with its kind.
[[noreturn]] void Raise(const TTextKey& head, const TTextKey& detail);
// Upper case of a text for the repeat and reconnect trace lines.
std::string UpperCommText(const std::string& text);
// The trace line of a repeat or reconnect: "-" HEAD "- " message " => " ACTION,
// and " attempt/attempts" when attempts is above 0 ("-HDLC ERROR- Port error:
// Read timeout => REPEATE 2/3").
std::string FailureTraceLine(const TTextKey& head, const std::string& message, const TTextKey& action,
                             int attempt = 0, int attempts = 0);
// " XX" per byte, upper-case hexadecimal, after a prefix ("HDLC ->").
std::string HexTraceLine(const char* prefix, const uint8_t* data, size_t n);
// Shows the bytes [from, to) of a HexTraceLine with a prefix of prefixLength
// characters as "**": a secret never reaches the log. Bytes the line does not
// hold are left alone.
void MaskTraceBytes(std::string& line, size_t prefixLength, size_t from, size_t to);

namespace txt {
// Heads
inline constexpr TTextKey PortError{"Interface/PortErrorText", "Port error"};
inline constexpr TTextKey ResponseError{"Interface/ResponseErrorText", "Response error"};
inline constexpr TTextKey HDLCError{"Interface/HDLCErrorText", "HDLC error"};
inline constexpr TTextKey DLMSError{"Interface/DLMSErrorText", "DLMS error"};
inline constexpr TTextKey BufferError{"Interface/BufferErrorText", "Buffer error"};
inline constexpr TTextKey AccessError{"Interface/AccessErrorText", "Access error"};
inline constexpr TTextKey RequestError{"Interface/RequestErrorText", "Request error"};
inline constexpr TTextKey ServiceError{"Interface/ServiceErrorText", "Service error"};
inline constexpr TTextKey ExceptionResponse{"Interface/ExceptionResponseText", "Exception response"};
inline constexpr TTextKey GetError{"Interface/GetErrorText", "Get error"};
inline constexpr TTextKey SetError{"Interface/SetErrorText", "Set error"};
inline constexpr TTextKey ActionError{"Interface/ActionErrorText", "Action error"};

// Details of the link and the port
inline constexpr TTextKey Incorrect{"Common/IncorrectText", "Incorrect"};
inline constexpr TTextKey Overflow{"Common/OverflowText", "Overflow"};
inline constexpr TTextKey InvalidValue{"Common/InvalidValueText", "Invalid value"};
inline constexpr TTextKey WrongAnswer{"Interface/WrongAnswerText", "Wrong answer"};
inline constexpr TTextKey FlushFailed{"Interface/FlushFailedText", "Flush failed"};
inline constexpr TTextKey WriteFailed{"Interface/WriteFailedText", "Write failed"};
inline constexpr TTextKey ReadTimeout{"Interface/ReadTimeoutText", "Read timeout"};
inline constexpr TTextKey UnknownCommunicationMedia{"Interface/UnknownCommunicationMediaText",
                                                    "Unknown communication media"};
inline constexpr TTextKey WrongStartProtocol{"Interface/WrongStartProtocolText", "Wrong start protocol"};
inline constexpr TTextKey ConfigFailed{"Interface/ConfigFailedText", "Config failed"};
inline constexpr TTextKey OpenFailed{"Interface/OpenFailedText", "Open failed"};
inline constexpr TTextKey Repeate{"Interface/RepeateText", "Repeate"};
inline constexpr TTextKey Reconnect{"Interface/ReconnectText", "Reconnect"};
inline constexpr TTextKey InfoBufferNotProvided{"Interface/InfoBufferNotProvidedText", "Info buffer not provided"};
inline constexpr TTextKey FinalBitIsNot1{"Interface/FinalBitIsNot1Text", "Final bit is not '1'"};
inline constexpr TTextKey NotOpenForSend{"Interface/NotOpenForSendText", "Not open for sending"};
inline constexpr TTextKey NotOpenForRecv{"Interface/NotOpenForRecvText", "Not open for receiving"};
inline constexpr TTextKey NotOpen{"Interface/NotOpenText", "Not open"};

// Details of the client
inline constexpr TTextKey NoActiveAssociation{"Interface/NoActiveAssociationText", "No active association"};
inline constexpr TTextKey UnsupportedDLMSCommand{"Interface/UnsupportedDLMSCommandText", "Unsupported DLMS command"};
inline constexpr TTextKey UnknownDLMSCommand{"Interface/UnknownDLMSCommandText", "Unknown DLMS command"};
inline constexpr TTextKey NullRequest{"Interface/NullRequestText", "Null request"};
inline constexpr TTextKey PDUSizeTooShort{"Interface/PDUSizeTooShortText", "PDU size too short"};
// Refusals of what the client does not carry out.
inline constexpr TTextKey UnsupportedAuthentication{"Interface/UnsupportedAuthenticationText",
                                                    "Authentication mechanism not supported"};
inline constexpr TTextKey UnsupportedCiphering{"Interface/UnsupportedCipheringText", "Ciphering not supported"};
}  // namespace txt
