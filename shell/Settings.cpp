/*
 * Reads and writes the workbench's settings in one XML store. The free helpers clamp the place
 * count, place the window on a first start, trim port names and check serial device paths.
 * TSettings owns the store: Read gathers every value with its defaults and clamps into a
 * TSettingsValues. The per-place port keys are read and written on their own, apart from
 * WriteAtClose, which writes the window, log, trace and place-count keys and then saves once. The
 * trace exception switch, the endpoints and the port table are only read here.
 */
#include "Settings.h"

#include <algorithm>

#include "Exception.h"
#include "Scale.h"
#include "Xml_file.h"

namespace {

constexpr const char* kProgramId = "ulvet-dlms";

// For example, place 3 gives the key "Param/Port3/".
std::string PlaceKey(int place) { return "Param/Port" + std::to_string(place) + "/"; }

// Each field falls back to the same field of def when its key is missing. The ports are cut to 16
// bits.
TibenEndpoint ReadEndpoint(const TMyXmlFile& doc, const TibenEndpoint& def, const char* ip, const char* server,
                           const char* bind) {
    TibenEndpoint e;
    e.ServerIpAdr = doc.ReadString({}, ip, def.ServerIpAdr);
    e.ServerPort = static_cast<uint16_t>(doc.ReadInt({}, server, def.ServerPort));
    e.BindPort = static_cast<uint16_t>(doc.ReadInt({}, bind, def.BindPort));
    return e;
}

}  // namespace

int ClampPlaceCount(int count) { return std::clamp(count, 1, kMaxPlaces); }

// For example, take a 1920x1080 area at (0,0) whose scaled design sizes are smaller. The width is
// 1920/4*3 = 1440 and the height 810, which gives left 240 and top 135, with a tree panel of 360.
void PlaceOnFirstStart(TSettingsValues& v, const TScreenArea& screen, int scale) {
    // An empty screen area leaves the values as they were read.
    if (screen.Width <= 0 || screen.Height <= 0) return;
    const TSettingsValues design;
    v.Width = std::max(ScaledSize(design.Width, scale), screen.Width / 4 * 3);
    v.Height = std::max(ScaledSize(design.Height, scale), screen.Height / 4 * 3);
    // When the design size is wider than the area, the max with 0 puts the window at the area's
    // left or top edge instead of beyond it.
    v.Left = screen.Left + std::max(0, (screen.Width - v.Width) / 2);
    v.Top = screen.Top + std::max(0, (screen.Height - v.Height) / 2);
    v.TreeSplitter = std::max(ScaledSize(design.TreeSplitter, scale), v.Width / 4);
}

// Every byte up to ' ' counts as blank, tabs and control characters included. Blanks inside the
// name stay, and an all-blank name becomes empty.
std::string TrimPortName(const std::string& name) {
    size_t b = 0, e = name.size();
    while (b < e && static_cast<unsigned char>(name[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(name[e - 1]) <= ' ') --e;
    return name.substr(b, e - b);
}

// After "/dev/" the path is split on '/'. An empty step (a double or trailing slash), a "." or a
// ".." refuses it, and so does any control character. For example, "/dev/ttyUSB0" passes, while
// "/dev/../etc" and "/dev/tty/" fail.
bool IsDevicePath(const std::string& path) {
    if (path.rfind("/dev/", 0) != 0 || path.size() <= 5) return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string step = path.substr(start, slash - start);
        if (step.empty() || step == "." || step == "..") return false;
        start = slash + 1;
    }
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

TSettings::TSettings(const std::string& fileName)
    : doc_(std::make_unique<TMyXmlFile>(fileName, kProgramId, true, "setting")) {}

TSettings::~TSettings() = default;

const std::string& TSettings::FileName() const { return doc_->GetFileName(); }

TSettingsValues TSettings::Read() const {
    const TMyXmlFile& d = *doc_;
    TSettingsValues v;
    v.Language = d.ReadString({}, "Language/", "");
    const TXmlNode form = d.FindNode({}, "MainForm/");
    if (form) {
        // HasPlace is set only by a non-empty Width key under MainForm, whatever the other keys
        // hold.
        v.HasPlace = !d.ReadString(form, "Width", "").empty();
        v.Scale = NormalizeScale(d.ReadInt(form, "Scale/", 100));
        v.State = d.ReadInt(form, "State/", kWindowNormal);
        // Any other stored state, the old normal value included, becomes kWindowNormal.
        if (v.State != kWindowMinimized && v.State != kWindowMaximized) v.State = kWindowNormal;
        v.Left = d.ReadInt(form, "Left", 8);
        v.Top = d.ReadInt(form, "Top", 8);
        v.Width = d.ReadInt(form, "Width", 640);
        v.Height = d.ReadInt(form, "Height", 480);
        v.TreeSplitter = d.ReadInt(form, "Tree/Splitter/", 150);
        // A negative width is taken as missing and gives the default again.
        if (v.TreeSplitter < 0) v.TreeSplitter = 150;
        v.LogShow = d.ReadBool(form, "Log/Show/", true);
        v.LogScroll = d.ReadBool(form, "Log/Scroll/", true);
    }
    v.TraceHDLC = d.ReadBool({}, "Trace/HDLC/", false);
    v.TraceDLMS = d.ReadBool({}, "Trace/DLMS/", false);
    v.TraceException = d.ReadBool({}, "Trace/Exception/", false);
    v.Tiben1 = ReadEndpoint(d, v.Tiben1, "Tiben/server_ip_adr/", "Tiben/server_port/", "Tiben/bind_port/");
    v.Tiben2 = ReadEndpoint(d, v.Tiben2, "Tiben/server_ip_adr2/", "Tiben/server_port2/", "Tiben/bind_port2/");
    // A missing key reads as -1, which the clamp raises to 1.
    v.PlaceCount = ClampPlaceCount(d.ReadInt({}, "Param/NumPlace", -1));
    if (const TXmlNode table = d.FindNode({}, "ComPorts/")) {
        // The keys COM1 to COM255 are tried. An empty entry is skipped, and a path IsDevicePath
        // refuses is logged and left out of the table.
        for (int n = 1; n <= 255; ++n) {
            const std::string key = "COM" + std::to_string(n) + "/";
            const std::string path = d.ReadString(table, key, "");
            if (path.empty()) continue;
            if (IsDevicePath(path))
                v.ComPorts[n] = path;
            else
                Host().ReportMessage("Error XML file: " + d.GetFileName() + ": ComPorts/COM" + std::to_string(n) +
                                         ": " + path,
                                     clError, kLogKindNormal);
        }
    }
    return v;
}

std::vector<std::string> TSettings::ReadPlacePorts(int count) const {
    std::vector<std::string> ports;
    // The list always has the clamped count of entries. A place with no key gets an empty name.
    count = ClampPlaceCount(count);
    ports.reserve(static_cast<size_t>(count));
    for (int n = 1; n <= count; ++n) ports.push_back(doc_->ReadString({}, PlaceKey(n), ""));
    return ports;
}

// Everything is written into the document first, and the file is saved once at the end.
void TSettings::WriteAtClose(const TSettingsValues& v) {
    TMyXmlFile& d = *doc_;
    d.WriteString({}, "Language/", v.Language);
    const TXmlNode form = d.ForceNode({}, "MainForm/");
    d.WriteInt(form, "Left", v.Left);
    d.WriteInt(form, "Top", v.Top);
    d.WriteInt(form, "Width", v.Width);
    d.WriteInt(form, "Height", v.Height);
    d.WriteInt(form, "State/", v.State);
    d.WriteInt(form, "Scale/", v.Scale);
    d.WriteInt(form, "Tree/Splitter/", v.TreeSplitter);
    d.WriteBool(form, "Log/Show/", v.LogShow);
    d.WriteBool(form, "Log/Scroll/", v.LogScroll);
    d.WriteBool({}, "Trace/HDLC/", v.TraceHDLC);
    d.WriteBool({}, "Trace/DLMS/", v.TraceDLMS);
    d.WriteInt({}, "Param/NumPlace", v.PlaceCount);
    d.Save();
}

void TSettings::WritePlacePort(int place, const std::string& name) {
    // Removing the key makes the place read back as empty, the same as a place never stored.
    if (name.empty())
        doc_->DeleteChecked({}, PlaceKey(place));
    else
        doc_->WriteString({}, PlaceKey(place), name);
    doc_->Save();
}
