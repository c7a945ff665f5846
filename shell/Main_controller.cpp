#include "Main_controller.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "Client_release.h"
#include "Device.h"
#include "Dlms.h"
#include "Exception.h"
#include "Frame_thread.h"
#include "Language.h"
#include "Paths.h"
#include "Scale.h"

namespace {

constexpr const char* kProgramId = "ulvet-dlms";
constexpr const char* kNewFolderTitle = "Folder";

bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Runs f and logs what it raises in red.
template <class F>
void Logged(TMainController& c, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        c.ReportMessage(e.what(), clError, kLogKindNormal);
    }
}

}  // namespace

uint16_t ServerAddressFromText(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    if (b == e) return 65535;
    size_t i = b;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == e) return 65535;
    int64_t v = 0;
    for (; i < e; ++i) {
        if (text[i] < '0' || text[i] > '9') return 65535;
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) return 65535;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return 65535;
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFFF);
}

TMainController::TMainController(IDialogs& dialogs, IPageDialogs* pageDialogs, QObject* parent)
    : QObject(parent),
      dialogs_(dialogs),
      pageDialogs_(pageDialogs),
      model_(tree_),
      selection_(&model_),
      storage_(std::string(), tree_, ProfileList) {
    connect(&host_, &TMainHost::LineReady, this, &TMainController::OnLine);
    connect(&host_, &TMainHost::ActivityStep, this, &TMainController::OnActivity);
    storage_.OnMeterLoaded = [this](TMeterNode* node) { emit MeterLoaded(node); };
    PlaceStates.fill(0);
    tree_.OnDeleting = [this](TMeterNode* node) { OnNodesDeleting(node); };
    Walk.Start = [this](TMeterNode* node) { return StartNode(node); };
    Walk.Ready = [this](bool endOfWalk) {
        const bool place = endOfWalk && Flags.Parameterizing;
        if (place) PlaceResult = Flags.ParamErrorText.empty() ? "success" : "error";
        SetReady();
        if (place) emit PlaceEnded();
    };
    Walk.Log = [this](const std::string& text, uint32_t colour, int kind) { ReportMessage(text, colour, kind); };
    Walk.Repaint = [this] { emit TreeRepaint(); };
    connect(&ReleaseNotifier(), &TReleaseNotifier::Released, this, [this] { emit TreeRepaint(); });
}

TMainController::~TMainController() {
    // The release jobs still running use the profiles' clients; they end first.
    JoinAllReleases();
    // The tree refers to the profiles; the profiles' clients report to the
    // host while they are released.
    tree_.OnDeleting = nullptr;
    tree_.Clear();
    ProfileList.Clear();
    if (&PageHost() == this) SetPageHost(nullptr);
    if (hostInstalled_) ::SetHost(nullptr);
    if (gDevice == device_.get()) gDevice = nullptr;
    if (gLanguage == language_.get()) gLanguage = nullptr;
    device_.reset();
    language_.reset();
}

void TMainController::Open() {
    ProgramFolder = ::ProgramFolder();
    storage_.SetProgramFolder(ProgramFolder);
    ::SetHost(&host_);
    hostInstalled_ = true;
    SetPageHost(this);
    settings_ = std::make_unique<TSettings>(JoinPath(ProgramFolder, kSettingsFileName));
    log_.Clear();
    language_ = std::make_unique<TLanguage>(kProgramId);
    gLanguage = language_.get();
    const std::string saved = settings_->Document().ReadString({}, "Language/", "");
    if (!saved.empty()) language_->Select(saved, std::string(), std::string());
    device_ = std::make_unique<TDevice>(kProgramId);
    gDevice = device_.get();
}

const TSettingsValues& TMainController::ReadSettings() {
    values_ = settings_->Read();
    TraceExceptions = values_.TraceException;
    host_.SetTraceHDLC(values_.TraceHDLC);
    host_.SetTraceDLMS(values_.TraceDLMS);
    host_.SetTibenServers(values_.Tiben1, values_.Tiben2);
    host_.SetComPorts(values_.ComPorts);
    return values_;
}

void TMainController::Start() {
    LoadMeters();
    LogReady();
    emit TreeChanged();
    for (int place = 1; place <= kMaxPlaces; ++place) PlaceStates[static_cast<size_t>(place)] = 1;
    SetPlaceCount(values_.PlaceCount);
}

bool TMainController::WriteSettings(TSettingsValues values) {
    if (!settings_) return false;
    values.Language = gLanguage ? gLanguage->GetCurrentName() : std::string();
    values.PlaceCount = PlaceCount;
    values.Scale = NormalizeScale(Scale);
    values.TraceHDLC = host_.IsTraceHDLC();
    values.TraceDLMS = host_.IsTraceDLMS();
    try {
        settings_->WriteAtClose(values);
        return true;
    } catch (const std::exception& e) {
        ReportMessage(e.what(), clError, kLogKindNormal);
        dialogs_.ShowMessageDlg(e.what(), Translate("Common/ErrorText"), kMsgInformation);
        return false;
    }
}

bool TMainController::SetScale(int value) {
    const int v = NormalizeScale(value);
    if (v == Scale) return false;
    const int old = Scale;
    Scale = v;
    emit ScaleChanged(old, v);
    return true;
}

void TMainController::SetPlaceCount(int count) {
    PlaceCount = ClampPlaceCount(count);
    PlacePorts = settings_ ? settings_->ReadPlacePorts(PlaceCount) : std::vector<std::string>(size_t(PlaceCount));
}

void TMainController::SetPlacePort(const std::string& name, int place) {
    if (place < 1 || place > static_cast<int>(PlacePorts.size())) return;
    const std::string port = TrimPortName(name);
    PlacePorts[static_cast<size_t>(place - 1)] = port;
    if (!settings_) return;
    Logged(*this, [&] { settings_->WritePlacePort(place, port); });
}

void TMainController::SelectLanguage(int index) {
    if (!gLanguage || index < 0 || index >= gLanguage->GetCount()) return;
    const std::string notice = gLanguage->Select(gLanguage->GetName(index), "MainForm/ChangeLanguageText",
                                                 std::string(DefaultText("MainForm/ChangeLanguageText")));
    ReportMessage(notice, clWarningPanel, kLogKindNormal);
    ReportMessage(std::string(), clWindow, kLogKindNormal);
}

void TMainController::LogReady() {
    ReportMessage(Translate("MainForm/ReadyText"), clWarningPanel, kLogKindNormal);
    ReportMessage(std::string(), clWindow, kLogKindNormal);
}

void TMainController::AppException(const std::string& message) {
    ++ExceptionCount;
    if (TraceExceptions) ReportMessage(message, clWindow, kLogKindNormal);
}

void TMainController::OnLine(const TReportMessage& message) {
    const TLogLineEffect e = ProcessReportMessage(message);
    if (e.Status) emit StatusText(QString::fromStdString(e.StatusText));
    if (!e.Row) return;
    log_.Append(TLogRow{e.Colour, e.Cell});
    emit LogRowAdded();
}

void TMainController::OnActivity(int step) {
    activity_.Step(step);
    emit ActivityCaption(QString::fromStdString(activity_.Caption));
}

// ---------------------------------------------------------------- the tree

TMeterNode* TMainController::FocusedNode() const { return model_.NodeOf(selection_.currentIndex()); }

void TMainController::FocusNode(TMeterNode* node) {
    selection_.clearSelection();
    const QModelIndex index = model_.IndexOf(node);
    if (index.isValid())
        selection_.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selection_.clearCurrentIndex();
}

void TMainController::EditFolder(bool edit, bool insert) {
    TMeterNode* focused = FocusedNode();
    const bool onFolder = focused && focused->Data.Kind == kNodeFolder;
    if (edit && !onFolder) return;
    TInputOneString request;
    request.Caption = Translate("MainForm/EnterFolderNameText");
    request.Text = onFolder ? focused->Data.Title : kNewFolderTitle;
    request.Width = 300;
    const std::string title = dialogs_.InputOneString(request) ? request.Text : std::string();
    if (IsBlank(title)) return;
    {
        const auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveConfigText"), 0);
        Logged(*this, [&] {
            TMeterNode* target = nullptr;
            if (edit) {
                focused->Data.Title = title;
                tree_.NotifyChanged(focused);
                target = focused;
            } else if (insert && onFolder) {
                target = AddNode(tree_, focused, kNodeFolder, title, 1, {}, nullptr);
            } else {
                // A folder only goes beside a folder or a meter, never into
                // a meter's subtree.
                TMeterNode* after = onFolder ? focused : FindMeterNode(focused);
                target = AddNode(tree_, after, kNodeFolder, title, 0, {}, nullptr);
            }
            FocusNode(target);
            storage_.SaveMeterTree();
        });
    }
    emit TreeChanged();
}

void TMainController::DelFolder() {
    TMeterNode* focused = FocusedNode();
    if (!focused || focused->Data.Kind != kNodeFolder) return;
    const std::string warning = Translate("Common/WarningText");
    if (focused->HasChildren()) {
        dialogs_.ShowMessageDlg(Translate("MainForm/DelFolderWarningText"), warning, kMsgInformation);
        return;
    }
    const std::string question = Translate("MainForm/DelFolderText") + " '" + focused->Data.Title + "' ?";
    if (dialogs_.ShowMessageDlg(question, warning, kMsgQuestion) != kMrYes) return;
    tree_.Delete(focused);
    emit PageDetach();
    emit TreeChanged();
    storage_.SaveMeterTree();
}

void TMainController::EditMeter(bool edit) {
    TMeterNode* focused = FocusedNode();
    if (edit) {
        if (!focused || !focused->Data.Profile) return;
        TProfileElement* profile = focused->Data.Profile;
        // Settings are not changed under an open port, nor while the meter
        // is part of the running operation or its client is being released.
        if (profile->DLMS && profile->DLMS->IsAlive() >= 0) return;
        if (MeterInUse(FindMeterNode(focused)) || IsMeterBusy(profile)) return;
        const TProfileSettings before = *profile;
        const int parts = MeterSettingsDialog ? MeterSettingsDialog(*profile) : 0;
        if (parts == 0) return;
        FocusNode(FindMeterNode(focused));
        {
            const auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveConfigText"), 0);
            Logged(*this, [&] {
                // The next operation makes a client from the new settings;
                // the old one is released off the window thread.
                ReleaseClientLater(*profile, &before);
                storage_.SaveMeterFile(*profile, parts & ~kMeterPartObjectList);
            });
            if (parts & kMeterPartFrames) {
                try {
                    RebuildFrameNodes(focused, profile);
                } catch (...) {
                }
            }
        }
        emit TreeChanged();
        return;
    }

    auto profile = std::make_unique<TProfileElement>();
    if (focused && focused->Data.Profile) profile->Assign(*focused->Data.Profile);
    const int parts = MeterSettingsDialog ? MeterSettingsDialog(*profile) : 0;
    if (parts == 0) return;
    if (TMeterNode* meter = FindMeterNode(focused)) FocusNode(meter);
    {
        const auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveConfigText"), 0);
        TMeterNode* meterNode = nullptr;
        TProfileElement* added = nullptr;
        Logged(*this, [&] {
            added = ProfileList.Add(std::move(profile));
            TMeterNode* after = FocusedNode();
            // A new meter goes after a meter, into a folder, or to the end.
            if (after && after->Data.Kind != kNodeMeter && after->Data.Kind != kNodeFolder) after = nullptr;
            meterNode = AddNode(tree_, after, kNodeMeter, {}, 0, {}, added);
            FocusNode(meterNode);
            AddNode(tree_, meterNode, kNodeObjectList, {}, 0, {}, added);
            // The tree names the new meter once its file is written (whole);
            // a file that could not be written is reported and not named.
            if (storage_.SaveMeterFile(*added, parts & ~kMeterPartObjectList)) storage_.SaveMeterTree();
        });
        if ((parts & kMeterPartFrames) && meterNode) {
            try {
                RebuildFrameNodes(meterNode, added);
            } catch (...) {
            }
        }
    }
    emit TreeChanged();
}

void TMainController::DelMeter() {
    TMeterNode* focused = FocusedNode();
    if (!focused) return;
    const std::string warning = Translate("Common/WarningText");
    TProfileElement* profile = focused->Data.Profile;
    if (!profile) {
        // A meter whose file did not load: only its entry goes; the file stays.
        if (focused->Data.Kind != kNodeMeter || focused->Data.Title.empty()) return;
        const std::string question =
            Translate("MainForm/DelMeterProfileText") + " '" + focused->Data.Title + "' ?";
        if (dialogs_.ShowMessageDlg(question, warning, kMsgQuestion) != kMrYes) return;
        tree_.Delete(focused);
        emit PageDetach();
        emit TreeChanged();
        storage_.SaveMeterTree();
        return;
    }
    auto it = std::find_if(ProfileList.begin(), ProfileList.end(), [&](const auto& p) { return p.get() == profile; });
    if (it == ProfileList.end()) return;
    // The meter of the running operation stays until the operation ends.
    if (MeterInUse(FindMeterNode(focused))) return;
    const std::string question = Translate("MainForm/DelMeterProfileText") + " '" + profile->ProfileName + "' ?";
    if (dialogs_.ShowMessageDlg(question, warning, kMsgQuestion) != kMrYes) return;
    if (MeterInUse(FindMeterNode(focused))) return;
    if (TMeterNode* meter = FindMeterNode(focused)) tree_.Delete(meter);
    emit PageDetach();
    emit TreeChanged();
    if (!profile->FileName.empty()) ::unlink(storage_.MeterFilePath(profile->FileName).c_str());
    // The profile goes off the window thread: its client may be connected.
    std::unique_ptr<TProfileElement> owned = std::move(*it);
    ProfileList.erase(it);
    DeleteProfileLater(std::move(owned));
    storage_.SaveMeterTree();
}

void TMainController::SetComPort(const std::string& port) {
    TMeterNode* focused = FocusedNode();
    TProfileElement* profile = focused ? focused->Data.Profile : nullptr;
    if (!profile || port == profile->ComPort || IsMeterBusy(profile)) return;
    profile->ComPort = port;
    storage_.SaveComPort(*profile);
}

void TMainController::SetServerAddress(const std::string& text) {
    TMeterNode* focused = FocusedNode();
    TProfileElement* profile = focused ? focused->Data.Profile : nullptr;
    if (!profile || IsMeterBusy(profile)) return;
    const uint16_t address = ServerAddressFromText(text);
    if (address == 65535 || address == profile->ServerPhysicalAddress) return;
    profile->ServerPhysicalAddress = address;
    profile->ServerScheme = address != 0 ? 2 : 1;
    storage_.SaveServerAddress(*profile);
}

void TMainController::LoadMeters() {
    storage_.RemoveStaleTemporaries();
    if (::access(storage_.TreeFileName().c_str(), F_OK) != 0) return;
    {
        const auto progress = dialogs_.ShowProgress(Translate("MainForm/LoadConfigText"), 0);
        storage_.LoadMeters(progress.get());
    }
    FocusNode(nullptr);
}

void TMainController::SaveAllMeters() {
    const auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveConfigText"), storage_.CountMeters());
    storage_.SaveAll(progress.get());
}

void TMainController::RebuildObjectNodes(TMeterNode* objectListNode) {
    if (!objectListNode || !objectListNode->Data.Profile) return;
    struct TGuard {
        bool& flag;
        explicit TGuard(bool& f) : flag(f) { flag = true; }
        ~TGuard() { flag = false; }
    } guard(TreeRebuilding);
    BuildObjectNodes(tree_, objectListNode);
    emit ObjectListRebuilt(objectListNode);
}

TMeterNode* TMainController::RebuildFrameNodes(TMeterNode* node, TProfileElement* profile) {
    TMeterNode* meter = BuildFrameNodes(tree_, node, profile);
    if (meter && profile) FocusNode(meter);
    return meter;
}

void TMainController::LockMeterNode(TMeterNode* meterNode, bool lock) {
    if (!meterNode || meterNode->IsRoot()) return;
    if (lock) {
        meterNode->Data.Flags |= kNodeReadingObjectList;
        emit ExpandNode(meterNode, false);
        FocusNode(meterNode);
    } else {
        meterNode->Data.Flags &= ~kNodeReadingObjectList;
        emit ExpandNode(meterNode, true);
    }
    tree_.NotifyChanged(meterNode);
    emit TreeRepaint();
}

std::function<void()> TMainController::StoreObjectList(TMeterNode* objectListNode) {
    if (!objectListNode) return {};
    TProfileElement* profile = objectListNode->Data.Profile;
    if (!profile || !profile->DLMS) return {};
    auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveObjectListText"), 0);
    try {
        RebuildObjectNodes(objectListNode);
        // The file's name here; the list may then be written off this thread.
        storage_.NameMeterFile(*profile);
        // A meter file not written yet is written whole, here: its settings
        // and frames are the window thread's.
        if (!storage_.HasMeterFile(*profile)) {
            storage_.SaveMeterFile(*profile, kMeterPartsAll);
            return {};
        }
    } catch (const std::exception& e) {
        progress.reset();
        throw Exception(e.what());
    }
    return [this, profile] { storage_.SaveObjectListFile(profile); };
}
