#pragma once
// The main window's commands on the meter tree: folders added, inserted,
// renamed and deleted; meters added, edited and deleted; a folder or meter
// dropped elsewhere; the fast panel's serial port and server address; the
// tree and every meter loaded and saved; the object and frame nodes
// rebuilt when a meter's object list or frames change. Each command that
// changes the tree saves it. A meter that takes part in the running
// operation is neither edited nor deleted. Everything runs on the window
// thread but the meter-file write that StoreObjectList returns. QtCore
// only; the dialogs come through IDialogs and the meter settings dialog
// through the window's calls.

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "Meter_tree.h"

class IDialogs;
class TMainHost;
class TMainOperations;
class TMainTree;
struct TWindowCalls;

// The server address typed into the fast panel as a 16-bit value; 65535 for
// a text that is not a number.
uint16_t ServerAddressFromText(const std::string& text);

class TTreeCommands : public QObject {
    Q_OBJECT
public:
    TTreeCommands(TMainTree& tree, TMainOperations& operations, TMainHost& host, IDialogs& dialogs,
                  TWindowCalls& calls, QObject* parent = nullptr);

    // Folder commands: add after the focused node (or at the end), insert as
    // the focused folder's last child, rename the focused folder.
    void EditFolder(bool edit, bool insert);
    void DelFolder();
    // Meter commands: add a meter with a copy of the focused meter's
    // settings, edit the focused meter's settings.
    void EditMeter(bool edit);
    void DelMeter();
    // The focused folder or meter dropped above, below or on target (the
    // tree's rules say where it may go); the tree is saved.
    void DropFocused(TMeterNode* target, TTreeDropPlace place);
    // The fast panel: the focused meter's serial port and server address.
    void SetComPort(const std::string& port);
    void SetServerAddress(const std::string& text);

    void LoadMeters();
    void SaveAllMeters();

    // ---- for the object-list page (through the page host)

    // True while an object subtree is rebuilt.
    bool TreeRebuilding() const { return treeRebuilding_; }
    // While its object list is read a meter node stays collapsed and cannot
    // be expanded (lock, which also focuses it); unlocked it is expanded.
    void LockMeterNode(TMeterNode* meterNode, bool lock);
    // Stores a freshly read object list: rebuilds the object nodes and
    // returns the writing of the list into the meter file (a meter file not
    // written yet: the whole file, its settings and frames taken here),
    // which a page worker runs off the window thread. Raises the failure to
    // the caller.
    std::function<void()> StoreObjectList(TMeterNode* objectListNode);

signals:
    // The focused node's page, fast panel and commands are to be shown again.
    void TreeChanged();
    // A deleted node took the page on show with it: show the empty panel.
    void PageDetach();
    // The object nodes below an object-list node were rebuilt (its page refills).
    void ObjectListRebuilt(TMeterNode* objectListNode);
    // A node is to be expanded (true) or collapsed in the tree view.
    void ExpandNode(TMeterNode* node, bool expand);
    void TreeRepaint();
    // A meter was loaded: its object-list node may get a page of its own.
    void MeterLoaded(TMeterNode* objectListNode);

private:
    void ReportMessage(const std::string& text, uint32_t colour, int kind);
    // Runs f and logs what it raises in red.
    void Logged(const std::function<void()>& f);
    TMeterNode* FocusedNode() const;
    void FocusNode(TMeterNode* node);
    // Rebuilds the object nodes below an object-list node from its profile.
    void RebuildObjectNodes(TMeterNode* objectListNode);
    // Rebuilds the frame nodes of the node's meter and focuses the meter.
    TMeterNode* RebuildFrameNodes(TMeterNode* node, TProfileElement* profile);

    TMainTree& tree_;
    TMainOperations& operations_;
    TMainHost& host_;
    IDialogs& dialogs_;
    TWindowCalls& calls_;
    bool treeRebuilding_ = false;
};
