#pragma once
// What the pages and their workers need of the main window, as a small
// interface the main window implements and tests replace: where a worker's
// end message goes, the flags of the running operation that workers read,
// the hint window, the small dialogs and the pages' own dialogs, the file
// choosers of the report and CFG commands, the scale, the program folder,
// the chart window, and the few tree operations of the object pages.
// Everything is called on the window thread. QtCore only.

#include <memory>
#include <functional>
#include <string>

class QObject;
class IDialogs;
class IPageDialogs;
class TMeterNode;

// The flags of the running operation that page workers read. The window
// thread sets them before it starts a worker and does not change them while
// one runs; a worker copies them when it is made (TBaseFrameThread::Flags).
struct TOperationFlags {
    bool CycleRepeat = false;            // a repeated pass of a read cycle: fewer log lines
    bool ReadObjectListRequest = false;  // the object-list read reads the association's list
    bool ReadScalerUnitRequest = false;  // the object-list read reads the registers' scalers and units
    bool Parameterizing = false;         // the batch parameterization dialog is open
    // The first error of a batch write; a frame's write worker sets it
    // inside a synchronised call.
    std::string ParamErrorText;
};

// Which file the report and CFG commands ask for.
enum class TFileKind { Txt, Xls, SaveCfg, LoadCfg };

class IPageHost {
public:
    virtual ~IPageHost() = default;
    // The object that receives the end message (1054) of every page worker;
    // null: the message goes nowhere.
    virtual QObject* EndReceiver() = 0;
    virtual TOperationFlags& OperationFlags() = 0;
    // The main window's hint at the mouse cursor; an empty text hides it.
    virtual void ShowHintText(const std::string& text) = 0;
    virtual void HideHintText() = 0;
    virtual IDialogs& Dialogs() = 0;
    // The pages' dialogs that stand above them (the Columns dialog); a host
    // without them answers every request with Cancel.
    virtual IPageDialogs& PageDialogs();
    // A file dialog in the program folder with the title; the chosen path,
    // empty when cancelled.
    virtual std::string ChooseFile(TFileKind kind, const std::string& title) = 0;
    virtual int ScalePercent() const = 0;
    virtual std::string ProgramFolderPath() const = 0;
    // The chart window of the focused frame node.
    virtual void ShowChart() = 0;

    // ---- the meter tree, for the object pages and the object-list page
    // (a host without a tree does nothing)
    // True while an object subtree is rebuilt.
    virtual bool IsTreeRebuilding() const { return false; }
    // Clears the tree's selection, then focuses and selects node.
    virtual void FocusTreeNode(TMeterNode* /*node*/) {}
    // While its object list is read a meter node stays collapsed and cannot
    // be expanded (lock, which also focuses it); unlocked it is expanded.
    virtual void LockMeterNode(TMeterNode* /*meterNode*/, bool /*lock*/) {}
    // Stores the object list just read into an object-list node's meter:
    // rebuilds the object nodes below it; raises what fails. The writing of
    // the list into the meter file is returned (empty: none): the caller
    // runs it next, and a page worker runs it on its own thread (the list,
    // settings and frames do not change until the worker has ended). A
    // meter file not written yet is written whole by it, with the settings
    // and frames taken on the window thread here.
    virtual std::function<void()> StoreObjectList(TMeterNode* /*objectListNode*/) { return {}; }
};

// The installed host; a host that does nothing (no receiver, no hints,
// dialogs that answer Cancel, scale 100) until one is set. SetPageHost
// (nullptr) restores it.
IPageHost& PageHost();
void SetPageHost(IPageHost* host);
