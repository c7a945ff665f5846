// The batch parameterization without its window (see Param_batch.h).
#include "Param_batch.h"

#include <climits>

#include "Host.h"
#include "Language.h"

namespace {

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

bool Busy(int32_t state) { return state == kPlacePreparing || state == kPlaceWriting; }

}  // namespace

TParamRunner::TParamRunner(IParamHost& host) : host_(host), alive_(std::make_shared<bool>(true)) {
    host_.WakeUp = [this] { Wake(); };
}

TParamRunner::~TParamRunner() {
    host_.WakeUp = nullptr;
    // The window goes while a batch runs (its owner lets it go only after
    // the end): the operation is stopped, and the meter gets its own port
    // back when nothing uses its client.
    if (!running_) return;
    if (wait_ != TWait::None) host_.StopOperation();
    if (!host_.MeterBusy() && host_.MeterPort() != savedPort_) {
        if (host_.MeterConnected()) host_.ReleaseMeterConnection();
        host_.SetMeterPort(savedPort_);
    }
}

const std::string& TParamRunner::StateText(int place) const {
    static const std::string none;
    return place >= 1 && place <= kParamPlaceLimit ? texts_[static_cast<size_t>(place)] : none;
}

bool TParamRunner::Start() {
    if (running_ || !host_.TakeFocusedMeter()) return false;
    running_ = true;
    stopRequest_ = false;
    finishing_ = false;
    idlePass_ = true;
    place_ = 1;
    wait_ = TWait::None;
    disconnectedPlace_ = 0;
    savedPort_ = host_.MeterPort();
    for (int p = 1; p <= kParamPlaceLimit; ++p) {
        texts_[static_cast<size_t>(p)].clear();
        host_.SetPlaceState(p, StartState(host_.PlaceState(p)));
    }
    Notify();
    Advance();
    return true;
}

void TParamRunner::Stop() {
    if (!running_) return;
    stopRequest_ = true;
    if (wait_ != TWait::None) host_.StopOperation();
    Wake();
}

void TParamRunner::Wake() {
    if (!running_ || wakePosted_) return;
    wakePosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    host_.Post([this, alive] {
        if (alive.expired()) return;
        wakePosted_ = false;
        Advance();
    });
}

void TParamRunner::Advance() {
    // A modal window opened by an operation (the password prompt) runs
    // events while the batch is inside a step: the step goes on after it.
    if (advancing_) {
        again_ = true;
        return;
    }
    advancing_ = true;
    do {
        again_ = false;
        Run();
    } while (again_ && running_);
    advancing_ = false;
}

void TParamRunner::Run() {
    while (running_) {
        if (wait_ != TWait::None) {
            if (host_.PlaceResult().empty()) return;  // still running
            OperationEnded();
            continue;
        }
        if (stopRequest_ || finishing_) {
            Finish();
            return;
        }
        if (place_ > host_.PlaceCount()) {
            // A pass that started nothing ends the batch.
            if (idlePass_) {
                Finish();
                return;
            }
            idlePass_ = true;
            place_ = 1;
            continue;
        }
        const int32_t state = host_.PlaceState(place_);
        if (state == kPlaceOff || state == kPlaceNoPort || state == kPlaceSuccess) {
            ++place_;
            continue;
        }
        const std::string port = Trimmed(host_.PlacePort(place_));
        if (port.empty()) {
            SetState(place_, kPlaceNoPort);
            Notify();
            ++place_;
            continue;
        }
        if (!Prepare(place_, port)) return;
    }
}

bool TParamRunner::Prepare(int place, const std::string& port) {
    if (host_.PlaceState(place) != kPlacePreparing) {
        SetState(place, kPlacePreparing);
        Notify();
    }
    // A release of the meter's client runs: its end wakes the batch.
    if (host_.MeterBusy()) return false;
    if (host_.MeterConnected()) {
        if (disconnectedPlace_ == place) {
            // Disconnected, and the port is still open: the place cannot go on.
            Fail(place, Translate("MainForm/DisconnectingIsNotAvailableText"));
            return true;
        }
        host_.ClearResult();
        disconnectedPlace_ = place;
        if (!host_.StartDisconnect()) {
            Fail(place, Translate("MainForm/DisconnectingIsNotAvailableText"));
            return true;
        }
        wait_ = TWait::Disconnect;
        return false;
    }
    return Write(place, port);
}

bool TParamRunner::Write(int place, const std::string& port) {
    disconnectedPlace_ = 0;
    // The text of the place's last write goes when its new write starts.
    texts_[static_cast<size_t>(place)].clear();
    host_.Log(std::string(), clWindow);
    host_.SetMeterPort(port);
    host_.ClearResult();
    SetState(place, kPlaceWriting);
    Notify();
    if (!host_.StartWrite()) {
        Fail(place, Translate("MainForm/WritingIsNotAvailableText"));
        return true;
    }
    idlePass_ = false;
    wait_ = TWait::Write;
    return false;
}

void TParamRunner::OperationEnded() {
    const TWait ended = wait_;
    wait_ = TWait::None;
    if (ended != TWait::Write) return;  // after a disconnect the place's turn goes on
    texts_[static_cast<size_t>(place_)] = host_.ParamErrorText();
    SetState(place_, host_.PlaceResult() == "success" ? kPlaceSuccess : kPlaceError);
    Notify();
    ++place_;
}

void TParamRunner::Fail(int place, const std::string& text) {
    disconnectedPlace_ = 0;
    texts_[static_cast<size_t>(place)] = text;
    SetState(place, kPlaceError);
    Notify();
    ++place_;
}

void TParamRunner::SetState(int place, int32_t state) { host_.SetPlaceState(place, state); }

bool TParamRunner::Finish() {
    finishing_ = true;
    if (host_.MeterPort() != savedPort_) {
        // The connection to the last place goes, then the meter's own port
        // comes back; not while a release of its client runs.
        if (host_.MeterBusy()) return false;
        if (host_.MeterConnected()) host_.ReleaseMeterConnection();
        host_.SetMeterPort(savedPort_);
    }
    // A place whose turn was cut short by Stop waits for the next Start.
    for (int p = 1; p <= kParamPlaceLimit; ++p)
        if (Busy(host_.PlaceState(p))) SetState(p, kPlaceOn);
    running_ = false;
    finishing_ = false;
    stopRequest_ = false;
    host_.Log(Translate("MainForm/ReadyText"), clWarningPanel);
    host_.Log(std::string(), clWindow);
    Notify();
    if (Ended) Ended();
    return true;
}

void TParamRunner::Notify() {
    if (Changed) Changed();
}

// ---------------------------------------------------------------- the grid

int PlaceCountFromText(const std::string& text) {
    const std::string t = Trimmed(text);
    if (t.empty()) return -1;
    size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') negative = t[i++] == '-';
    if (i == t.size()) return -1;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return -1;
        if (v < INT_MAX) v = v * 10 + (t[i] - '0');
    }
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(negative ? -v : v);
}

int32_t ToggledPlaceState(int32_t state) { return state == kPlaceOff ? kPlaceOn : kPlaceOff; }

void TogglePlaces(IParamHost& host) {
    const int32_t state = host.PlaceState(1) == kPlaceOff ? kPlaceOn : kPlaceOff;
    for (int p = 1; p <= kParamPlaceLimit; ++p) host.SetPlaceState(p, state);
}

int32_t StartState(int32_t state) { return state == kPlaceOff ? kPlaceOff : kPlaceOn; }

TPlaceCellLook PlaceCellLook(int column, int row, int32_t state, bool hasText) {
    TPlaceCellLook look;
    if (row == 0) {
        look.Background = TPlaceBackground::Fixed;
        look.Bold = true;
        look.Centered = column != 2;
        return look;
    }
    look.Centered = column != 2;
    if (state == kPlaceOff) look.Font = TPlaceFont::Off;
    if (column == 0) {
        look.Bold = true;
        if (state >= 2 && state <= 5) look.Font = TPlaceFont::Busy;
    }
    if (column != 2) {
        look.Background = TPlaceBackground::Fixed;
        return look;
    }
    if (state == kPlaceOff) {
        look.Background = TPlaceBackground::OffHatch;
    } else if (state == kPlaceSuccess) {
        look.Background = TPlaceBackground::Success;
    } else if (state == kPlaceError || state == kPlaceNoPort || hasText) {
        look.Background = TPlaceBackground::Error;
        look.Font = TPlaceFont::OnError;
    } else {
        look.Background = row % 2 ? TPlaceBackground::Grid : TPlaceBackground::InfoBk;
    }
    return look;
}
