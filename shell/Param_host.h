#pragma once
// The main window as the batch parameterization's host: the places, the
// meter of the focused node and the operations on it come from the main
// window's logic (TMainController). The end of an operation that the batch
// started, and the end of a release of a meter's client, wake the batch.
// RunParamDialog is the Parameterize command. QtCore here; the dialog is
// made in the source.

#include <QObject>

#include "Param_batch.h"

class QWidget;
class TMainController;
class TProfileElement;

class TMainParamHost : public QObject, public IParamHost {
    Q_OBJECT
public:
    explicit TMainParamHost(TMainController& controller);
    ~TMainParamHost() override;

    int PlaceCount() const override;
    std::string PlacePort(int place) const override;
    int32_t PlaceState(int place) const override;
    void SetPlaceState(int place, int32_t state) override;
    void SetPlaceCount(int count) override;
    void SetPlacePort(const std::string& name, int place) override;

    bool TakeFocusedMeter() override;
    std::string MeterPort() const override;
    void SetMeterPort(const std::string& port) override;
    bool MeterConnected() const override;
    bool MeterBusy() const override;
    void ReleaseMeterConnection() override;

    bool StartWrite() override;
    bool StartDisconnect() override;
    void StopOperation() override;
    std::string PlaceResult() const override;
    std::string ParamErrorText() const override;
    void ClearResult() override;
    void Log(const std::string& text, uint32_t colour) override;
    void Post(std::function<void()> step) override;

private:
    void Wake();

    TMainController& c_;
    TProfileElement* meter_ = nullptr;  // the meter taken at the start of a batch
};

// The Parameterize command: while the dialog is open the main window is
// parameterizing (its operations report their results to the batch).
void RunParamDialog(QWidget* owner, TMainController& controller, int scale);
