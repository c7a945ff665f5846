#pragma once
// The APDU pieces of the DLMS client that do not depend on a connection: the
// association request and response (ACSE in BER, the xDLMS initiate in A-XDR),
// the texts of a meter's error replies, and the program's error record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What an association request carried, or what its response answered. The
// client holds two: the last request and the last response; the meter-profile
// page shows them side by side.
struct TAssociationParams {
    bool PasswordPresent = false;   // request: a password was sent (mechanism 1)
    uint8_t DLMSVersion = 0;        // request: proposed (6); response: negotiated
    int32_t ApplicationContext = 0; // 1 LN, 2 SN, 3 LN ciphered, 4 SN ciphered
    int32_t Mechanism = 0;          // 0..7
    bool Ciphering = false;         // request only
    uint8_t Conformance[3] = {0, 0, 0};
    uint16_t MaxPDU = 0;            // request: CosemTxBufSize; response: server max receive PDU
    uint16_t VAAName = 0;           // response only
    uint8_t Result = 1;             // 0 accepted; 1 whenever no association holds
    uint8_t Diagnostic = 0;         // response only
    uint8_t AuthenticationValue[16] = {};  // request: the challenge (mechanisms 2..7)
    // Presence of the elements.
    bool HasApplicationContextName = false;
    bool HasCallingAPTitle = false;
    bool HasResult = false;
    bool HasResultSourceDiagnostic = false;
    bool HasACSERequirements = false;
    bool HasAuthenticationValue = false;
    bool HasMechanismName = false;
    bool HasUserInformation = false;
    bool HasInitiate = false;  // initiate request (request) or response (response)

    // Cleared record with the result "not associated".
    void Reset() { *this = TAssociationParams(); }
};

namespace apdu {

// Tags of the APDUs the client sends and accepts.
constexpr uint8_t kAARQ = 0x60, kAARE = 0x61, kRLRQ = 0x62, kRLRE = 0x63;
constexpr uint8_t kGetRequest = 0xC0, kSetRequest = 0xC1, kActionRequest = 0xC3;
constexpr uint8_t kGetResponse = 0xC4, kSetResponse = 0xC5, kActionResponse = 0xC7;
constexpr uint8_t kConfirmedServiceError = 0x0E, kExceptionResponse = 0xD8;
constexpr uint8_t kReadRequest = 0x05, kWriteRequest = 0x06;

// The program's error record in a result vector (data-type tag 250).
constexpr uint8_t kErrorRecordTag = 0xFA;
constexpr size_t kMaxErrorRecordUnits = 255;

// What the association request is built from.
struct TAarqInput {
    int Mechanism = 0;
    bool Ciphering = false;
    std::string ManufacturerID;
    std::string Password;       // sent in clear with mechanism 1
    uint16_t MaxSendPdu = 256;  // CosemTxBufSize: the request record's max PDU
    uint16_t MaxReceivePdu = 256;  // CosemRxBufSize: proposed in the InitiateRequest
    const uint8_t* Challenge = nullptr;  // 16 bytes for mechanisms 2..7
};

// Where the password lies in a built request (for masking traces).
struct TSecretRange {
    size_t Offset = 0;
    size_t Length = 0;
};

// Appends the AARQ length and content (everything after the tag 60) to out
// and fills the request record. BER lengths take the long forms where needed.
void BuildAarq(std::vector<uint8_t>& out, const TAarqInput& in, TAssociationParams& request, TSecretRange& secret);

enum class TAareOutcome { Accepted, Rejected, Malformed };

// What parsing an association response produces besides the response record.
struct TAareExtras {
    uint8_t ServerChallenge[16] = {};
    uint8_t ServerChallengeLength = 0;
    uint16_t SendLimit = 0;  // min(server max receive PDU, request max PDU)
};

// Parses an AARE from the byte after its tag 61 up to the end of the reply,
// against the request it answers: a response that names a mechanism the
// client does not carry out, or another application context, is never an
// association.
TAareOutcome ParseAare(const uint8_t* p, size_t n, const TAssociationParams& request, TAssociationParams& response,
                       TAareExtras& extras);

// Where the value of a GET reply begins, judged by its first n bytes (the LLC
// header E6 E7 00 first): behind E6 E7 00 C4 01 invoke-id 00, or behind the
// raw-data length of a data block (E6 E7 00 C4 02 invoke-id last number 00
// length). kNoValue when the reply carries no value (an access result, an
// error reply, another APDU); while too few bytes are known, the earliest
// offset a value can have. The traces hide a secret attribute's value by it.
constexpr size_t kNoValue = static_cast<size_t>(-1);
size_t GetReplyValueStart(const uint8_t* p, size_t n);

// BER definite length (short form, 81 n or 82 n n).
void AppendBerLength(std::vector<uint8_t>& out, size_t length);

// Texts of a meter's error replies, in the user's language.
// The service (first byte after 0E), the ServiceError choice, and its
// enumeration (-1 when the choice has none).
bool ServiceErrorChoiceHasEnum(uint8_t choice);
std::string ConfirmedServiceErrorText(uint8_t service, uint8_t choice, int enumeration);
std::string ExceptionResponseText(uint8_t stateError, uint8_t serviceError);
// "Access error: " and the text of a Data-Access-Result code (1..255).
std::string DataAccessResultText(uint8_t code);

// Appends the error record: FA, the count of UTF-16 code units (at most 255,
// cut before a character that would not fit whole) and the units high byte first.
void AppendErrorRecord(std::vector<uint8_t>& out, const std::string& message);

}  // namespace apdu
