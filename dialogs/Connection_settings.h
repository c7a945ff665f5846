#pragma once
// The "Protocol" page of the meter settings dialog as plain data: what each
// control shows (TConnectionForm), how a meter profile's connection settings
// fill the form and how the form is written back into a profile, the checks
// made on OK, and which controls are enabled for a medium, start protocol
// and authentication. The dialog view (Dlg_connection) only copies between
// its widgets and this form. No widget header here.
//
// Numbers are typed as text. On OK an empty edit takes its default (below);
// a number outside the range of the profile field it goes to (a port of
// 70000, a window of 300) or a text that is no number is refused with a
// message and nothing is written. The up-down arrows beside some edits keep
// to their own narrower range, but a number typed or stored beyond it stays
// as it is. A port name must be "COMn" (n 1..255) or a path under /dev/.
// The higher authentication mechanisms and ciphering are not carried out by
// the client: they are shown as unsupported and cannot be chosen, while a
// value stored in the profile is kept as it is.

#include <cstdint>
#include <string>
#include <vector>

#include "Profile.h"

// Fixed list items of the page.
extern const std::vector<std::string> kMediaItems;           // "SERIAL", "SERIAL over TCP"
extern const std::vector<std::string> kAssociationItems;     // "LOGICAL_NAME", "SHORT_NAME"
extern const std::vector<std::string> kAuthenticationItems;  // "NONE" .. "HIGH_ECDSA" (0..7)
extern const std::vector<std::string> kBaudItems;            // "110" .. "256000"
extern const std::vector<std::string> kDataBitsItems;        // "5" .. "8"
extern const std::vector<std::string> kParityItems;          // "no", "odd", "even", "mark", "space"
extern const std::vector<std::string> kStopBitsItems;        // "1", "1,5", "2"
// The scheme list's keys ("1 byte", "2 bytes", "4 bytes").
extern const std::vector<std::string> kSchemeKeys;

// Start protocol radio buttons, in the page's order.
enum TStartButton : int { sbDLMS = 0, sbDirectHDLC = 1, sbModeE = 2, sbWakeUpModeE = 3 };

// The numeric edits of the page.
enum class TNumberField : int {
    ClientAddress,
    ServerAddress,
    ServerPhysicalAddress,
    IPPort,
    CosemTxBufSize,
    CosemRxBufSize,
    HDLCTxBufSize,
    HDLCRxBufSize,
    HDLCTxWindow,
    HDLCRxWindow,
    InterframeTimeout,
    InactivityTimeout,
    ResponseTimeout,
    DiscToNDMTimeout,
    RepeateAttempts,
    Count
};

// What one numeric edit stores: the label key (for messages), the range of
// its profile field, the value of an empty edit, and the range of its
// up-down arrows (UpDownMin > UpDownMax: no arrows).
struct TNumberFieldInfo {
    const char* LabelKey;
    int64_t Min;
    int64_t Max;
    int64_t Default;
    int32_t UpDownMin;
    int32_t UpDownMax;
};
const TNumberFieldInfo& NumberFieldInfo(TNumberField field);

// The controls of the Protocol page and the top panel. A list selection of
// -1 means no item is selected.
struct TConnectionForm {
    std::string ProfileName = "Default";
    std::string DeviceID;
    std::string ManufacturerID;
    std::string MeterSerNum;
    int Media = 1;
    int StartProtocol = sbDirectHDLC;
    int Association = 0;
    int Authentication = 0;
    bool PasswordRequest = false;
    std::string Password;
    bool WithCipher = false;
    int Scheme = 0;
    std::string ComPort;
    // The baud list: kBaudItems, plus the stored rate when it is not one of them.
    std::vector<std::string> BaudItems = kBaudItems;
    int Baud = 6;  // "9600"
    int DataBits = 3;  // "8"
    int Parity = 0;
    int StopBits = 0;
    bool UseTibenPorts = false;
    std::string ModemInit;
    std::string ModemDial;
    std::string IPAddress;
    // The numeric edits' texts, by TNumberField.
    std::vector<std::string> Numbers = {"16", "1", "0", "4059", "256", "256", "128", "128",
                                        "1", "1", "30", "20000", "5000", "500", "3"};
    // The mechanism stored in the profile: a higher mechanism stays
    // selectable only when it is this one.
    int StoredAuthentication = 0;

    std::string& Number(TNumberField f) { return Numbers[static_cast<size_t>(f)]; }
    const std::string& Number(TNumberField f) const { return Numbers[static_cast<size_t>(f)]; }
};

// Which controls are enabled (the label goes with its control). The
// association list and the ciphering box are never enabled.
struct TConnectionEnabling {
    bool ModeEButtons = true;   // MODE_E and WAKEUP_MODE_E
    bool MeterSerNum = true;
    bool SerialPort = true;
    bool UseTibenPorts = true;
    bool LineSettings = true;   // baud rate, data bits, parity, stop bits
    bool Modem = true;          // initialization and dial strings
    bool IP = true;             // address and port
    bool Interframe = true;
    bool Password = true;       // password, its label and the request box
    bool HDLC = true;           // HDLC buffer sizes and windows
    bool operator==(const TConnectionEnabling&) const = default;
};

// Fills the form from a profile's settings.
void ProfileToForm(const TProfileSettings& profile, TConnectionForm& form);

// A refused form: the field at fault and the message for the user.
struct TFormProblem {
    enum Kind { None, Number, PortName } What = None;
    TNumberField Field = TNumberField::Count;  // for Number
    std::string Message;
};

// Checks the form as OK would store it; false with the problem when a
// number or the port name is refused.
bool CheckConnectionForm(const TConnectionForm& form, TFormProblem* problem);

// Writes the form into the settings after CheckConnectionForm; on a refusal
// nothing is written and false is returned. Lists without a valid selection
// are stored as their first item (medium, scheme: the form selects it too;
// authentication, parity, stop bits: 0), a missing data-bits or baud choice
// as 8 and 9600, and the start protocol DLMS checks DLMS.
bool FormToProfile(TConnectionForm& form, TProfileSettings& profile, TFormProblem* problem);

// The enabling for the form's medium, start protocol and authentication. A
// medium without selection leaves the medium-dependent entries of `enabling`
// as they were. Leaving the serial medium with a mode E start checks
// DIRECT_HDLC in the form.
void UpdateEnabling(TConnectionForm& form, TConnectionEnabling& enabling);

// Whether a mechanism of the list may be chosen: none and the password
// always, a higher one only when it is the stored one.
bool AuthenticationSelectable(const TConnectionForm& form, int index);
bool IsHigherAuthentication(int index);

// Whether a serial port name is acceptable: "COMn" with n 1..255 (any case),
// or a path below /dev/ without blanks, control characters or "..".
bool IsPortName(const std::string& name);

// A numeric text read into a field: empty -> the default; a decimal number in
// the field's range -> it; anything else refused (false).
bool ReadNumberField(TNumberField field, const std::string& text, int64_t& value);
