/*
 * Records what the code under test reports through the host interface, and gives tests scoped
 * helpers that change process state and undo it. ReportMessage and SignalActivity append under one
 * mutex, so other threads may report while a test reads copies through Lines, ActivitySteps or
 * Logged. Clear empties both records. TempDir, TempHome and ScopedCwd each make their change in
 * the constructor and reverse it in the destructor. TempHome owns a TempDir, so its folder exists
 * before the environment variable points at it.
 */
#include "TestHost.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

void TestHost::ReportMessage(const std::string& text, uint32_t colour, int kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({text, colour, kind});
}

void TestHost::SignalActivity(Activity step) {
    std::lock_guard<std::mutex> lock(mutex_);
    activity_.push_back(static_cast<int>(step));
}

// Pairs are searched in order and the first matching COM number wins, so a later duplicate is
// never used; with no match the default table decides.
std::string TestHost::SerialDevicePath(int comNumber) const {
    for (const auto& [n, p] : serialPaths)
        if (n == comNumber) return p;
    return DefaultSerialDevicePath(comNumber);
}

std::vector<TestHost::Line> TestHost::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<int> TestHost::ActivitySteps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return activity_;
}

bool TestHost::Logged(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& l : lines_)
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

void TestHost::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
    activity_.clear();
}

TempDir::TempDir() {
    // mkdtemp rewrites the trailing XXXXXX inside the buffer, which is why the template is kept in
    // a writable string; on failure it throws, so no test runs without its folder.
    std::string tmpl = (std::filesystem::temp_directory_path() / "ulvet-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome() {
    // Whether the variable existed is kept apart from its value, so the destructor can unset it
    // instead of leaving it empty.
    if (const char* old = std::getenv("ULVET_DLMS_HOME")) {
        hadOld_ = true;
        old_ = old;
    }
    setenv("ULVET_DLMS_HOME", dir_.path().c_str(), 1);
}

TempHome::~TempHome() {
    if (hadOld_)
        setenv("ULVET_DLMS_HOME", old_.c_str(), 1);
    else
        unsetenv("ULVET_DLMS_HOME");
}

ScopedCwd::ScopedCwd(const std::string& dir) {
    old_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    // Errors are ignored so that leaving the scope never throws.
    std::filesystem::current_path(old_, ec);
}

void WriteTextFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path);
    f << content;
}

std::string ReadTextFile(const std::string& path) {
    // A file that cannot be opened gives an empty text here, not an exception as in WriteTextFile.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
