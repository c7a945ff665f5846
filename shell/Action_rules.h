#pragma once
// Which of the main window's commands are offered, as plain data: the rules
// for the focused node (applied whenever the focus changes and when an
// operation ends), the busy state (an operation runs), and the 200 ms timer
// (the focused meter's connection). The last rule set applied wins, so the
// states are kept between applications and each rule set changes only what
// it names. Also the texts of the error panel. No Qt here.

#include <cstdint>
#include <string>

class TMeterNode;

// Which of the tree-editing commands are offered.
struct TTreeEditStates {
    bool AddFolder = true;
    bool InsertFolder = false;
    bool EditFolder = false;
    bool DelFolder = false;
    bool AddMeter = true;
    bool EditMeter = false;
    bool DelMeter = false;

    bool operator==(const TTreeEditStates&) const = default;
};

// Which of the tree-editing commands the focused node offers.
TTreeEditStates TreeEditStates(const TMeterNode* focused);

struct TActionStates : TTreeEditStates {
    bool ReadObjectList = false;
    bool ReadScalerUnit = false;
    bool Connect = false;
    bool CycleParam = false;
    bool ReadParam = false;
    bool WriteParam = false;
    bool ParamParam = false;
    bool Stop = false;  // enabled: an operation runs
    bool SaveCfg = false;
    bool LoadCfg = false;
    bool SaveTxt = false;
    bool SaveXls = false;
    bool Graph = false;
    bool Print = false;
    bool FastPanel = false;    // the fast panel's controls are enabled
    bool ConnectDown = false;  // the Connect button is down (the meter is connected)

    bool operator==(const TActionStates&) const = default;
};

// The rules for the focused node. `active` is the node of the running
// operation (null when none); an operation runs while Stop is enabled.
// While an operation runs, the meter it works on is neither edited nor
// deleted, from any of its nodes.
void ApplySelectionRules(TActionStates& s, const TMeterNode* focused, const TMeterNode* active);

// An operation starts: every command that starts or edits is off, Stop on.
void ApplyBusyRules(TActionStates& s);

// The timer's rules for a focused node with a meter: alive is the client's
// IsAlive (-2 when the meter has no client); meterBusy is true while a
// worker or a release of the meter's client runs.
void ApplyTimerRules(TActionStates& s, const TMeterNode* focused, int alive, bool meterBusy);

// The error panel's text: "DE:n" with the client's retries and " HE:n" with
// the link's repeats when the meter has a client, " EX:n" with the
// exception count when exceptions are traced; empty while the panel is off.
struct TErrorCounters {
    bool HasClient = false;
    int32_t RetryCount = 0;
    bool HasLink = false;
    int32_t RepeatCount = 0;
};
std::string ErrorPanelText(bool panelOn, const TErrorCounters& counters, bool traceExceptions, int exceptionCount);

// The hint window's font size in points at a scale: 800 / scale.
int HintFontPoints(int scale);
