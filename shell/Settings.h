#pragma once
// The settings file of the workbench: "ulvet-dlms.xml" in the program folder,
// an XML document of the program with id "setting". It keeps the window's
// place and state, the scale, the splitter, the log and trace switches, the
// language, the network serial server endpoints, the serial port table and
// the batch places. Read once at start (the place ports each time the place
// count changes), written at close and by SetPlacePort. Plain code on the
// XML store; no Qt.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Host.h"

class TMyXmlFile;

constexpr int kMaxPlaces = 96;

// Window states as the file keeps them.
constexpr int kWindowNormal = 1;
constexpr int kWindowMinimized = 2;
constexpr int kWindowMaximized = 3;

struct TSettingsValues {
    std::string Language;
    int Scale = 100;          // one of 100, 90, 80, 70, 60
    int State = kWindowNormal;
    int Left = 8;
    int Top = 8;
    int Width = 640;
    int Height = 480;
    int TreeSplitter = 150;   // width of the tree panel
    bool HasPlace = false;    // the file holds the window's place (no first start)
    bool LogShow = true;
    bool LogScroll = true;
    bool TraceHDLC = false;
    bool TraceDLMS = false;
    bool TraceException = false;
    TibenEndpoint Tiben1{"127.0.0.1", 10003, 20000};
    TibenEndpoint Tiben2{"127.0.0.1", 10003, 30000};
    int PlaceCount = 1;       // 1..96
    // Serial port table: COM number -> device path (only valid entries).
    std::map<int, std::string> ComPorts;
};

// The screen area a window may take (without task bars and docks).
struct TScreenArea {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};
// The window's place on a first start, when the file holds none: three
// quarters of the screen area in each direction, centred in it, and the tree
// panel a quarter of the window wide; never below the window's and the
// panel's design sizes at the scale, nor beyond the screen area.
void PlaceOnFirstStart(TSettingsValues& values, const TScreenArea& screen, int scale);

// The place count as stored, clamped to 1..96.
int ClampPlaceCount(int count);
// A place port name without leading and trailing blanks and control characters.
std::string TrimPortName(const std::string& name);
// Whether a device path may stand for a COM number: an absolute path under
// /dev/ without "." or ".." steps.
bool IsDevicePath(const std::string& path);

class TSettings {
public:
    // Opens the settings file, creating it (with only its root) when
    // missing. A file that is not a settings document of the program raises
    // the store's Exception.
    explicit TSettings(const std::string& fileName);
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Every key with its default and the clamps applied on reading. Serial
    // port table entries that are not device paths are reported in red and
    // left out.
    TSettingsValues Read() const;
    // The stored port of each place 1..count.
    std::vector<std::string> ReadPlacePorts(int count) const;
    // Writes the keys kept at close and saves the file (atomically); raises
    // the store's Exception when the file cannot be written.
    void WriteAtClose(const TSettingsValues& values);
    // Stores one place's port (an empty name removes the key) and saves.
    void WritePlacePort(int place, const std::string& name);

    const std::string& FileName() const;
    TMyXmlFile& Document() { return *doc_; }

private:
    std::unique_ptr<TMyXmlFile> doc_;
};
