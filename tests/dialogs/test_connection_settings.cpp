// The meter settings page as data: profile to form and back, the checks of
// OK (ranges, port names), lists without a selection, and the enabling table.
#include <gtest/gtest.h>

#include <functional>

#include "Connection_settings.h"
#include "Meter_storage.h"
#include "TestHost.h"
#include "Xml_file.h"

namespace {

// Runs ProfileToForm on a fresh TConnectionForm, so each test starts from what the page shows when
// it is opened on that profile.
TConnectionForm FormOf(const TProfileSettings& p) {
    TConnectionForm f;
    ProfileToForm(p, f);
    return f;
}

// A form of a default profile with one change.
TConnectionForm FormWith(const std::function<void(TConnectionForm&)>& change) {
    // Starts from the form of a default-constructed profile. Every field that change leaves alone
    // keeps the page's default, so FormToProfile sees only the one edit under test.
    TConnectionForm f = FormOf(TProfileSettings{});
    change(f);
    return f;
}

}  // namespace

TEST(ConnectionSettings, ProfileFillsTheForm) {
    // Each case sets one profile field, fills a form and checks the control it maps to. A value
    // with no item comes back as -1, no selection. Some other values open on a fallback item
    // instead: medium 9 opens as serial, and mechanism 8 opens as none.
    struct Case {
        const char* what;
        std::function<void(TProfileSettings&)> set;
        std::function<void(const TConnectionForm&)> check;
    };
    const Case cases[] = {
        {"serial", [](auto& p) { p.CommunicationMedia = 0; }, [](auto& f) { EXPECT_EQ(f.Media, 0); }},
        {"tcp", [](auto& p) { p.CommunicationMedia = 1; }, [](auto& f) { EXPECT_EQ(f.Media, 1); }},
        {"medium 2 has no item", [](auto& p) { p.CommunicationMedia = 2; }, [](auto& f) { EXPECT_EQ(f.Media, -1); }},
        {"medium 4 has no item", [](auto& p) { p.CommunicationMedia = 4; }, [](auto& f) { EXPECT_EQ(f.Media, -1); }},
        {"medium 9 is serial", [](auto& p) { p.CommunicationMedia = 9; }, [](auto& f) { EXPECT_EQ(f.Media, 0); }},
        {"mode E", [](auto& p) { p.StartProtocol = 2; }, [](auto& f) { EXPECT_EQ(f.StartProtocol, sbModeE); }},
        {"start 7 is DLMS", [](auto& p) { p.StartProtocol = 7; }, [](auto& f) { EXPECT_EQ(f.StartProtocol, sbDLMS); }},
        {"context 2", [](auto& p) { p.AppContext = 2; }, [](auto& f) { EXPECT_EQ(f.Association, 1); }},
        {"context 5", [](auto& p) { p.AppContext = 5; }, [](auto& f) { EXPECT_EQ(f.Association, -1); }},
        {"high GMAC shown", [](auto& p) { p.Authentication = 5; },
         [](auto& f) {
             // The high mechanism is shown as item 5 and is also kept in StoredAuthentication.
             // AuthenticationSelectable reads that field later, so this item stays choosable on
             // this form.
             EXPECT_EQ(f.Authentication, 5);
             EXPECT_EQ(f.StoredAuthentication, 5);
         }},
        {"mechanism 8 opens as none", [](auto& p) { p.Authentication = 8; },
         [](auto& f) { EXPECT_EQ(f.Authentication, 0); }},
        {"negative mechanism: no selection", [](auto& p) { p.Authentication = -3; },
         [](auto& f) { EXPECT_EQ(f.Authentication, -1); }},
        {"scheme 2", [](auto& p) { p.ServerScheme = 2; }, [](auto& f) { EXPECT_EQ(f.Scheme, 1); }},
        {"scheme 4", [](auto& p) { p.ServerScheme = 4; }, [](auto& f) { EXPECT_EQ(f.Scheme, 2); }},
        {"scheme 3 opens as 1 byte", [](auto& p) { p.ServerScheme = 3; }, [](auto& f) { EXPECT_EQ(f.Scheme, 0); }},
        {"baud in the list", [](auto& p) { p.ComBaud = 115200; },
         [](auto& f) {
             // A listed rate leaves BaudItems equal to the fixed list and selects the matching
             // entry by its index.
             EXPECT_EQ(f.BaudItems, kBaudItems);
             EXPECT_EQ(f.BaudItems.at(static_cast<size_t>(f.Baud)), "115200");
         }},
        {"baud kept as an extra item", [](auto& p) { p.ComBaud = 1000000; },
         [](auto& f) {
             // A rate that kBaudItems lacks is appended as one extra item and selected. So 1000000
             // becomes index kBaudItems.size() and survives a later save.
             ASSERT_EQ(f.BaudItems.size(), kBaudItems.size() + 1);
             EXPECT_EQ(f.BaudItems.back(), "1000000");
             EXPECT_EQ(f.Baud, static_cast<int>(kBaudItems.size()));
         }},
        {"data bits 7", [](auto& p) { p.ComData = 7; }, [](auto& f) { EXPECT_EQ(f.DataBits, 2); }},
        {"data bits 9", [](auto& p) { p.ComData = 9; }, [](auto& f) { EXPECT_EQ(f.DataBits, -1); }},
        {"parity space", [](auto& p) { p.ComParity = 4; }, [](auto& f) { EXPECT_EQ(f.Parity, 4); }},
        {"parity 5", [](auto& p) { p.ComParity = 5; }, [](auto& f) { EXPECT_EQ(f.Parity, -1); }},
        {"stop 3", [](auto& p) { p.ComStop = 3; }, [](auto& f) { EXPECT_EQ(f.StopBits, -1); }},
        {"numbers beyond the arrows shown as stored",
         [](auto& p) {
             // These values lie beyond the arrow range of their edits but within the field. The
             // form shows them as stored text, not clamped.
             p.ClientAddress = 300;
             p.HDLCTxWindow = 9;
             p.RepeateAttempts = 250;
         },
         [](auto& f) {
             EXPECT_EQ(f.Number(TNumberField::ClientAddress), "300");
             EXPECT_EQ(f.Number(TNumberField::HDLCTxWindow), "9");
             EXPECT_EQ(f.Number(TNumberField::RepeateAttempts), "250");
         }},
    };
    // Each case starts from a default profile, so only its one change differs. SCOPED_TRACE tags
    // any failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TProfileSettings p;
        c.set(p);
        c.check(FormOf(p));
    }
}

// A profile put into the form and saved with no edits must compare equal to itself. This is
// checked for the defaults and for a profile with every field moved off its default.
TEST(ConnectionSettings, OkWithoutEditsGivesTheStoredSettingsBack) {
    TProfileSettings a;  // the defaults
    TProfileSettings b;
    b.ProfileName = "Кухня";
    b.DeviceID = "Ulvet M3";
    b.ManufacturerID = "ULV";
    b.MeterSerNum = "00123456";
    b.Password = "secret";
    b.ComPort = "/dev/ttyUSB0";
    b.ModemInit = "ATZ";
    b.ModemDial = "ATD123";
    b.IPAddress = "192.0.2.7";
    b.Authentication = kAuthHighGMAC;  // not carried out, yet kept
    b.WithCipher = true;               // likewise
    b.PasswordRequest = true;
    b.ComBaud = 1000000;               // not in the list
    b.ComData = 7;
    b.ComParity = 2;
    b.ComStop = 2;
    b.UseTibenPorts = true;
    b.CommunicationMedia = kMediaTcp;
    b.StartProtocol = kStartDLMS;
    // These sit beyond the arrow ranges (client address 300, window 9) or at the top of their
    // field (16383, 65535, 255, 2147483647). The round trip must keep them without clamping.
    b.ClientAddress = 300;
    b.ServerLogicalAddress = 16383;
    b.ServerPhysicalAddress = 65535;
    b.ServerScheme = 4;
    b.IPPort = 65535;
    b.HDLCTxWindow = 9;
    b.HDLCRxWindow = 255;
    b.CosemTxBufSize = 2147483647;
    // Zero differs from the 60000 that an empty edit gives, so a stored 0 must come back as 0 and
    // not be treated as blank.
    b.InactivityTimeout = 0;
    b.RepeateAttempts = 250;
    for (const TProfileSettings* p : {&a, &b}) {
        TConnectionForm f = FormOf(*p);
        TProfileSettings out;
        // FileName is copied from the source before saving, so the comparison covers only what the
        // form writes back.
        out.FileName = p->FileName;
        TFormProblem problem;
        // If the save is refused, the assertion prints problem.Message.
        ASSERT_TRUE(FormToProfile(f, out, &problem)) << problem.Message;
        EXPECT_EQ(out, *p);
    }
}

// An edit that holds only a space saves its field's default, for example 4059 for the IP port and
// 5000 for the response timeout.
TEST(ConnectionSettings, EmptyEditsTakeTheirDefaults) {
    struct Case {
        TNumberField field;
        std::function<int64_t(const TProfileSettings&)> get;
        int64_t expected;
    } cases[] = {
        {TNumberField::ClientAddress, [](auto& p) { return p.ClientAddress; }, 16},
        {TNumberField::ServerAddress, [](auto& p) { return p.ServerLogicalAddress; }, 1},
        {TNumberField::ServerPhysicalAddress, [](auto& p) { return p.ServerPhysicalAddress; }, 1},
        {TNumberField::IPPort, [](auto& p) { return p.IPPort; }, 4059},
        {TNumberField::CosemTxBufSize, [](auto& p) { return p.CosemTxBufSize; }, 256},
        {TNumberField::CosemRxBufSize, [](auto& p) { return p.CosemRxBufSize; }, 256},
        {TNumberField::HDLCTxBufSize, [](auto& p) { return p.HDLCTxBufSize; }, 128},
        {TNumberField::HDLCRxBufSize, [](auto& p) { return p.HDLCRxBufSize; }, 128},
        {TNumberField::HDLCTxWindow, [](auto& p) { return p.HDLCTxWindow; }, 1},
        {TNumberField::HDLCRxWindow, [](auto& p) { return p.HDLCRxWindow; }, 1},
        {TNumberField::InterframeTimeout, [](auto& p) { return p.InterframeTimeout; }, 25},
        {TNumberField::InactivityTimeout, [](auto& p) { return p.InactivityTimeout; }, 60000},
        {TNumberField::ResponseTimeout, [](auto& p) { return p.ResponseTimeout; }, 5000},
        {TNumberField::DiscToNDMTimeout, [](auto& p) { return p.DiscToNDMTimeout; }, 1000},
        {TNumberField::RepeateAttempts, [](auto& p) { return p.RepeateAttempts; }, 5},
    };
    for (const auto& c : cases) {
        // The trace shows the field as its enum number.
        SCOPED_TRACE(static_cast<int>(c.field));
        TConnectionForm f = FormWith([&](TConnectionForm& f) { f.Number(c.field) = " "; });
        TProfileSettings p;
        // Presetting 12345 proves that the blank inactivity edit writes 60000 rather than leaving
        // the earlier value in place.
        p.InactivityTimeout = 12345;
        // The problem pointer may be null when the caller wants no message.
        ASSERT_TRUE(FormToProfile(f, p, nullptr));
        EXPECT_EQ(c.get(p), c.expected);
    }
}

// Each case puts one text into one numeric edit, next to a changed profile name. Accepted text
// saves the name. Refused text must leave the profile untouched and report the field, its label
// and, where given, its range.
TEST(ConnectionSettings, NumbersBeyondTheirFieldAreRefusedAndNothingIsWritten) {
    struct Case {
        TNumberField field;
        const char* text;
        bool accepted;
        const char* label;  // in the message
        // An empty label or range always matches std::string::find. So "" checks nothing, and the
        // overflowing response timeout and "12x" cases check only the label.
        const char* range;
    } cases[] = {
        {TNumberField::IPPort, "70000", false, "Port", "0 to 65535"},
        {TNumberField::IPPort, "65535", true, "", ""},
        {TNumberField::HDLCTxWindow, "300", false, "HDLC send window", "0 to 255"},
        {TNumberField::HDLCRxWindow, "9", true, "", ""},
        {TNumberField::ClientAddress, "300", true, "", ""},
        {TNumberField::ClientAddress, "65536", false, "Client logical address", "0 to 65535"},
        {TNumberField::ServerPhysicalAddress, "-1", false, "Server physical address", "0 to 65535"},
        {TNumberField::RepeateAttempts, "2147483648", false, "Repeate number on error", "0 to 2147483647"},
        {TNumberField::ResponseTimeout, "99999999999999999999999", false, "Response waiting time, ms", ""},
        {TNumberField::InactivityTimeout, "12x", false, "Connection inactivity timeout, ms", ""},
        {TNumberField::CosemRxBufSize, " 512 ", true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        TConnectionForm f = FormWith([&](TConnectionForm& f) {
            // The name change makes an accepted save visible. After a refusal, the name must still
            // be unset along with every other field.
            f.ProfileName = "changed";
            f.Number(c.field) = c.text;
        });
        TProfileSettings p, before;
        TFormProblem problem;
        EXPECT_EQ(FormToProfile(f, p, &problem), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(p.ProfileName, "changed");
            continue;
        }
        // before is default-constructed like p. Equality therefore proves that a refused
        // FormToProfile wrote no field at all.
        EXPECT_EQ(p, before);
        EXPECT_EQ(problem.What, TFormProblem::Number);
        EXPECT_EQ(problem.Field, c.field);
        EXPECT_NE(problem.Message.find(c.label), std::string::npos) << problem.Message;
        EXPECT_NE(problem.Message.find(c.range), std::string::npos) << problem.Message;
    }
}

// Every list is left with no selection (-1), and the start protocol is set to an out-of-range 9.
// Saving must store each list's first item, even over profile values that differ from it.
TEST(ConnectionSettings, ListsWithoutSelectionStoreTheirFirstItem) {
    TConnectionForm f = FormWith([](TConnectionForm& f) {
        f.Media = -1;
        f.StartProtocol = 9;
        f.Authentication = -1;
        f.Scheme = -1;
        f.Baud = -1;
        f.DataBits = -1;
        f.Parity = -1;
        f.StopBits = -1;
        // Association 1 is a real selection. It must be saved as kContextLogicalName.
        f.Association = 1;
    });
    TProfileSettings p;
    // These presets differ from the expected results, so each check below shows a value that was
    // written, not one left over.
    p.CommunicationMedia = 1;
    p.Authentication = 1;
    p.ComParity = 2;
    p.ComStop = 1;
    p.ServerScheme = 4;
    ASSERT_TRUE(FormToProfile(f, p, nullptr));
    EXPECT_EQ(p.CommunicationMedia, kMediaSerial);
    EXPECT_EQ(p.StartProtocol, kStartDLMS);
    EXPECT_EQ(p.Authentication, kAuthNone);
    EXPECT_EQ(p.ServerScheme, 1);
    // With nothing selected, baud saves as 9600 and data bits as 8.
    EXPECT_EQ(p.ComBaud, 9600);
    EXPECT_EQ(p.ComData, 8);
    EXPECT_EQ(p.ComParity, 0);
    EXPECT_EQ(p.ComStop, 0);
    EXPECT_EQ(p.AppContext, kContextLogicalName);
    // The form shows what was stored.
    EXPECT_EQ(f.Media, 0);
    EXPECT_EQ(f.Scheme, 0);
    EXPECT_EQ(f.StartProtocol, sbDLMS);
}

// IsPortName accepts COM1 to COM255 in either case with no leading zeros, and /dev/ paths made of
// plain segments. It refuses empty, "." or ".." segments, doubled or trailing slashes, any
// whitespace, paths outside /dev/, and the empty name.
TEST(ConnectionSettings, PortNames) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"COM1", true},  {"com12", true},  {"COM255", true},   {"COM0", false},          {"COM256", false},
        {"COM", false},  {"COM1a", false}, {"COM0001", false}, {"/dev/ttyUSB0", true},   {"/dev/pts/3", true},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", true}, {"/dev/", false},        {"/dev", false},
        {"/dev/../etc/passwd", false},     {"/dev/./ttyS0", false},   {"/dev//ttyS0", false},
        {"/dev/ttyS0/", false},            {"/dev/tty S0", false},    {"/dev/ttyS0 baud=110", false},
        {"/dev/tty\tS0", false},           {"/tmp/ttyS0", false},     {"ttyS0", false},  {"", false},
    };
    // A failure prints the name under test.
    for (const auto& c : cases) EXPECT_EQ(IsPortName(c.name), c.ok) << c.name;
}

// The port name is checked for serial (0) and for no medium (-1, which saves as serial). TCP
// accepts any text, even empty. Accepted serial text is trimmed, so " COM3 " is stored as "COM3".
TEST(ConnectionSettings, ThePortNameIsCheckedForTheSerialMedia) {
    struct Case {
        int media;
        const char* port;
        bool accepted;
    } cases[] = {
        {0, "/tmp/x", false}, {-1, "/tmp/x", false}, {1, "/tmp/x", true},
        {0, " COM3 ", true},  {0, "", false},        {1, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.media) + " " + c.port);
        TConnectionForm f = FormWith([&](TConnectionForm& f) {
            f.Media = c.media;
            f.ComPort = c.port;
        });
        TProfileSettings p;
        TFormProblem problem;
        EXPECT_EQ(FormToProfile(f, p, &problem), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(problem.What, TFormProblem::PortName);
            EXPECT_NE(problem.Message.find("Serial Port"), std::string::npos) << problem.Message;
            // "COM1" is the default of the fresh profile p. It is kept because a refused save
            // writes nothing.
            EXPECT_EQ(p.ComPort, "COM1");
        } else if (c.media == 0) {
            EXPECT_EQ(p.ComPort, "COM3");
        }
    }
}

// Only items 0 and 1 can be chosen, plus the mechanism the form was opened with: high GMAC is
// choosable only on the form opened from a profile that stored it. 8 and -1 are never choosable,
// and IsHigherAuthentication is true from item 2 up.
TEST(ConnectionSettings, OnlyNoneLowAndTheStoredMechanismCanBeChosen) {
    TProfileSettings p;
    p.Authentication = kAuthHighGMAC;
    const TConnectionForm stored = FormOf(p);
    const TConnectionForm plain = FormOf(TProfileSettings{});
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(AuthenticationSelectable(stored, i), i <= 1 || i == kAuthHighGMAC) << i;
        EXPECT_EQ(AuthenticationSelectable(plain, i), i <= 1) << i;
        EXPECT_EQ(IsHigherAuthentication(i), i >= 2) << i;
    }
    EXPECT_FALSE(AuthenticationSelectable(plain, 8));
    EXPECT_FALSE(AuthenticationSelectable(plain, -1));
}

// Each row gives the flags expected from UpdateEnabling and the start protocol left afterwards.
// Over TCP, mode E becomes direct HDLC, and over medium 2, wake-up mode E also becomes HDLC.
TEST(ConnectionSettings, EnablingByMediumStartAndAuthentication) {
    struct Case {
        const char* what;
        int media, start, auth;
        TConnectionEnabling expected;
        int startAfter;
    };
    // TConnectionEnabling is built by brace initialization, so these parameters must follow its
    // member order: mode E, serial number, port, and so on down to HDLC.
    auto en = [](bool modeE, bool serNum, bool port, bool tiben, bool line, bool modem, bool ip, bool inter,
                 bool password, bool hdlc) {
        return TConnectionEnabling{modeE, serNum, port, tiben, line, modem, ip, inter, password, hdlc};
    };
    const Case cases[] = {
        {"serial, HDLC", 0, sbDirectHDLC, 0, en(1, 0, 1, 1, 1, 0, 0, 1, 0, 1), sbDirectHDLC},
        {"serial, mode E", 0, sbModeE, 1, en(1, 1, 1, 1, 0, 0, 0, 1, 1, 1), sbModeE},
        {"serial, wake-up mode E", 0, sbWakeUpModeE, 0, en(1, 1, 1, 1, 0, 0, 0, 1, 0, 1), sbWakeUpModeE},
        {"serial, DLMS", 0, sbDLMS, 2, en(1, 0, 1, 1, 1, 0, 0, 1, 1, 0), sbDLMS},
        {"tcp, mode E becomes HDLC", 1, sbModeE, 0, en(0, 0, 0, 0, 0, 0, 1, 0, 0, 1), sbDirectHDLC},
        {"tcp, DLMS", 1, sbDLMS, 1, en(0, 0, 0, 0, 0, 0, 1, 0, 1, 0), sbDLMS},
        {"modem", 2, sbWakeUpModeE, 0, en(0, 0, 1, 0, 1, 1, 0, 1, 0, 1), sbDirectHDLC},
        {"medium 4", 4, sbDirectHDLC, 0, en(0, 0, 0, 0, 0, 0, 1, 0, 0, 1), sbDirectHDLC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TConnectionForm f = FormWith([&](TConnectionForm& f) {
            f.Media = c.media;
            f.StartProtocol = c.start;
            f.Authentication = c.auth;
        });
        TConnectionEnabling e;
        UpdateEnabling(f, e);
        EXPECT_EQ(e, c.expected);
        EXPECT_EQ(f.StartProtocol, c.startAfter);
    }
}

// With no medium selected, UpdateEnabling keeps the medium flags and the start protocol from the
// previous call. Password and HDLC still follow the current authentication and start protocol.
TEST(ConnectionSettings, NoMediumKeepsTheMediumControlsAsTheyWere) {
    TConnectionForm f = FormWith([](TConnectionForm& f) {
        f.Media = 1;
        f.StartProtocol = sbDLMS;
    });
    TConnectionEnabling e;
    UpdateEnabling(f, e);
    // tcp is a snapshot of the TCP enabling. The second call reuses e, so the flags it leaves
    // unchanged carry over from this state.
    TConnectionEnabling tcp = e;
    f.Media = -1;
    f.StartProtocol = sbModeE;
    f.Authentication = 1;
    UpdateEnabling(f, e);
    EXPECT_EQ(f.StartProtocol, sbModeE);
    // Mode E with authentication 1 turns Password and HDLC on, on top of the earlier TCP state.
    tcp.Password = true;
    tcp.HDLC = true;
    EXPECT_EQ(e, tcp);
}

namespace {

// The settings as a meter file stores them and loads them back.
TProfileSettings ThroughMeterFile(const TProfileSettings& p) {
    // Writes the settings under meter/config/ in a document in a temporary directory, then reads
    // them back from the same node of the same object. This tests the writer and reader mapping
    // without reopening the file.
    TempDir dir;
    TMyXmlFile doc(dir.file("m.xml"), "ulvet-dlms", true, "meter");
    const TXmlNode config = doc.ForceNode(TXmlNode(), "meter/config/");
    WriteMeterSettings(doc, config, p);
    TProfileSettings loaded;
    ReadMeterSettings(doc, config, loaded);
    return loaded;
}

}  // namespace

// The meter file holds each setting to the range of its editor here: every
// number and list item the page stores loads as it is, and the arrows offer
// what the loader keeps of a number cut to the field's width.
TEST(ConnectionSettings, WhatThePageStoresTheMeterFileLoadsAsItIs) {
    // Pairs each number field with its meter-file key. The static_assert below ties the table to
    // TNumberField::Count, so a new field without a key stops the build.
    const std::pair<TNumberField, const char*> keys[] = {
        {TNumberField::ClientAddress, "Client/Address/"},
        {TNumberField::ServerAddress, "Server/LogicalAddress/"},
        {TNumberField::ServerPhysicalAddress, "Server/PhysicalAddress/"},
        {TNumberField::IPPort, "IP/Port/"},
        {TNumberField::CosemTxBufSize, "Cosem/TxBufSize/"},
        {TNumberField::CosemRxBufSize, "Cosem/RxBufSize/"},
        {TNumberField::HDLCTxBufSize, "HDLC/TxBufSize/"},
        {TNumberField::HDLCRxBufSize, "HDLC/RxBufSize/"},
        {TNumberField::HDLCTxWindow, "HDLC/TxWindow/"},
        {TNumberField::HDLCRxWindow, "HDLC/RxWindow/"},
        {TNumberField::InterframeTimeout, "Timeout/Interframe/"},
        {TNumberField::InactivityTimeout, "Timeout/Inactivity/"},
        {TNumberField::ResponseTimeout, "Timeout/Response/"},
        {TNumberField::DiscToNDMTimeout, "Timeout/DiscToNDM/"},
        {TNumberField::RepeateAttempts, "RepeateAttempts/"},
    };
    static_assert(std::size(keys) == static_cast<size_t>(TNumberField::Count));
    for (const auto& [field, key] : keys) {
        SCOPED_TRACE(key);
        const TNumberFieldInfo& info = NumberFieldInfo(field);
        const TSettingRange* range = SettingRange(key);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->Min, info.Min);
        EXPECT_EQ(range->Max, info.Max);
        // A field has arrows when UpDownMin <= UpDownMax. Without arrows, the file's offered range
        // is the field's full range.
        const bool arrows = info.UpDownMin <= info.UpDownMax;
        EXPECT_EQ(range->OfferedMin, arrows ? info.UpDownMin : info.Min);
        EXPECT_EQ(range->OfferedMax, arrows ? info.UpDownMax : info.Max);
        // Saves the field's minimum, its maximum and its top arrow value, each through the file.
        // The arrow value is skipped when it lies below Min.
        for (int64_t v : {info.Min, info.Max, int64_t{info.UpDownMax}}) {
            if (v < info.Min) continue;
            TConnectionForm f = FormWith([&](TConnectionForm& f) { f.Number(field) = std::to_string(v); });
            TProfileSettings p;
            ASSERT_TRUE(FormToProfile(f, p, nullptr)) << v;
            EXPECT_EQ(ThroughMeterFile(p), p) << v;
        }
    }
    // Every item of the lists, the higher mechanisms and an odd baud rate too.
    struct List {
        const char* what;
        int count;
        std::function<void(TConnectionForm&, int)> choose;
    } lists[] = {
        {"medium", 5, [](TConnectionForm& f, int i) { f.Media = i; }},
        {"start protocol", 4, [](TConnectionForm& f, int i) { f.StartProtocol = i; }},
        {"authentication", static_cast<int>(kAuthenticationItems.size()),
         [](TConnectionForm& f, int i) { f.Authentication = i; }},
        {"scheme", 3, [](TConnectionForm& f, int i) { f.Scheme = i; }},
        {"data bits", static_cast<int>(kDataBitsItems.size()), [](TConnectionForm& f, int i) { f.DataBits = i; }},
        {"parity", static_cast<int>(kParityItems.size()), [](TConnectionForm& f, int i) { f.Parity = i; }},
        {"stop bits", static_cast<int>(kStopBitsItems.size()), [](TConnectionForm& f, int i) { f.StopBits = i; }},
        {"baud", static_cast<int>(kBaudItems.size()) + 1,
         [](TConnectionForm& f, int i) {
             f.BaudItems.push_back("921600");
             f.Baud = i;
         }},
    };
    for (const List& l : lists)
        for (int i = 0; i < l.count; ++i) {
            SCOPED_TRACE(std::string(l.what) + " " + std::to_string(i));
            TConnectionForm f = FormWith([&](TConnectionForm& f) {
                // COM1 passes the port check, so cases that land on the serial medium are not
                // refused.
                f.ComPort = "COM1";
                l.choose(f, i);
            });
            TProfileSettings p;
            ASSERT_TRUE(FormToProfile(f, p, nullptr));
            EXPECT_EQ(ThroughMeterFile(p), p);
        }
}
