/*
 * Tests the DLMS association and error-text code. BuildAarq must produce exact bytes and report
 * where a password lies. ParseAare must sort a response into Accepted, Rejected or Malformed
 * against the request it answers. The text, error-record, BER-length, reply-offset and
 * trace-masking helpers must give fixed results. Aarq wraps BuildAarq, Cat and Aare put elements
 * together behind a total length, and Parse runs ParseAare against a default request unless a case
 * passes its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dlms_text.h"
#include "Dlms_apdu.h"

namespace {

using Bytes = std::vector<uint8_t>;

// BuildAarq always fills locals, and the request parameters and secret range reach the caller only
// when a pointer is given.
Bytes Aarq(const apdu::TAarqInput& in, TAssociationParams* request = nullptr, apdu::TSecretRange* secret = nullptr) {
    Bytes out;
    TAssociationParams r;
    apdu::TSecretRange s;
    apdu::BuildAarq(out, in, r, s);
    if (request) *request = r;
    if (secret) *secret = s;
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Fixed AARE elements reused below; the refusal cases vary them one byte at a time by changing the
// last byte of the context, the result or the diagnostic.
const Bytes kContext = {0xA1, 0x09, 0x06, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x01, 0x01};
const Bytes kResultOk = {0xA2, 0x03, 0x02, 0x01, 0x00};
const Bytes kDiagOk = {0xA3, 0x05, 0xA1, 0x03, 0x02, 0x01, 0x00};

// The last four bytes carry the server's maximum PDU size and then the VAA name, each high byte
// first, so UserInfo(128) ends 00 80 00 07.
Bytes UserInfo(uint16_t pdu, uint16_t vaa = 0x0007) {
    return {0xBE, 0x10, 0x04, 0x0E, 0x08, 0x00, 0x06, 0x5F, 0x1F, 0x04, 0x00, 0x00, 0x1E, 0x1D,
            static_cast<uint8_t>(pdu >> 8), static_cast<uint8_t>(pdu), static_cast<uint8_t>(vaa >> 8),
            static_cast<uint8_t>(vaa)};
}

// The AARE content after the tag 61: length, then the elements.
Bytes Aare(const Bytes& elements) {
    // The length comes first in BER form, so more than 127 element bytes give a multi-byte prefix.
    Bytes out;
    apdu::AppendBerLength(out, elements.size());
    out.insert(out.end(), elements.begin(), elements.end());
    return out;
}

// This is the request a response is checked against: context 1, the given mechanism and a 256-byte
// maximum PDU.
TAssociationParams Request(int mechanism = 0, uint16_t maxPdu = 256) {
    TAssociationParams r;
    r.ApplicationContext = 1;
    r.Mechanism = mechanism;
    r.MaxPDU = maxPdu;
    return r;
}

apdu::TAareOutcome Parse(const Bytes& aare, TAssociationParams& response, apdu::TAareExtras& extras,
                         const TAssociationParams& request = Request()) {
    return apdu::ParseAare(aare.data(), aare.size(), request, response, extras);
}

}  // namespace

TEST(DlmsApdu, AarqWithoutAuthenticationIsByteExact) {
    apdu::TAarqInput in;
    in.MaxReceivePdu = 256;
    TAssociationParams request;
    // 256 closes the user information as 0x01 0x00, high byte first, and the leading 0x1D counts
    // the 29 bytes after it.
    EXPECT_EQ(Aarq(in, &request),
              (Bytes{0x1D, 0xA1, 0x09, 0x06, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x01, 0x01, 0xBE, 0x10, 0x04,
                     0x0E, 0x01, 0x00, 0x00, 0x00, 0x06, 0x5F, 0x1F, 0x04, 0x00, 0x00, 0x7E, 0x1F, 0x01, 0x00}));
    EXPECT_EQ(request.Result, 1);
    EXPECT_EQ(request.DLMSVersion, 6);
    EXPECT_EQ(request.ApplicationContext, 1);
    EXPECT_EQ(request.MaxPDU, 256);
    EXPECT_EQ(Bytes(request.Conformance, request.Conformance + 3), (Bytes{0x00, 0x7E, 0x1F}));
    EXPECT_TRUE(request.HasApplicationContextName && request.HasUserInformation && request.HasInitiate);
    EXPECT_FALSE(request.HasMechanismName || request.HasACSERequirements || request.PasswordPresent);
}

TEST(DlmsApdu, AarqWithPasswordMarksWhereThePasswordLies) {
    apdu::TAarqInput in;
    in.Mechanism = 1;
    in.Password = "12345678";
    in.MaxReceivePdu = 0x0400;
    TAssociationParams request;
    apdu::TSecretRange secret;
    const Bytes out = Aarq(in, &request, &secret);
    const Bytes expected = Cat({{0x36}, kContext,
                                {0x8A, 0x02, 0x07, 0x80, 0x8B, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x02, 0x01, 0xAC,
                                 0x0A, 0x80, 0x08, '1', '2', '3', '4', '5', '6', '7', '8'},
                                {0xBE, 0x10, 0x04, 0x0E, 0x01, 0x00, 0x00, 0x00, 0x06, 0x5F, 0x1F, 0x04, 0x00, 0x00,
                                 0x7E, 0x1F, 0x04, 0x00}});
    EXPECT_EQ(out, expected);
    // Offset and Length mark the password inside the output, so a caller can hide exactly those
    // bytes.
    ASSERT_EQ(secret.Length, 8u);
    EXPECT_EQ(std::string(out.begin() + secret.Offset, out.begin() + secret.Offset + 8), "12345678");
    EXPECT_TRUE(request.PasswordPresent && request.HasMechanismName && request.HasACSERequirements);
    EXPECT_EQ(request.Mechanism, 1);

    // An empty password still sends the element, and says no password.
    in.Password.clear();
    // With an empty password the element is still written with zero content length,
    // PasswordPresent is false and the range is empty.
    const Bytes empty = Aarq(in, &request, &secret);
    const Bytes tail = {0xAC, 0x02, 0x80, 0x00};
    EXPECT_NE(std::search(empty.begin(), empty.end(), tail.begin(), tail.end()), empty.end());
    EXPECT_FALSE(request.PasswordPresent);
    EXPECT_EQ(secret.Length, 0u);
}

TEST(DlmsApdu, AarqLongPasswordUsesLongBerLengths) {
    apdu::TAarqInput in;
    in.Mechanism = 1;
    in.Password.assign(300, 'p');
    apdu::TSecretRange secret;
    const Bytes out = Aarq(in, nullptr, &secret);
    // Total: 82 hi lo; the password element: AC 82 01 30 80 82 01 2C.
    ASSERT_EQ(out[0], 0x82);
    EXPECT_EQ(((out[1] << 8) | out[2]) + 3, static_cast<int>(out.size()));
    const Bytes head = {0xAC, 0x82, 0x01, 0x30, 0x80, 0x82, 0x01, 0x2C};
    const auto at = std::search(out.begin(), out.end(), head.begin(), head.end());
    ASSERT_NE(at, out.end());
    // The secret starts right after the eight header bytes.
    EXPECT_EQ(static_cast<size_t>(at - out.begin()) + head.size(), secret.Offset);
    EXPECT_EQ(secret.Length, 300u);

    in.Password.assign(200, 'q');
    const Bytes mid = Aarq(in, nullptr, &secret);
    // A 200-byte password needs 81 C8, its element holds 200 + 3 = 203 bytes (81 CB), and the
    // total fits one length byte behind 0x81.
    EXPECT_EQ(mid[0], 0x81);
    const Bytes head2 = {0xAC, 0x81, 0xCB, 0x80, 0x81, 0xC8};
    EXPECT_NE(std::search(mid.begin(), mid.end(), head2.begin(), head2.end()), mid.end());
}

TEST(DlmsApdu, AarqHigherMechanismAnnouncesTitleAndChallenge) {
    apdu::TAarqInput in;
    in.Mechanism = 5;
    in.ManufacturerID = "AB";
    uint8_t challenge[16];
    for (int k = 0; k < 16; ++k) challenge[k] = static_cast<uint8_t>(k + 1);
    // Mechanism 5 adds a calling title built from ManufacturerID and sends the 16 challenge bytes
    // as the value; only the first two are checked after the 0x10 length.
    in.Challenge = challenge;
    TAssociationParams request;
    const Bytes out = Aarq(in, &request);
    const Bytes title = {0xA6, 0x0A, 0x04, 0x08, 'A', 'B', 0x20, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_NE(std::search(out.begin(), out.end(), title.begin(), title.end()), out.end());
    const Bytes value = {0xAC, 0x12, 0x80, 0x10, 0x01, 0x02};
    EXPECT_NE(std::search(out.begin(), out.end(), value.begin(), value.end()), out.end());
    EXPECT_TRUE(request.HasCallingAPTitle);

    // Ciphering: context 3, no user information.
    in.Mechanism = 0;
    // With ciphering the request records context 3 and no user information, and the byte 0xBE
    // appears nowhere in the output.
    in.Ciphering = true;
    const Bytes ciphered = Aarq(in, &request);
    EXPECT_EQ(request.ApplicationContext, 3);
    EXPECT_FALSE(request.HasUserInformation);
    EXPECT_EQ(std::find(ciphered.begin(), ciphered.end(), 0xBE), ciphered.end());
}

TEST(DlmsApdu, AareAcceptedNegotiatesTheSendLimit) {
    TAssociationParams response;
    apdu::TAareExtras extras;
    ASSERT_EQ(Parse(Aare(Cat({kContext, kResultOk, kDiagOk, UserInfo(128)})), response, extras),
              apdu::TAareOutcome::Accepted);
    // The send limit is the smaller of the server's size and the request's 256: 128 stays 128,
    // while 1024 becomes 256.
    EXPECT_EQ(extras.SendLimit, 128);
    EXPECT_EQ(response.MaxPDU, 128);
    EXPECT_EQ(response.VAAName, 7);
    EXPECT_EQ(response.DLMSVersion, 6);
    EXPECT_EQ(Bytes(response.Conformance, response.Conformance + 3), (Bytes{0x00, 0x1E, 0x1D}));
    EXPECT_TRUE(response.HasUserInformation && response.HasInitiate && response.HasResult);

    ASSERT_EQ(Parse(Aare(Cat({kContext, kResultOk, kDiagOk, UserInfo(1024)})), response, extras),
              apdu::TAareOutcome::Accepted);
    EXPECT_EQ(extras.SendLimit, 256);

    // Elements of other tags are skipped by their length; order does not matter.
    const Bytes other = {0xAC, 0x03, 0x01, 0x02, 0x03};
    // An unknown element is skipped by its length, and result and diagnostic may come in either
    // order.
    EXPECT_EQ(Parse(Aare(Cat({kContext, other, kDiagOk, kResultOk, UserInfo(256)})), response, extras),
              apdu::TAareOutcome::Accepted);
}

TEST(DlmsApdu, AareRefusals) {
    struct Case {
        const char* name;
        Bytes aare;
        apdu::TAareOutcome outcome;
        TAssociationParams request;
    };
    const Bytes mech2 = {0x89, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x02, 0x02};
    const Bytes mech1 = {0x89, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x02, 0x01};
    Bytes challenge = {0xAA, 0x12, 0x80, 0x10};
    for (int k = 0; k < 16; ++k) challenge.push_back(static_cast<uint8_t>(0xA0 + k));
    Bytes snContext = kContext;
    // snContext differs from kContext only in its last byte, which goes from 1 to 2.
    snContext.back() = 2;
    const Bytes rejected = {0xA2, 0x03, 0x02, 0x01, 0x01};
    const Bytes diag13 = {0xA3, 0x05, 0xA1, 0x03, 0x02, 0x01, 0x0D};
    Bytes qos = UserInfo(256);
    // One byte inside the user information is changed, and the parse must call that Malformed.
    qos[5] = 0x01;

    using O = apdu::TAareOutcome;
    // Each AARE is parsed against its own request; the same password-mechanism element is Accepted
    // after a request with mechanism 1 and Malformed after one with mechanism 0.
    const Case cases[] = {
        {"short-name VAA in a logical-name context", Aare(Cat({kContext, kResultOk, kDiagOk, UserInfo(256, 0xFA00)})),
         O::Malformed, Request()},
        {"no user information", Aare(Cat({kContext, kResultOk, kDiagOk})), O::Malformed, Request()},
        {"no result", Aare(Cat({kContext, kDiagOk, UserInfo(256)})), O::Malformed, Request()},
        {"no diagnostic", Aare(Cat({kContext, kResultOk, UserInfo(256)})), O::Malformed, Request()},
        {"no context", Aare(Cat({kResultOk, kDiagOk, UserInfo(256)})), O::Malformed, Request()},
        {"quality of service", Aare(Cat({kContext, kResultOk, kDiagOk, qos})), O::Malformed, Request()},
        {"higher mechanism without challenge", Aare(Cat({kContext, kResultOk, kDiagOk, mech2, UserInfo(256)})),
         O::Malformed, Request(1)},
        {"higher mechanism with challenge", Aare(Cat({kContext, kResultOk, kDiagOk, mech2, challenge, UserInfo(256)})),
         O::Malformed, Request(1)},
        {"password mechanism named back", Aare(Cat({kContext, kResultOk, kDiagOk, mech1, UserInfo(256)})),
         O::Accepted, Request(1)},
        {"password named back to a request without one", Aare(Cat({kContext, kResultOk, kDiagOk, mech1, UserInfo(256)})),
         O::Malformed, Request(0)},
        {"short-name context accepted", Aare(Cat({snContext, kResultOk, kDiagOk, UserInfo(256, 0xFA00)})),
         O::Malformed, Request()},
        {"rejected with user information", Aare(Cat({kContext, rejected, diag13, UserInfo(256)})), O::Rejected,
         Request(1)},
        {"rejected without user information", Aare(Cat({kContext, rejected, diag13})), O::Rejected, Request(1)},
    };
    for (const Case& c : cases) {
        TAssociationParams response;
        apdu::TAareExtras extras;
        EXPECT_EQ(Parse(c.aare, response, extras, c.request), c.outcome) << c.name;
    }

    TAssociationParams response;
    apdu::TAareExtras extras;
    // A rejection still fills Result and Diagnostic from the response, here 1 and 0x0D, which is
    // 13.
    ASSERT_EQ(Parse(Aare(Cat({kContext, rejected, diag13, UserInfo(256)})), response, extras), O::Rejected);
    EXPECT_EQ(response.Result, 1);
    EXPECT_EQ(response.Diagnostic, 13);

    // The outcome is not checked here; the server's 16 challenge bytes still land in extras, the
    // last being 0xA0 + 15 = 0xAF.
    Parse(Aare(Cat({kContext, kResultOk, kDiagOk, mech2, challenge, UserInfo(256)})), response, extras, Request(1));
    EXPECT_EQ(extras.ServerChallengeLength, 16);
    EXPECT_EQ(extras.ServerChallenge[15], 0xAF);
}

TEST(DlmsApdu, AareThatRunsPastItsEndIsMalformed) {
    const Bytes good = Aare(Cat({kContext, kResultOk, kDiagOk, UserInfo(256)}));
    TAssociationParams response;
    apdu::TAareExtras extras;
    // Every strict prefix, the empty one included, must fail rather than read past its end.
    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + n);
        EXPECT_EQ(Parse(cut, response, extras), apdu::TAareOutcome::Malformed) << n;
    }
    Bytes trailing = good;
    trailing.push_back(0x00);
    // A byte after the declared total is Malformed too, so the length must match the input
    // exactly.
    EXPECT_EQ(Parse(trailing, response, extras), apdu::TAareOutcome::Malformed);
    // An element whose length runs past the end.
    Bytes overrun = Aare(Cat({kContext, kResultOk, kDiagOk, UserInfo(256), {0xAC, 0x7F, 0x00}}));
    EXPECT_EQ(Parse(overrun, response, extras), apdu::TAareOutcome::Malformed);
    // A long-form total length is understood.
    Bytes longForm = {0x81};
    longForm.insert(longForm.end(), good.begin(), good.end());
    // The former short length byte now follows 0x81 and still holds the element count, good.size()
    // - 1, so the same AARE reads with a long-form length.
    longForm[1] = static_cast<uint8_t>(good.size() - 1);
    EXPECT_EQ(Parse(longForm, response, extras), apdu::TAareOutcome::Accepted);
}

TEST(DlmsApdu, ServiceErrorTexts) {
    using apdu::ConfirmedServiceErrorText;
    // The text is "Service error: " followed by service, choice and, for a choice that has an
    // enumeration, its entry, all joined by " - ". Choices 8 and 10 have none, so those texts stop
    // at the choice.
    EXPECT_EQ(ConfirmedServiceErrorText(5, 5, 4), "Service error: Read - Access - Object unavailable");
    EXPECT_EQ(ConfirmedServiceErrorText(1, 8, -1), "Service error: Initiate - Change scope");
    EXPECT_EQ(ConfirmedServiceErrorText(2, 4, 1), "Service error: Unknown - Definition - Object undefined");
    EXPECT_EQ(ConfirmedServiceErrorText(6, 10, -1), "Service error: Write - Other");
    EXPECT_EQ(ConfirmedServiceErrorText(6, 11, -1), "Service error: Write - Unknown");
    EXPECT_EQ(ConfirmedServiceErrorText(5, 3, 0), "Service error: Read - Service - Other");
    // Numbers outside a table give "Unknown": enumeration 7 of choice 0, choice 11, service 2.
    EXPECT_EQ(ConfirmedServiceErrorText(5, 0, 7), "Service error: Read - Application - Unknown");
    EXPECT_EQ(ConfirmedServiceErrorText(1, 6, 1), "Service error: Initiate - Initiate - DLMS version too low");
    EXPECT_EQ(ConfirmedServiceErrorText(1, 7, 7), "Service error: Initiate - Loading data set - Data set not ready");
    EXPECT_EQ(ConfirmedServiceErrorText(1, 2, 2), "Service error: Initiate - VDE state - Loading data set");
    EXPECT_EQ(ConfirmedServiceErrorText(1, 9, 4), "Service error: Initiate - Task - TI unusable");
    EXPECT_TRUE(apdu::ServiceErrorChoiceHasEnum(9));
    EXPECT_FALSE(apdu::ServiceErrorChoiceHasEnum(8));
    EXPECT_FALSE(apdu::ServiceErrorChoiceHasEnum(10));

    EXPECT_EQ(apdu::ExceptionResponseText(1, 2), "Exception response: Service not allowed - Service not supported");
    EXPECT_EQ(apdu::ExceptionResponseText(3, 0), "Exception response: Unknown - Unknown");
    EXPECT_EQ(apdu::ExceptionResponseText(2, 3), "Exception response: Service unknown - Other");

    EXPECT_EQ(apdu::DataAccessResultText(3), "Access error: Read/Write denied");
    EXPECT_EQ(apdu::DataAccessResultText(4), "Access error: Object undefined");
    EXPECT_EQ(apdu::DataAccessResultText(17), "Access error: LongSet aborted");
    // Results with no entry, such as 10, 20 and 255, give "Undefined error", while 250 has its own
    // text.
    EXPECT_EQ(apdu::DataAccessResultText(10), "Access error: Undefined error");
    EXPECT_EQ(apdu::DataAccessResultText(20), "Access error: Undefined error");
    EXPECT_EQ(apdu::DataAccessResultText(250), "Access error: Other reason");
    EXPECT_EQ(apdu::DataAccessResultText(255), "Access error: Undefined error");
}

TEST(DlmsApdu, ErrorRecordIsUtf16CutAtACharacterBoundary) {
    Bytes out = {0x99};
    apdu::AppendErrorRecord(out, "Ab\xC3\xA9");  // "Abé"
    // The record is appended after what is already there: 0xFA, the count of UTF-16 code units,
    // then each unit high byte first, so three characters take 2 + 6 bytes.
    EXPECT_EQ(out, (Bytes{0x99, 0xFA, 0x03, 0x00, 0x41, 0x00, 0x62, 0x00, 0xE9}));

    out.clear();
    apdu::AppendErrorRecord(out, std::string(300, 'x'));
    // The count is one byte, so 300 letters are cut to 255 units, 512 bytes in all.
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out.size(), 2u + 2 * 255);

    // 254 letters and a character outside the BMP (two code units): the pair
    // does not fit whole and is left out.
    out.clear();
    apdu::AppendErrorRecord(out, std::string(254, 'y') + "\xF0\x9F\x98\x80");
    // 254 + 2 = 256 units do not fit, so the pair is dropped; with 253 letters it fits at 255, and
    // its first unit starts with 0xD8.
    EXPECT_EQ(out[1], 254);
    EXPECT_EQ(out.size(), 2u + 2 * 254);
    out.clear();
    apdu::AppendErrorRecord(out, std::string(253, 'y') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2 + 2 * 253], 0xD8);
}

TEST(DlmsApdu, CountAndLengthForms) {
    struct Case {
        uint16_t n;
        Bytes axdr;
    };
    // Up to 127 fits in one byte; 128 to 255 get 0x81 and one byte; 300 = 0x012C gets 0x82 and two
    // bytes.
    const Case cases[] = {{127, {0x7F}}, {128, {0x81, 0x80}}, {129, {0x81, 0x81}}, {300, {0x82, 0x01, 0x2C}}};
    for (const Case& c : cases) {
        Bytes out;
        apdu::AppendBerLength(out, c.n);
        EXPECT_EQ(out, c.axdr) << c.n;
    }
}

TEST(CommText, UpperCaseAndHexLines) {
    EXPECT_EQ(UpperCommText("Repeate"), "REPEATE");
    // Letters outside ASCII are upper-cased in UTF-8 as well.
    EXPECT_EQ(UpperCommText("\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0"), "\xD0\x9E\xD0\xA8\xD0\x98\xD0\x91\xD0\x9A\xD0\x90");
    EXPECT_EQ(UpperCommText("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
    const uint8_t bytes[] = {0x7E, 0xA0, 0x07};
    // Each byte becomes two upper-case hex digits after the prefix, with one space before each.
    EXPECT_EQ(HexTraceLine("HDLC ->", bytes, 3), "HDLC -> 7E A0 07");
    EXPECT_EQ(JoinCommText(txt::ResponseError, txt::Incorrect), "Response error: Incorrect");
}

// Where a GET reply's value begins (what the traces hide of a secret), for
// whole replies and for the first bytes of one.
TEST(DlmsApdu, ReplyValueStart) {
    struct Case {
        Bytes reply;
        size_t start;
    };
    const size_t none = apdu::kNoValue;
    // GetReplyValueStart gives the offset where the value begins, or kNoValue when the reply
    // carries none; for a reply cut short it gives the earliest offset the value could have.
    const Case cases[] = {
        {{0xE6, 0xE7, 0x00, 0xC4, 0x01, 0x81, 0x00, 0x09, 0x02, 0x41, 0x42}, 7},  // get-response-normal, data
        {{0xE6, 0xE7, 0x00, 0xC4, 0x01, 0x81, 0x01, 0x03}, none},                 // an access result
        {{0xE6, 0xE7, 0x00, 0xC4, 0x02, 0x81, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x09, 0x08}, 13},
        {{0xE6, 0xE7, 0x00, 0xC4, 0x02, 0x81, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x81, 0x80, 0x01}, 14},
        {{0xE6, 0xE7, 0x00, 0xC4, 0x02, 0x81, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x82, 0x01, 0x00}, 15},
        {{0xE6, 0xE7, 0x00, 0xC4, 0x02, 0x81, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0x13}, none},  // a refused block
        {{0xE6, 0xE7, 0x00, 0xD8, 0x01, 0x02}, none},                              // exception response
        {{0xE6, 0xE7, 0x00, 0x0E, 0x05, 0x05, 0x04}, none},                        // confirmed service error
        {{0xE6, 0xE7, 0x00, 0xC4, 0x03, 0x81, 0x01, 0x00}, 7},  // unexpected: hidden where a value could be
        // The first bytes only: the earliest place a value can have.
        {{}, 7},
        {{0xE6, 0xE7, 0x00}, 7},
        {{0xE6, 0xE7, 0x00, 0xC4}, 7},
        {{0xE6, 0xE7, 0x00, 0xC4, 0x01, 0x81}, 7},
        {{0xE6, 0xE7, 0x00, 0xC4, 0x02, 0x81, 0x00, 0x00}, 13},
        {{0xE6, 0xE7, 0x00, 0xC4, 0x02, 0x81, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, 13},
        {{0xE6, 0xE7, 0x00, 0xC4, 0x02, 0x81, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x82}, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apdu::GetReplyValueStart(c.reply.data(), c.reply.size()), c.start) << c.reply.size();
    }
}

TEST(CommText, MaskedTraceBytes) {
    const Bytes b = {0x01, 0x02, 0x03, 0x04};
    std::string line = HexTraceLine("DLMS ->", b.data(), b.size());
    // The last two arguments are a half-open byte range after the 7-character prefix, so 1 to 3
    // masks bytes 1 and 2.
    MaskTraceBytes(line, 7, 1, 3);
    EXPECT_EQ(line, "DLMS -> 01 ** ** 04");
    MaskTraceBytes(line, 7, 3, 9);  // bytes the line does not hold are left alone
    EXPECT_EQ(line, "DLMS -> 01 ** ** **");
    // An end before the start changes nothing.
    MaskTraceBytes(line, 7, 2, 1);
    EXPECT_EQ(line, "DLMS -> 01 ** ** **");
}
