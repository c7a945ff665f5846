#pragma once
// What every page is to the main window and to its workers, apart from its
// widgets: the node it shows and the node of the running operation, the
// break flag, its running workers, and the operations the main window calls
// (which node to show, connect, disconnect, read, write, stop, the report
// and CFG commands, chart and print). TBaseFrame (Frame_base.h) is this
// plus the page's window; the main window's logic and the workers see a
// page only through this class. No Qt here.
//
// Read and Write answer 0 when a worker was started (its end message
// follows), more than 0 when the operation is not available for the node,
// less than 0 when there is nothing to do. Everything here runs on the
// window thread, except BreakFlag, which workers read.

#include <atomic>
#include <cstdint>
#include <string>

class TBaseFrame;
class TBaseFrameThread;
class TMeterNode;

// Bit 0 of TFramePage::Flags: the page saves and loads CFG files.
constexpr uint16_t kFrameHasCfg = 1;

class TFramePage {
public:
    explicit TFramePage(int scale);
    // Stops and waits for the workers still running.
    virtual ~TFramePage();
    TFramePage(const TFramePage&) = delete;
    TFramePage& operator=(const TFramePage&) = delete;

    uint16_t Flags = 0;
    int Scale = 100;
    // The user stopped the page's operation; workers read it.
    std::atomic<bool> BreakFlag{false};
    // Re-entrance guard of a page's own value-list handling.
    bool Updating = false;
    // The running read-side worker (connect, disconnect, read) and write worker.
    TBaseFrameThread* ReadThread = nullptr;
    TBaseFrameThread* WriteThread = nullptr;
    // The node shown, and the node the running operation works on (set by
    // the main window; the workers take their meter from it).
    TMeterNode* Node = nullptr;
    TMeterNode* ActiveNode = nullptr;

    bool Running() const { return ReadThread || WriteThread; }

    // ---- what the main window calls
    // A null node keeps the page on its node; overrides call this first.
    virtual void SetNode(TMeterNode* node);
    // After SetNode, and with null after the texts changed.
    virtual void UpdateView(TMeterNode* node);
    // Sets the break flag and asks the workers to abort; does not wait.
    virtual void Stop();
    // Start a connect (toggle) or disconnect worker for the active node; 0.
    virtual int Connect();
    virtual int Disconnect();
    // The base starts nothing: -1.
    virtual int Read();
    virtual int Write();
    virtual void ShowGraph();
    virtual void Print();
    // The report and CFG commands of the page (file dialog, then the work).
    virtual void SaveTxtMenuClick();
    virtual void SaveXlsMenuClick();
    virtual void SaveCfgMenuClick();
    virtual void LoadCfgMenuClick();
    // The page caption.
    virtual std::string Caption() const;
    // Repaints the page's rows.
    virtual void InvalidateView();

    // A node and its subtree are being deleted, or with children set only
    // the nodes below it: the page lets go of them. (The main window never
    // deletes the node of a running operation.)
    void ForgetNodes(const TMeterNode* subtree, bool children = false);
    // The page's node was deleted: a page drops what it holds of the node's
    // data (its meter, frame or object). The base does nothing.
    virtual void NodeForgotten();

    // Stops the workers, cancels the calls they wait in and waits for them
    // to end. A page's destructor calls it before the page's own data goes.
    void StopAndWait();

protected:
    // Clears the break flag, records the worker as the read-side or write
    // worker and starts it; 0. A worker already recorded in that place is
    // a caller's fault: the new one is not started and 1 returned.
    int StartWorker(TBaseFrameThread* worker);

private:
    friend class TBaseFrameThread;
    // The worker's end, on the window thread.
    void WorkerEnded(TBaseFrameThread* worker);
};

// The page of a tree record (TMeterNodeData::Page) as the main window's logic
// sees it; null for null.
TFramePage* AsFramePage(TBaseFrame* page);
