#pragma once
// The connection and association settings of a meter, as its meter file
// stores them, with the codes they use. The meter profile (Profile.h) holds
// them; the DLMS client and its link layer read them at every use, so a
// changed setting takes effect with the next frame.

#include <cstdint>
#include <string>

// Authentication mechanism ids.
enum : int32_t {
    kAuthNone = 0,
    kAuthLow = 1,
    kAuthHigh = 2,
    kAuthHighMD5 = 3,
    kAuthHighSHA1 = 4,
    kAuthHighGMAC = 5,
    kAuthHighSHA256 = 6,
    kAuthHighECDSA = 7,
};

// Application contexts.
enum : int32_t { kContextLogicalName = 1, kContextShortName = 2 };

// Communication media.
enum : uint8_t { kMediaSerial = 0, kMediaTcp = 1 };

// How a serial link is opened.
enum : uint8_t { kStartDLMS = 0, kStartDirectHDLC = 1, kStartModeE = 2, kStartWakeUpModeE = 3 };
// The start protocols the link carries out: HDLC straight away, or after the
// IEC 62056-21 mode E sign-on (with a wake-up first for kStartWakeUpModeE).
constexpr bool IsHdlcStart(int startProtocol) {
    return startProtocol >= kStartDirectHDLC && startProtocol <= kStartWakeUpModeE;
}
constexpr bool IsModeEStart(int startProtocol) {
    return startProtocol == kStartModeE || startProtocol == kStartWakeUpModeE;
}

// The connection and association settings of a profile: what Assign copies.
// 8-bit texts of the meter file (names, numbers, passwords, modem strings)
// are held as UTF-8 like every other text.
struct TProfileSettings {
    std::string FileName;           // bare name inside "meters"; empty until first saved
    std::string ProfileName = "Default";
    std::string DeviceID;           // device description of the meter
    std::string ManufacturerID;
    std::string MeterSerNum;        // also the device address of the mode E sign-on
    std::string Password;           // the stored association password
    std::string AssociationPassword;  // what the association sends; set before each operation
    std::string ComPort = "COM1";
    std::string ModemInit;
    std::string ModemDial;
    std::string IPAddress;
    int32_t Authentication = kAuthNone;
    int32_t AppContext = kContextLogicalName;
    bool WithCipher = false;
    int32_t ComBaud = 19200;
    int32_t CosemTxBufSize = 256;
    int32_t CosemRxBufSize = 256;
    int32_t HDLCTxBufSize = 128;
    int32_t HDLCRxBufSize = 128;
    int32_t InterframeTimeout = 50;     // ms
    int32_t InactivityTimeout = 20000;  // ms
    int32_t ResponseTimeout = 5000;     // ms
    int32_t DiscToNDMTimeout = 500;     // ms
    int32_t RepeateAttempts = 3;
    uint16_t ClientAddress = 16;
    uint16_t ServerLogicalAddress = 1;
    uint16_t ServerPhysicalAddress = 1;
    uint16_t IPPort = 4059;
    uint8_t CommunicationMedia = kMediaSerial;
    uint8_t StartProtocol = kStartDirectHDLC;
    uint8_t ComData = 8;
    uint8_t ComStop = 0;            // 0 one, 1 one and a half, 2 two
    uint8_t ServerScheme = 1;       // bytes of the server HDLC address: 1, 2 or 4
    uint8_t ComParity = 0;          // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t HDLCTxWindow = 1;
    uint8_t HDLCRxWindow = 1;
    bool UseTibenPorts = false;     // serial medium through the network serial server
    bool PasswordRequest = false;   // ask for the password before connecting

    bool operator==(const TProfileSettings&) const = default;
};
