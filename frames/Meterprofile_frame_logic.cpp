// The meter-profile page's rows (see the header).

#include "Meterprofile_frame_logic.h"

#include <cstdio>

#include "Dlms.h"
#include "Language.h"
#include "Profile.h"

namespace {

// Pairs a row id with the translation key of its caption.
struct TRowDef {
    int Id;
    const char* Key;
};

// Display order, ids 6 to 27 without gaps. CellText and ValueOf switch on these same ids.
constexpr TRowDef kRows[] = {
    {6, "Frame/ActiveConnectionText"},
    {7, "Frame/AddressText"},
    {8, "Frame/ApplicationContextNameTagText"},
    {9, "Frame/ContextText"},
    {10, "Frame/CipheringText"},
    {11, "Frame/SenderACSERequirementsTagText"},
    {12, "Frame/MechanismNameTagText"},
    {13, "Frame/SecurityLevelText"},
    {14, "Frame/AuthenticationValueTagText"},
    {15, "Frame/PasswordText"},
    {16, "Frame/UserInformationTagText"},
    {17, "Frame/InitRequestResponseText"},
    {18, "Frame/DLMSVersionNumberText"},
    {19, "Frame/ConformanceBlockText"},
    {20, "Frame/VAANameText"},
    {21, "Frame/DLMSMaxPDUSizeText"},
    {22, "Frame/HDLCTXBufferSizeText"},
    {23, "Frame/HDLCRXBufferSizeText"},
    {24, "Frame/ResultTagText"},
    {25, "Frame/ResultText"},
    {26, "Frame/ResultSourceDiagnosticTagText"},
    {27, "Frame/DiagnosticText"},
};

// Untranslated, unlike the captions.
std::string Flag(bool set) { return set ? "true" : "false"; }

// Formats the three conformance bytes as two-digit hex joined by dots, e.g. 0x00, 0x10, 0x1D gives
// "00.10.1D". The 16-byte buffer holds the 8 characters and the terminator.
std::string Conformance(const TAssociationParams& p) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X.%02X.%02X", p.Conformance[0], p.Conformance[1], p.Conformance[2]);
    return text;
}

// Texts of one association record: CellText passes the request for the client column and the
// response for the server column. Rows 20 and 24 to 27 are filled only for the server and stay
// empty for the client. Rows 6, 7, 22 and 23 are handled in CellText and fall to the empty default
// here.
std::string ValueOf(int id, const TAssociationParams& p, bool server) {
    switch (id) {
        case 8: return Flag(p.HasApplicationContextName);
        // ApplicationContext 1 or 3 gives "Logical Name" and any other value "Short Name". Row 10
        // is true only for 3 or 4.
        case 9: return p.ApplicationContext == 1 || p.ApplicationContext == 3 ? "Logical Name" : "Short Name";
        case 10: return Flag(p.ApplicationContext == 3 || p.ApplicationContext == 4);
        case 11: return Flag(p.HasACSERequirements);
        case 12: return Flag(p.HasMechanismName);
        case 13: return SecurityLevelName(p.Mechanism);
        case 14: return Flag(p.HasAuthenticationValue);
        case 15: return Flag(p.PasswordPresent);
        case 16: return Flag(p.HasUserInformation);
        case 17: return Flag(p.HasInitiate);
        case 18: return std::to_string(p.DLMSVersion);
        case 19: return Conformance(p);
        case 20: return server ? std::to_string(p.VAAName) : std::string();
        case 21: return std::to_string(p.MaxPDU);
        case 24: return server ? Flag(p.HasResult) : std::string();
        case 25: return server ? std::to_string(p.Result) : std::string();
        case 26: return server ? Flag(p.HasResultSourceDiagnostic) : std::string();
        case 27: return server ? std::to_string(p.Diagnostic) : std::string();
        default: return std::string();
    }
}

}  // namespace

// Values 0 to 7 index the names; anything else prints in decimal, e.g. 9 gives "9" and -1 gives
// "-1".
std::string SecurityLevelName(int32_t mechanism) {
    static const char* const kNames[] = {"Lowest Security",    "Low Security",        "High Security",
                                         "High Security MD5",  "High Security SHA1",  "High Security GMAC",
                                         "High Security SHA256", "High Security ECDSA"};
    if (mechanism >= 0 && mechanism <= 7) return kNames[mechanism];
    return std::to_string(mechanism);
}

// ServerScheme is copied even without a client. Without a DLMS client, HasClient stays false and
// CellText leaves the figure cells empty. All association fields come from one AssociationSnapshot
// call, so they belong together.
TMeterLinkSnapshot TakeLinkSnapshot(const TProfileElement& profile) {
    TMeterLinkSnapshot s;
    s.ServerScheme = profile.ServerScheme;
    const TDLMS* client = profile.DLMS.get();
    if (!client) return s;
    s.HasClient = true;
    const TAssociationSnapshot a = client->AssociationSnapshot();
    s.Alive = a.Alive;
    s.Request = a.Request;
    s.Response = a.Response;
    s.SentClient = a.SentClient;
    s.SentServerUpper = a.SentServerUpper;
    s.SentServerLower = a.SentServerLower;
    s.ReceivedClient = a.ReceivedClient;
    s.ReceivedServerUpper = a.ReceivedServerUpper;
    s.ReceivedServerLower = a.ReceivedServerLower;
    s.ProposedMaxInfoTx = a.ProposedMaxInfoTx;
    s.ProposedMaxInfoRx = a.ProposedMaxInfoRx;
    s.PeerMaxInfoTx = a.PeerMaxInfoTx;
    s.PeerMaxInfoRx = a.PeerMaxInfoRx;
    return s;
}

// A null profile is ignored and the previous one stays. A different profile clears the snapshot
// before Refresh takes a new one.
void TMeterProfileFrameLogic::SetProfile(const TProfileElement* profile) {
    if (!profile) return;
    if (profile != profile_) snapshot_ = TMeterLinkSnapshot();
    profile_ = profile;
    Refresh();
}

void TMeterProfileFrameLogic::Refresh() {
    if (profile_) snapshot_ = TakeLinkSnapshot(*profile_);
}

std::string TMeterProfileFrameLogic::HeaderText() const {
    return Translate("Common/MeterText") + ": " + (profile_ ? profile_->ProfileName : std::string());
}

// This order fixes the column numbers CellText uses: 0 caption, 1 client, 2 server.
std::vector<std::string> TMeterProfileFrameLogic::Columns() {
    return {Translate("Common/ParameterText"), Translate("Common/ClientText"), Translate("Common/ServerText")};
}

std::vector<int> TMeterProfileFrameLogic::RowIds() {
    std::vector<int> ids;
    for (const TRowDef& r : kRows) ids.push_back(r.Id);
    return ids;
}

std::string TMeterProfileFrameLogic::RowCaption(int id) {
    for (const TRowDef& r : kRows)
        if (r.Id == id) return Translate(r.Key);
    return std::string();
}

// The hint is the column's title; it is empty outside 0..2.
std::string TMeterProfileFrameLogic::HeaderInfoHint(int column) {
    const std::vector<std::string> columns = Columns();
    if (column < 0 || column >= static_cast<int>(columns.size())) return std::string();
    return columns[static_cast<size_t>(column)];
}

std::string TMeterProfileFrameLogic::CellText(int id, int column) const {
    if (!profile_) return std::string();
    if (column == 0) return RowCaption(id);
    if (column != 1 && column != 2) return "???";
    const TMeterLinkSnapshot& s = snapshot_;
    if (!s.HasClient) return std::string();
    const bool server = column == 2;
    // With ServerScheme 1 the lower server address shows as "*". Example: client 16, upper 1,
    // lower 17 gives "16 -> 17.1" (scheme 2) or "16 -> *.1" (scheme 1). The server column reverses
    // it as "17.1 <- 16".
    const bool oneByte = s.ServerScheme == 1;
    switch (id) {
        case 6:
            // Only the client column: true when Alive is positive and the last response's Result
            // is 0.
            return server ? std::string() : Flag(s.Alive > 0 && s.Response.Result == 0);
        case 7: {
            if (!server) {
                const std::string lower = oneByte ? "*" : std::to_string(s.SentServerLower);
                return std::to_string(s.SentClient) + " -> " + lower + "." + std::to_string(s.SentServerUpper);
            }
            const std::string lower = oneByte ? "*" : std::to_string(s.ReceivedServerLower);
            return lower + "." + std::to_string(s.ReceivedServerUpper) + " <- " + std::to_string(s.ReceivedClient);
        }
        case 22:
            // The client column shows the sizes it proposed, the server column the peer's.
            return std::to_string(server ? s.PeerMaxInfoTx : s.ProposedMaxInfoTx);
        case 23:
            return std::to_string(server ? s.PeerMaxInfoRx : s.ProposedMaxInfoRx);
        default:
            // Other rows read the request for the client column and the response for the server
            // column.
            return ValueOf(id, server ? s.Response : s.Request, server);
    }
}
