// The main window's logic apart from its widgets (see Main_controller.h).

#include "Main_controller.h"

#include "Client_release.h"
#include "Device.h"
#include "Dlms.h"
#include "Frame_thread.h"
#include "Language.h"
#include "Paths.h"
#include "Scale.h"

namespace {

constexpr const char* kProgramId = "ulvet-dlms";

}  // namespace

// Passes operations_ a lambda that returns scale_, so it reads the scale current at each call
// rather than a value fixed here. host_, tree_ and calls_ are declared before operations_ and
// commands_, so they are already built when the parts take references to them.
TMainController::TMainController(IDialogs& dialogs, IPageDialogs* pageDialogs, QObject* parent)
    : QObject(parent),
      dialogs_(dialogs),
      pageDialogs_(pageDialogs),
      operations_(tree_, host_, dialogs, calls_, [this] { return scale_; }),
      commands_(tree_, operations_, host_, dialogs, calls_) {
    connect(&host_, &TMainHost::LineReady, this, &TMainController::OnLine);
    connect(&host_, &TMainHost::ActivityStep, this, &TMainController::OnActivity);
    // Every place state starts at 0 until Start switches places 1..kMaxPlaces to 1. Slot 0 stays 0
    // because places are numbered from 1.
    placeStates_.fill(0);
    // A client finishing its release only triggers a repaint of the tree.
    connect(&ReleaseNotifier(), &TReleaseNotifier::Released, this, [this] { emit TreeRepaint(); });
    // The parts' signals are the window's.
    connect(&operations_, &TMainOperations::ActionsChanged, this, &TMainController::ActionsChanged);
    connect(&operations_, &TMainOperations::TreeRepaint, this, &TMainController::TreeRepaint);
    connect(&operations_, &TMainOperations::TreeChanged, this, &TMainController::TreeChanged);
    connect(&operations_, &TMainOperations::NodesDeleting, this, &TMainController::NodesDeleting);
    connect(&operations_, &TMainOperations::CloseRequested, this, &TMainController::CloseRequested);
    connect(&operations_, &TMainOperations::PlaceEnded, this, &TMainController::PlaceEnded);
    connect(&operations_, &TMainOperations::ErrorPanelText, this, &TMainController::ErrorPanelText);
    connect(&operations_, &TMainOperations::ErrorPanelWidth, this, &TMainController::ErrorPanelWidth);
    connect(&commands_, &TTreeCommands::TreeChanged, this, &TMainController::TreeChanged);
    connect(&commands_, &TTreeCommands::PageDetach, this, &TMainController::PageDetach);
    connect(&commands_, &TTreeCommands::ObjectListRebuilt, this, &TMainController::ObjectListRebuilt);
    connect(&commands_, &TTreeCommands::ExpandNode, this, &TMainController::ExpandNode);
    connect(&commands_, &TTreeCommands::TreeRepaint, this, &TMainController::TreeRepaint);
    connect(&commands_, &TTreeCommands::MeterLoaded, this, &TMainController::MeterLoaded);
}

TMainController::~TMainController() {
    // The release jobs still running use the profiles' clients; they end first.
    JoinAllReleases();
    // The tree refers to the profiles; the profiles' clients report to the
    // host while they are released.
    tree_.Clear();
    // Only globals that still point at this object or at its own instances are cleared, so another
    // owner's registration is left in place.
    if (&PageHost() == this) SetPageHost(nullptr);
    if (hostInstalled_) ::SetHost(nullptr);
    if (gDevice == device_.get()) gDevice = nullptr;
    if (gLanguage == language_.get()) gLanguage = nullptr;
    // Destroyed only after gDevice and gLanguage stop pointing at them, so no global refers to a
    // freed object.
    device_.reset();
    language_.reset();
}

// The program folder must come first because the storage and the settings path are built from it.
// The host is installed before any later step can report a line.
void TMainController::Open() {
    programFolder_ = ::ProgramFolder();
    tree_.Storage().SetProgramFolder(programFolder_);
    ::SetHost(&host_);
    hostInstalled_ = true;
    SetPageHost(this);
    settings_ = std::make_unique<TSettings>(JoinPath(programFolder_, kSettingsFileName));
    log_.Clear();
    language_ = std::make_unique<TLanguage>(kProgramId);
    gLanguage = language_.get();
    const std::string saved = settings_->Document().ReadString({}, "Language/", "");
    // An empty saved name leaves the lookup's default language in place.
    if (!saved.empty()) language_->Select(saved, std::string(), std::string());
    device_ = std::make_unique<TDevice>(kProgramId);
    gDevice = device_.get();
}

const TSettingsValues& TMainController::ReadSettings() {
    // Dereferences settings_ without a check, so Open must have run. The values_ kept here supply
    // the place count that Start applies.
    values_ = settings_->Read();
    operations_.SetTraceExceptions(values_.TraceException);
    host_.SetTraceHDLC(values_.TraceHDLC);
    host_.SetTraceDLMS(values_.TraceDLMS);
    host_.SetTibenServers(values_.Tiben1, values_.Tiben2);
    host_.SetComPorts(values_.ComPorts);
    return values_;
}

void TMainController::Start() {
    commands_.LoadMeters();
    operations_.LogReady();
    emit TreeChanged();
    // Switches every place on, including places beyond the count applied next, which can be raised
    // later.
    for (int place = 1; place <= kMaxPlaces; ++place) placeStates_[static_cast<size_t>(place)] = 1;
    SetPlaceCount(values_.PlaceCount);
}

bool TMainController::WriteSettings(TSettingsValues values) {
    if (!settings_) return false;
    // The caller's language, place count, scale and trace switches are overwritten with the
    // controller's current state. A missing lookup writes an empty language name.
    values.Language = gLanguage ? gLanguage->GetCurrentName() : std::string();
    values.PlaceCount = placeCount_;
    // scale_ starts at 101, and NormalizeScale turns that into 100 if SetScale never ran.
    values.Scale = NormalizeScale(scale_);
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

void TMainController::ReleaseAllClients() {
    // Busy meters are skipped. The others are queued for release, and WaitAllReleases then blocks
    // until the queued jobs finish.
    for (const auto& p : tree_.Profiles())
        if (p && p->DLMS && !IsMeterBusy(p.get())) ReleaseClientLater(*p);
    WaitAllReleases();
}

// ---------------------------------------------------------------- scale, places, language

bool TMainController::SetScale(int value) {
    // For example, SetScale(85) normalizes to 100. That returns false if the scale is already 100.
    // The initial 101 matches no normalized value, so the first call always changes the scale and
    // emits ScaleChanged.
    const int v = NormalizeScale(value);
    if (v == scale_) return false;
    const int old = scale_;
    scale_ = v;
    emit ScaleChanged(old, v);
    return true;
}

int32_t TMainController::PlaceState(int place) const {
    // The place number indexes the array directly. Place 0 or kMaxPlaces+1 yields 0 and is never
    // read out of bounds.
    return place >= 1 && place <= kMaxPlaces ? placeStates_[static_cast<size_t>(place)] : 0;
}

void TMainController::SetPlaceState(int place, int32_t state) {
    if (place >= 1 && place <= kMaxPlaces) placeStates_[static_cast<size_t>(place)] = state;
}

void TMainController::SetPlaceCount(int count) {
    // Before Open there are no settings, so the ports become placeCount_ empty names.
    placeCount_ = ClampPlaceCount(count);
    placePorts_ =
        settings_ ? settings_->ReadPlacePorts(placeCount_) : std::vector<std::string>(size_t(placeCount_));
}

void TMainController::SetPlacePort(const std::string& name, int place) {
    if (place < 1 || place > static_cast<int>(placePorts_.size())) return;
    const std::string port = TrimPortName(name);
    // Places are 1-based, so place 3 writes placePorts_[2]. The in-memory port stays updated even
    // if the settings write fails, and that failure is only logged.
    placePorts_[static_cast<size_t>(place - 1)] = port;
    if (!settings_) return;
    try {
        settings_->WritePlacePort(place, port);
    } catch (const std::exception& e) {
        ReportMessage(e.what(), clError, kLogKindNormal);
    }
}

void TMainController::SelectLanguage(int index) {
    if (!gLanguage || index < 0 || index >= gLanguage->GetCount()) return;
    // Select returns the notice text that is logged. An index outside the menu, or no lookup at
    // all, does nothing.
    const std::string notice = gLanguage->Select(gLanguage->GetName(index), "MainForm/ChangeLanguageText",
                                                 std::string(DefaultText("MainForm/ChangeLanguageText")));
    ReportMessage(notice, clWarningPanel, kLogKindNormal);
    ReportMessage(std::string(), clWindow, kLogKindNormal);
}

// ---------------------------------------------------------------- log and page host

void TMainController::OnLine(const TReportMessage& message) {
    // ProcessReportMessage decides independently whether the message updates the status panel and
    // whether it adds a log row. A message can do either, both or neither.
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

void TMainController::ShowHintText(const std::string& text) {
    // With no ShowHint handler, showing or hiding a hint does nothing.
    if (calls_.ShowHint) calls_.ShowHint(text);
}

std::string TMainController::ChooseFile(TFileKind kind, const std::string& title) {
    // With no chooser set, the result is an empty path.
    return calls_.FileChooser ? calls_.FileChooser(kind, title) : std::string();
}
