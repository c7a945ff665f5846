#pragma once
// Ending a meter's connection without holding up the window. Against a
// silent meter a release takes seconds (the release request and DISC are
// repeated until they time out), so the idle disconnect, deleting a meter,
// editing its settings and closing the window hand the client to a thread
// of its own. The jobs of one meter run one after the other, and a page
// worker of that meter waits for them before it touches the client; closing
// the window waits for all of them while the window keeps handling events.
//
// The calls below are made on the window thread, except WaitReleased
// (worker threads). QtCore only.

#include <QObject>
#include <memory>

#include "Profile.h"

// Tells the window thread that a job has ended (the tree repaints its
// connection highlight).
class TReleaseNotifier : public QObject {
    Q_OBJECT
signals:
    void Released();
public slots:
    // The jobs that have ended are joined (queued from the job threads).
    void JobsEnded();
};
TReleaseNotifier& ReleaseNotifier();

// Disconnects the profile's client (TDLMS::Disconnect, failures ignored);
// the client stays in the profile. The profile must not be deleted or its
// settings changed while the job runs (IsReleasing).
void DisconnectLater(TProfileElement* profile);
// Takes the profile's client out of it and releases it; the client works on
// a copy of the settings (settings: the ones it was made with; null: the
// profile's), so the profile may be changed at once.
void ReleaseClientLater(TProfileElement& profile, const TProfileSettings* settings = nullptr);
// Deletes a profile (its client released first) after the jobs of that
// profile before it.
void DeleteProfileLater(std::unique_ptr<TProfileElement> profile);

// Whether a job of the profile runs or waits.
bool IsReleasing(const TProfileElement* profile);
// The number of jobs not yet ended.
int ReleasesPending();
// Returns when no job of the profile runs or waits (not on the window thread).
void WaitReleased(const TProfileElement* profile);
// Waits for every job, handling the window's events meanwhile.
void WaitAllReleases();
// Waits for every job without handling events (the jobs never wait for the
// window thread); for the end of the program.
void JoinAllReleases();
