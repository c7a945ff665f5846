#pragma once
// A main window for the batch runner's tests: places, a meter with a port
// and a connection, and operations that end when the test lets them (or at
// once, by a script per port). Posted steps wait in a queue the test runs.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Param_batch.h"

struct FakeParamHost : IParamHost {
    // ---- places
    int count = 1;
    std::vector<std::string> ports = std::vector<std::string>(97);
    int32_t states[97] = {};

    // ---- the meter
    bool hasMeter = true;
    std::string meterPort = "COM7";
    bool connected = false;
    bool busy = false;
    int releases = 0;

    // ---- operations
    // What a write at a port ends with: an error text ("" = success); a
    // port missing here writes successfully.
    std::map<std::string, std::string> outcome;
    bool writeStarts = true;
    bool disconnectStarts = true;
    // A disconnect that leaves the port open.
    bool disconnectKeepsOpen = false;
    // Runs inside StartWrite (a modal prompt that runs events, for example).
    std::function<void()> duringStart;
    enum class Op { None, Write, Disconnect } running = Op::None;
    std::string result, errorText;
    std::vector<std::string> ops;  // "write COM1", "disconnect", "stop", "release", "port COM7"
    std::vector<std::pair<std::string, uint32_t>> lines;
    std::deque<std::function<void()>> posted;

    FakeParamHost() {
        for (int p = 1; p <= 96; ++p) states[p] = kPlaceOn;
    }

    int PlaceCount() const override { return count; }
    std::string PlacePort(int place) const override { return ports[static_cast<size_t>(place)]; }
    int32_t PlaceState(int place) const override { return states[place]; }
    void SetPlaceState(int place, int32_t state) override { states[place] = state; }
    void SetPlaceCount(int c) override { count = c < 1 ? 1 : c > 96 ? 96 : c; }
    void SetPlacePort(const std::string& name, int place) override {
        if (place >= 1 && place <= count) ports[static_cast<size_t>(place)] = name;
    }
    bool TakeFocusedMeter() override { return hasMeter; }
    std::string MeterPort() const override { return meterPort; }
    void SetMeterPort(const std::string& port) override {
        EXPECT_FALSE(busy) << "the port changed while the client is in use";
        EXPECT_EQ(running, Op::None) << "the port changed during an operation";
        meterPort = port;
    }
    bool MeterConnected() const override { return connected; }
    bool MeterBusy() const override { return busy || running != Op::None; }
    void ReleaseMeterConnection() override {
        connected = false;
        ++releases;
        ops.push_back("release");
    }
    bool StartWrite() override {
        EXPECT_EQ(running, Op::None) << "a second operation started";
        EXPECT_FALSE(connected) << "a write over the connection of another place";
        if (duringStart) duringStart();
        ops.push_back("write " + meterPort);
        if (!writeStarts) return false;
        running = Op::Write;
        return true;
    }
    bool StartDisconnect() override {
        EXPECT_EQ(running, Op::None) << "a second operation started";
        ops.push_back("disconnect");
        if (!disconnectStarts) return false;
        running = Op::Disconnect;
        return true;
    }
    void StopOperation() override {
        ops.push_back("stop");
        if (running == Op::Write && errorText.empty()) errorText = "Break";
    }
    std::string PlaceResult() const override { return result; }
    std::string ParamErrorText() const override { return errorText; }
    void ClearResult() override {
        result.clear();
        errorText.clear();
    }
    void Log(const std::string& text, uint32_t colour) override { lines.emplace_back(text, colour); }
    void Post(std::function<void()> step) override { posted.push_back(std::move(step)); }

    // Ends the running operation as the main window does: the result, then
    // the wake-up.
    void EndOperation() {
        if (running == Op::Write) {
            const auto it = outcome.find(meterPort);
            if (errorText.empty() && it != outcome.end()) errorText = it->second;
            connected = true;  // the write connected
        } else if (running == Op::Disconnect) {
            connected = disconnectKeepsOpen;
        }
        running = Op::None;
        result = errorText.empty() ? "success" : "error";
        if (WakeUp) WakeUp();
    }
    // Runs the posted steps.
    void RunPosted() {
        while (!posted.empty()) {
            auto step = std::move(posted.front());
            posted.pop_front();
            step();
        }
    }
    // Ends operations and runs posted steps until nothing happens any more
    // or `limit` operations have ended; the number of operations ended.
    int Pump(int limit = 1000) {
        int ended = 0;
        for (;;) {
            RunPosted();
            if (running == Op::None || ended >= limit) return ended;
            EndOperation();
            ++ended;
        }
    }
    int Count(const std::string& op) const {
        int n = 0;
        for (const auto& o : ops) n += o == op;
        return n;
    }
    bool Logged(const std::string& text, uint32_t colour) const {
        for (const auto& l : lines)
            if (l.first == text && l.second == colour) return true;
        return false;
    }
};
