/*
 * Encodes and decodes the APDUs the DLMS client exchanges, without any I/O. BuildAarq writes the
 * association request in BER form and ParseAare reads the meter's answer into TAssociationParams
 * and an outcome. The GET, SET and ACTION builders write requests through a writer that raises on
 * outgrowing its room, and BuildDataRequest cuts SET and ACTION data into blocks across calls that
 * share one TDataTransfer. The response parsers read through a bounds-checked reader that raises
 * "Response error: Incorrect" on any overrun. The remaining functions turn error codes into texts
 * taken from GetCommText, or into the error record of a result vector.
 */
#include "Dlms_apdu.h"

#include <algorithm>
#include <cstring>

#include "Dlms_data_type.h"
#include "Dlms_text.h"
#include "Text_codec.h"

namespace apdu {
namespace {

using K = TTextKey;

// Application context name: joint-iso-ccitt(2) country(16) country-name(756)
// identified-organization(5) DLMS-UA(8) application-context(1) context(c).
constexpr uint8_t kContextNamePrefix[] = {0x06, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x01};
// Mechanism name: ... DLMS-UA(8) authentication-mechanism-name(2) mechanism(m).
constexpr uint8_t kMechanismNamePrefix[] = {0x60, 0x85, 0x74, 0x05, 0x08, 0x02};
// xDLMS InitiateRequest without dedicated key, response-allowed at its default,
// no quality of service, DLMS version 6, conformance block 00 7E 1F.
constexpr uint8_t kInitiateRequest[] = {0x01, 0x00, 0x00, 0x00, 0x06, 0x5F, 0x1F, 0x04, 0x00, 0x00, 0x7E, 0x1F};
// The same three bytes that end kInitiateRequest; BuildAarq copies them into the request record so
// it shows the conformance it proposed.
constexpr uint8_t kConformance[3] = {0x00, 0x7E, 0x1F};
// VAA names of the InitiateResponse: logical-name and short-name referencing.
constexpr uint16_t kVaaLogicalName = 0x0007;
constexpr uint16_t kVaaShortName = 0xFA00;

// Appends n bytes from p; n of zero appends nothing.
void Append(std::vector<uint8_t>& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }

// One BER element: tag, length, content already built.
void AppendElement(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& content) {
    // Callers pass only single-byte tags; the length follows in the short or long form
    // AppendBerLength picks.
    out.push_back(tag);
    AppendBerLength(out, content.size());
    Append(out, content.data(), content.size());
}

// Reads a BER length at pos and advances pos behind it: the short form (below 80), or 81 or 82
// followed by one or two length bytes. Returns false on a missing byte, on 80 and on any longer
// form, and pos is then not meaningful.
bool ReadBerLength(const uint8_t* p, size_t end, size_t& pos, size_t& length) {
    if (pos >= end) return false;
    const uint8_t b = p[pos++];
    if (b < 0x80) {
        length = b;
        return true;
    }
    const size_t count = b & 0x7F;
    // Example: 82 01 2C gives count 2 and length 0x012C = 300; 83 with three length bytes fails.
    if (count == 0 || count > 2 || pos + count > end) return false;
    length = 0;
    for (size_t k = 0; k < count; ++k) length = (length << 8) | p[pos++];
    return true;
}

// The InitiateResponse inside the user-information octet string: 08, no
// quality of service, version, conformance (5F 1F or 5F, 04 00 and three
// bytes), server max receive PDU size and VAA name.
bool ParseInitiateResponse(const uint8_t* p, size_t n, TAssociationParams& response) {
    // need(k) asks whether k more bytes remain from pos, so no index below reads past n.
    size_t pos = 0;
    auto need = [&](size_t k) { return pos + k <= n; };
    if (!need(3) || p[0] != 0x08 || p[1] != 0x00) return false;
    const uint8_t version = p[2];
    pos = 3;
    if (!need(1) || p[pos] != 0x5F) return false;
    ++pos;
    // The 1F after 5F is optional; both forms are accepted and then nine bytes must follow.
    if (need(1) && p[pos] == 0x1F) ++pos;
    if (!need(9) || p[pos] != 0x04 || p[pos + 1] != 0x00) return false;
    pos += 2;
    const uint8_t* conformance = p + pos;
    pos += 3;
    const uint16_t pdu = static_cast<uint16_t>((p[pos] << 8) | p[pos + 1]);
    const uint16_t vaa = static_cast<uint16_t>((p[pos + 2] << 8) | p[pos + 3]);
    pos += 4;
    // The contents must end exactly after the VAA name; a longer or shorter InitiateResponse is
    // rejected and response stays untouched.
    if (pos != n) return false;
    response.DLMSVersion = version;
    std::memcpy(response.Conformance, conformance, 3);
    response.MaxPDU = pdu;
    response.VAAName = vaa;
    return true;
}

// The head's text, a colon and a space, then a.
std::string Join3(const K& head, const std::string& a) { return GetCommText(head) + ": " + a; }

}  // namespace

// Short form below 80, else 81 and one byte, else 82 and two bytes high first. Example: 100 gives
// 64; 200 gives 81 C8; 300 gives 82 01 2C.
void AppendBerLength(std::vector<uint8_t>& out, size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
    } else if (length <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(length));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(length));
    }
}

// Appends to out the AARQ's length and contents (the tag is not written here), fills request with
// what was proposed, and sets secret to where the password lies in out, or leaves it empty.
void BuildAarq(std::vector<uint8_t>& out, const TAarqInput& in, TAssociationParams& request, TSecretRange& secret) {
    request.Reset();
    request.Result = 1;
    request.DLMSVersion = 6;
    request.Mechanism = in.Mechanism;
    request.Ciphering = in.Ciphering;
    request.ApplicationContext = in.Ciphering ? 3 : 1;
    request.MaxPDU = in.MaxSendPdu;
    // Cleared first so that a request without a password never carries a range left from a
    // previous call.
    secret = TSecretRange();

    const bool highLevel = in.Mechanism >= 2 && in.Mechanism <= 7;
    // Mechanisms 2 to 7 send a 16-byte authentication value; the challenge is copied only when the
    // caller gave one.
    if (highLevel && in.Challenge) std::memcpy(request.AuthenticationValue, in.Challenge, 16);

    std::vector<uint8_t> body;
    // application-context-name
    std::vector<uint8_t> element(std::begin(kContextNamePrefix), std::end(kContextNamePrefix));
    element.push_back(static_cast<uint8_t>(request.ApplicationContext));
    AppendElement(body, 0xA1, element);
    request.HasApplicationContextName = true;

    // calling-AP-title: the system title (manufacturer ID and a serial number)
    if (in.Ciphering || in.Mechanism == 5 || in.Mechanism == 6 || in.Mechanism == 7) {
        // An octet string of eight bytes: the first three characters of ManufacturerID, padded
        // with 20 where it is shorter, then a fixed five-byte serial.
        element = {0x04, 0x08};
        for (size_t k = 0; k < 3; ++k)
            element.push_back(k < in.ManufacturerID.size() ? static_cast<uint8_t>(in.ManufacturerID[k]) : 0x20);
        const uint8_t serial[] = {0x00, 0x00, 0x00, 0x00, 0x01};
        Append(element, serial, sizeof serial);
        AppendElement(body, 0xA6, element);
        request.HasCallingAPTitle = true;
    }

    // Offset of the password inside body; it becomes an offset inside out only once the length
    // prefix is written at the end.
    size_t secretInBody = 0;
    if (in.Mechanism != 0) {
        // sender-acse-requirements: the authentication functional unit
        AppendElement(body, 0x8A, {0x07, 0x80});
        element.assign(std::begin(kMechanismNamePrefix), std::end(kMechanismNamePrefix));
        element.push_back(static_cast<uint8_t>(in.Mechanism));
        AppendElement(body, 0x8B, element);
        // calling-authentication-value: charstring [0]
        if (in.Mechanism == 1) {
            // Built by hand rather than with AppendElement so the password's place is known.
            // Example: body of 40 bytes, an 8-byte password: AC and its length bring body to 42,
            // offset is 2, so the password starts at body[44].
            element = {0x80};
            AppendBerLength(element, in.Password.size());
            const size_t offset = element.size();
            element.insert(element.end(), in.Password.begin(), in.Password.end());
            body.push_back(0xAC);
            AppendBerLength(body, element.size());
            secretInBody = body.size() + offset;
            secret.Length = in.Password.size();
            Append(body, element.data(), element.size());
        } else {
            // Every mechanism other than 0 and 1 sends the 16 bytes of AuthenticationValue as the
            // value.
            element = {0x80, 0x10};
            Append(element, request.AuthenticationValue, 16);
            AppendElement(body, 0xAC, element);
        }
        request.HasACSERequirements = true;
        request.HasMechanismName = true;
        request.HasAuthenticationValue = true;
        // Records only whether a password was configured, not its bytes.
        request.PasswordPresent = !in.Password.empty();
    }

    // user-information: the xDLMS InitiateRequest in an octet string
    if (!in.Ciphering) {
        // A ciphered request carries no user-information element here; otherwise the octet string
        // holds the fixed InitiateRequest and the client's receive size, high byte first.
        element = {0x04, static_cast<uint8_t>(sizeof kInitiateRequest + 2)};
        Append(element, kInitiateRequest, sizeof kInitiateRequest);
        element.push_back(static_cast<uint8_t>(in.MaxReceivePdu >> 8));
        element.push_back(static_cast<uint8_t>(in.MaxReceivePdu));
        AppendElement(body, 0xBE, element);
        std::memcpy(request.Conformance, kConformance, 3);
        request.HasUserInformation = true;
        request.HasInitiate = true;
    }

    AppendBerLength(out, body.size());
    // The body's length prefix precedes it in out, so the password's offset is out's size before
    // the body plus its place in the body.
    if (secret.Length) secret.Offset = out.size() + secretInBody;
    Append(out, body.data(), body.size());
}

// p starts at the AARE's length byte, behind its tag. Fills response from the elements it
// recognises and extras with the server challenge and the send limit.
TAareOutcome ParseAare(const uint8_t* p, size_t n, const TAssociationParams& request, TAssociationParams& response,
                       TAareExtras& extras) {
    // Every Has flag is cleared first so that an element missing from this AARE never shows the
    // value of a previous one.
    response.PasswordPresent = false;
    response.HasApplicationContextName = response.HasCallingAPTitle = response.HasResult = false;
    response.HasResultSourceDiagnostic = response.HasACSERequirements = false;
    response.HasAuthenticationValue = response.HasMechanismName = false;
    response.HasUserInformation = response.HasInitiate = false;
    response.Mechanism = 0;
    response.ApplicationContext = 1;
    extras.ServerChallengeLength = 0;

    size_t pos = 0;
    size_t length = 0;
    // The outer length must cover exactly the n bytes given; a shorter or longer AARE is
    // malformed.
    if (!ReadBerLength(p, n, pos, length) || pos + length != n) return TAareOutcome::Malformed;
    const size_t end = n;
    while (pos < end) {
        const uint8_t tag = p[pos++];
        size_t len = 0;
        // Each element's content must lie inside the AARE; an element of a recognised tag whose
        // contents have another shape is skipped and its flag stays cleared.
        if (!ReadBerLength(p, end, pos, len) || pos + len > end) return TAareOutcome::Malformed;
        const uint8_t* c = p + pos;
        switch (tag) {
        case 0xA1:  // application-context-name
            if (len == 9 && std::memcmp(c, kContextNamePrefix, 8) == 0 && c[8] >= 1 && c[8] <= 4) {
                response.ApplicationContext = c[8];
                response.HasApplicationContextName = true;
            }
            break;
        case 0xA2:  // result
            if (len == 3 && c[0] == 0x02 && c[1] == 0x01) {
                response.Result = c[2];
                response.HasResult = true;
            }
            break;
        case 0xA3:  // result-source-diagnostic: acse-service-user [1] or -provider [2]
            if (len == 5 && (c[0] == 0xA1 || c[0] == 0xA2) && c[1] == 0x03 && c[2] == 0x02 && c[3] == 0x01) {
                response.Diagnostic = c[4];
                response.HasResultSourceDiagnostic = true;
            }
            break;
        case 0x88:  // responder-acse-requirements
            if (len == 2 && c[0] == 0x07 && c[1] == 0x80) response.HasACSERequirements = true;
            break;
        case 0x89:  // mechanism-name
            if (len == 7 && std::memcmp(c, kMechanismNamePrefix, 6) == 0 && c[6] <= 7) {
                response.Mechanism = c[6];
                response.HasMechanismName = true;
            }
            break;
        case 0xAA:  // responding-authentication-value
            // The authentication value is taken only after a mechanism-name other than 0, so the
            // element order matters; at most 16 bytes fit ServerChallenge.
            if (response.HasMechanismName && response.Mechanism != 0 && len >= 2 && c[0] == 0x80 && c[1] <= 16 &&
                static_cast<size_t>(c[1]) + 2 == len) {
                std::memcpy(extras.ServerChallenge, c + 2, c[1]);
                extras.ServerChallengeLength = c[1];
                response.HasAuthenticationValue = true;
            }
            break;
        case 0xBE:  // user-information: an octet string holding the InitiateResponse
            if (len >= 2 && c[0] == 0x04 && static_cast<size_t>(c[1]) + 2 == len &&
                ParseInitiateResponse(c + 2, c[1], response)) {
                // The send limit is the smaller of the two sides' sizes even where the VAA name
                // below does not match.
                extras.SendLimit = std::min(response.MaxPDU, request.MaxPDU);
                const bool logicalName = response.ApplicationContext == 1 || response.ApplicationContext == 3;
                if ((logicalName && response.VAAName == kVaaLogicalName) ||
                    (!logicalName && response.VAAName == kVaaShortName)) {
                    response.HasUserInformation = true;
                    response.HasInitiate = true;
                }
            }
            break;
        default:
            break;
        }
        pos += len;
    }

    // An AARE must carry context, result and diagnostic whatever its result.
    if (!response.HasApplicationContextName || !response.HasResult || !response.HasResultSourceDiagnostic)
        return TAareOutcome::Malformed;
    // A rejection needs no user information to be understood as one.
    if (response.Result != 0) return TAareOutcome::Rejected;
    if (!response.HasInitiate) return TAareOutcome::Malformed;
    // The client carries out only no authentication and the password: an
    // answer that names a higher mechanism (a challenge the client would have
    // to answer) is never an established association.
    if (response.HasMechanismName && response.Mechanism >= 2) return TAareOutcome::Malformed;
    // Mechanism 1 must match the one requested; mechanism 0 is accepted against a password
    // request.
    if (response.HasMechanismName && response.Mechanism != 0 && response.Mechanism != request.Mechanism)
        return TAareOutcome::Malformed;
    // The client speaks logical names only: an acceptance in another
    // application context than the one requested is no usable association.
    if (response.ApplicationContext != request.ApplicationContext) return TAareOutcome::Malformed;
    return TAareOutcome::Accepted;
}

// p starts at the LLC header and tag (E6 E7 00 C4); returns the offset at which a GET reply's
// value bytes begin, or kNoValue when the reply carries none. A reply too short to decide gets the
// earliest place its value could start.
size_t GetReplyValueStart(const uint8_t* p, size_t n) {
    constexpr size_t kNormalValue = 7;  // E6 E7 00 C4 01 id 00
    constexpr size_t kBlockResult = 11;  // E6 E7 00 C4 02 id last nn nn nn nn
    if (n < 4) return kNormalValue;
    if (p[3] != kGetResponse) return kNoValue;
    if (n < 5) return kNormalValue;
    // Normal reply: the value follows a result byte of 00; any other result carries an access
    // code, not a value.
    if (p[4] == 0x01) {
        if (n < 7) return kNormalValue;
        return p[6] == 0x00 ? kNormalValue : kNoValue;
    }
    if (p[4] != 0x02) return kNormalValue;  // no other reply is expected: hidden from the first place a value can be
    if (n <= kBlockResult + 1) return kBlockResult + 2;
    // Block reply: byte 11 is 00 for raw data. The length byte follows; above 80 it announces that
    // many more length bytes. Example: 82 places the value at 11 + 2 + 2 = 15; 80 itself is a
    // length of 128 and places it at 13.
    if (p[kBlockResult] != 0x00) return kNoValue;
    const uint8_t b = p[kBlockResult + 1];
    return kBlockResult + 2 + (b > 0x80 ? b - 0x80u : 0u);
}

// ------------------------------------------------------------ GET, SET, ACTION

namespace {

[[noreturn]] void Incorrect() { Raise(txt::ResponseError, txt::Incorrect); }

// Appends to a request that may not outgrow room bytes.
class TRequestWriter {
public:
    TRequestWriter(std::vector<uint8_t>& out, size_t room) : out_(out), room_(room) {}
    void Byte(uint8_t b) { Bytes(&b, 1); }
    void Word(uint16_t w) {
        const uint8_t b[] = {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)};
        Bytes(b, 2);
    }
    void DWord(uint32_t d) {
        const uint8_t b[] = {static_cast<uint8_t>(d >> 24), static_cast<uint8_t>(d >> 16), static_cast<uint8_t>(d >> 8),
                             static_cast<uint8_t>(d)};
        Bytes(b, 4);
    }
    void Bytes(const uint8_t* p, size_t n) {
        // Written as two comparisons so that size plus n can never wrap; a room of SIZE_MAX leaves
        // a request unbounded.
        if (n > room_ || out_.size() > room_ - n) Raise(txt::BufferError, txt::Overflow);
        out_.insert(out_.end(), p, p + n);
    }

private:
    std::vector<uint8_t>& out_;
    size_t room_;
};

// The attribute or method descriptor: class id, logical name, index.
void PutDescriptor(TRequestWriter& w, const TItemRef& item) {
    static const uint8_t kNoName[6] = {};
    w.Word(item.ClassId);
    // An item without a logical name is sent with six zero bytes.
    w.Bytes(item.LogicalName ? item.LogicalName : kNoName, 6);
    w.Byte(item.Index);
}

// Reads a response front to back; reading past its end is an incorrect response.
class TReplyReader {
public:
    explicit TReplyReader(TBytesView reply) : reply_(reply) {}
    uint8_t Byte() {
        if (pos_ >= reply_.size()) Incorrect();
        return reply_[pos_++];
    }
    uint32_t DWord() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 8) | Byte();
        return v;
    }
    // A raw-data length in the A-XDR length form (at most four bytes of length).
    uint32_t RawLength() {
        const uint8_t b = Byte();
        // Values up to 80 are the length itself, so 80 means 128; 81 to 84 announce one to four
        // length bytes, anything larger is incorrect.
        if (b <= 0x80) return b;
        const int count = b - 0x80;
        if (count > 4) Incorrect();
        uint32_t n = 0;
        for (int k = 0; k < count; ++k) n = (n << 8) | Byte();
        return n;
    }
    TBytesView Take(size_t n) {
        // n comes from the reply, so it is checked against the bytes left before the view is cut.
        if (n > Left()) Incorrect();
        const TBytesView part = reply_.subspan(pos_, n);
        pos_ += n;
        return part;
    }
    TBytesView Rest() { return Take(Left()); }
    size_t Left() const { return reply_.size() - pos_; }

private:
    TBytesView reply_;
    size_t pos_ = 0;
};

// Request types of SET and ACTION: whole, first block, later block.
struct TRequestTypes {
    uint8_t Normal, FirstBlock, Block;
};

}  // namespace

void BuildGetRequest(std::vector<uint8_t>& out, uint8_t invokeId, const TItemRef& item, TBytesView access) {
    TRequestWriter w(out, SIZE_MAX);
    w.Byte(0x01);  // get-request-normal
    w.Byte(invokeId);
    PutDescriptor(w, item);
    if (access.empty()) {
        w.Byte(0x00);
    } else {
        w.Byte(0x01);
        w.Bytes(access.data(), access.size());
    }
}

void BuildGetRequestNext(std::vector<uint8_t>& out, uint8_t invokeId, uint32_t block) {
    TRequestWriter w(out, SIZE_MAX);
    w.Byte(0x02);  // get-request-next
    w.Byte(invokeId);
    w.DWord(block);
}

void BuildActionRequestNext(std::vector<uint8_t>& out, uint8_t invokeId, uint32_t block) {
    TRequestWriter w(out, SIZE_MAX);
    w.Byte(0x02);  // action-request-next-pblock
    w.Byte(invokeId);
    w.DWord(block);
}

// Builds the next SET (tag kSetRequest) or ACTION request of one item into out, which it clears
// first. The first call, with BlockTransfer unset, takes a new invoke id from counter and sends
// the whole data if it fits maxPdu; otherwise it turns into the first block. Later calls send
// later blocks. placed tells where in out the data bytes of this request lie.
void BuildDataRequest(std::vector<uint8_t>& out, uint8_t tag, uint8_t& counter, TDataTransfer& s,
                      const TItemRef& item, TBytesView access, TBytesView data, uint16_t maxPdu, size_t room,
                      TSecretRange& placed) {
    const bool set = tag == kSetRequest;
    const TTextKey& head = set ? txt::SetError : txt::ActionError;
    const TRequestTypes types = set ? TRequestTypes{0x01, 0x02, 0x03} : TRequestTypes{0x01, 0x04, 0x06};
    const size_t d = data.size();
    const int64_t m = maxPdu;
    out.clear();
    placed = TSecretRange();
    // Data above kMaxItemData is refused before anything is written.
    if (d > kMaxItemData) Raise(head, txt::Overflow);
    TRequestWriter w(out, room);
    int64_t p;
    if (!s.BlockTransfer) {
        counter = NextInvokeId(counter);
        s.InvokeId = counter;
        w.Byte(types.Normal);
        w.Byte(s.InvokeId);
        PutDescriptor(w, item);
        if (set) {
            if (access.empty()) {
                w.Byte(0x00);
            } else {
                w.Byte(0x01);
                w.Bytes(access.data(), access.size());
            }
        }
        // p is the size of the APDU so far counted with kRequestHeader, compared against maxPdu.
        p = kRequestHeader + static_cast<int64_t>(out.size());
        if (p + static_cast<int64_t>(d) <= m) {
            s.LastSent = true;
            placed = TSecretRange{out.size(), d};
            w.Bytes(data.data(), d);
            s.Sent = d;
        } else {
            s.BlockTransfer = true;
            // The descriptor (and selector) stay in place; only the request type turns into the
            // first-block type.
            out[0] = types.FirstBlock;
        }
    } else {
        w.Byte(types.Block);
        w.Byte(s.InvokeId);
        p = kRequestHeader + static_cast<int64_t>(out.size());
    }
    if (!s.BlockTransfer) return;
    const int64_t rest = static_cast<int64_t>(d - s.Sent);
    int64_t c;
    // Example: m of 128, p of 20, 300 bytes to go: 20 + 300 + 8 exceeds 128, so the block is not
    // the last and carries c = 128 - 20 - 8 = 100 bytes, leaving 200 for later calls.
    if (p + rest + 8 <= m) {
        w.Byte(0x01);
        c = rest;
        s.LastSent = true;
    } else {
        w.Byte(0x00);
        c = m - p - 8;
    }
    // A block must carry data; nothing is ever sent cut to a wrapped size.
    if (c < 1) Raise(head, txt::PDUSizeTooShort);
    // s.Block is sent as it stands; this function does not advance it.
    w.DWord(s.Block);
    std::vector<uint8_t> length;
    EncodeLength(length, static_cast<uint32_t>(c));
    w.Bytes(length.data(), length.size());
    // Records the data's place before it is written, so placed covers exactly the c bytes of this
    // block.
    placed = TSecretRange{out.size(), static_cast<size_t>(c)};
    w.Bytes(data.data() + s.Sent, static_cast<size_t>(c));
    s.Sent += static_cast<size_t>(c);
}

// Reads a normal (choice 1) or block (choice 2) GET response behind the reply tag; any other
// choice or a reply too short raises the incorrect-response error.
TGetResponse ParseGetResponse(TBytesView reply) {
    TReplyReader in(reply);
    TGetResponse r;
    r.Choice = in.Byte();
    if (r.Choice != 0x01 && r.Choice != 0x02) Incorrect();
    r.InvokeId = in.Byte();
    if (r.Choice == 0x02) {
        r.LastBlock = in.Byte() != 0;
        r.Block = in.DWord();
    }
    r.Result = in.Byte();
    // A non-zero result byte is followed by a code; only result 1 with code 0 reads on to a value,
    // as CheckDataAccessResult treats it.
    if (r.Result != 0) {
        r.Code = in.Byte();
        // A data-access-result that fails the item: nothing behind it counts.
        if (r.Result != 1 || r.Code != 0) return r;
    }
    // A normal reply's value is all that is left; a block carries a length-prefixed part of the
    // value.
    r.Data = r.Choice == 0x01 ? in.Rest() : in.Take(in.RawLength());
    return r;
}

TSetResponse ParseSetResponse(TBytesView reply) {
    TReplyReader in(reply);
    TSetResponse r;
    r.Choice = in.Byte();
    if (r.Choice < 0x01 || r.Choice > 0x03) Incorrect();
    r.InvokeId = in.Byte();
    // Choice 2 carries only a block number; choices 1 and 3 carry a result first, and a failing
    // result ends the parse there.
    if (r.Choice != 0x02) {
        r.Result = in.Byte();
        if (r.Result != 0) return r;
    }
    if (r.Choice == 0x01)
        r.Trailing = in.Left();
    else
        r.Block = in.DWord();
    return r;
}

TActionResponse ParseActionResponse(TBytesView reply) {
    TReplyReader in(reply);
    TActionResponse r;
    r.Choice = in.Byte();
    // Only choices 1, 2 and 4 are understood; choice 4 carries only a block number.
    if (r.Choice != 0x01 && r.Choice != 0x02 && r.Choice != 0x04) Incorrect();
    r.InvokeId = in.Byte();
    switch (r.Choice) {
    case 0x01: {
        r.Result = in.Byte();
        if (r.Result != 0) return r;
        // The return parameters are optional: 00 means none, 01 a following choice of data (00) or
        // an access code (01).
        const uint8_t present = in.Byte();
        if (present == 0x00) return r;
        if (present != 0x01) Incorrect();
        const uint8_t returned = in.Byte();
        if (returned == 0x00) {
            r.Return = TActionResponse::TReturn::Data;
            r.Data = in.Rest();
        } else if (returned == 0x01) {
            r.Return = TActionResponse::TReturn::AccessResult;
            r.Code = in.Byte();
        } else {
            Incorrect();
        }
        return r;
    }
    case 0x02:
        r.LastBlock = in.Byte() != 0;
        r.Block = in.DWord();
        r.Data = in.Take(in.RawLength());
        return r;
    default:
        r.Block = in.DWord();
        return r;
    }
}

// Choices 0 to 7 and 9 carry an enumeration that has a table in ConfirmedServiceErrorText; 8 and
// 10 and above are named without one.
bool ServiceErrorChoiceHasEnum(uint8_t choice) { return choice <= 7 || choice == 9; }

// Builds "Service error: service - choice - enumeration" in the texts GetCommText gives. Service
// numbers other than 1, 5 and 6 and choices past the table are Unknown; a negative enumeration
// leaves the last part out.
std::string ConfirmedServiceErrorText(uint8_t service, uint8_t choice, int enumeration) {
    static constexpr K kUnknown{"Interface/UnknownText", "Unknown"};
    static constexpr K kOther{"Interface/OtherText", "Other"};
    static constexpr K kInitiate{"Interface/InitiateText", "Initiate"};
    static constexpr K kLoadingDataSet{"Interface/LoadingDataSetText", "Loading data set"};
    static constexpr K kHardwareFault{"Interface/HardwareFaultText", "Hardware fault"};

    const K* serviceText = &kUnknown;
    if (service == 1) serviceText = &kInitiate;
    else if (service == 5) { static constexpr K k{"Interface/ReadText", "Read"}; serviceText = &k; }
    else if (service == 6) { static constexpr K k{"Interface/WriteText", "Write"}; serviceText = &k; }

    static constexpr K kChoices[] = {
        {"Interface/ApplicationText", "Application"},
        {"Interface/HardwareText", "Hardware"},
        {"Interface/VDEStateText", "VDE state"},
        {"Interface/ServiceText", "Service"},
        {"Interface/DefinitionText", "Definition"},
        {"Interface/AccessText", "Access"},
        {"Interface/InitiateText", "Initiate"},
        {"Interface/LoadingDataSetText", "Loading data set"},
        {"Interface/ChangeScopeText", "Change scope"},
        {"Interface/TaskText", "Task"},
        {"Interface/OtherText", "Other"},
    };
    const K& choiceText = choice < std::size(kChoices) ? kChoices[choice] : kUnknown;

    std::string text = GetCommText(txt::ServiceError) + ": " + GetCommText(*serviceText) + " - " + GetCommText(choiceText);
    if (!ServiceErrorChoiceHasEnum(choice) || enumeration < 0) return text;

    // Enumerations per choice, from value 1 on; 0 is "Other" under every choice.
    static constexpr K kApplication[] = {
        {"Interface/TimeElapsedText", "Time elapsed"},
        {"Interface/UnreachableText", "Unreachable"},
        {"Interface/ReferenceInvalidText", "Reference invalid"},
        {"Interface/ContextUnsupportedText", "Context unsupported"},
        {"Interface/ProviderCommunicationErrorText", "Provider communication error"},
        {"Interface/DecipheringErrorText", "Deciphering error"},
    };
    static constexpr K kHardware[] = {
        {"Interface/MemoryUnavailableText", "Memory unavailable"},
        {"Interface/ProcessorResourceUnavailableText", "Processor resource unavailable"},
        {"Interface/MassStorageUnavailableText", "Mass storage unavailable"},
        {"Interface/OtherResourceUnavailableText", "Other resource unavailable"},
    };
    static constexpr K kVdeState[] = {
        {"Interface/NoDLMSContextText", "No DLMS context"},
        kLoadingDataSet,
        {"Interface/StatusNoChangeText", "Status no change"},
        {"Interface/StatusInoperableText", "Status inoperable"},
    };
    static constexpr K kService[] = {
        {"Interface/PDUSizeText", "PDU size"},
        {"Interface/UnsupportedText", "Unsupported"},
    };
    static constexpr K kDefinition[] = {
        {"Interface/ObjectUndefinedText", "Object undefined"},
        {"Interface/ObjectClassInconsistentText", "Object class inconsistent"},
        {"Interface/ObjectAttributeInconsistentText", "Object attribute inconsistent"},
    };
    static constexpr K kAccess[] = {
        {"Interface/ScopeOfAccessViolatedText", "Scope of access violated"},
        {"Interface/ObjectAccessViolatedText", "Object access violated"},
        kHardwareFault,
        {"Interface/ObjectUnavailableText", "Object unavailable"},
    };
    static constexpr K kInitiateEnum[] = {
        {"Interface/DLMSVersionTooLowText", "DLMS version too low"},
        {"Interface/IncompatibleConformanceText", "Incompatible conformance"},
        {"Interface/PDUSizeTooShortText", "PDU size too short"},
        {"Interface/RefusedByTheVDEHandlerText", "Refused by the VDE handler"},
    };
    static constexpr K kLoadDataSet[] = {
        {"Interface/PrimitiveOutOfSequenceText", "Primitive out of sequence"},
        {"Interface/NotLoadableText", "Not loadable"},
        {"Interface/DatasetSizeTooLargeText", "Dataset size too large"},
        {"Interface/NotAwaitedSegmentText", "Not awaited segment"},
        {"Interface/InterpretationFailureText", "Interpretation failure"},
        {"Interface/StorageFailureText", "Storage failure"},
        {"Interface/DataSetNotReadyText", "Data set not ready"},
    };
    static constexpr K kTask[] = {
        {"Interface/NoRemoteControlText", "No remote control"},
        {"Interface/TIStoppedText", "TI stopped"},
        {"Interface/TIRunningText", "TI running"},
        {"Interface/TIUnusableText", "TI unusable"},
    };
    struct Table {
        const K* rows;
        size_t count;
    };
    static constexpr Table kTables[10] = {
        {kApplication, std::size(kApplication)}, {kHardware, std::size(kHardware)},
        {kVdeState, std::size(kVdeState)},       {kService, std::size(kService)},
        {kDefinition, std::size(kDefinition)},   {kAccess, std::size(kAccess)},
        {kInitiateEnum, std::size(kInitiateEnum)}, {kLoadDataSet, std::size(kLoadDataSet)},
        {nullptr, 0},                            {kTask, std::size(kTask)},
    };
    // Only reached for choices 0 to 7 and 9, so the index stays inside the ten tables; choice 8's
    // empty table is never selected.
    const Table& table = kTables[choice];
    const K* enumText = &kUnknown;
    // Enumeration 0 is Other; 1 takes the table's first row; a value past the table is Unknown.
    // Example: choice 5 (Access) with enumeration 2 gives "Object access violated".
    if (enumeration == 0) enumText = &kOther;
    else if (static_cast<size_t>(enumeration) <= table.count) enumText = &table.rows[enumeration - 1];
    return text + " - " + GetCommText(*enumText);
}

std::string ExceptionResponseText(uint8_t stateError, uint8_t serviceError) {
    static constexpr K kUnknown{"Interface/UnknownText", "Unknown"};
    static constexpr K kStates[] = {
        {"Interface/ServiceNotAllowedText", "Service not allowed"},
        {"Interface/ServiceUnknownText", "Service unknown"},
    };
    static constexpr K kServices[] = {
        {"Interface/OperationNotPossibleText", "Operation not possible"},
        {"Interface/ServiceNotSupportedText", "Service not supported"},
        {"Interface/OtherText", "Other"},
    };
    // States 1 and 2 and services 1 to 3 are named; any other value shows Unknown.
    const K& state = stateError >= 1 && stateError <= 2 ? kStates[stateError - 1] : kUnknown;
    const K& service = serviceError >= 1 && serviceError <= 3 ? kServices[serviceError - 1] : kUnknown;
    return GetCommText(txt::ExceptionResponse) + ": " + GetCommText(state) + " - " + GetCommText(service);
}

std::string DataAccessResultText(uint8_t code) {
    static constexpr K kUndefined{"Interface/UndefinedErrorText", "Undefined error"};
    static constexpr K kCodes[] = {
        {"", ""},
        {"Interface/HardwareFaultText", "Hardware fault"},
        {"Interface/TemporaryFailureText", "Temporary failure"},
        {"Interface/ReadWriteDeniedText", "Read/Write denied"},
        {"Interface/ObjectUndefinedText", "Object undefined"},
        kUndefined, kUndefined, kUndefined, kUndefined,
        {"Interface/ObjectClassInconsistentText", "Object class inconsistent"},
        kUndefined,
        {"Interface/ObjectUnavailableText", "Object unavailable"},
        {"Interface/TypeUnmatchedText", "Type unmatched"},
        {"Interface/ScopeOfAccessViolatedText", "Scope of access violated"},
        {"Interface/DataBlockUnavailableText", "Data block unavailable"},
        {"Interface/LongGetAbortedText", "Long Get aborted"},
        {"Interface/NoLongGetInProgressText", "No Long Get in progress"},
        {"Interface/LongSetAbortedText", "LongSet aborted"},
        {"Interface/NoLongSetInProgressText", "No Long Set in progress"},
        {"Interface/DataBlockNumberInvalidText", "Data block number invalid"},
    };
    static constexpr K kOtherReason{"Interface/OtherReasonText", "Other reason"};
    // Code 0 and codes past the table other than 250 show the undefined text, as do the gaps
    // inside it.
    const K* text = &kUndefined;
    if (code >= 1 && code < std::size(kCodes)) text = &kCodes[code];
    else if (code == 250) text = &kOtherReason;
    return Join3(txt::AccessError, GetCommText(*text));
}

// Appends the error entry of a result vector: the record tag, a one-byte count and the message's
// UTF-16 units high byte first, capped at kMaxErrorRecordUnits.
void AppendErrorRecord(std::vector<uint8_t>& out, const std::string& message) {
    const std::u16string units = textcodec::Utf8ToUtf16(message);
    size_t count = std::min(units.size(), kMaxErrorRecordUnits);
    // Never cut a surrogate pair in two.
    if (count < units.size() && count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF) --count;
    out.push_back(kErrorRecordTag);
    // The count byte holds the capped count, so the units written always match it.
    out.push_back(static_cast<uint8_t>(count));
    for (size_t k = 0; k < count; ++k) {
        out.push_back(static_cast<uint8_t>(units[k] >> 8));
        out.push_back(static_cast<uint8_t>(units[k]));
    }
}

}  // namespace apdu
