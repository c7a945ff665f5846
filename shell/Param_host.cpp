// The main window as the batch parameterization's host (see Param_host.h).
#include "Param_host.h"

#include <QMetaObject>

#include "Client_release.h"
#include "Dlg_param.h"
#include "Dlms.h"
#include "Frame_thread.h"
#include "Main_controller.h"

// Both the end of an operation and the release of a client go to Wake. Wake calls the batch's
// WakeUp callback only when one is set.
TMainParamHost::TMainParamHost(TMainController& controller) : c_(controller) {
    connect(&c_.Operations(), &TMainOperations::PlaceEnded, this, &TMainParamHost::Wake);
    connect(&ReleaseNotifier(), &TReleaseNotifier::Released, this, &TMainParamHost::Wake);
}

TMainParamHost::~TMainParamHost() = default;

void TMainParamHost::Wake() {
    if (WakeUp) WakeUp();
}

// ---------------------------------------------------------------- places

int TMainParamHost::PlaceCount() const { return c_.PlaceCount(); }

// Places count from 1. Any place outside the port list gives an empty name. For example, with 3
// ports, place 3 reads ports[2] and place 4 gives "".
std::string TMainParamHost::PlacePort(int place) const {
    const std::vector<std::string>& ports = c_.PlacePorts();
    if (place < 1 || place > static_cast<int>(ports.size())) return {};
    return ports[static_cast<size_t>(place - 1)];
}

int32_t TMainParamHost::PlaceState(int place) const {
    // A place outside 1..kMaxPlaces reads as kPlaceOff, and the controller is not asked.
    return place >= 1 && place <= kMaxPlaces ? c_.PlaceState(place) : kPlaceOff;
}

void TMainParamHost::SetPlaceState(int place, int32_t state) {
    c_.SetPlaceState(place, state);
}

void TMainParamHost::SetPlaceCount(int count) { c_.SetPlaceCount(count); }

void TMainParamHost::SetPlacePort(const std::string& name, int place) { c_.SetPlacePort(name, place); }

// ---------------------------------------------------------------- the meter

bool TMainParamHost::TakeFocusedMeter() {
    TMeterNode* node = c_.FocusedNode();
    // The meter is the focused node's profile. No focus, the root, or a node without a profile
    // leaves meter_ null and returns false. Every later meter call then does nothing, or reports
    // false or an empty port.
    meter_ = node && !node->IsRoot() ? node->Data.Profile : nullptr;
    return meter_ != nullptr;
}

std::string TMainParamHost::MeterPort() const { return meter_ ? meter_->ComPort : std::string(); }

void TMainParamHost::SetMeterPort(const std::string& port) {
    // In memory only: the meter file keeps the meter's own port. The batch
    // changes it only while nothing uses the meter's client.
    if (meter_) meter_->ComPort = port;
}

// Any IsAlive() of zero or more counts as connected here. The tree's highlight needs a value above
// zero.
bool TMainParamHost::MeterConnected() const { return meter_ && meter_->DLMS && meter_->DLMS->IsAlive() >= 0; }

bool TMainParamHost::MeterBusy() const { return meter_ && IsMeterBusy(meter_); }

void TMainParamHost::ReleaseMeterConnection() {
    // A busy meter's client is left alone. When a release does run, its end raises Released, which
    // wakes the batch.
    if (meter_ && meter_->DLMS && !IsMeterBusy(meter_)) ReleaseClientLater(*meter_);
}

// ---------------------------------------------------------------- operations

bool TMainParamHost::StartWrite() {
    // One operation at a time; the busy state says whether a worker runs.
    TMainOperations& operations = c_.Operations();
    // The result is true only when Stop was off before the call and on after it, that is, when
    // this call started the operation.
    if (operations.Actions().Stop) return false;
    operations.StartWrite();
    return operations.Actions().Stop;
}

bool TMainParamHost::StartDisconnect() {
    TMainOperations& operations = c_.Operations();
    if (operations.Actions().Stop) return false;
    // ConnectCommand(false) is the disconnect command, and it gives the same started-or-not result
    // as StartWrite.
    operations.ConnectCommand(false);
    return operations.Actions().Stop;
}

void TMainParamHost::StopOperation() { c_.Operations().StopCommand(); }

std::string TMainParamHost::PlaceResult() const { return c_.Operations().PlaceResult(); }

std::string TMainParamHost::ParamErrorText() const { return c_.Operations().Flags().ParamErrorText; }

void TMainParamHost::ClearResult() { c_.Operations().ClearPlaceResult(); }

void TMainParamHost::Log(const std::string& text, uint32_t colour) { c_.ReportMessage(text, colour, kLogKindNormal); }

void TMainParamHost::Post(std::function<void()> step) {
    // The step is queued on the event loop with this object as context. It runs later on this
    // object's thread, and not at all if the host is destroyed first.
    QMetaObject::invokeMethod(this, [step = std::move(step)] { step(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- the command

void RunParamDialog(QWidget* owner, TMainController& controller, int scale) {
    // The flag is set before the host and the dialog exist. The inner block destroys both before
    // the flag is cleared, so operations report to the batch only while its host is alive.
    controller.Operations().SetParameterizing(true);
    {
        TMainParamHost host(controller);
        TParamDialog dialog(owner, host);
        dialog.ScaleBy(scale);
        dialog.exec();
    }
    controller.Operations().SetParameterizing(false);
}
