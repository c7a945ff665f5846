// The release jobs: one thread per job; the jobs of one profile take
// tickets and run in ticket order.

#include "Client_release.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Dlms.h"

namespace {

struct TQueue {
    uint64_t next = 0;     // the ticket the next job takes
    uint64_t serving = 0;  // the ticket whose job may run
};

std::mutex gMutex;
std::condition_variable gChanged;
std::map<const void*, TQueue> gQueues;
std::vector<std::thread::id> gEnded;  // jobs that have ended, not yet joined
// Window thread only: the job threads not yet joined. A thread still there
// when the program ends is joined then.
struct TJobThreads : std::vector<std::thread> {
    ~TJobThreads() {
        for (std::thread& t : *this)
            if (t.joinable()) t.join();
    }
};
TJobThreads gThreads;


void RunJob(const void* key, std::function<void()> work) {
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        ticket = gQueues[key].next++;
    }
    TReleaseNotifier* notifier = &ReleaseNotifier();
    gThreads.emplace_back([key, ticket, notifier, work = std::move(work)] {
        {
            std::unique_lock<std::mutex> lock(gMutex);
            gChanged.wait(lock, [&] { return gQueues[key].serving == ticket; });
        }
        try {
            work();
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> lock(gMutex);
            TQueue& q = gQueues[key];
            if (++q.serving == q.next) gQueues.erase(key);
            gEnded.push_back(std::this_thread::get_id());
        }
        gChanged.notify_all();
        // Queued by name: nothing this thread wrote travels in the call.
        QMetaObject::invokeMethod(notifier, "JobsEnded", Qt::QueuedConnection);
    });
}

}  // namespace

void TReleaseNotifier::JobsEnded() {
    std::vector<std::thread::id> ended;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        ended.swap(gEnded);
    }
    for (const std::thread::id id : ended) {
        auto it = std::find_if(gThreads.begin(), gThreads.end(), [&](const std::thread& t) { return t.get_id() == id; });
        if (it == gThreads.end()) continue;
        it->join();
        gThreads.erase(it);
    }
    if (!ended.empty()) emit Released();
}

TReleaseNotifier& ReleaseNotifier() {
    static TReleaseNotifier* notifier = new TReleaseNotifier;
    return *notifier;
}

void DisconnectLater(TProfileElement* profile) {
    if (!profile || !profile->DLMS) return;
    TDLMS* client = profile->DLMS.get();
    RunJob(profile, [client] { client->Disconnect(); });
}

void ReleaseClientLater(TProfileElement& profile, const TProfileSettings* from) {
    if (!profile.DLMS) return;
    // The client goes on with a copy of the settings it was made with.
    auto settings = std::make_shared<TProfileElement>();
    static_cast<TProfileSettings&>(*settings) = from ? *from : static_cast<const TProfileSettings&>(profile);
    std::shared_ptr<TDLMS> client(profile.DLMS.release(), TDLMSRelease());
    client->RebindSettings(settings.get());
    RunJob(&profile, [client = std::move(client), settings]() mutable { client.reset(); });
}

void DeleteProfileLater(std::unique_ptr<TProfileElement> profile) {
    if (!profile) return;
    const void* key = profile.get();
    std::shared_ptr<TProfileElement> owned(std::move(profile));
    RunJob(key, [owned]() mutable { owned.reset(); });
}

bool IsReleasing(const TProfileElement* profile) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gQueues.count(profile) != 0;
}

int ReleasesPending() { return static_cast<int>(gThreads.size()); }

void WaitReleased(const TProfileElement* profile) {
    std::unique_lock<std::mutex> lock(gMutex);
    gChanged.wait(lock, [&] { return gQueues.count(profile) == 0; });
}

void WaitAllReleases() {
    if (gThreads.empty()) return;
    QEventLoop loop;
    QObject::connect(&ReleaseNotifier(), &TReleaseNotifier::Released, &loop, [&loop] {
        if (gThreads.empty()) loop.quit();
    });
    if (!gThreads.empty()) loop.exec();
}

void JoinAllReleases() {
    for (std::thread& t : gThreads)
        if (t.joinable()) t.join();
    gThreads.clear();
    std::lock_guard<std::mutex> lock(gMutex);
    gEnded.clear();
}
