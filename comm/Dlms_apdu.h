#pragma once
// The APDU pieces of the DLMS client that do not depend on a connection: the
// association request and response (ACSE in BER, the xDLMS initiate in A-XDR),
// the GET, SET and ACTION requests and responses, the texts of a meter's
// error replies, and the program's error record. Pure functions: bytes in,
// bytes or a record out.

#include <cstddef>
#include <cstdint>
#include <span>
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

// ---- GET, SET and ACTION with logical names. A request is built from its
// request type on (the byte after its tag C0, C1 or C3); a response is parsed
// from the byte after its tag (C4, C5, C7) to the end of the reply. A response
// that does not have its layout raises "Response error: Incorrect"; what a
// well-formed one says (another invoke id, a block out of order, a
// data-access-result) is for the caller to judge, in that order.

using TBytesView = std::span<const uint8_t>;

// The attribute or method of an object that a request names.
struct TItemRef {
    uint16_t ClassId = 0;
    const uint8_t* LogicalName = nullptr;  // 6 bytes
    uint8_t Index = 0;                     // attribute or method
};

// What the maximum PDU size of a request counts besides the request: the
// LLC header E6 E6 00 and the tag.
constexpr int32_t kRequestHeader = 4;
// The data of a SET or ACTION item: a 16-bit count.
constexpr size_t kMaxItemData = 65535;

// The invoke-id-and-priority byte that follows counter: 81, 82, .. 8F, 80, 81 ..
constexpr uint8_t NextInvokeId(uint8_t counter) { return static_cast<uint8_t>(((counter + 1) & 0x0F) | 0x80); }

// get-request-normal: 01, invoke id, class id, logical name, attribute, then
// 00, or 01 and the access selection as it stands.
void BuildGetRequest(std::vector<uint8_t>& out, uint8_t invokeId, const TItemRef& item, TBytesView access);
// get-request-next: 02, invoke id, the number of the last block received.
void BuildGetRequestNext(std::vector<uint8_t>& out, uint8_t invokeId, uint32_t block);
// action-request-next-pblock: 02, invoke id, the number of the last reply
// block received.
void BuildActionRequestNext(std::vector<uint8_t>& out, uint8_t invokeId, uint32_t block);

// SET and ACTION send an item's data (the value, the method's parameter)
// whole when the request fits the PDU size, else in blocks numbered from 1.
// What one attempt keeps from request to request:
struct TDataTransfer {
    uint8_t InvokeId = 0;        // of the attempt's first request, kept by every block
    uint32_t Block = 1;          // number of the next block
    bool BlockTransfer = false;  // the data go in blocks
    bool LastSent = false;       // the request that ends the data has been built
    size_t Sent = 0;             // data bytes built into requests so far
};
// Builds the next request of an item into out (cleared first). tag:
// kSetRequest (its head carries 00, or 01 and the access selection) or
// kActionRequest. The first request takes the next invoke id from counter.
// Whole (set-request-normal, action-request-normal) when kRequestHeader, the
// head and the data fit maxPdu; else the first block
// (set-request-with-first-datablock, action-request-with-first-pblock: the
// head, then the block) and the later blocks (-with-datablock, -with-pblock:
// request type and invoke id, then the block): last-block byte, block number,
// raw-data length and at most maxPdu - P - 8 data bytes, P being
// kRequestHeader and what comes before the last-block byte. placed tells
// where in out the item's data lie. Raises the head of the service (Set
// error, Action error) with "Overflow" for data of more than kMaxItemData
// bytes and "PDU size too short" for a block that could carry no data, and
// "Buffer error: Overflow" when out would grow beyond room bytes; a failure
// leaves the state as far as the request got.
void BuildDataRequest(std::vector<uint8_t>& out, uint8_t tag, uint8_t& counter, TDataTransfer& state,
                      const TItemRef& item, TBytesView access, TBytesView data, uint16_t maxPdu, size_t room,
                      TSecretRange& placed);

// A GET response: get-response-normal (01) or get-response-with-datablock (02).
struct TGetResponse {
    uint8_t Choice = 0;
    uint8_t InvokeId = 0;
    bool LastBlock = true;  // 02: the last-block byte is not 0
    uint32_t Block = 0;     // 02: the block number
    uint8_t Result = 0;     // 0: data follow; else the choice of a data-access-result
    uint8_t Code = 0;       // with Result: the data-access-result
    // 01: every byte after the result; 02: the block's raw data (none behind
    // a data-access-result other than 1 and 0).
    TBytesView Data;
};
TGetResponse ParseGetResponse(TBytesView reply);

// A SET response: set-response-normal (01), set-response-datablock (02) or
// set-response-last-datablock (03).
struct TSetResponse {
    uint8_t Choice = 0;
    uint8_t InvokeId = 0;
    uint8_t Result = 0;    // 01, 03: the data-access-result (0 success; nothing read behind another)
    uint32_t Block = 0;    // 02, 03: the block number
    size_t Trailing = 0;   // 01: bytes behind the result
};
TSetResponse ParseSetResponse(TBytesView reply);

// An ACTION response: action-response-normal (01), action-response-with-pblock
// (02) or action-response-next-pblock (04).
struct TActionResponse {
    enum class TReturn : uint8_t { None, Data, AccessResult };
    uint8_t Choice = 0;
    uint8_t InvokeId = 0;
    uint8_t Result = 0;     // 01: the action result (0 success; nothing read behind another)
    TReturn Return = TReturn::None;  // 01: the return parameters
    uint8_t Code = 0;       // 01 with an AccessResult: its data-access-result
    bool LastBlock = true;  // 02: the last-block byte is not 0
    uint32_t Block = 0;     // 02, 04: the block number
    // 01 with Data: every byte after the return choice; 02: the block's raw data.
    TBytesView Data;
};
TActionResponse ParseActionResponse(TBytesView reply);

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
