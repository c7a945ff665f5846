// The meter settings page as data: profile to form, form to profile with the
// checks on OK, and the enabling of controls (see Connection_settings.h).
#include "Connection_settings.h"

#include <algorithm>
#include <limits>

#include "Dialog_texts.h"
#include "Frame_editors.h"
#include "Text_codec.h"

// Selections are indexes into these lists; for media, authentication, parity and stop bits the
// index itself is what the profile stores, so the item order must not change.
const std::vector<std::string> kMediaItems = {"SERIAL", "SERIAL over TCP"};
const std::vector<std::string> kAssociationItems = {"LOGICAL_NAME", "SHORT_NAME"};
const std::vector<std::string> kAuthenticationItems = {"NONE",      "LOW",       "HIGH",        "HIGH_MD5",
                                                       "HIGH_SHA1", "HIGH_GMAC", "HIGH_SHA256", "HIGH_ECDSA"};
// Baud rates and data bits are stored as the numbers their texts read (ItemNumber), not as
// indexes.
const std::vector<std::string> kBaudItems = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                                             "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
const std::vector<std::string> kDataBitsItems = {"5", "6", "7", "8"};
const std::vector<std::string> kParityItems = {"no", "odd", "even", "mark", "space"};
const std::vector<std::string> kStopBitsItems = {"1", "1,5", "2"};
// Its order matches the Scheme index, which maps to stored schemes 1, 2 and 4.
const std::vector<std::string> kSchemeKeys = {"ConnectionForm/Byte1Text", "ConnectionForm/Byte2Text",
                                              "ConnectionForm/Byte4Text"};

namespace {

// Upper bounds of the profile fields the edits are written to: 8-bit, 16-bit and signed 32-bit.
constexpr int64_t kU8 = 255;
constexpr int64_t kU16 = 65535;
constexpr int64_t kI32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kNoArrows = -1;  // UpDownMin above UpDownMax

// By TNumberField. The defaults of empty edits are those OK has always
// stored; they differ in places from the edits' initial texts.
const TNumberFieldInfo kNumberFields[] = {
    {"ConnectionForm/ClientAddressLabelCaption", 0, kU16, 16, 0, 255},
    {"ConnectionForm/ServerAddressLabelCaption", 0, kU16, 1, 0, 16383},
    {"ConnectionForm/ServerPhysicalAddressLabelCaption", 0, kU16, 1, 0, 16383},
    {"ConnectionForm/IPPortLabelCaption", 0, kU16, 4059, 0, kNoArrows},
    {"ConnectionForm/CosemTxBufSizeLabelCaption", 0, kI32, 256, 0, kNoArrows},
    {"ConnectionForm/CosemRxBufSizeLabelCaption", 0, kI32, 256, 0, kNoArrows},
    {"ConnectionForm/HDLCTxBufSizeLabelCaption", 0, kI32, 128, 0, kNoArrows},
    {"ConnectionForm/HDLCRxBufSizeLabelCaption", 0, kI32, 128, 0, kNoArrows},
    {"ConnectionForm/HDLCTxWindowLabelCaption", 0, kU8, 1, 1, 7},
    {"ConnectionForm/HDLCRxWindowLabelCaption", 0, kU8, 1, 1, 7},
    {"ConnectionForm/InterframeTimeoutLabelCaption", 0, kI32, 25, 0, kNoArrows},
    {"ConnectionForm/InactivityTimeoutLabelCaption", 0, kI32, 60000, 0, kNoArrows},
    {"ConnectionForm/ResponseTimeoutLabelCaption", 0, kI32, 5000, 0, kNoArrows},
    {"ConnectionForm/DiscToNDMTimeoutLabelCaption", 0, kI32, 1000, 0, kNoArrows},
    {"ConnectionForm/RepeateAttemptsLabelCaption", 0, kI32, 5, 0, 100},
};
// The table is indexed by TNumberField, so its rows must follow the enum's order; this checks only
// their count.
static_assert(std::size(kNumberFields) == static_cast<size_t>(TNumberField::Count));

// -1 for a text not in the list, which is the form's "no selection".
int IndexOf(const std::vector<std::string>& items, const std::string& text) {
    auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// A selection of -1 or one past the end is no item.
bool InList(int selection, size_t count) { return selection >= 0 && static_cast<size_t>(selection) < count; }

bool IsModeE(int startProtocol) { return startProtocol == sbModeE || startProtocol == sbWakeUpModeE; }

// The number of a list item's text; def when there is no item or no number.
int64_t ItemNumber(const std::vector<std::string>& items, int selection, int64_t def) {
    // With kBaudItems and selection 6 the text "9600" gives 9600; -1 gives def.
    if (!InList(selection, items.size())) return def;
    textcodec::ParsedInteger v;
    // A text that is not a decimal number, or lies outside 0 to the int32 maximum, also gives def.
    if (!textcodec::ParseDecimal(items[static_cast<size_t>(selection)], v) || !textcodec::FitsSigned(v, 0, kI32))
        return def;
    return textcodec::AsSigned(v);
}

// True for medium 2, whose port UpdateEnabling enables, for kMediaSerial, and for any value
// outside 0..4 (no selection), which FormToProfile stores as kMediaSerial.
bool Serial(int media) { return media == kMediaSerial || media == 2 || !InList(media, 5); }

}  // namespace

const TNumberFieldInfo& NumberFieldInfo(TNumberField field) {
    // field must be below Count: Count has no row in the table.
    return kNumberFields[static_cast<size_t>(field)];
}

bool ReadNumberField(TNumberField field, const std::string& text, int64_t& value) {
    const TNumberFieldInfo& info = NumberFieldInfo(field);
    // Blanks around the number are ignored, and a text of blanks only counts as empty.
    const std::string_view t = textcodec::Trim(text);
    if (t.empty()) {
        value = info.Default;
        return true;
    }
    textcodec::ParsedInteger v;
    // The range is the profile field's, not the arrows': a window of 300 is refused, one of 200
    // accepted although the arrows stop at 7.
    if (!textcodec::ParseDecimal(t, v) || !textcodec::FitsSigned(v, info.Min, info.Max)) return false;
    value = textcodec::AsSigned(v);
    return true;
}

bool IsPortName(const std::string& name) {
    // "COM" in any case (OR with 0x20 lowers ASCII letters), followed by one to three characters
    // that must all be digits.
    if (name.size() >= 4 && name.size() <= 6 && (name[0] | 0x20) == 'c' && (name[1] | 0x20) == 'o' &&
        (name[2] | 0x20) == 'm') {
        int n = 0;
        for (size_t i = 3; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
            n = n * 10 + (name[i] - '0');
        }
        // "com7" passes; "COM0" and "COM256" are refused.
        return n >= 1 && n <= 255;
    }
    // Anything else must start with /dev/ and have more after it.
    const std::string prefix = "/dev/";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    // Blanks, control characters and DEL are refused anywhere in the path.
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7F) return false;
    // No step out of /dev/ and no empty or "." steps.
    size_t from = prefix.size();
    // Walks the steps between slashes; the last step ends at the string's end, after which from
    // passes the size. "/dev/ttyUSB0" has the single step "ttyUSB0"; "/dev/tty/" and "/dev//x"
    // each have an empty step and are refused.
    while (from <= name.size()) {
        size_t slash = name.find('/', from);
        if (slash == std::string::npos) slash = name.size();
        const std::string step = name.substr(from, slash - from);
        if (step.empty() || step == "." || step == "..") return false;
        from = slash + 1;
    }
    return true;
}

// The range from kAuthHigh to kAuthHighECDSA; none and low lie below it.
bool IsHigherAuthentication(int index) { return index >= kAuthHigh && index <= kAuthHighECDSA; }

bool AuthenticationSelectable(const TConnectionForm& form, int index) {
    if (index == kAuthNone || index == kAuthLow) return true;
    // Neither an index outside the list nor a higher mechanism other than the stored one can be
    // chosen.
    return IsHigherAuthentication(index) && index == form.StoredAuthentication;
}

void ProfileToForm(const TProfileSettings& p, TConnectionForm& form) {
    form.ProfileName = p.ProfileName;
    form.DeviceID = p.DeviceID;
    form.ManufacturerID = p.ManufacturerID;
    form.MeterSerNum = p.MeterSerNum;
    // Media 2 to 4 have no item: the list then shows no selection.
    const int media = p.CommunicationMedia;
    // Stored medium 0 shows 0, 1 shows item 1, 3 shows no selection, and any value above 4 shows
    // 0.
    form.Media = media >= 1 && media <= 4 ? (InList(media, kMediaItems.size()) ? media : -1) : 0;
    // Stored values 1..3 are the radio buttons' indexes; anything else, 0 included, checks DLMS.
    form.StartProtocol = p.StartProtocol >= 1 && p.StartProtocol <= 3 ? static_cast<int>(p.StartProtocol) : static_cast<int>(sbDLMS);
    // AppContext counts from 1 and the list from 0: 1 selects "LOGICAL_NAME", 2 "SHORT_NAME",
    // anything else nothing.
    form.Association =
        p.AppContext >= 1 && p.AppContext <= static_cast<int>(kAssociationItems.size()) ? p.AppContext - 1 : -1;
    // A negative value shows no selection; a value beyond the eight items shows NONE.
    form.Authentication = p.Authentication < 0 ? -1
                          : p.Authentication < static_cast<int>(kAuthenticationItems.size()) ? p.Authentication
                                                                                           : 0;
    // Kept apart from the selection so that AuthenticationSelectable still allows the stored
    // higher mechanism.
    form.StoredAuthentication = p.Authentication;
    form.Password = p.Password;
    form.PasswordRequest = p.PasswordRequest;
    form.WithCipher = p.WithCipher;
    // Stored schemes 2 and 4 select the 2- and 4-byte items; any other value selects the first, 1
    // byte.
    form.Scheme = p.ServerScheme == 2 ? 1 : p.ServerScheme == 4 ? 2 : 0;
    form.ComPort = p.ComPort;
    // A stored rate that the list lacks is kept as an extra item.
    form.BaudItems = kBaudItems;
    const std::string baud = std::to_string(p.ComBaud);
    // 9600 is found as item 6; a rate of 12345 is appended as item 15 and selected.
    form.Baud = IndexOf(form.BaudItems, baud);
    if (form.Baud < 0) {
        form.BaudItems.push_back(baud);
        form.Baud = static_cast<int>(form.BaudItems.size()) - 1;
    }
    // Data bits 5..8 select their items; any other value leaves none selected.
    form.DataBits = IndexOf(kDataBitsItems, std::to_string(p.ComData));
    form.Parity = InList(p.ComParity, kParityItems.size()) ? p.ComParity : -1;
    form.StopBits = InList(p.ComStop, kStopBitsItems.size()) ? p.ComStop : -1;
    form.UseTibenPorts = p.UseTibenPorts;
    form.ModemInit = p.ModemInit;
    form.ModemDial = p.ModemDial;
    form.IPAddress = p.IPAddress;
    // Stored numbers are shown as they are, also beyond an up-down's range,
    // so that OK without an edit gives back what was stored.
    form.Number(TNumberField::ClientAddress) = std::to_string(p.ClientAddress);
    form.Number(TNumberField::ServerAddress) = std::to_string(p.ServerLogicalAddress);
    form.Number(TNumberField::ServerPhysicalAddress) = std::to_string(p.ServerPhysicalAddress);
    form.Number(TNumberField::IPPort) = std::to_string(p.IPPort);
    form.Number(TNumberField::CosemTxBufSize) = std::to_string(p.CosemTxBufSize);
    form.Number(TNumberField::CosemRxBufSize) = std::to_string(p.CosemRxBufSize);
    form.Number(TNumberField::HDLCTxBufSize) = std::to_string(p.HDLCTxBufSize);
    form.Number(TNumberField::HDLCRxBufSize) = std::to_string(p.HDLCRxBufSize);
    form.Number(TNumberField::HDLCTxWindow) = std::to_string(p.HDLCTxWindow);
    form.Number(TNumberField::HDLCRxWindow) = std::to_string(p.HDLCRxWindow);
    form.Number(TNumberField::InterframeTimeout) = std::to_string(p.InterframeTimeout);
    form.Number(TNumberField::InactivityTimeout) = std::to_string(p.InactivityTimeout);
    form.Number(TNumberField::ResponseTimeout) = std::to_string(p.ResponseTimeout);
    form.Number(TNumberField::DiscToNDMTimeout) = std::to_string(p.DiscToNDMTimeout);
    form.Number(TNumberField::RepeateAttempts) = std::to_string(p.RepeateAttempts);
}

// Fields are checked in TNumberField order and only the first refused one is reported; the port
// name is checked only when all numbers pass.
bool CheckConnectionForm(const TConnectionForm& form, TFormProblem* problem) {
    for (int i = 0; i < static_cast<int>(TNumberField::Count); ++i) {
        const auto field = static_cast<TNumberField>(i);
        int64_t value = 0;
        if (ReadNumberField(field, form.Number(field), value)) continue;
        if (problem) {
            const TNumberFieldInfo& info = NumberFieldInfo(field);
            problem->What = TFormProblem::Number;
            problem->Field = field;
            // The message names the field's label and its profile range, 0 to 65535 for the IP
            // port.
            problem->Message = RangeMessage(info.LabelKey, info.Min, info.Max);
        }
        return false;
    }
    // The port name matters for the serial media (and for a medium without
    // selection, which is stored as serial).
    if (Serial(form.Media) && !IsPortName(std::string(textcodec::Trim(form.ComPort)))) {
        if (problem) {
            problem->What = TFormProblem::PortName;
            problem->Field = TNumberField::Count;
            problem->Message = DlgFormat(
                DlgText("ConnectionForm/PortNameErrorText",
                        "%1: enter a port name COM1 to COM255 or a terminal path under /dev/."),
                {DlgText("ConnectionForm/SerialPortLabelCaption")});
        }
        return false;
    }
    // On success a given problem is reset to None.
    if (problem) *problem = TFormProblem{};
    return true;
}

bool FormToProfile(TConnectionForm& form, TProfileSettings& p, TFormProblem* problem) {
    // Checking first leaves p untouched on a refusal; the form's own corrections (medium, start
    // protocol, scheme) are also made only after success.
    if (!CheckConnectionForm(form, problem)) return false;
    auto number = [&form](TNumberField f) {
        int64_t v = 0;
        ReadNumberField(f, form.Number(f), v);  // checked above
        return v;
    };
    p.ProfileName = form.ProfileName;
    p.DeviceID = form.DeviceID;
    p.ManufacturerID = form.ManufacturerID;
    p.MeterSerNum = form.MeterSerNum;
    // Any medium 0..4 is stored as it is, even one without a list item; anything else stores
    // serial and selects the first item.
    if (InList(form.Media, 5)) {
        p.CommunicationMedia = static_cast<uint8_t>(form.Media);
    } else {
        p.CommunicationMedia = kMediaSerial;
        form.Media = 0;
    }
    if (form.StartProtocol >= 1 && form.StartProtocol <= 3) {
        p.StartProtocol = static_cast<uint8_t>(form.StartProtocol);
    } else {
        p.StartProtocol = kStartDLMS;
        form.StartProtocol = sbDLMS;
    }
    // The association is always stored as logical name, whatever the list shows.
    p.AppContext = kContextLogicalName;
    // No selection stores 0; a higher mechanism can only be the stored one.
    p.Authentication = InList(form.Authentication, kAuthenticationItems.size()) ? form.Authentication : 0;
    p.Password = form.Password;
    p.PasswordRequest = form.PasswordRequest;
    p.WithCipher = form.WithCipher;
    p.ClientAddress = static_cast<uint16_t>(number(TNumberField::ClientAddress));
    // The inverse of ProfileToForm: items 0, 1 and 2 store 1, 2 and 4; anything else stores 1 and
    // selects item 0.
    if (form.Scheme == 1) {
        p.ServerScheme = 2;
    } else if (form.Scheme == 2) {
        p.ServerScheme = 4;
    } else {
        p.ServerScheme = 1;
        form.Scheme = 0;
    }
    p.ServerLogicalAddress = static_cast<uint16_t>(number(TNumberField::ServerAddress));
    p.ServerPhysicalAddress = static_cast<uint16_t>(number(TNumberField::ServerPhysicalAddress));
    // Trimmed the same way as in the check, so the stored name is the one IsPortName accepted.
    p.ComPort = std::string(textcodec::Trim(form.ComPort));
    // The rate is read from the selected text, so an extra item added by ProfileToForm is stored
    // back unchanged.
    p.ComBaud = static_cast<int32_t>(ItemNumber(form.BaudItems, form.Baud, 9600));
    // 8 when no item is selected; the min only bounds the cast to a byte.
    p.ComData = static_cast<uint8_t>(std::min<int64_t>(ItemNumber(kDataBitsItems, form.DataBits, 8), kU8));
    // Parity and stop bits store the selected index itself, 0 without a valid selection.
    p.ComParity = static_cast<uint8_t>(InList(form.Parity, kParityItems.size()) ? form.Parity : 0);
    p.ComStop = static_cast<uint8_t>(InList(form.StopBits, kStopBitsItems.size()) ? form.StopBits : 0);
    p.UseTibenPorts = form.UseTibenPorts;
    p.ModemInit = form.ModemInit;
    p.ModemDial = form.ModemDial;
    p.IPAddress = form.IPAddress;
    // An empty edit stores its default, here 4059, not the form's initial text.
    p.IPPort = static_cast<uint16_t>(number(TNumberField::IPPort));
    p.CosemTxBufSize = static_cast<int32_t>(number(TNumberField::CosemTxBufSize));
    p.CosemRxBufSize = static_cast<int32_t>(number(TNumberField::CosemRxBufSize));
    p.HDLCTxBufSize = static_cast<int32_t>(number(TNumberField::HDLCTxBufSize));
    p.HDLCRxBufSize = static_cast<int32_t>(number(TNumberField::HDLCRxBufSize));
    p.HDLCTxWindow = static_cast<uint8_t>(number(TNumberField::HDLCTxWindow));
    p.HDLCRxWindow = static_cast<uint8_t>(number(TNumberField::HDLCRxWindow));
    p.InterframeTimeout = static_cast<int32_t>(number(TNumberField::InterframeTimeout));
    p.InactivityTimeout = static_cast<int32_t>(number(TNumberField::InactivityTimeout));
    p.ResponseTimeout = static_cast<int32_t>(number(TNumberField::ResponseTimeout));
    p.DiscToNDMTimeout = static_cast<int32_t>(number(TNumberField::DiscToNDMTimeout));
    p.RepeateAttempts = static_cast<int32_t>(number(TNumberField::RepeateAttempts));
    return true;
}

void UpdateEnabling(TConnectionForm& form, TConnectionEnabling& e) {
    // Both MODE_E and WAKEUP_MODE_E count as mode E.
    const bool modeE = IsModeE(form.StartProtocol);
    // Medium 0 enables the serial controls, with the line settings only outside mode E and the
    // meter serial number only in it.
    switch (form.Media) {
    case 0:
        e.ModeEButtons = true;
        e.SerialPort = true;
        e.UseTibenPorts = true;
        e.Interframe = true;
        e.Modem = false;
        e.IP = false;
        e.MeterSerNum = modeE;
        e.LineSettings = !modeE;
        break;
    case 2:
        e.SerialPort = true;
        e.LineSettings = true;
        e.Modem = true;
        e.Interframe = true;
        e.ModeEButtons = false;
        e.MeterSerNum = false;
        e.UseTibenPorts = false;
        e.IP = false;
        if (modeE) form.StartProtocol = sbDirectHDLC;
        break;
    case 1:
    case 3:
    case 4:
        // Media 1, 3 and 4 enable only the IP address and port.
        e.IP = true;
        e.ModeEButtons = false;
        e.MeterSerNum = false;
        e.SerialPort = false;
        e.UseTibenPorts = false;
        e.LineSettings = false;
        e.Modem = false;
        e.Interframe = false;
        if (modeE) form.StartProtocol = sbDirectHDLC;
        break;
    default:
        break;  // no medium chosen: the medium's controls stay as they are
    }
    // The password is enabled for every mechanism from LOW up; NONE (0) and no selection (-1)
    // disable it.
    e.Password = form.Authentication > 0;
    // The HDLC buffer and window edits are enabled for every start but DLMS, the mode E starts
    // included.
    e.HDLC = form.StartProtocol != sbDLMS;
}
