/*
 * Saves and loads a tree of meters as XML files in a "meters" folder under the program folder: one
 * tree file lists folders and meter file names, and each meter has its own file with its names,
 * settings, DLMS object list and frames. Writing the tree walks the in-memory tree and, depending
 * on the mode, writes meter files first. It then builds the tree document in a temporary file and
 * renames that file over the old one. A tree or meter file that would lose content on rewrite is
 * first kept aside under a "-kept-" name. Loading runs over the tree file twice, once to count
 * file entries and once to build nodes. Meter file writes are serialised by fileMutex_, and first
 * writes prepared on the window thread are tracked under firstWritesMutex_ so that the tree walk
 * leaves those files alone.
 */
#include "Meter_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <variant>
#include <vector>

#include "Cosem_classes.h"
#include "Dialogs.h"
#include "Dlmsobjectlist.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Logical_name.h"
#include "Paths.h"
#include "Tree_texts.h"

namespace {

constexpr const char* kProgramId = "ulvet-dlms";
constexpr const char* kTreeFile = "meters.xml";
// The new tree file is written beside the old one under this name and then
// renamed over it. It starts with a dot and does not end in ".xml", so that
// no directory scan takes it for a document.
constexpr const char* kTreeTempFile = ".meters.xml.new";

// Every problem in this file, including notices that a file was kept aside, goes out through this
// as an error-class message.
void ReportError(const std::string& text) { Host().ReportMessage(text, clError, kLogKindNormal); }

bool FileExists(const std::string& path) {
    struct stat st;
    // Any entry that stat can see counts, folders included; a stat failure for any reason, such as
    // a permission error, reads as absent.
    return ::stat(path.c_str(), &st) == 0;
}

// ---------------------------------------------------------------- settings keys

using TField = std::variant<std::string TProfileSettings::*, uint8_t TProfileSettings::*,
                            uint16_t TProfileSettings::*, int32_t TProfileSettings::*, bool TProfileSettings::*>;

// One row of the settings table: the key below config/, the profile member it maps to, and whether
// loading reads it back. Rows with Read false are still written.
struct TSettingKey {
    const char* Key;
    TField Field;
    bool Read = true;
};

// Both WriteMeterSettings and ReadMeterSettings walk this table in order, so a new setting needs
// only a row here. AppContext is written but never read; LoadMeter sets it itself.
const TSettingKey kSettingKeys[] = {
    {"ManufacturerID/", &TProfileSettings::ManufacturerID},
    {"MeterSerNum/", &TProfileSettings::MeterSerNum},
    {"CommunicationMedia/", &TProfileSettings::CommunicationMedia},
    {"StartProtocol/", &TProfileSettings::StartProtocol},
    {"Authentication/", &TProfileSettings::Authentication},
    {"AppContext/", &TProfileSettings::AppContext, false},
    {"Password/", &TProfileSettings::Password},
    {"PasswordRequest/", &TProfileSettings::PasswordRequest},
    {"WithCipher/", &TProfileSettings::WithCipher},
    {"Client/Address/", &TProfileSettings::ClientAddress},
    {"Server/Scheme/", &TProfileSettings::ServerScheme},
    {"Server/LogicalAddress/", &TProfileSettings::ServerLogicalAddress},
    {"Server/PhysicalAddress/", &TProfileSettings::ServerPhysicalAddress},
    {"Com/Port/", &TProfileSettings::ComPort},
    {"Com/Data/", &TProfileSettings::ComData},
    {"Com/Parity/", &TProfileSettings::ComParity},
    {"Com/Stop/", &TProfileSettings::ComStop},
    {"Com/Baud/", &TProfileSettings::ComBaud},
    {"Com/UseTibenPorts/", &TProfileSettings::UseTibenPorts},
    {"Modem/Init/", &TProfileSettings::ModemInit},
    {"Modem/Dial/", &TProfileSettings::ModemDial},
    {"IP/Address/", &TProfileSettings::IPAddress},
    {"IP/Port/", &TProfileSettings::IPPort},
    {"Cosem/TxBufSize/", &TProfileSettings::CosemTxBufSize},
    {"Cosem/RxBufSize/", &TProfileSettings::CosemRxBufSize},
    {"HDLC/TxBufSize/", &TProfileSettings::HDLCTxBufSize},
    {"HDLC/RxBufSize/", &TProfileSettings::HDLCRxBufSize},
    {"HDLC/TxWindow/", &TProfileSettings::HDLCTxWindow},
    {"HDLC/RxWindow/", &TProfileSettings::HDLCRxWindow},
    {"Timeout/Interframe/", &TProfileSettings::InterframeTimeout},
    {"Timeout/Inactivity/", &TProfileSettings::InactivityTimeout},
    {"Timeout/Response/", &TProfileSettings::ResponseTimeout},
    {"Timeout/DiscToNDM/", &TProfileSettings::DiscToNDMTimeout},
    {"RepeateAttempts/", &TProfileSettings::RepeateAttempts},
};

// Appends elements of one name below a parent in order: the first with
// ForceNode, each further one with ForceNextSibling after the previous one.
class TAppender {
public:
    TAppender(TMyXmlFile& doc, TXmlNode parent) : doc_(doc), parent_(parent) {}
    TXmlNode Append(const std::string& name) {
        const std::string path = name + "/";
        // With no previous element, the first call uses ForceNode on the parent. Later calls go
        // through ForceNextSibling, so three Append("x") calls give three separate siblings
        // instead of reusing one node.
        last_ = last_ ? doc_.ForceNextSibling(last_, path) : doc_.ForceNode(parent_, path);
        // A null node aborts the whole write through an exception, which WriteMeterFile or
        // WriteTreeFile catch and report.
        if (!last_) throw Exception("Fail");
        return last_;
    }

private:
    TMyXmlFile& doc_;
    TXmlNode parent_;
    TXmlNode last_;
};

// A failed check of one stored object.
struct TBadObject {};

// Skips null entries and any parameter not of kParamKindUser. ReadParamList marks everything it
// reads as user kind, so the two stay symmetric. The object is stored as logical name text, class
// id and attribute index.
void WriteParamList(TMyXmlFile& doc, TXmlNode frame, const TParamList& params) {
    TAppender append(doc, frame);
    for (const auto& p : params) {
        if (!p || p->Kind != kParamKindUser) continue;
        const TXmlNode e = append.Append("parameter");
        doc.WriteString(e, "title", p->Title);
        doc.WriteInt(e, "enabled", p->Flags);
        doc.WriteString(e, "column", p->Column);
        doc.WriteString(e, "object/logical_name", LogicalNameToStr(p->LogicalName.data()));
        doc.WriteInt(e, "object/class_id", p->ClassId);
        doc.WriteInt(e, "object/index", p->Index);
    }
}

// Recursive. At the top level parentFrame is null, and the meter's "frames/" holder is created
// only when the first non-null frame appears, so an empty list leaves no frames element. Nested
// frames append straight under their parent frame element.
void WriteFrameList(TMyXmlFile& doc, TXmlNode meter, TXmlNode parentFrame, const TFrameList& frames) {
    TXmlNode holder = parentFrame;
    std::unique_ptr<TAppender> append;
    for (const auto& f : frames) {
        if (!f) continue;
        if (!append) {
            if (!holder) holder = doc.ForceNode(meter, "frames/");
            append = std::make_unique<TAppender>(doc, holder);
        }
        const TXmlNode e = append->Append("frame");
        doc.WriteString(e, "title", f->Title);
        doc.WriteInt(e, "enabled", f->Flags);
        doc.WriteInt(e, "type", f->Type);
        WriteFrameList(doc, meter, e, f->SubFrames);
        // Only frame types up to kFrameManual, plus kFrameDateTime and kFrameLoadProfile, carry
        // parameters in the file. Other types keep just their title, flags, type and subframes.
        if (f->Type <= kFrameManual || f->Type == kFrameDateTime || f->Type == kFrameLoadProfile)
            WriteParamList(doc, e, f->Params);
    }
}

// Missing keys fall back to defaults: an empty title and column, flags 0, class id 0, index 2 and
// a fixed logical-name text. Stored numbers are narrowed by the casts, not range-checked.
void ReadParamList(const TMyXmlFile& doc, TXmlNode frame, TFrameElement& element) {
    for (TXmlNode p = doc.FindNode(frame, "parameter/"); p; p = doc.FindNextSibling(p, "parameter/")) {
        auto param = std::make_unique<TParamElement>();
        param->Kind = kParamKindUser;
        param->Title = doc.ReadString(p, "title", "");
        param->Flags = static_cast<uint16_t>(doc.ReadInt(p, "enabled", 0));
        param->Column = doc.ReadString(p, "column", "");
        StrToLogicalName(doc.ReadString(p, "object/logical_name", "0-0:0.0.0*255"), param->LogicalName.data());
        param->ClassId = static_cast<uint16_t>(doc.ReadInt(p, "object/class_id", 0));
        param->Index = static_cast<int8_t>(doc.ReadInt(p, "object/index", 2));
        element.AddUserParam(std::move(param));
    }
}

// Frames nested deeper than kMaxFrameDepth are left out; cut tells.
void ReadFrameList(const TMyXmlFile& doc, TXmlNode holder, TProfileElement& profile, TFrameElement* parent,
                   int depth, bool& cut) {
    // Frames are read in document order and each one is built completely, subframes first, before
    // it is added to its parent or to the profile.
    for (TXmlNode f = doc.FindNode(holder, "frame/"); f; f = doc.FindNextSibling(f, "frame/")) {
        // The check runs only when a frame exists at this depth, so an empty too-deep level does
        // not set cut. When it fires, this frame and all its later siblings are dropped. For
        // example, with kMaxFrameDepth 2, frames at depths 0 and 1 load and the first frame found
        // at depth 2 stops that level.
        if (depth >= kMaxFrameDepth) {
            cut = true;
            return;
        }
        auto frame = std::make_unique<TFrameElement>();
        frame->Title = doc.ReadString(f, "title", "");
        frame->Flags = static_cast<uint16_t>(doc.ReadInt(f, "enabled", 0));
        // A missing type reads as -1.
        frame->Type = doc.ReadInt(f, "type", -1);
        ReadFrameList(doc, f, profile, frame.get(), depth + 1, cut);
        ReadParamList(doc, f, *frame);
        if (parent)
            parent->SubFrames.Add(std::move(frame));
        else
            profile.Frames.Add(std::move(frame));
    }
}

// A numeric setting, held to the range its editor allows; a number out of
// that range leaves the field as it is and is logged.
template <class T>
void ReadNumber(const TMyXmlFile& doc, TXmlNode config, const char* key, T& field) {
    // The field's current value is the default, so a missing key leaves it unchanged.
    const int32_t stored = doc.ReadInt(config, key, static_cast<int32_t>(field));
    // A key with no registered range is taken as stored and cast to the field's type.
    const TSettingRange* range = SettingRange(key);
    if (!range) {
        field = static_cast<T>(stored);
    } else if (const std::optional<int64_t> v = HeldSettingValue(*range, stored)) {
        field = static_cast<T>(*v);
    } else {
        ReportError(BadSettingValueText() + ": " + key + " " + std::to_string(stored) + " (" +
                    doc.GetFileName() + ")");
    }
}

// A key that is missing returns def. A def outside [low, high], such as the -1 given for class_id
// and version, therefore makes the key mandatory: its absence throws TBadObject, like an
// out-of-range value does.
int CheckedInt(const TMyXmlFile& doc, TXmlNode node, const char* key, int32_t def, int32_t low, int32_t high) {
    const int32_t v = doc.ReadInt(node, key, def);
    if (v < low || v > high) throw TBadObject{};
    return v;
}

}  // namespace

// ---------------------------------------------------------------- free functions

std::string MeterFileNameAt(std::chrono::system_clock::time_point t) {
    // Builds "profile" followed by the UTC date and time to the second and a four-digit
    // millisecond field. For example, 5.042 seconds past 12:00 ends in "1200050042.xml".
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    // For a time before the epoch the remainder is negative. Adding 1000 keeps it in 0..999, so -1
    // ms becomes 999.
    if (ms < 0) ms += 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buf[64];
    std::snprintf(buf, sizeof buf, "profile%04d%02d%02d%02d%02d%02d%04d.xml", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return buf;
}

// Places "-kept-", a UTC stamp to the second and, for n above 0, "-n" before the last extension.
// For example, "meters.xml" with n 2 becomes "meters-kept-<stamp>-2.xml".
std::string TMeterStorage::KeptFileName(const std::string& name, std::chrono::system_clock::time_point t, int n) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    const size_t dot = name.rfind('.');
    // A name whose only dot is its first character, or which has no dot at all, is all stem with
    // no extension.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    return stem + "-kept-" + stamp + (n > 0 ? "-" + std::to_string(n) : std::string()) + extension;
}

// Accepts only a single folder entry name: empty, "." and "..", any slash or backslash, and bytes
// below space are refused. Bytes of 128 and above pass because of the unsigned cast.
bool IsPlainMeterFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ') return false;
    return true;
}

// std::visit picks the writer by member type. Strings and bools use their own writers, and every
// numeric type is widened to int32_t.
void WriteMeterSettings(TMyXmlFile& doc, TXmlNode config, const TProfileSettings& s) {
    for (const auto& k : kSettingKeys) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(s.*member)>;
                if constexpr (std::is_same_v<T, std::string>)
                    doc.WriteString(config, k.Key, s.*member);
                else if constexpr (std::is_same_v<T, bool>)
                    doc.WriteBool(config, k.Key, s.*member);
                else
                    doc.WriteInt(config, k.Key, static_cast<int32_t>(s.*member));
            },
            k.Field);
    }
}

// Rows with Read false are skipped. Strings and bools use the field's current value as the
// default, and numbers go through ReadNumber's range check.
void ReadMeterSettings(const TMyXmlFile& doc, TXmlNode config, TProfileSettings& s) {
    for (const auto& k : kSettingKeys) {
        if (!k.Read) continue;
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(s.*member)>;
                if constexpr (std::is_same_v<T, std::string>)
                    s.*member = doc.ReadString(config, k.Key, s.*member);
                else if constexpr (std::is_same_v<T, bool>)
                    s.*member = doc.ReadBool(config, k.Key, s.*member);
                else
                    ReadNumber(doc, config, k.Key, s.*member);
            },
            k.Field);
    }
}

// The old dlms element is always removed first. A new one is created only once a non-null entry
// exists, so an empty list leaves none.
void WriteObjectList(TMyXmlFile& doc, const TProfileElement& profile) {
    const TXmlNode meter = doc.ForceNode({}, "meter/");
    doc.DeleteChecked(meter, "dlms/");
    std::unique_ptr<TAppender> objects;
    for (const auto& entry : profile.ObjectList) {
        if (!entry) continue;
        if (!objects) objects = std::make_unique<TAppender>(doc, doc.ForceNode(meter, "dlms/"));
        const TXmlNode o = objects->Append("object");
        doc.WriteString(o, "logical_name", entry->GetLogicalName().ToText());
        const uint16_t classId = entry->GetClassId();
        doc.WriteInt(o, "class_id", classId);
        doc.WriteInt(o, "version", entry->GetVersion());
        // Scaler and unit are stored only for class ids that HasScalerUnit accepts; ReadObjects
        // applies the same test when loading.
        if (HasScalerUnit(classId)) {
            doc.WriteInt(o, "scaler", entry->GetScaler());
            doc.WriteInt(o, "unit", entry->GetUnit());
        }
        TAppender attributes(doc, o);
        // Access entries are written for ids 1..count in order. ReadObjects numbers them back by
        // position, so the order in the file is the id.
        for (int i = 1; i <= entry->GetAttributeAccessCount(); ++i)
            doc.WriteInt(attributes.Append("attribute"), "access", entry->GetAttributeAccess(i));
        TAppender methods(doc, o);
        for (int i = 1; i <= entry->GetMethodAccessCount(); ++i)
            doc.WriteInt(methods.Append("method"), "access", entry->GetMethodAccess(i));
    }
}

void WriteFrames(TMyXmlFile& doc, const TProfileElement& profile) {
    const TXmlNode meter = doc.ForceNode({}, "meter/");
    // Old frames are deleted before writing, so an empty frame list leaves the meter with no
    // frames element.
    doc.DeleteChecked(meter, "frames/");
    WriteFrameList(doc, meter, {}, profile.Frames);
}

namespace {

// A whole meter: its names and settings, and the parts asked for (the
// object list, the frames).
void WriteWholeMeter(TMyXmlFile& doc, const TProfileElement& profile, int parts) {
    // Names and settings are always written. The parts bits decide whether the object list and the
    // frames are rewritten as well.
    const TXmlNode meter = doc.ForceNode({}, "meter/");
    doc.WriteString(meter, "ProfileName", profile.ProfileName);
    doc.WriteString(meter, "DeviceID", profile.DeviceID);
    WriteMeterSettings(doc, doc.ForceNode(meter, "config/"), profile);
    if (parts & kMeterPartObjectList) WriteObjectList(doc, profile);
    if (parts & kMeterPartFrames) WriteFrames(doc, profile);
}

}  // namespace

// ---------------------------------------------------------------- TMeterStorage

TMeterStorage::TMeterStorage(std::string programFolder, TMeterTree& tree, TProfileList& profiles)
    : programFolder_(std::move(programFolder)), tree_(tree), profiles_(profiles) {}

std::string TMeterStorage::MetersFolder() const { return JoinPath(programFolder_, "meters"); }

std::string TMeterStorage::TreeFileName() const { return JoinPath(MetersFolder(), kTreeFile); }

std::string TMeterStorage::MeterFilePath(const std::string& fileName) const {
    return JoinPath(MetersFolder(), fileName);
}

// Returns true or throws; it never returns false. A non-folder already at the path is reported
// with the ENOTDIR text.
bool TMeterStorage::EnsureMetersFolder() {
    const std::string folder = MetersFolder();
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        throw Exception("Error creating folder: " + folder + ": " + std::strerror(ENOTDIR));
    }
    // Owner-only: the meter files in it hold passwords.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Exception("Error creating folder: " + folder + ": " + std::strerror(errno));
    return true;
}

namespace {

// Visits the meter nodes of the tree: they sit at the top level and in
// folders, never below a meter, so a meter's object and frame nodes are not
// walked.
void ForEachMeterNode(const TMeterTree& tree, const std::function<void(TMeterNode*)>& visit) {
    // Uses an explicit stack of containers, so folders are visited last-in-first-out rather than
    // in tree order. Node kinds other than meter and folder are neither visited nor descended
    // into.
    std::vector<const TMeterNode*> containers{tree.Root()};
    while (!containers.empty()) {
        const TMeterNode* container = containers.back();
        containers.pop_back();
        for (TMeterNode* c = container->FirstChild(); c; c = c->NextSibling()) {
            if (c->Data.Kind == kNodeMeter)
                visit(c);
            else if (c->Data.Kind == kNodeFolder)
                containers.push_back(c);
        }
    }
}

}  // namespace

// Collects the file names of loaded profiles and the titles of profile-less meter nodes, which
// LoadMeter sets to the file name that failed. Starting at Clock(), it steps one millisecond at a
// time until a name is neither used nor already on disk. Each step changes the millisecond field,
// so every try gives a new name.
std::string TMeterStorage::NewMeterFileName() {
    std::set<std::string> used;
    for (const auto& p : profiles_)
        if (p) used.insert(p->FileName);
    ForEachMeterNode(tree_, [&](TMeterNode* n) {
        if (!n->Data.Profile && !n->Data.Title.empty()) used.insert(n->Data.Title);
    });
    auto t = Clock();
    for (;;) {
        std::string name = MeterFileNameAt(t);
        if (!used.count(name) && !FileExists(MeterFilePath(name))) return name;
        t += std::chrono::milliseconds(1);
    }
}

int TMeterStorage::CountMeters() const {
    int n = 0;
    ForEachMeterNode(tree_, [&](TMeterNode* node) {
        // Meter nodes whose file failed to load have no profile and are not counted.
        if (node->Data.Profile) ++n;
    });
    return n;
}

// Mode 0 only counts and writes nothing, so doc may be null. Mode 1 writes meter files that are
// missing, and mode 2 writes every meter file. Modes 1 and 2 also build the tree document. The
// return counts meter nodes with a profile, including those whose write failed. failures_ and
// saved_ accumulate across the recursion; WriteTreeFile resets them.
int TMeterStorage::WalkMeterTree(int mode, TMyXmlFile* doc, TMeterNode* node, TXmlNode xml, IProgress* progress) {
    TMeterNode* container = node ? node : tree_.Root();
    std::unique_ptr<TAppender> append;
    // One appender per container keeps folder and file entries in the same sibling order as the
    // tree.
    if (mode != 0) append = std::make_unique<TAppender>(*doc, xml);
    int count = 0;
    for (TMeterNode* c = container->FirstChild(); c; c = c->NextSibling()) {
        TMeterNodeData& d = c->Data;
        if (d.Kind == kNodeFolder) {
            TXmlNode e;
            if (mode != 0) {
                e = append->Append("folder");
                doc->WriteString(e, "title", d.Title);
            }
            // In mode 0, e stays an empty node, and the nested call ignores it.
            count += WalkMeterTree(mode, doc, c, e, progress);
        } else if (d.Kind == kNodeMeter && d.Profile) {
            try {
                TProfileElement& profile = *d.Profile;
                // A meter file whose first write a page worker runs is left
                // to it: it is named once it exists.
                const bool left = FirstWritePending(profile.FileName);
                if (mode == 1 && !left && (profile.FileName.empty() || !FileExists(MeterFilePath(profile.FileName)))) {
                    // A meter whose file was never written (or is gone) is
                    // written whole before the tree names it.
                    if (!SaveMeterFile(profile, kMeterPartsAll)) ++failures_;
                }
                // saved_ counts every profile in mode 2, including ones left to a page worker or
                // that failed, so progress always reaches the total.
                if (mode == 2) {
                    if (!left && !SaveMeterFile(profile, kMeterPartsAll)) ++failures_;
                    ++saved_;
                    if (progress) progress->Step(saved_);
                }
                // The tree names only meter files that exist.
                if (mode != 0 && !profile.FileName.empty() && FileExists(MeterFilePath(profile.FileName)))
                    doc->WriteString(append->Append("file"), "name", profile.FileName);
            } catch (const std::exception& e) {
                // A failure in one meter is reported and counted, and the walk goes on with the
                // next sibling.
                ReportError(e.what());
                ++failures_;
            }
            // Counted even when its write threw, matching the count mode 0 would give.
            ++count;
        } else if (d.Kind == kNodeMeter && mode != 0 && !d.Title.empty()) {
            // A meter file that did not load keeps its place.
            doc->WriteString(append->Append("file"), "name", d.Title);
        }
    }
    return count;
}

// The document is built in a temporary file beside the tree file and renamed over it only once
// saved, so a failed write leaves the old tree file as it was.
bool TMeterStorage::WriteTreeFile(int mode, IProgress* progress) {
    const std::string path = TreeFileName();
    const std::string temp = JoinPath(MetersFolder(), kTreeTempFile);
    failures_ = 0;
    saved_ = 0;
    try {
        EnsureMetersFolder();
        ::unlink(temp.c_str());
        {
            // Owner-only, like the meter files beside it; written only once
            // it is whole.
            TMyXmlFile doc(temp, kProgramId, true, "meters", kXmlFileModePrivate, kXmlMaxFileSize, TXmlNewFile::KeepUntilSaved);
            WalkMeterTree(mode, &doc, nullptr, {}, progress);
            doc.Save();
        }
        // keepTreeFile_ is set when loading found content that the rewritten file would drop. The
        // old file is kept aside once, and the flag is cleared here even if the rename below then
        // fails.
        if (keepTreeFile_ && FileExists(path)) KeepAside(path);
        keepTreeFile_ = false;
        // Within one folder, rename replaces the target in a single step, so readers see either
        // the old file or the new one.
        if (::rename(temp.c_str(), path.c_str()) != 0)
            throw Exception("Error saving XML file: " + path + ": " + std::strerror(errno));
        // Syncing the folder makes the rename itself durable. If the folder cannot be opened, this
        // step is skipped silently.
        if (int dir = ::open(MetersFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    } catch (const std::exception& e) {
        ::unlink(temp.c_str());
        ReportError(e.what());
        return false;
    }
    // True only when the tree file was written and no meter write failed along the way.
    return failures_ == 0;
}

// Mode 1: writes missing meter files, then the tree.
bool TMeterStorage::SaveMeterTree() { return WriteTreeFile(1, nullptr); }

// Mode 2: rewrites every meter file, then the tree, reporting progress per meter.
bool TMeterStorage::SaveAll(IProgress* progress) { return WriteTreeFile(2, progress); }

// Names the file if needed, then decides under fileMutex_ whether the file is new. A new file is
// always written whole, while an existing file gets only the asked parts, or the part callback.
// Errors are reported and give false.
bool TMeterStorage::WriteMeterFile(TProfileElement& profile, int parts,
                                   const std::function<void(TMyXmlFile&)>& part, TMyXmlFile* draft) {
    try {
        EnsureMetersFolder();
        if (profile.FileName.empty()) profile.FileName = NewMeterFileName();
        const std::lock_guard lock(fileMutex_);
        const std::string path = MeterFilePath(profile.FileName);
        // A new meter file is made in memory and written once, whole.
        const bool whole = !FileExists(path);
        // The draft is used only if the file still does not exist. If the file appeared since the
        // draft was made, the draft is ignored and part is applied to the file on disk.
        if (whole && draft && part) {
            // The settings and frames are in the draft already.
            part(*draft);
            draft->Save();
            return true;
        }
        // A new file always gets every part, even when the caller asked for one.
        if (whole) parts = kMeterPartsAll;
        // A file loaded with frames cut is kept aside once, before its frames are rewritten and
        // the cut frames would be lost from it.
        if ((parts & kMeterPartFrames) && cutMeterFiles_.count(profile.FileName)) {
            KeepAside(path);
            cutMeterFiles_.erase(profile.FileName);
        }
        TMyXmlFile doc(path, kProgramId, true, "meter", kXmlFileModePrivate, MeterFileMaxSize(), TXmlNewFile::KeepUntilSaved);
        // Without a part callback, WriteWholeMeter rewrites names and settings plus the parts
        // selected by the bits.
        if (whole || !part) {
            WriteWholeMeter(doc, profile, parts);
        } else {
            part(doc);
        }
        doc.Save();
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return false;
    }
}

bool TMeterStorage::SaveMeterFile(TProfileElement& profile, int parts) { return WriteMeterFile(profile, parts); }

// A null profile gives false without writing anything.
bool TMeterStorage::SaveObjectListFile(TProfileElement* profile) {
    if (!profile) return false;
    return WriteMeterFile(*profile, kMeterPartObjectList, [&](TMyXmlFile& doc) { WriteObjectList(doc, *profile); });
}

namespace {

// A first write of a meter file made ready on the window thread: the draft
// of the file with its settings and frames. The file is no longer left to
// its writer once this goes, whether it ran or not.
struct TFirstWrite {
    std::function<void()> Done;
    // An unsaved document for the new file, holding names, settings and frames taken on the window
    // thread.
    std::unique_ptr<TMyXmlFile> Draft;
    ~TFirstWrite() {
        if (Done) Done();
    }
};

}  // namespace

// Runs on the window thread and returns a function for another thread to call. The file name is
// fixed now. If the file exists, the function does a plain object-list write. Otherwise a draft is
// made here and the name is registered as pending, so that WalkMeterTree skips it. An empty
// function means the draft failed.
std::function<bool()> TMeterStorage::PrepareObjectListWrite(TProfileElement& profile) {
    TProfileElement* const p = &profile;
    NameMeterFile(profile);
    if (HasMeterFile(profile)) return [this, p] { return SaveObjectListFile(p); };
    auto first = std::make_shared<TFirstWrite>();
    try {
        // What the whole file needs of the settings and frames, taken here:
        // they are the window thread's.
        first->Draft = std::make_unique<TMyXmlFile>(MeterFilePath(profile.FileName), kProgramId, true, "meter",
                                                    kXmlFileModePrivate, MeterFileMaxSize(),
                                                    TXmlNewFile::KeepUntilSaved);
        // Passing kMeterPartFrames alone still includes names and settings, because
        // WriteWholeMeter always writes them. The object list is added later by the part callback.
        WriteWholeMeter(*first->Draft, profile, kMeterPartFrames);
    } catch (const std::exception& e) {
        ReportError(e.what());
        return {};
    }
    const std::string name = profile.FileName;
    {
        const std::lock_guard lock(firstWritesMutex_);
        // The name is registered only after the draft exists, so a failed draft leaves nothing
        // pending.
        firstWrites_.insert(name);
    }
    first->Done = [this, name] {
        const std::lock_guard lock(firstWritesMutex_);
        firstWrites_.erase(name);
    };
    // Captures the shared TFirstWrite, and reads the object list from *p only when the function
    // runs.
    return [this, p, first] {
        const bool ok = WriteMeterFile(*p, kMeterPartObjectList, [&](TMyXmlFile& doc) { WriteObjectList(doc, *p); },
                                       first->Draft.get());
        // The draft is released and the name unregistered right after the write. Clearing Done
        // stops the destructor from running it a second time.
        first->Draft.reset();
        if (first->Done) first->Done();
        first->Done = nullptr;
        return ok;
    };
}

bool TMeterStorage::FirstWritePending(const std::string& fileName) const {
    // A meter with no file name cannot be pending.
    if (fileName.empty()) return false;
    const std::lock_guard lock(firstWritesMutex_);
    return firstWrites_.count(fileName) != 0;
}

void TMeterStorage::NameMeterFile(TProfileElement& profile) {
    if (profile.FileName.empty()) profile.FileName = NewMeterFileName();
}

bool TMeterStorage::HasMeterFile(const TProfileElement& profile) const {
    return !profile.FileName.empty() && FileExists(MeterFilePath(profile.FileName));
}

// Applies write to meter/config/ in an existing file. For a new file, WriteMeterFile writes the
// whole meter instead and never calls write.
bool TMeterStorage::SaveConfigPart(TProfileElement& profile,
                                   const std::function<void(TMyXmlFile&, TXmlNode)>& write) {
    return WriteMeterFile(profile, kMeterPartSettings,
                          [&](TMyXmlFile& doc) { write(doc, doc.ForceNode({}, "meter/config/")); });
}

// Splits the path at its last slash and tries n from 0 to 999 for a free kept name at the same
// timestamp.
void TMeterStorage::KeepAside(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto now = Clock();
    for (int n = 0; n < 1000; ++n) {
        const std::string kept = folder + KeptFileName(name, now, n);
        // A second name for the same file: the old bytes stay whole under it
        // whatever happens to the file at path afterwards.
        int err = ::link(path.c_str(), kept.c_str()) == 0 ? 0 : errno;
        // The kept name is taken, so the next n is tried.
        if (err == EEXIST) continue;
        // If linking failed for another reason and nothing exists at the kept name, the file is
        // moved instead. In that case path no longer exists afterwards.
        if (err != 0 && !FileExists(kept)) err = ::rename(path.c_str(), kept.c_str()) == 0 ? 0 : errno;
        if (err == 0) {
            ReportError(KeptFileText() + ": " + kept);
            return;
        }
        // The name exists although the link or rename failed, so the next n is tried.
        if (FileExists(kept)) continue;
        throw Exception("Error saving XML file: " + path + ": " + std::strerror(err));
    }
    // All 1000 names for this second were taken.
    throw Exception("Error saving XML file: " + path + ": " + std::strerror(EEXIST));
}

// Removes the tree temporary and save temporaries that are regular files, not symlinks, and were
// last modified more than 60 seconds ago, so that a write still in progress is left alone. Returns
// how many were removed, or 0 when the folder cannot be opened.
int TMeterStorage::RemoveStaleTemporaries() {
    DIR* dir = ::opendir(MetersFolder().c_str());
    if (!dir) return 0;
    const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - 60;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != kTreeTempFile && !IsSaveTemporaryName(name)) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_mtime > before) continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool TMeterStorage::SaveComPort(TProfileElement& profile) {
    // The key text must match the Com/Port row of kSettingKeys, or loading will not find it.
    return SaveConfigPart(profile,
                          [&](TMyXmlFile& doc, TXmlNode config) { doc.WriteString(config, "Com/Port/", profile.ComPort); });
}

bool TMeterStorage::SaveServerAddress(TProfileElement& profile) {
    // Writes only these two keys; the server logical address is left as stored.
    return SaveConfigPart(profile, [&](TMyXmlFile& doc, TXmlNode config) {
        doc.WriteInt(config, "Server/Scheme/", profile.ServerScheme);
        doc.WriteInt(config, "Server/PhysicalAddress/", profile.ServerPhysicalAddress);
    });
}

// ---------------------------------------------------------------- loading

void TMeterStorage::LoadMeters(IProgress* progress) {
    // Cleared before anything else, so an early return for a missing tree file also leaves nothing
    // to keep. In that case the tree and profile list are left untouched.
    keepTreeFile_ = false;
    cutMeterFiles_.clear();
    if (!FileExists(TreeFileName())) return;
    tree_.Clear();
    profiles_.Clear();
    loadedNames_.clear();
    tree_.BeginUpdate();
    try {
        TMyXmlFile doc(TreeFileName(), kProgramId, false, "meters");
        LoadedCount = 0;
        // First pass: build is false, so file entries are counted without touching the tree. A
        // negative result means the XML could not be walked.
        const int n = LoadMeterTree(doc, {}, false, nullptr, 0, nullptr);
        if (n >= 0) {
            if (progress) progress->SetMaximum(n);
            // Second pass builds the nodes and loads each meter file. A failure keeps the old tree
            // file aside at the next save.
            if (LoadMeterTree(doc, {}, true, nullptr, 0, progress) < 0) keepTreeFile_ = true;
        } else {
            keepTreeFile_ = true;
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
        // The tree stays empty; the file is kept, not replaced by it.
        keepTreeFile_ = true;
    }
    tree_.EndUpdate();
}

// Returns the count of non-empty file entries, including ones later rejected in the build pass, or
// -1 if reading the XML throws. Anything the rewritten file would not reproduce sets
// keepTreeFile_.
int TMeterStorage::LoadMeterTree(const TMyXmlFile& doc, TXmlNode xml, bool build, TMeterNode* parent, int depth,
                                 IProgress* progress) {
    try {
        int count = 0;
        for (TXmlNode n = doc.FirstChild(xml); n; n = doc.FindNextSibling(n, "")) {
            const std::string name = n.Name();
            if (name == "folder") {
                // A folder beyond kMaxFolderDepth is skipped together with everything inside it.
                if (depth >= kMaxFolderDepth) {
                    if (build) {
                        ReportError(TooDeepText() + ": " + doc.GetFileName());
                        keepTreeFile_ = true;
                    }
                    continue;
                }
                std::string title = doc.ReadString(n, "title", "");
                if (title.empty()) title = kUntitledFolder;
                TMeterNode* folder = build ? AddNode(tree_, parent, kNodeFolder, title, 1, {}, nullptr) : nullptr;
                // The nested call is made only for a folder with children, so an empty folder adds
                // a node and nothing more.
                if (doc.FirstChild(n)) {
                    const int r = LoadMeterTree(doc, n, build, folder, depth + 1, progress);
                    // A failure anywhere below ends the whole pass with -1.
                    if (r < 0) return r;
                    count += r;
                }
            } else if (name == "file") {
                const std::string file = doc.ReadString(n, "name", "");
                if (file.empty()) continue;
                ++count;
                if (!build) continue;
                if (!IsPlainMeterFileName(file)) {
                    ReportError(BadMeterFileNameText() + ": " + file + " (" + doc.GetFileName() + ")");
                    keepTreeFile_ = true;
                    continue;
                }
                // A name listed twice loads only once, so two nodes never share one file.
                if (!loadedNames_.insert(file).second) {
                    ReportError(DuplicateMeterFileText() + ": " + file + " (" + doc.GetFileName() + ")");
                    keepTreeFile_ = true;
                    continue;
                }
                LoadMeter(file, parent, progress);
            } else if (build && !name.empty()) {
                // An element the tree has no place for (texts and comments
                // have no name).
                keepTreeFile_ = true;
            }
        }
        return count;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return -1;
    }
}

void TMeterStorage::LoadMeter(const std::string& name, TMeterNode* parent, IProgress* progress) {
    // Steps before incrementing, so reported values run from 0 to n-1.
    if (progress) progress->Step(LoadedCount);
    ++LoadedCount;
    const std::string path = MeterFilePath(name);
    auto profile = std::make_unique<TProfileElement>();
    profile->FileName = name;
    std::unique_ptr<TMyXmlFile> doc;
    try {
        doc = std::make_unique<TMyXmlFile>(path, kProgramId, false, "meter", kXmlFileModePrivate,
                                           MeterFileMaxSize());
        profile->ProfileName = doc->ReadString({}, "meter/ProfileName", profile->ProfileName);
        profile->DeviceID = doc->ReadString({}, "meter/DeviceID", profile->DeviceID);
        // Without a config element, the settings keep their defaults.
        if (const TXmlNode config = doc->FindNode({}, "meter/config/")) ReadMeterSettings(*doc, config, *profile);
        profile->AppContext = kContextLogicalName;
        bool cut = false;
        if (const TXmlNode frames = doc->FindNode({}, "meter/frames/"))
            ReadFrameList(*doc, frames, *profile, nullptr, 0, cut);
        if (cut) {
            // The meter loads without the frames nested too deeply; its file
            // is kept before its frames are written again.
            ReportError(TooDeepText() + ": " + path);
            cutMeterFiles_.insert(name);
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
        // The entry stays in the tree (and so in meters.xml) without a profile.
        AddNode(tree_, parent, kNodeMeter, name, 0, {}, nullptr);
        return;
    }
    // The profile is added before its nodes, and the second catch removes it again if building the
    // nodes fails.
    TProfileElement* p = profiles_.Add(std::move(profile));
    TMeterNode* meterNode = nullptr;
    try {
        meterNode = AddNode(tree_, parent, kNodeMeter, {}, 0, {}, p);
        TMeterNode* listNode = AddNode(tree_, meterNode, kNodeObjectList, {}, 0, {}, p);
        if (OnMeterLoaded) OnMeterLoaded(listNode);
        // Objects are read only after the list node exists and OnMeterLoaded has seen it.
        ReadObjects(*doc, *p, path);
        BuildObjectNodes(tree_, listNode);
        BuildFrameNodes(tree_, meterNode, p);
    } catch (const std::exception& e) {
        // Neither the tree nor the list may keep a half-loaded meter.
        ReportError(e.what());
        if (meterNode) tree_.Delete(meterNode);
        for (auto it = profiles_.begin(); it != profiles_.end(); ++it)
            if (it->get() == p) {
                profiles_.erase(it);
                break;
            }
        // As for a file that failed to parse, the meter keeps its place by its file name.
        AddNode(tree_, parent, kNodeMeter, name, 0, {}, nullptr);
    }
}

// Each object is checked on its own. A bad one is reported and dropped, and the rest still load.
void TMeterStorage::ReadObjects(const TMyXmlFile& doc, TProfileElement& profile, const std::string& path) {
    const TXmlNode dlms = doc.FindNode({}, "meter/dlms/");
    if (!dlms) return;
    for (TXmlNode o = doc.FindNode(dlms, "object/"); o; o = doc.FindNextSibling(o, "object/")) {
        try {
            auto e = std::make_unique<TDLMSObjectElement>();
            // class_id and version are mandatory and must fit 16 and 8 bits.
            const int classId = CheckedInt(doc, o, "class_id", -1, 0, 65535);
            const int version = CheckedInt(doc, o, "version", -1, 0, 255);
            const std::string ln = doc.ReadString(o, "logical_name", "");
            uint8_t bytes[6];
            // The logical name must parse into six bytes; an empty or unparsable one drops the
            // object.
            if (ln.empty() || !StrToLogicalName(ln, bytes)) throw TBadObject{};
            e->SetClassId(static_cast<uint16_t>(classId));
            e->SetVersion(static_cast<uint8_t>(version));
            e->SetLogicalNameBytes(bytes);
            // Attribute and method ids are signed 8-bit: more entries than
            // that cannot be stored.
            int id = 0;
            for (TXmlNode a = doc.FindNode(o, "attribute/"); a; a = doc.FindNextSibling(a, "attribute/")) {
                const int access = CheckedInt(doc, a, "access", 0, 0, 255);
                // The 128th attribute throws, so the whole object is dropped rather than
                // truncated.
                if (++id > 127) throw TBadObject{};
                e->AddAttributeAccess(static_cast<int8_t>(id), static_cast<uint8_t>(access));
            }
            id = 0;
            for (TXmlNode m = doc.FindNode(o, "method/"); m; m = doc.FindNextSibling(m, "method/")) {
                const int access = CheckedInt(doc, m, "access", 0, 0, 255);
                if (++id > 127) throw TBadObject{};
                e->AddMethodAccess(static_cast<int8_t>(id), static_cast<uint8_t>(access));
            }
            // Scaler and unit are read only where HasScalerUnit matches the test WriteObjectList
            // used when writing.
            if (HasScalerUnit(classId)) {
                const int scaler = CheckedInt(doc, o, "scaler", 0, -128, 127);
                const int unit = CheckedInt(doc, o, "unit", 0, 0, 255);
                e->SetScalerUnit(static_cast<int8_t>(scaler), static_cast<uint8_t>(unit));
            }
            profile.ObjectList.Add(std::move(e));
        } catch (...) {
            ReportError(Translate("MainForm/XMLBadObjectText") + ": " + path);
        }
    }
}
