#pragma once
// A host for tests: records log lines and activity steps; trace switches and
// endpoints are settable. Install it with ScopedHost.

#include <mutex>
#include <string>
#include <vector>

#include "Host.h"

class TestHost : public IHost {
public:
    struct Line {
        std::string text;
        uint32_t colour;
        int kind;
    };

    void ReportMessage(const std::string& text, uint32_t colour, int kind) override;
    bool IsTraceDLMS() const override { return traceDlms; }
    bool IsTraceHDLC() const override { return traceHdlc; }
    void SignalActivity(Activity step) override;
    TibenEndpoint TibenServer(int set) const override { return set == 2 ? tiben2 : tiben1; }
    std::string SerialDevicePath(int comNumber) const override;

    std::vector<Line> Lines() const;
    std::vector<int> ActivitySteps() const;
    // True when some logged line contains the text.
    bool Logged(const std::string& part) const;
    void Clear();

    bool traceDlms = false;
    bool traceHdlc = false;
    TibenEndpoint tiben1{"127.0.0.1", 10003, 20000};
    TibenEndpoint tiben2{"127.0.0.1", 10003, 30000};
    // COM number -> device path overrides (empty: the default table).
    std::vector<std::pair<int, std::string>> serialPaths;

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    std::vector<int> activity_;
};

// Installs a host for the lifetime of the object.
class ScopedHost {
public:
    explicit ScopedHost(IHost& host) { SetHost(&host); }
    ~ScopedHost() { SetHost(nullptr); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;
};

// A fresh temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Points ULVET_DLMS_HOME at a fresh temporary folder for its lifetime.
class TempHome {
public:
    TempHome();
    ~TempHome();
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

// Changes the current directory for its lifetime.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();

private:
    std::string old_;
};

// Writes a whole file (test helper; not atomic).
void WriteTextFile(const std::string& path, const std::string& content);
std::string ReadTextFile(const std::string& path);
