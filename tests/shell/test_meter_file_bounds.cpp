// Meter files and their bounds: settings held to the ranges their editors
// allow, and object lists that a meter file holds whole: what is saved
// loads again, and a list too long for the file is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Dlmsobjectlist.h"
#include "Profile.h"
#include "Shell_test_util.h"

using namespace shell_test;

namespace {

const char* const kName = "profile202403050907030042.xml";

std::string Doc(const std::string& id, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"ulvet-dlms\" id=\"" + id +
           "\" ver=\"1.0\">\n" + body + "</doc>\n";
}

// "Server/PhysicalAddress/" and "7" as the elements of "config".
std::string ConfigElement(const std::string& key, const std::string& value) {
    std::vector<std::string> steps;
    size_t start = 0;
    for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', start)) {
        steps.push_back(key.substr(start, slash - start));
        start = slash + 1;
    }
    std::string open, close;
    for (const std::string& s : steps) open += "<" + s + ">";
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) close += "</" + *it + ">";
    return open + value + close;
}

// Lowers the bound of meter files for one test.
struct MeterFileBound {
    explicit MeterFileBound(int64_t bytes) { SetMeterFileMaxSize(bytes); }
    ~MeterFileBound() { SetMeterFileMaxSize(old); }
    int64_t old = MeterFileMaxSize();
};

std::unique_ptr<TDLMSObjectElement> Entry(uint16_t classId, std::array<uint8_t, 6> ln, int attributes, int methods,
                                          uint8_t access = 1) {
    auto e = std::make_unique<TDLMSObjectElement>();
    e->SetClassId(classId);
    e->SetLogicalNameBytes(ln.data());
    for (int i = 1; i <= attributes; ++i) e->AddAttributeAccess(static_cast<int8_t>(i), access);
    for (int i = 1; i <= methods; ++i) e->AddMethodAccess(static_cast<int8_t>(i), access);
    return e;
}

// n registers with three attributes and a method, logical names counting up.
void AddRegisters(TDLMSObjectList& list, int n, int from = 0) {
    for (int i = from; i < from + n; ++i) {
        list.Add(Entry(3, {1, 0, static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i),
                           255},
                       3, 1));
        list.At(list.Count() - 1)->SetScalerUnit(-2, 30);
    }
}

// The "dlms" part of a meter file's text.
std::string DlmsPart(const std::string& text) {
    const size_t begin = text.find("\t\t<dlms>\n");
    const std::string end = "\t\t</dlms>\n";
    const size_t last = text.find(end);
    if (begin == std::string::npos || last == std::string::npos) return {};
    return text.substr(begin, last + end.size() - begin);
}

}  // namespace

// Every number of "config" is held to what the meter settings dialog can
// store for its field. A number above the width of a narrow field keeps its
// low bits where these name a number the editor offers (the documented cut);
// anything else out of range leaves the field at its default and is logged.
TEST(MeterFileSettings, EachNumberIsHeldToTheRangeItsEditorAllows) {
    using Get = std::function<int64_t(const TProfileSettings&)>;
    struct Case {
        const char* key;
        const char* stored;
        Get field;
        int64_t expected;
        bool logged;
    };
    const Get client = [](auto& p) { return p.ClientAddress; };
    const Get logical = [](auto& p) { return p.ServerLogicalAddress; };
    const Get physical = [](auto& p) { return p.ServerPhysicalAddress; };
    const Get txWindow = [](auto& p) { return p.HDLCTxWindow; };
    const Get rxWindow = [](auto& p) { return p.HDLCRxWindow; };
    const Get media = [](auto& p) { return p.CommunicationMedia; };
    const Get start = [](auto& p) { return p.StartProtocol; };
    const Get auth = [](auto& p) { return p.Authentication; };
    const Get scheme = [](auto& p) { return p.ServerScheme; };
    const Get data = [](auto& p) { return p.ComData; };
    const Get parity = [](auto& p) { return p.ComParity; };
    const Get stop = [](auto& p) { return p.ComStop; };
    const Get baud = [](auto& p) { return p.ComBaud; };
    const Get ipPort = [](auto& p) { return p.IPPort; };
    const Get rxBuf = [](auto& p) { return p.CosemRxBufSize; };
    const Get hdlcTx = [](auto& p) { return p.HDLCTxBufSize; };
    const Get response = [](auto& p) { return p.ResponseTimeout; };
    const Get interframe = [](auto& p) { return p.InterframeTimeout; };
    const Get repeats = [](auto& p) { return p.RepeateAttempts; };
    const Case cases[] = {
        {"Client/Address/", "65552", client, 16, false},       // the documented cut
        {"Client/Address/", "300", client, 300, false},        // typed beyond the arrows
        {"Client/Address/", "70000", client, 16, true},        // cut to 4464: no address the editor offers
        {"Client/Address/", "-1", client, 16, true},
        {"Server/LogicalAddress/", "16384", logical, 16384, false},
        {"Server/PhysicalAddress/", "-1", physical, 1, true},  // not 65535
        {"Server/PhysicalAddress/", "65553", physical, 17, false},
        {"HDLC/TxWindow/", "1000", txWindow, 1, true},          // not 232
        {"HDLC/TxWindow/", "263", txWindow, 7, false},
        {"HDLC/RxWindow/", "9", rxWindow, 9, false},
        {"HDLC/RxWindow/", "255", rxWindow, 255, false},
        {"HDLC/RxWindow/", "-7", rxWindow, 1, true},
        {"CommunicationMedia/", "77", media, 0, true},
        {"CommunicationMedia/", "1", media, 1, false},
        {"StartProtocol/", "4", start, 1, true},
        {"StartProtocol/", "3", start, 3, false},
        {"Authentication/", "9", auth, 0, true},
        {"Authentication/", "-1", auth, 0, true},
        {"Authentication/", "7", auth, 7, false},              // a stored higher mechanism stays
        {"Server/Scheme/", "3", scheme, 1, true},
        {"Server/Scheme/", "4", scheme, 4, false},
        {"Com/Data/", "4", data, 8, true},
        {"Com/Data/", "7", data, 7, false},
        {"Com/Parity/", "5", parity, 0, true},
        {"Com/Stop/", "3", stop, 0, true},
        {"Com/Baud/", "-9600", baud, 19200, true},
        {"Com/Baud/", "921600", baud, 921600, false},
        {"IP/Port/", "65616", ipPort, 80, false},
        {"Cosem/RxBufSize/", "2147483647", rxBuf, 2147483647, false},
        {"Cosem/RxBufSize/", "-1", rxBuf, 256, true},
        {"Cosem/RxBufSize/", "2147483648", rxBuf, 256, false},  // no 32-bit number: the default, as always
        {"HDLC/TxBufSize/", "-2147483648", hdlcTx, 128, true},
        {"Timeout/Response/", "2147483647", response, 2147483647, false},
        {"Timeout/Response/", "-5", response, 5000, true},
        {"Timeout/Interframe/", "-1", interframe, 50, true},
        {"RepeateAttempts/", "1000", repeats, 1000, false},
        {"RepeateAttempts/", "-1", repeats, 3, true},
    };
    for (const Case& c : cases) {
        TreeFixture f;
        std::filesystem::create_directory(f.storage.MetersFolder());
        WriteTextFile(f.storage.TreeFileName(), Doc("meters", "<file name=\"m.xml\"/>"));
        const std::string path = f.storage.MeterFilePath("m.xml");
        WriteTextFile(path, Doc("meter", "<meter><config>" + ConfigElement(c.key, c.stored) + "</config></meter>"));
        f.storage.LoadMeters(nullptr);
        ASSERT_EQ(f.profiles.Count(), 1) << c.key << c.stored;
        EXPECT_EQ(c.field(*f.profiles[0]), c.expected) << c.key << " " << c.stored;
        const std::string line =
            std::string("XML file value out of range: ") + c.key + " " + c.stored + " (" + path + ")";
        EXPECT_EQ(f.host.Logged(line), c.logged) << c.key << " " << c.stored;
    }
}

// The size the object list's part takes is known before it is written: to
// the byte, with the scaler and unit of registers at their widest.
TEST(MeterFileObjectList, ItsStoredSizeIsKnownBeforeItIsWritten) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "M");
    TProfileElement& p = *m->Data.Profile;
    EXPECT_EQ(StoredObjectListSize(p.ObjectList), 0);
    p.ObjectList.Add(Entry(3, {255, 255, 255, 255, 255, 255}, 3, 1, 255));
    p.ObjectList.At(0)->SetScalerUnit(-128, 255);
    p.ObjectList.Add(Entry(65535, {0, 0, 1, 0, 0, 255}, 0, 0));
    p.ObjectList.At(1)->SetVersion(255);
    p.ObjectList.Add(Entry(8, {0, 0, 1, 0, 0, 255}, 9, 6, 3));
    p.ObjectList.Add(Entry(5, {1, 0, 1, 4, 0, 255}, 0, 0));
    p.ObjectList.At(3)->SetScalerUnit(-1, 255);
    p.ObjectList.Add(Entry(1, {0, 0, 96, 1, 0, 255}, 2, 0, 0));
    ASSERT_TRUE(f.storage.SaveMeterFile(p, kMeterPartsAll));
    const std::string part = DlmsPart(ReadTextFile(f.storage.MeterFilePath(p.FileName)));
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(StoredObjectListSize(p.ObjectList), static_cast<int64_t>(part.size() + 2)) << part;  // "-1" of 4

    // Narrower scalers and units take fewer bytes, never more.
    p.ObjectList.At(3)->SetScalerUnit(-128, 255);
    ASSERT_TRUE(f.storage.SaveMeterFile(p, kMeterPartsAll));
    EXPECT_EQ(StoredObjectListSize(p.ObjectList),
              static_cast<int64_t>(DlmsPart(ReadTextFile(f.storage.MeterFilePath(p.FileName))).size()));
}

// A long object list read from a meter goes into its meter file and comes
// back whole at the next start; one that would make the file larger than
// its load takes is not written, and the file keeps what it held. The bound
// is lowered to a megabyte so that the list stays small.
TEST(MeterFileObjectList, WhatIsSavedLoadsAndWhatCouldNotLoadIsNeverSaved) {
    MeterFileBound bound(1 << 20);
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "Big");
    TProfileElement& p = *m->Data.Profile;
    p.Password = "12345678";
    // As many registers as fit with the room the file keeps for the rest.
    const int64_t room = MeterFileMaxSize() - MeterFileMaxSize() / 16;
    constexpr int64_t kWrapper = 19;  // "\t\t<dlms>\n", "\t\t</dlms>\n"
    int fitting = 0;
    for (int64_t total = kWrapper;; ++fitting) {
        TDLMSObjectList one;
        AddRegisters(one, 1, fitting);
        total += StoredObjectListSize(one) - kWrapper;
        if (total > room) break;
    }
    AddRegisters(p.ObjectList, fitting);
    ASSERT_TRUE(ObjectListFitsMeterFile(p.ObjectList));
    ASSERT_TRUE(f.storage.SaveAll(nullptr));
    const std::string path = f.storage.MeterFilePath(p.FileName);
    const std::string saved = ReadTextFile(path);
    EXPECT_LE(static_cast<int64_t>(saved.size()), MeterFileMaxSize());
    EXPECT_GT(static_cast<int64_t>(saved.size()), MeterFileMaxSize() * 7 / 8);

    TMeterTree tree;
    TProfileList profiles;
    TMeterStorage loader(f.home.path(), tree, profiles);
    loader.LoadMeters(nullptr);
    ASSERT_EQ(profiles.Count(), 1);
    EXPECT_EQ(profiles[0]->Password, "12345678");
    ASSERT_EQ(profiles[0]->ObjectList.Count(), static_cast<size_t>(fitting));
    const TDLMSObjectElement& last = *profiles[0]->ObjectList.At(static_cast<size_t>(fitting - 1));
    EXPECT_EQ(last.GetLogicalName().ToText(),
              p.ObjectList.At(static_cast<size_t>(fitting - 1))->GetLogicalName().ToText());
    EXPECT_EQ(last.GetMethodAccessCount(), 1);
    EXPECT_TRUE(f.host.Lines().empty());

    // A list longer than the file could hold (as no read takes): the save
    // fails, is logged, and the file stays as it was.
    AddRegisters(p.ObjectList, fitting / 4, fitting);
    EXPECT_FALSE(ObjectListFitsMeterFile(p.ObjectList));
    EXPECT_FALSE(f.storage.SaveMeterFile(p, kMeterPartsAll));
    EXPECT_TRUE(f.host.Logged("Error saving XML file: " + path + ": File too large"));
    EXPECT_EQ(ReadTextFile(path), saved);
}

// The meter of a million objects, registers with three attributes and a
// method (216 bytes each in the file), is stored under the real bound.
TEST(MeterFileObjectList, AMillionRegistersFitTheMeterFile) {
    TDLMSObjectList thousand;
    AddRegisters(thousand, 1000, 1000000 - 1000);  // the longest names
    const int64_t million = StoredObjectListSize(thousand) * 1000;
    EXPECT_GT(million, int64_t{200} << 20);
    EXPECT_LE(million, kMeterFileMaxSize - kMeterFileMaxSize / 16);
}
