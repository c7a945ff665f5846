// The page as the main window and the workers see it: the base slots, the
// recording of workers and their end, stopping and waiting.

#include "Frame_page.h"

#include "Frame_thread.h"
#include "Meter_tree.h"

TFramePage::TFramePage(int scale) : Scale(scale) {}

// By the time this base destructor runs, a derived page's data is already gone, so derived
// destructors call StopAndWait themselves; here it only catches what is left.
TFramePage::~TFramePage() { StopAndWait(); }

void TFramePage::SetNode(TMeterNode* node) {
    // A null node leaves Node as it was.
    if (node) Node = node;
}

void TFramePage::UpdateView(TMeterNode*) {}

void TFramePage::Stop() {
    // The flag is set before the aborts, so a worker that checks it between its calls stops even
    // if its Abort fails.
    BreakFlag.store(true, std::memory_order_release);
    for (TBaseFrameThread* w : {ReadThread, WriteThread}) {
        if (!w) continue;
        // A throwing Abort is swallowed so the second worker is still asked to abort.
        try {
            w->Abort();
        } catch (...) {
        }
    }
}

int TFramePage::Connect() { return StartWorker(new TBaseFrameConnectThread(this)); }

int TFramePage::Disconnect() { return StartWorker(new TBaseFrameDisconnectThread(this)); }

int TFramePage::Read() { return -1; }

int TFramePage::Write() { return -1; }

void TFramePage::ShowGraph() {}

void TFramePage::Print() {}

void TFramePage::SaveTxtMenuClick() {}

void TFramePage::SaveXlsMenuClick() {}

void TFramePage::SaveCfgMenuClick() {}

void TFramePage::LoadCfgMenuClick() {}

std::string TFramePage::Caption() const { return {}; }

void TFramePage::InvalidateView() {}

int TFramePage::StartWorker(TBaseFrameThread* worker) {
    if (!worker) return 1;
    // The worker's Side picks its slot; everything but a write uses the read-side slot.
    TBaseFrameThread*& slot = worker->Side == TBaseFrameThread::TSide::Write ? WriteThread : ReadThread;
    if (slot) {
        delete worker;
        return 1;
    }
    // Cleared before the start, so a break left over from a stopped operation does not end the new
    // worker at once.
    BreakFlag.store(false, std::memory_order_release);
    slot = worker;
    worker->start();
    return 0;
}

// Only a slot that holds this very worker is cleared; an unrecorded worker changes nothing.
void TFramePage::WorkerEnded(TBaseFrameThread* worker) {
    if (ReadThread == worker) ReadThread = nullptr;
    if (WriteThread == worker) WriteThread = nullptr;
}

void TFramePage::ForgetNodes(const TMeterNode* subtree, bool children) {
    if (!subtree) return;
    // Losing the active node only clears the pointer; losing the shown node also tells the page
    // through NodeForgotten.
    if (subtree->Loses(ActiveNode, children)) ActiveNode = nullptr;
    if (subtree->Loses(Node, children)) {
        Node = nullptr;
        NodeForgotten();
    }
}

void TFramePage::NodeForgotten() {}

void TFramePage::StopAndWait() {
    // With no worker recorded nothing is stopped.
    if (!Running()) return;
    Stop();
    // Stop has already flagged and aborted both workers; then each one in turn has its pending
    // calls cancelled and is waited for.
    for (TBaseFrameThread* w : {ReadThread, WriteThread}) {
        if (!w) continue;
        w->CancelCalls();
        w->wait();
        w->Detach();
    }
    // The slots are cleared here, whatever WorkerEnded has done.
    ReadThread = WriteThread = nullptr;
}
