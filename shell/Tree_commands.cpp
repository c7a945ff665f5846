// The main window's commands on the meter tree (see Tree_commands.h).

#include "Tree_commands.h"

#include <unistd.h>

#include <algorithm>

#include "Client_release.h"
#include "Dialogs.h"
#include "Dlms.h"
#include "Exception.h"
#include "Frame_thread.h"
#include "Language.h"
#include "Main_host.h"
#include "Main_operations.h"
#include "Main_tree.h"
#include "Window_calls.h"

namespace {

// The title offered in the dialog when the focus is not on a folder.
constexpr const char* kNewFolderTitle = "Folder";

// An empty string counts as blank too, so a cancelled dialog, which leaves the title empty, adds
// nothing.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

// Blanks are trimmed, then an optional sign and only digits are accepted, and 65535 means failure.
// The value must fit an int32 and keeps its low 16 bits. For example, "70000" gives 4464, and "-1"
// gives 65535, which fails. Empty text, a lone sign or any other character also gives 65535.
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
        // The limit lets the magnitude reach INT32_MAX+1, so "-2147483648" still fits once
        // negated. It also stops the loop before v could overflow.
        if (v > int64_t(INT32_MAX) + 1) return 65535;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return 65535;
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFFF);
}

TTreeCommands::TTreeCommands(TMainTree& tree, TMainOperations& operations, TMainHost& host, IDialogs& dialogs,
                             TWindowCalls& calls, QObject* parent)
    : QObject(parent), tree_(tree), operations_(operations), host_(host), dialogs_(dialogs), calls_(calls) {
    // Each meter the storage loads is passed on as the MeterLoaded signal.
    tree_.Storage().OnMeterLoaded = [this](TMeterNode* node) { emit MeterLoaded(node); };
}

void TTreeCommands::ReportMessage(const std::string& text, uint32_t colour, int kind) {
    host_.ReportMessage(text, colour, kind);
}

// Only std::exception is caught and logged in the error colour. Any other exception goes on to the
// caller.
void TTreeCommands::Logged(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportMessage(e.what(), clError, kLogKindNormal);
    }
}

TMeterNode* TTreeCommands::FocusedNode() const { return tree_.FocusedNode(); }

void TTreeCommands::FocusNode(TMeterNode* node) { tree_.FocusNode(node); }

// ---------------------------------------------------------------- folders and meters

void TTreeCommands::EditFolder(bool edit, bool insert) {
    // Edit renames the focused folder, and does nothing when the focus is not on one. Otherwise a
    // new folder is added: the insert branch adds it relative to the focused folder, and the last
    // branch places it after the focused folder or after the meter node that holds the focused
    // node.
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
        Logged([&] {
            TMeterNode* target = nullptr;
            if (edit) {
                focused->Data.Title = title;
                tree_.Tree().NotifyChanged(focused);
                target = focused;
            } else if (insert && onFolder) {
                target = AddNode(tree_.Tree(), focused, kNodeFolder, title, 1, {}, nullptr);
            } else {
                // A folder only goes beside a folder or a meter, never into
                // a meter's subtree.
                TMeterNode* after = onFolder ? focused : FindMeterNode(focused);
                target = AddNode(tree_.Tree(), after, kNodeFolder, title, 0, {}, nullptr);
            }
            // The focus moves to the renamed or new folder before the tree file is saved. An error
            // in either step is only logged.
            FocusNode(target);
            tree_.Storage().SaveMeterTree();
        });
    }
    // The progress has closed by now. TreeChanged is emitted even when the change or the save
    // failed.
    emit TreeChanged();
}

void TTreeCommands::DelFolder() {
    TMeterNode* focused = FocusedNode();
    if (!focused || focused->Data.Kind != kNodeFolder) return;
    const std::string warning = Translate("Common/WarningText");
    // Only an empty folder can be deleted. A folder with children just gets the notice.
    if (focused->HasChildren()) {
        dialogs_.ShowMessageDlg(Translate("MainForm/DelFolderWarningText"), warning, kMsgInformation);
        return;
    }
    const std::string question = Translate("MainForm/DelFolderText") + " '" + focused->Data.Title + "' ?";
    if (dialogs_.ShowMessageDlg(question, warning, kMsgQuestion) != kMrYes) return;
    // The node is removed first, then the page and the tree hear of it, and the tree file is saved
    // last.
    tree_.Tree().Delete(focused);
    emit PageDetach();
    emit TreeChanged();
    tree_.Storage().SaveMeterTree();
}

void TTreeCommands::EditMeter(bool edit) {
    TMeterNode* focused = FocusedNode();
    if (edit) {
        if (!focused || !focused->Data.Profile) return;
        TProfileElement* profile = focused->Data.Profile;
        // Settings are not changed under an open port, nor while the meter
        // is part of the running operation or its client is being released.
        if (profile->DLMS && profile->DLMS->IsAlive() >= 0) return;
        if (operations_.MeterInUse(FindMeterNode(focused)) || IsMeterBusy(profile)) return;
        // The settings are copied before the dialog, so the release of the old client gets them
        // even after the dialog has changed the profile.
        const TProfileSettings before = *profile;
        // The dialog's result is a mask of the parts that changed. 0, or no dialog at all, ends
        // the command with nothing saved.
        const int parts = calls_.MeterSettingsDialog ? calls_.MeterSettingsDialog(*profile) : 0;
        if (parts == 0) return;
        FocusNode(FindMeterNode(focused));
        {
            const auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveConfigText"), 0);
            Logged([&] {
                // The next operation makes a client from the new settings;
                // the old one is released off the window thread.
                ReleaseClientLater(*profile, &before);
                // The object list part is masked out, so this save never writes the object list.
                tree_.Storage().SaveMeterFile(*profile, parts & ~kMeterPartObjectList);
            });
            if (parts & kMeterPartFrames) {
                try {
                    // Frames are rebuilt only when they changed, after the save. Errors are
                    // swallowed so TreeChanged still follows.
                    RebuildFrameNodes(focused, profile);
                } catch (...) {
                }
            }
        }
        emit TreeChanged();
        return;
    }

    auto profile = std::make_unique<TProfileElement>();
    // A new meter starts as a copy of the focused node's profile, when it has one.
    if (focused && focused->Data.Profile) profile->Assign(*focused->Data.Profile);
    const int parts = calls_.MeterSettingsDialog ? calls_.MeterSettingsDialog(*profile) : 0;
    if (parts == 0) return;
    if (TMeterNode* meter = FindMeterNode(focused)) FocusNode(meter);
    {
        const auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveConfigText"), 0);
        TMeterNode* meterNode = nullptr;
        TProfileElement* added = nullptr;
        Logged([&] {
            added = tree_.Profiles().Add(std::move(profile));
            TMeterNode* after = FocusedNode();
            // A new meter goes after a meter, into a folder, or to the end.
            if (after && after->Data.Kind != kNodeMeter && after->Data.Kind != kNodeFolder) after = nullptr;
            meterNode = AddNode(tree_.Tree(), after, kNodeMeter, {}, 0, {}, added);
            FocusNode(meterNode);
            // Each new meter node gets an object list node under it.
            AddNode(tree_.Tree(), meterNode, kNodeObjectList, {}, 0, {}, added);
            // The tree names the new meter once its file is written (whole);
            // a file that could not be written is reported and not named.
            if (tree_.Storage().SaveMeterFile(*added, parts & ~kMeterPartObjectList)) tree_.Storage().SaveMeterTree();
        });
        // meterNode stays null when Logged caught an error before the node was made. The frames
        // are then skipped.
        if ((parts & kMeterPartFrames) && meterNode) {
            try {
                RebuildFrameNodes(meterNode, added);
            } catch (...) {
            }
        }
    }
    emit TreeChanged();
}

void TTreeCommands::DelMeter() {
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
        tree_.Tree().Delete(focused);
        emit PageDetach();
        emit TreeChanged();
        tree_.Storage().SaveMeterTree();
        return;
    }
    // A profile missing from the list is not deleted.
    auto it = std::find_if(tree_.Profiles().begin(), tree_.Profiles().end(), [&](const auto& p) { return p.get() == profile; });
    if (it == tree_.Profiles().end()) return;
    // The meter of the running operation stays until the operation ends.
    if (operations_.MeterInUse(FindMeterNode(focused))) return;
    const std::string question = Translate("MainForm/DelMeterProfileText") + " '" + profile->ProfileName + "' ?";
    if (dialogs_.ShowMessageDlg(question, warning, kMsgQuestion) != kMrYes) return;
    // The check is repeated after the answer, because an operation may have taken the meter while
    // the question was waiting.
    if (operations_.MeterInUse(FindMeterNode(focused))) return;
    // The whole meter node goes, with its subtree, even when the focus was on one of its children.
    if (TMeterNode* meter = FindMeterNode(focused)) tree_.Tree().Delete(meter);
    emit PageDetach();
    emit TreeChanged();
    // The meter's file is unlinked before the profile goes, and a failed unlink is not reported.
    if (!profile->FileName.empty()) ::unlink(tree_.Storage().MeterFilePath(profile->FileName).c_str());
    // The profile goes off the window thread: its client may be connected.
    std::unique_ptr<TProfileElement> owned = std::move(*it);
    tree_.Profiles().erase(it);
    DeleteProfileLater(std::move(owned));
    tree_.Storage().SaveMeterTree();
}

// A refused or failed drop is swallowed. The tree file is saved either way.
void TTreeCommands::DropFocused(TMeterNode* target, TTreeDropPlace place) {
    try {
        DropNode(tree_.Tree(), FocusedNode(), target, place);
    } catch (...) {
    }
    Logged([&] { tree_.Storage().SaveMeterTree(); });
}

void TTreeCommands::SetComPort(const std::string& port) {
    TMeterNode* focused = FocusedNode();
    TProfileElement* profile = focused ? focused->Data.Profile : nullptr;
    // An unchanged port or a busy meter changes nothing. Only the port is saved.
    if (!profile || port == profile->ComPort || IsMeterBusy(profile)) return;
    profile->ComPort = port;
    tree_.Storage().SaveComPort(*profile);
}

void TTreeCommands::SetServerAddress(const std::string& text) {
    TMeterNode* focused = FocusedNode();
    TProfileElement* profile = focused ? focused->Data.Profile : nullptr;
    if (!profile || IsMeterBusy(profile)) return;
    const uint16_t address = ServerAddressFromText(text);
    // A failed parse (65535) or an unchanged address does nothing. Otherwise a non-zero address
    // selects scheme 2 and zero selects scheme 1. For example, "17" gives address 17 and scheme 2.
    if (address == 65535 || address == profile->ServerPhysicalAddress) return;
    profile->ServerPhysicalAddress = address;
    profile->ServerScheme = address != 0 ? 2 : 1;
    tree_.Storage().SaveServerAddress(*profile);
}

// ---------------------------------------------------------------- files

void TTreeCommands::LoadMeters() {
    // Stale temporaries are removed even when there is no tree file. Without that file nothing is
    // loaded and the focus is left as it was.
    tree_.Storage().RemoveStaleTemporaries();
    if (::access(tree_.Storage().TreeFileName().c_str(), F_OK) != 0) return;
    {
        const auto progress = dialogs_.ShowProgress(Translate("MainForm/LoadConfigText"), 0);
        tree_.Storage().LoadMeters(progress.get());
    }
    // The focus is cleared after loading, so no node from the files starts focused.
    FocusNode(nullptr);
}

void TTreeCommands::SaveAllMeters() {
    // The progress is sized to the number of meters so SaveAll can step it once per meter.
    const auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveConfigText"), tree_.Storage().CountMeters());
    tree_.Storage().SaveAll(progress.get());
}

// ---------------------------------------------------------------- object and frame nodes

void TTreeCommands::RebuildObjectNodes(TMeterNode* objectListNode) {
    if (!objectListNode || !objectListNode->Data.Profile) return;
    // The guard sets treeRebuilding_ for the length of the rebuild, and clears it again even when
    // BuildObjectNodes throws.
    struct TGuard {
        bool& flag;
        explicit TGuard(bool& f) : flag(f) { flag = true; }
        ~TGuard() { flag = false; }
    } guard(treeRebuilding_);
    BuildObjectNodes(tree_.Tree(), objectListNode);
    emit ObjectListRebuilt(objectListNode);
}

TMeterNode* TTreeCommands::RebuildFrameNodes(TMeterNode* node, TProfileElement* profile) {
    TMeterNode* meter = BuildFrameNodes(tree_.Tree(), node, profile);
    // The focus moves only when both a meter node and a profile are there.
    if (meter && profile) FocusNode(meter);
    return meter;
}

// Locking sets the reading flag, asks for the node to be collapsed and focuses it. Unlocking
// clears the flag and asks for it to be expanded. A null node or the root is ignored.
void TTreeCommands::LockMeterNode(TMeterNode* meterNode, bool lock) {
    if (!meterNode || meterNode->IsRoot()) return;
    if (lock) {
        meterNode->Data.Flags |= kNodeReadingObjectList;
        emit ExpandNode(meterNode, false);
        FocusNode(meterNode);
    } else {
        meterNode->Data.Flags &= ~kNodeReadingObjectList;
        emit ExpandNode(meterNode, true);
    }
    tree_.Tree().NotifyChanged(meterNode);
    emit TreeRepaint();
}

// The nodes are rebuilt and the write is prepared on the window thread. The caller gets a function
// that writes the file and drops its result. An empty function means there is nothing to write.
std::function<void()> TTreeCommands::StoreObjectList(TMeterNode* objectListNode) {
    if (!objectListNode) return {};
    TProfileElement* profile = objectListNode->Data.Profile;
    if (!profile || !profile->DLMS) return {};
    auto progress = dialogs_.ShowProgress(Translate("MainForm/SaveObjectListText"), 0);
    std::function<bool()> write;
    try {
        RebuildObjectNodes(objectListNode);
        // The file's name and, for a meter file not written yet, its settings
        // and frames are taken here; the file is written off this thread.
        write = tree_.Storage().PrepareObjectListWrite(*profile);
    } catch (const std::exception& e) {
        // The progress is closed before the error is raised again as the program's Exception. On
        // success it closes when this function returns.
        progress.reset();
        throw Exception(e.what());
    }
    if (!write) return {};
    return [write = std::move(write)] { write(); };
}
