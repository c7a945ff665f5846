#pragma once
// The files of the meter tree, in the folder "meters" of the program folder:
//
//   meters.xml (id "meters"): the folders and meters in tree order,
//     <folder title="..."> ... </folder> and <file name="profile....xml"/>
//   one meter file per meter (id "meter"): <meter ProfileName DeviceID> with
//     "config" (the connection settings), "dlms" (the object list) and
//     "frames" (the frames with their parameters).
//
// Every file is written atomically and whole (a failed save leaves the
// previous file as it was, or no file, and is logged in red): a new meter
// file is written with all its parts at once, and meters.xml names only
// meter files that exist. The meters folder, meters.xml and the meter files
// are owner-only: meter files hold the meter password. Meter file names read
// from meters.xml must be plain names inside the folder; a meter file that
// fails to load keeps its entry (a meter node without a profile) so that the
// next save of the tree does not drop it. A file that was not read in whole
// (meters.xml that does not load, or whose folders, entries or elements the
// tree could not take in; a meter file with frames nested too deeply) is
// never overwritten: before the first save that would replace it, it is kept
// under another name in the same folder and the log says so in red. Failures
// are logged through the host; nothing here raises to the caller. Plain code
// on the XML store; no Qt.

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "Meter_tree.h"
#include "Xml_file.h"

class IProgress;

// Parts of a meter file that SaveMeterFile writes (the settings always).
constexpr int kMeterPartSettings = 1;
constexpr int kMeterPartFrames = 2;
constexpr int kMeterPartObjectList = 4;
constexpr int kMeterPartsAll = 7;

// The deepest nesting read from a file.
constexpr int kMaxFolderDepth = 64;
constexpr int kMaxFrameDepth = 16;

// Title given to a folder stored without one.
inline constexpr const char* kUntitledFolder = "Folder";

// "profile" + "%04d%02d%02d%02d%02d%02d%04d" of the UTC time + ".xml".
std::string MeterFileNameAt(std::chrono::system_clock::time_point t);
// A bare file name: not empty, no '/' or '\', not "." or "..", no control
// characters.
bool IsPlainMeterFileName(const std::string& name);

// Writes the settings keys of a profile below "config", in table order.
void WriteMeterSettings(TMyXmlFile& doc, TXmlNode config, const TProfileSettings& settings);
// Reads them back; a missing or unreadable key keeps the field as it is, and
// so does a number that the field's editor could not have stored (logged in
// red; see HeldSettingValue).
// AppContext is never read (a loaded profile has 1).
void ReadMeterSettings(const TMyXmlFile& doc, TXmlNode config, TProfileSettings& settings);
// Replaces the "dlms" part of "meter" with the profile's object list.
void WriteObjectList(TMyXmlFile& doc, const TProfileElement& profile);
// Replaces the "frames" part of "meter" with the profile's frames (none: no
// "frames" element).
void WriteFrames(TMyXmlFile& doc, const TProfileElement& profile);

class TMeterStorage {
public:
    TMeterStorage(std::string programFolder, TMeterTree& tree, TProfileList& profiles);

    void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }
    std::string MetersFolder() const;
    std::string TreeFileName() const;
    std::string MeterFilePath(const std::string& fileName) const;

    // A new meter file name that no file of the folder and no meter in
    // memory has. Names are taken from the clock; a name in use is followed
    // by the name of the next millisecond.
    std::string NewMeterFileName();
    std::function<std::chrono::system_clock::time_point()> Clock = [] { return std::chrono::system_clock::now(); };

    // Meters of the tree (with a profile).
    int CountMeters() const;
    // Rewrites meters.xml, giving meters without a file name one.
    bool SaveMeterTree();
    // Rewrites meters.xml and every meter file in full.
    bool SaveAll(IProgress* progress);
    // Writes the settings and the parts asked for into the profile's meter
    // file (created when missing; the rest of an existing file stays).
    bool SaveMeterFile(TProfileElement& profile, int parts);
    // Writes only the object list. A page worker may run it while the
    // window thread goes on (the meter's list does not change meanwhile):
    // the profile has its file name already (NameMeterFile), and every write
    // of a meter file holds the storage's file lock, so the two never mix
    // parts of one file.
    bool SaveObjectListFile(TProfileElement* profile);
    // Makes ready, on the window thread, the writing of the profile's object
    // list that a page worker then runs while the window thread goes on (the
    // meter is busy: its list, settings and frames do not change meanwhile).
    // The profile gets its file name here. A meter file not written yet is
    // written whole by it, as any meter file is: what the file needs of the
    // settings and frames, which are the window thread's, is taken here
    // (a draft of the file without the list; nothing per object), and the
    // worker adds the list and saves the file once, atomically, under the
    // file lock. Until that write has run (or the returned write is
    // dropped) a save of the tree leaves the file to it: it neither writes
    // the file nor names it while it does not exist. The write logs a
    // failure in red and returns false; nothing of the file is left then.
    // Empty when not even the draft could be made (logged).
    std::function<bool()> PrepareObjectListWrite(TProfileElement& profile);
    // Gives a profile without a meter file name a new one.
    void NameMeterFile(TProfileElement& profile);
    // Whether the profile's meter file has been written.
    bool HasMeterFile(const TProfileElement& profile) const;
    // Whether a write made ready by PrepareObjectListWrite is to write the
    // named file for the first time (any thread).
    bool FirstWritePending(const std::string& fileName) const;
    // Writes only "config/Com/Port/", or "config/Server/Scheme/" and
    // "config/Server/PhysicalAddress/" (the fast panel).
    bool SaveComPort(TProfileElement& profile);
    bool SaveServerAddress(TProfileElement& profile);

    // Loads meters.xml and every meter file it names into the tree and the
    // profile list (both emptied first). Nothing happens without meters.xml.
    // The progress window steps once per meter and lets pending messages run.
    void LoadMeters(IProgress* progress);
    // Removes the temporary files that interrupted saves left in the meters
    // folder (not those written in the last minute: another save may still
    // be writing them). Returns how many were removed.
    int RemoveStaleTemporaries();
    // Told of each loaded meter's object-list node (the window gives it its page).
    std::function<void(TMeterNode* objectListNode)> OnMeterLoaded;
    // Meter files started by the running load.
    int LoadedCount = 0;

    // The name a file that was not read in whole is kept under, beside it:
    // "meters.xml" becomes "meters-kept-20240305090703.xml" (UTC; "-1",
    // "-2", ... added when that name is taken).
    static std::string KeptFileName(const std::string& name, std::chrono::system_clock::time_point t, int n);

private:
    bool EnsureMetersFolder();
    // Keeps the file at path under a kept name before it is replaced and
    // logs that name in red; raises when it cannot be kept.
    void KeepAside(const std::string& path);
    // Opens the profile's meter file for writing and writes into it: the
    // given part into an existing file, the whole meter into a new one (a
    // meter file never exists in part). Logs a failure; false then.
    // With a draft, a file that does not exist yet is the draft with the
    // part written into it.
    bool WriteMeterFile(TProfileElement& profile, int parts,
                        const std::function<void(TMyXmlFile&)>& part = {}, TMyXmlFile* draft = nullptr);
    // Writes meters.xml through a new document beside it: mode 1 names the
    // meters, mode 2 also writes every meter file.
    bool WriteTreeFile(int mode, IProgress* progress);
    int WalkMeterTree(int mode, TMyXmlFile* doc, TMeterNode* node, TXmlNode xml, IProgress* progress);
    int LoadMeterTree(const TMyXmlFile& doc, TXmlNode xml, bool build, TMeterNode* parent, int depth,
                      IProgress* progress);
    void LoadMeter(const std::string& name, TMeterNode* parent, IProgress* progress);
    void ReadObjects(const TMyXmlFile& doc, TProfileElement& profile, const std::string& path);
    bool SaveConfigPart(TProfileElement& profile, const std::function<void(TMyXmlFile&, TXmlNode)>& write);

    std::string programFolder_;
    std::mutex fileMutex_;  // held by every write of a meter file
    mutable std::mutex firstWritesMutex_;
    std::set<std::string> firstWrites_;  // meter files a page worker is to write first (firstWritesMutex_)
    TMeterTree& tree_;
    TProfileList& profiles_;
    std::set<std::string> loadedNames_;  // file names met by the running load
    bool keepTreeFile_ = false;           // meters.xml was not read in whole
    std::set<std::string> cutMeterFiles_; // meter files whose frames were not read in whole
    int failures_ = 0;                   // meter files the running save could not write
    int saved_ = 0;                      // meter files the running Save all has written
};
