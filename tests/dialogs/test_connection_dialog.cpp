// The meter settings dialog and its editors, headless: a profile shown and
// given back, OK refusing a bad number or port name, the enabling of the
// Protocol page, the frame commands through the editors, the confirmed
// profile saved to a meter file and loaded back, and a picture of the dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <sys/stat.h>

#include <filesystem>

#include "Cosem_classes.h"
#include "Dialog_boxes.h"
#include "Dialog_test_util.h"
#include "Dlg_connection.h"
#include "Dlg_edit_frame.h"
#include "Dlg_edit_frame_param.h"
#include "Frame_tree_model.h"
#include "Number_edit.h"
#include "Qt_test_app.h"
#include "Xml_file.h"

namespace {

// Records the boxes the dialogs show and answers the questions.
struct Boxes {
    // Each error box is kept as "caption: text", so a test compares the whole line, e.g. "Error:
    // Port: enter a whole number from 0 to 65535.".
    std::vector<std::string> errors;
    // Only the text of each question is kept; its caption is dropped.
    std::vector<std::string> questions;
    // What every question box answers: true stands for Yes. The frame test sets it to false to see
    // that No keeps the frame.
    bool answer = true;
    Boxes() {
        // The handlers take the place of the real message boxes while this object lives, so no
        // modal box blocks a headless run. Both lambdas capture this.
        SetDialogErrorBox([this](QWidget*, const std::string& caption, const std::string& text) {
            errors.push_back(caption + ": " + text);
        });
        SetDialogQuestionBox([this](QWidget*, const std::string&, const std::string& text) {
            questions.push_back(text);
            return answer;
        });
    }
    // Resets both handlers, so a later test does not write into the vectors of a destroyed object
    // through the captured this.
    ~Boxes() {
        SetDialogErrorBox(nullptr);
        SetDialogQuestionBox(nullptr);
    }
};

// Builds an enabled frame, hands ownership to the list and returns the pointer Add gives back, so
// callers can add parameters or sub-frames to it.
TFrameElement* AddFrame(TFrameList& list, const std::string& title, int32_t type) {
    auto f = std::make_unique<TFrameElement>();
    f->Title = title;
    f->Type = type;
    f->Flags = kFrameEnabled;
    return list.Add(std::move(f));
}

// StrToLogicalName writes the OBIS text into LogicalName's own buffer. The parameter is handed to
// the frame as a user parameter with only kParamUserEnabled set.
TParamElement* AddParam(TFrameElement* frame, const std::string& title, const std::string& obis, uint16_t classId,
                        int8_t index, const std::string& column) {
    auto p = std::make_unique<TParamElement>();
    p->Title = title;
    StrToLogicalName(obis, p->LogicalName.data());
    p->ClassId = classId;
    p->Index = index;
    p->Column = column;
    p->Flags = kParamUserEnabled;
    return frame->AddUserParam(std::move(p));
}

// A meter as a user keeps it: TCP, password, two frames with parameters.
void FillMeter(TProfileElement& p) {
    // The object list below gives each logical name its class. The parameter editor later takes
    // class 3 for 1-0:1.8.0*255 and class 1 for 0-0:96.1.0*255 from it.
    p.ProfileName = "Substation 4, feeder 2";
    p.DeviceID = "Ulvet M3";
    p.ManufacturerID = "ULV";
    p.MeterSerNum = "00471123";
    p.Password = "12345678";
    p.Authentication = kAuthLow;
    p.PasswordRequest = true;
    p.CommunicationMedia = kMediaTcp;
    p.IPAddress = "192.0.2.40";
    p.IPPort = 4059;
    p.ComPort = "COM3";
    p.ComBaud = 9600;
    p.ClientAddress = 32;
    p.ServerLogicalAddress = 1;
    p.ServerPhysicalAddress = 17;
    p.ServerScheme = 2;
    AddEntry(p.ObjectList, "0-0:1.0.0*255", 8);
    AddEntry(p.ObjectList, "1-0:1.8.0*255", 3);
    AddEntry(p.ObjectList, "1-0:2.8.0*255", 3);
    AddEntry(p.ObjectList, "0-0:96.1.0*255", 1);
    // "Energy" has three parameters and a sub-frame "Meter" holding "Serial number", which the
    // frame test later moves up into "Energy".
    TFrameElement* energy = AddFrame(p.Frames, "Energy", kFrameManual);
    AddParam(energy, "Active import", "1-0:1.8.0*255", 3, 2, "Value");
    AddParam(energy, "Active export", "1-0:2.8.0*255", 3, 2, "Value");
    AddParam(energy, "Reset import", "1-0:1.8.0*255", 3, -1, "Command");
    TFrameElement* sub = AddFrame(energy->SubFrames, "Meter", kFrameManual);
    AddParam(sub, "Serial number", "0-0:96.1.0*255", 1, 2, "Value");
    // "Clock" and "Tariffs" have no parameters. The frame test deletes "Clock", so "Tariffs" then
    // stands second.
    AddFrame(p.Frames, "Clock", kFrameDateTime);
    AddFrame(p.Frames, "Tariffs", kFrameUlvetTariffs);
}

// Depth-first search by title: a child's whole subtree is searched before its next sibling, the
// first match wins, and nullptr comes back when no node has that title.
TFrameNodeData* Find(TFrameNodeData& node, const std::string& title) {
    for (auto& c : node.Children) {
        if (c->Title == title) return c.get();
        if (TFrameNodeData* f = Find(*c, title)) return f;
    }
    return nullptr;
}

// Runs an editor of the given type: fill() sets its controls, then OK.
template <class Editor>
std::function<int(QDialog&)> Answer(std::function<void(Editor&)> fill, int* runs = nullptr) {
    return [fill, runs](QDialog& d) {
        // runs counts how often an editor was opened, so a test can see that a button opened
        // exactly one.
        if (runs) ++*runs;
        auto* editor = dynamic_cast<Editor*>(&d);
        if (!editor) {
            ADD_FAILURE() << "another editor was opened";
            return int(QDialog::Rejected);
        }
        fill(*editor);
        editor->accept();
        return editor->result();
    };
}

}  // namespace

class ConnectionDialogTest : public ::testing::Test {
protected:
    // FillMeter runs after TestApp, on the fixture's own profile. The boxes member is already
    // installed at this point, because members are built before SetUp.
    void SetUp() override {
        TestApp();
        FillMeter(profile);
    }
    TProfileElement profile;
    Boxes boxes;
};

TEST_F(ConnectionDialogTest, ShowsTheProfileAndGivesItBackUnchanged) {
    // Values outside the dialog's usual choices: a baud rate not in the list, an unsupported
    // authentication with ciphering, and a client address of 300. All must come back unchanged.
    profile.ComBaud = 1000000;
    profile.Authentication = kAuthHighGMAC;
    profile.WithCipher = true;
    profile.ClientAddress = 300;
    // Only the settings part is copied. The comparison below casts the profile down to
    // TProfileSettings, so frames do not take part.
    const TProfileSettings before = profile;
    // The pointer must be the same afterwards: GetProfile must not rebuild frames that were never
    // edited.
    TFrameElement* firstFrame = profile.Frames[0].get();
    TConnectionDialog dlg(nullptr, 100);
    dlg.SetProfile(&profile);
    EXPECT_EQ(dlg.windowTitle(), "Meter settings");
    EXPECT_EQ(dlg.ProfileNameEdit->text(), "Substation 4, feeder 2");
    EXPECT_EQ(dlg.cbMedia->currentText(), "SERIAL over TCP");
    EXPECT_EQ(dlg.cbComBaudrate->currentText(), "1000000");
    EXPECT_EQ(dlg.cbAuthentication->currentText(), "HIGH_GMAC (Unsupported)");
    // Unsupported entries are disabled, except the one stored in the profile (item 5), which stays
    // selectable.
    auto* items = qobject_cast<QStandardItemModel*>(dlg.cbAuthentication->model());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->item(1)->isEnabled());
    EXPECT_FALSE(items->item(2)->isEnabled());
    EXPECT_TRUE(items->item(5)->isEnabled());  // the stored one stays
    EXPECT_TRUE(dlg.cbWithCipher->isChecked());
    EXPECT_FALSE(dlg.cbWithCipher->isEnabled());
    EXPECT_EQ(dlg.cbWithCipher->text(), "Ciphering not supported");
    EXPECT_FALSE(dlg.cbAssociation->isEnabled());
    EXPECT_EQ(dlg.Number(TNumberField::ClientAddress)->text(), "300");
    EXPECT_EQ(dlg.cbScheme->currentText(), "2 bytes");
    EXPECT_EQ(dlg.FrameModel()->rowCount(), 3);

    // GetProfile returns a bit mask. kSettingsStored alone means the frames were left as they
    // were.
    EXPECT_EQ(dlg.GetProfile(&profile), kSettingsStored);
    EXPECT_EQ(static_cast<const TProfileSettings&>(profile), before);
    EXPECT_EQ(profile.Frames[0].get(), firstFrame);  // frames not touched
}

TEST_F(ConnectionDialogTest, OkRefusesABadNumberOrPortNameAndStaysOpen) {
    TConnectionDialog dlg(nullptr, 100);
    dlg.SetProfile(&profile);
    dlg.show();
    dlg.PageControl->setCurrentIndex(1);
    // 70000 is above 65535. OK shows one error box, keeps the dialog open and turns to page 0, and
    // GetProfile then stores nothing (0), so IPPort stays 4059.
    dlg.Number(TNumberField::IPPort)->setText("70000");
    QTest::mouseClick(dlg.EnterBtn, Qt::LeftButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "Error: Port: enter a whole number from 0 to 65535.");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.PageControl->currentIndex(), 0);
    EXPECT_EQ(dlg.GetProfile(&profile), 0);
    EXPECT_EQ(profile.IPPort, 4059);

    dlg.Number(TNumberField::IPPort)->setText("4060");
    dlg.cbMedia->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is sent by hand to run the dialog's
    // handler as a user's choice would.
    emit dlg.cbMedia->activated(0);
    // A path that is not a serial device is refused. Only part of the message is checked.
    dlg.cbComName->setEditText("/etc/passwd");
    QTest::mouseClick(dlg.EnterBtn, Qt::LeftButton);
    ASSERT_EQ(boxes.errors.size(), 2u);
    EXPECT_NE(boxes.errors[1].find("Serial Port: enter a port name"), std::string::npos);
    EXPECT_TRUE(dlg.isVisible());

    // With a device path the same OK click closes the dialog as Accepted, and no further error box
    // appears.
    dlg.cbComName->setEditText("/dev/ttyUSB1");
    QTest::mouseClick(dlg.EnterBtn, Qt::LeftButton);
    EXPECT_EQ(boxes.errors.size(), 2u);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetProfile(&profile), kSettingsStored);
    EXPECT_EQ(profile.IPPort, 4060);
    EXPECT_EQ(profile.ComPort, "/dev/ttyUSB1");
    EXPECT_EQ(profile.CommunicationMedia, kMediaSerial);
}

TEST_F(ConnectionDialogTest, ControlsFollowMediumStartAndAuthentication) {
    TConnectionDialog dlg(nullptr, 100);
    dlg.SetProfile(&profile);
    dlg.show();
    // TCP: the serial row and the mode E starts are off.
    EXPECT_FALSE(dlg.cbComName->isEnabled());
    EXPECT_FALSE(dlg.rbModeE->isEnabled());
    EXPECT_TRUE(dlg.IPAddressEdit->isEnabled());
    EXPECT_TRUE(dlg.PasswordEdit->isEnabled());
    // Serial with mode E: the line settings follow the sign-on, the address matters.
    dlg.cbMedia->setCurrentIndex(0);
    emit dlg.cbMedia->activated(0);
    QTest::mouseClick(dlg.rbModeE, Qt::LeftButton);
    EXPECT_TRUE(dlg.rbModeE->isChecked());
    EXPECT_FALSE(dlg.cbComBaudrate->isEnabled());
    EXPECT_TRUE(dlg.MeterSerNumEdit->isEnabled());
    EXPECT_FALSE(dlg.IPAddressEdit->isEnabled());
    // Back to TCP: DIRECT_HDLC is checked again.
    dlg.cbMedia->setCurrentIndex(1);
    emit dlg.cbMedia->activated(1);
    EXPECT_TRUE(dlg.rbDirectHDLC->isChecked());
    // DLMS start: no HDLC sizes; no authentication: no password.
    QTest::mouseClick(dlg.rbDLMS, Qt::LeftButton);
    EXPECT_FALSE(dlg.Number(TNumberField::HDLCTxWindow)->isEnabled());
    dlg.cbAuthentication->setCurrentIndex(0);
    emit dlg.cbAuthentication->activated(0);
    EXPECT_FALSE(dlg.PasswordEdit->isEnabled());
    EXPECT_FALSE(dlg.cbPasswordRequest->isEnabled());
}

TEST_F(ConnectionDialogTest, FrameCommandsThroughTheEditors) {
    TConnectionDialog dlg(nullptr, 100);
    dlg.SetProfile(&profile);
    dlg.show();
    // Nothing current: only "Add frame".
    EXPECT_TRUE(dlg.AddFrameBtn->isEnabled());
    EXPECT_FALSE(dlg.AddParamBtn->isEnabled());
    EXPECT_FALSE(dlg.EditFrameMenuItem->isVisible());

    int runs = 0;
    dlg.RunEditor = Answer<TEditFrameDialog>(
        [](TEditFrameDialog& e) {
            EXPECT_EQ(e.windowTitle(), "Add frame");
            EXPECT_EQ(e.Name(), "Manual");  // the first type's text
            e.SetName("Profile of hours");
            // Type index 2 is the load profile type, as the check on Number below shows.
            e.cbType->setCurrentIndex(2);
        },
        &runs);
    QTest::mouseClick(dlg.AddFrameBtn, Qt::LeftButton);
    ASSERT_EQ(runs, 1);
    // The new frame becomes both the model's current node and the tree's current index, which
    // enables "Insert frame".
    TFrameNodeData* added = dlg.Frames().Current();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Title, "Profile of hours");
    EXPECT_EQ(added->Number, kFrameLoadProfile);
    EXPECT_EQ(dlg.FrameModel()->NodeAt(dlg.FrameTree->currentIndex()), added);
    EXPECT_TRUE(dlg.InsertFrameBtn->isEnabled());

    // A parameter into "Energy" after "Active export": the class comes from the
    // object list; an attribute number beyond 127 is refused by the editor.
    dlg.SelectNode(Find(dlg.Frames().Root(), "Active export"));
    dlg.RunEditor = Answer<TEditFrameParamDialog>([&](TEditFrameParamDialog& e) {
        EXPECT_EQ(e.NameEdit->text(), "Active export");  // a copy of the current one
        EXPECT_EQ(e.cbColumnEdit->count(), 3);            // "", "Command", "Value"
        // Trailing spaces are trimmed: the stored title is "Reactive import".
        e.NameEdit->setText("Reactive import  ");
        e.cbObisEdit->setEditText("0-0:96.1.0*255");
        EXPECT_EQ(e.cbClass->currentText(), "1 - Data");
        e.SelectClass(0);
        e.AttributeEdit->setText("300");
        // Attribute 300 is refused by the editor's own accept: the result stays Rejected and one
        // error box is recorded. After the fix, the accept in Answer succeeds.
        e.accept();
        EXPECT_EQ(e.result(), QDialog::Rejected);
        EXPECT_EQ(boxes.errors.size(), 1u);
        e.AttributeEdit->setText("2");
        // Format index 2 is stored as kParamFormatHex in the parameter's flags.
        e.cbOctetStringFormat->setCurrentIndex(2);
    });
    QTest::mouseClick(dlg.AddParamBtn, Qt::LeftButton);
    TFrameNodeData* param = dlg.Frames().Current();
    ASSERT_TRUE(param);
    EXPECT_EQ(param->Title, "Reactive import");
    EXPECT_EQ(param->ClassId, 1);
    EXPECT_EQ(param->Number, 2);
    EXPECT_EQ(param->Format, kParamFormatHex);
    EXPECT_EQ(param->Parent, Find(dlg.Frames().Root(), "Energy"));
    EXPECT_EQ(TFrameTree::CellText(*param, 2), "1 - Data");

    // Deleting asks first; No keeps the frame.
    dlg.SelectNode(Find(dlg.Frames().Root(), "Clock"));
    // With No the question is asked but "Clock" stays. With Yes it is removed, nothing is current
    // any more and Delete is disabled.
    boxes.answer = false;
    QTest::mouseClick(dlg.DelFrameBtn, Qt::LeftButton);
    ASSERT_EQ(boxes.questions.size(), 1u);
    EXPECT_EQ(boxes.questions[0], "Delete frame 'Clock' ?");
    EXPECT_TRUE(Find(dlg.Frames().Root(), "Clock"));
    boxes.answer = true;
    QTest::mouseClick(dlg.DelFrameBtn, Qt::LeftButton);
    EXPECT_FALSE(Find(dlg.Frames().Root(), "Clock"));
    EXPECT_EQ(dlg.Frames().Current(), nullptr);
    EXPECT_FALSE(dlg.DelFrameBtn->isEnabled());

    // A drop moves the serial number into "Energy" itself.
    dlg.DropNode(Find(dlg.Frames().Root(), "Serial number"), Find(dlg.Frames().Root(), "Energy"), TDropMode::On);

    // The frames were edited, so both bits come back.
    ASSERT_EQ(dlg.GetProfile(&profile), kSettingsStored | kFramesStored);
    ASSERT_EQ(profile.Frames.Count(), 3);
    const TFrameElement& energy = *profile.Frames[0];
    // Active import, Active export, Reactive import (inserted after Active export), Reset import,
    // and Serial number moved in last.
    ASSERT_EQ(energy.Params.Count(), 5);
    EXPECT_EQ(energy.Params[2]->Title, "Reactive import");
    EXPECT_EQ(energy.Params[2]->Flags, kParamUserEnabled | kParamFormatHex);
    EXPECT_EQ(energy.Params[4]->Title, "Serial number");
    EXPECT_TRUE(energy.SubFrames[0]->Params.empty());
    // With "Clock" gone, "Tariffs" is second and the added load profile frame is last.
    EXPECT_EQ(profile.Frames[1]->Title, "Tariffs");
    EXPECT_EQ(profile.Frames[2]->Type, kFrameLoadProfile);
}

TEST_F(ConnectionDialogTest, EditingAParameterTakesTheObjectListClassOnceShown) {
    TConnectionDialog dlg(nullptr, 100);
    // Stored with another class than the object list gives its logical name.
    profile.Frames[0]->Params[0]->ClassId = 4;
    dlg.SetProfile(&profile);
    dlg.SelectNode(Find(dlg.Frames().Root(), "Active import"));
    dlg.RunEditor = [](QDialog& d) {
        auto& e = dynamic_cast<TEditFrameParamDialog&>(d);
        EXPECT_EQ(e.cbClass->currentText(), "4 - Extended register");
        EXPECT_EQ(e.cbAttribute->currentText(), "a.value");
        e.show();  // the list's class wins once the editor is visible
        EXPECT_EQ(e.cbClass->currentText(), "3 - Register");
        // For class 3 the list holds the m.reset method first, then three attributes. Choosing
        // m.reset writes -1 into the attribute edit.
        EXPECT_EQ(e.cbAttribute->count(), 4);  // m.reset, then three attributes
        e.cbAttribute->setCurrentIndex(0);
        emit e.cbAttribute->activated(0);
        EXPECT_EQ(e.AttributeEdit->text(), "-1");
        // Typing 3 selects the matching attribute entry. Stepping up from the last attribute
        // leaves the value at 3.
        e.AttributeEdit->setText("3");
        EXPECT_EQ(e.cbAttribute->currentText(), "a.scaler_unit");
        e.AttributeEdit->Step(1);  // the arrows stop at the last attribute
        EXPECT_EQ(e.AttributeEdit->text(), "3");
        e.accept();
        return e.result();
    };
    dlg.EditParamMenuItemClick();
    TFrameNodeData* node = Find(dlg.Frames().Root(), "Active import");
    // The accepted edit stores the object list's class and the typed attribute.
    EXPECT_EQ(node->ClassId, 3);
    EXPECT_EQ(node->Number, 3);
}

TEST_F(ConnectionDialogTest, TheFrameEditorMapsTypes) {
    TEditFrameDialog e(nullptr, 100);
    EXPECT_EQ(e.cbType->count(), 6);
    // Type numbers map to entries: 101 is "Date and time", and an unknown number such as 999 falls
    // back to "Manual". Index 5 gives 152, and no selection gives 100, the Manual type.
    e.SetType(101);
    EXPECT_EQ(e.cbType->currentText(), "Date and time");
    e.SetType(999);
    EXPECT_EQ(e.cbType->currentText(), "Manual");
    e.cbType->setCurrentIndex(5);
    EXPECT_EQ(e.GetType(), 152);
    e.cbType->setCurrentIndex(-1);
    EXPECT_EQ(e.GetType(), 100);
}

TEST_F(ConnectionDialogTest, CancelLeavesTheProfileAsItWas) {
    const TProfileSettings before = profile;
    TConnectionDialog dlg(nullptr, 100);
    dlg.SetProfile(&profile);
    dlg.show();
    // The name and the deletion change only the dialog's copy. Cancel leaves the settings equal
    // and all three frames in place.
    dlg.ProfileNameEdit->setText("changed");
    dlg.SelectNode(Find(dlg.Frames().Root(), "Clock"));
    dlg.DelFrameMenuItemClick();
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(static_cast<const TProfileSettings&>(profile), before);
    EXPECT_EQ(profile.Frames.Count(), 3);
}

// The confirmed profile goes into a meter file (atomic, owner-only) and comes
// back the same. The settings are written under "config" by their meter-file
// keys, as the meter storage does.
namespace {

// A meter-file key under "config/" with a getter and a setter through a member pointer, so one
// table drives both the save and the load.
struct Key {
    const char* path;
    std::function<std::string(const TProfileSettings&)> get;
    std::function<void(TProfileSettings&, const std::string&)> set;
};

template <class T>
Key Num(const char* path, T TProfileSettings::*field) {
    // Unary plus turns small integer, bool or unscoped enum fields into an arithmetic value for
    // to_string. On load, stoll parses the text and throws for text without a number, and the
    // result is cast back to the field's type.
    return {path, [field](const TProfileSettings& p) { return std::to_string(+(p.*field)); },
            [field](TProfileSettings& p, const std::string& v) { p.*field = static_cast<T>(std::stoll(v)); }};
}

Key Text(const char* path, std::string TProfileSettings::*field) {
    return {path, [field](const TProfileSettings& p) { return p.*field; },
            [field](TProfileSettings& p, const std::string& v) { p.*field = v; }};
}

const std::vector<Key>& MeterKeys() {
    // Built once on first use. Each path ends with "/" and is relative to the config node.
    static const std::vector<Key> keys = {
        Text("ManufacturerID/", &TProfileSettings::ManufacturerID),
        Text("MeterSerNum/", &TProfileSettings::MeterSerNum),
        Num("CommunicationMedia/", &TProfileSettings::CommunicationMedia),
        Num("StartProtocol/", &TProfileSettings::StartProtocol),
        Num("Authentication/", &TProfileSettings::Authentication),
        Text("Password/", &TProfileSettings::Password),
        Num("PasswordRequest/", &TProfileSettings::PasswordRequest),
        Num("WithCipher/", &TProfileSettings::WithCipher),
        Num("Client/Address/", &TProfileSettings::ClientAddress),
        Num("Server/Scheme/", &TProfileSettings::ServerScheme),
        Num("Server/LogicalAddress/", &TProfileSettings::ServerLogicalAddress),
        Num("Server/PhysicalAddress/", &TProfileSettings::ServerPhysicalAddress),
        Text("Com/Port/", &TProfileSettings::ComPort),
        Num("Com/Data/", &TProfileSettings::ComData),
        Num("Com/Parity/", &TProfileSettings::ComParity),
        Num("Com/Stop/", &TProfileSettings::ComStop),
        Num("Com/Baud/", &TProfileSettings::ComBaud),
        Num("Com/UseTibenPorts/", &TProfileSettings::UseTibenPorts),
        Text("Modem/Init/", &TProfileSettings::ModemInit),
        Text("Modem/Dial/", &TProfileSettings::ModemDial),
        Text("IP/Address/", &TProfileSettings::IPAddress),
        Num("IP/Port/", &TProfileSettings::IPPort),
        Num("Cosem/TxBufSize/", &TProfileSettings::CosemTxBufSize),
        Num("Cosem/RxBufSize/", &TProfileSettings::CosemRxBufSize),
        Num("HDLC/TxBufSize/", &TProfileSettings::HDLCTxBufSize),
        Num("HDLC/RxBufSize/", &TProfileSettings::HDLCRxBufSize),
        Num("HDLC/TxWindow/", &TProfileSettings::HDLCTxWindow),
        Num("HDLC/RxWindow/", &TProfileSettings::HDLCRxWindow),
        Num("Timeout/Interframe/", &TProfileSettings::InterframeTimeout),
        Num("Timeout/Inactivity/", &TProfileSettings::InactivityTimeout),
        Num("Timeout/Response/", &TProfileSettings::ResponseTimeout),
        Num("Timeout/DiscToNDM/", &TProfileSettings::DiscToNDMTimeout),
        Num("RepeateAttempts/", &TProfileSettings::RepeateAttempts),
    };
    return keys;
}

}  // namespace

TEST_F(ConnectionDialogTest, TheConfirmedProfileIsSavedAndLoadsBack) {
    TConnectionDialog dlg(nullptr, 100);
    dlg.SetProfile(&profile);
    dlg.Number(TNumberField::ClientAddress)->setText("300");
    // An emptied timeout comes back as 60000, and a baud box with no selection comes back as 9600.
    dlg.Number(TNumberField::HDLCRxWindow)->setText("9");
    dlg.Number(TNumberField::InactivityTimeout)->setText("");
    dlg.PasswordEdit->setText("пароль");
    dlg.cbComBaudrate->setCurrentIndex(-1);
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(dlg.GetProfile(&profile), kSettingsStored);
    EXPECT_EQ(profile.ClientAddress, 300);
    EXPECT_EQ(profile.HDLCRxWindow, 9);
    EXPECT_EQ(profile.InactivityTimeout, 60000);
    EXPECT_EQ(profile.ComBaud, 9600);

    TempDir dir;
    const std::string path = dir.file("profile202401010000000000.xml");
    {
        // Opened for writing as a private file. The checks below see mode 0600 and no temporary
        // file left in the folder.
        TMyXmlFile file(path, kTestApp, true, "meter", kXmlFileModePrivate);
        file.SetValue(TXmlNode(), "meter/ProfileName", profile.ProfileName);
        file.SetValue(TXmlNode(), "meter/DeviceID", profile.DeviceID);
        // ForceNode makes "meter/config/", so every key is written beneath it.
        const TXmlNode config = file.ForceNode(TXmlNode(), "meter/config/");
        for (const Key& k : MeterKeys()) file.SetValue(config, k.path, k.get(profile));
        file.Save();
    }
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left

    TProfileSettings loaded;
    // The same file opened for reading. Each key's text is passed back through its setter, and the
    // loaded settings must equal the confirmed ones.
    TMyXmlFile file(path, kTestApp, false, "meter");
    loaded.ProfileName = file.ReadString(TXmlNode(), "meter/ProfileName", "");
    loaded.DeviceID = file.ReadString(TXmlNode(), "meter/DeviceID", "");
    const TXmlNode config = file.FindNode(TXmlNode(), "meter/config/");
    for (const Key& k : MeterKeys()) k.set(loaded, file.GetValue(config, k.path));
    EXPECT_EQ(loaded, static_cast<const TProfileSettings&>(profile));

    // And the loaded settings open the dialog as they were confirmed.
    TProfileElement again;
    // Only the settings part is assigned, so the reopened profile has no frames, and GetProfile
    // reports only kSettingsStored.
    static_cast<TProfileSettings&>(again) = loaded;
    TConnectionDialog reopened(nullptr, 100);
    reopened.SetProfile(&again);
    EXPECT_EQ(reopened.Number(TNumberField::ClientAddress)->text(), "300");
    EXPECT_EQ(reopened.PasswordEdit->text(), "пароль");
    EXPECT_EQ(reopened.GetProfile(&again), kSettingsStored);
    EXPECT_EQ(static_cast<const TProfileSettings&>(again), loaded);
}

TEST_F(ConnectionDialogTest, RenderedWithAMetersSettings) {
    // The catalogue gives 1-0:1.8.0*255 a text, which the parameter editor shows in DescrEdit once
    // that name is entered.
    ScopedCatalogue catalogue(R"(<objects><object logical_name="1-0:1.8.0*255" class_id="3" text="Active energy import"/></objects>)");
    // Renders at scales 100 and 60 into the build's renders folder: the Protocol page, the frames
    // page with "Reset import" selected, and both editors.
    for (int scale : {100, 60}) {
        TConnectionDialog dlg(nullptr, scale);
        dlg.SetProfile(&profile);
        dlg.show();
        QApplication::processEvents();
        const QString dir = QString::fromLatin1(ULVET_BINARY_DIR) + "/renders";
        QDir().mkpath(dir);
        EXPECT_TRUE(dlg.grab().save(dir + QString("/connection_protocol_%1.png").arg(scale)));
        dlg.PageControl->setCurrentIndex(1);
        dlg.FrameTree->expandAll();
        dlg.SelectNode(Find(dlg.Frames().Root(), "Reset import"));
        QApplication::processEvents();
        EXPECT_TRUE(dlg.grab().save(dir + QString("/connection_frames_%1.png").arg(scale)));
        // Nothing of the Protocol page is cut: the page fits its labels and edits.
        EXPECT_GE(dlg.ParamsTabSheet->width(), dlg.ParamsTabSheet->minimumSizeHint().width());

        TEditFrameParamDialog editor(&dlg, scale, &profile);
        editor.setWindowTitle("Edit parameter");
        editor.cbObisEdit->setEditText("1-0:1.8.0*255");
        editor.show();
        QApplication::processEvents();
        EXPECT_EQ(editor.DescrEdit->text(), "Active energy import");
        EXPECT_TRUE(editor.grab().save(dir + QString("/edit_param_%1.png").arg(scale)));
        TEditFrameDialog frameEditor(&dlg, scale);
        frameEditor.show();
        QApplication::processEvents();
        EXPECT_TRUE(frameEditor.grab().save(dir + QString("/edit_frame_%1.png").arg(scale)));
    }
}
