// CFG files of frames: the record layouts, their check and scramble, saving
// and loading.
//
// Frame record (6 bytes):  10 type(int16)  12 flags(uint16)
// Parameter record (24 bytes, then the value):
//   11 kind  12 flags(2)  09 06 logical name(6)  12 class id(2)  10 index(int16)
//   11 data type  11 access  marker (0 no value, 1 value follows, 2 value not encodable)
//   marker 1: the A-XDR value as the parameter's object encodes it (the
//   attribute, or the parameters of method -index).

#include "Frame_cfg.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Dlms_factory.h"
#include "Dlmsobject.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Logical_name.h"
#include "Profile.h"
#include "User_frame_logic.h"
#include "Version.h"
#include "Xml_file.h"

namespace {

// Shared by writer and reader; a file of another program does not check.
constexpr char kCfgKey[] = "Ulvet-CFG-7";
constexpr uint8_t kCheckOffset = 0x5A;

// Sums each byte times a weight that cycles 1 to 7 over the positions, starting from the tag times
// 257, in 16 bits. Example: tag 0x10 and bytes 10 00 05 give 4112 + 16·1 + 0·2 + 5·3 = 4143.
uint16_t Checksum(const TBytes& record, uint8_t tag) {
    uint16_t sum = static_cast<uint16_t>(tag * 257u);
    for (size_t i = 0; i < record.size(); ++i) sum = static_cast<uint16_t>(sum + record[i] * (i % 7 + 1));
    return sum;
}

// Folds a length into one byte as high byte plus low byte. Example: 300 bytes give 1 + 44 = 45.
// Encoder and decoder both derive it from the record's size, so it never travels in the text.
uint8_t LengthByte(size_t n) { return static_cast<uint8_t>(((n >> 8) & 0xFF) + (n & 0xFF)); }

// A mask that changes with position and tag, wrapping mod 256. Example: position 9 gives 279 +
// tag, which is 23 + tag.
uint8_t PositionTerm(size_t i, uint8_t tag) { return static_cast<uint8_t>(i * 31 + tag); }

// The key mask repeats every eight positions, so position 8 uses the same character as position 0.
uint8_t KeyChar(size_t i) { return static_cast<uint8_t>(kCfgKey[i % 8]); }

// Only uppercase hex is accepted, as CfgEncodeData writes it. A lowercase digit makes
// CfgDecodeData return false.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Markers that travel as the message of a failed load.
const char kMismatch[] = "EEE";
// FailureText turns these two messages into translated texts; any other exception message is
// logged as it stands.
const char kCheckFailure[] = "CRC";

// Logs the text in the error colour through the host's message log.
void LogRed(const std::string& text) { Host().ReportMessage(text, clError, kLogKindNormal); }

// Writes a tag byte, then the value big-endian: PutU16(r, 0x12, 0x0102) appends 12 01 02.
void PutU16(TBytes& out, uint8_t tag, uint16_t v) {
    out.push_back(tag);
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The fields of a parameter record.
struct TParamRecord {
    uint8_t Kind = 0;
    uint16_t Flags = 0;
    std::array<uint8_t, 6> LogicalName{};
    uint16_t ClassId = 0;
    int8_t Index = 0;
    int32_t DataType = 255;
    uint8_t Access = 0;
    uint8_t Marker = 0;
    TBytes Value;
};

// Six bytes: tag 0x10 with the type as a 16-bit two's complement value, then tag 0x12 with the
// flags.
TBytes FrameRecord(const TFrameElement& f) {
    TBytes r;
    PutU16(r, 0x10, static_cast<uint16_t>(static_cast<int16_t>(f.Type)));
    PutU16(r, 0x12, f.Flags);
    return r;
}

// Reads a frame record: type and flags; a check failure when malformed.
void ReadFrameRecord(const TBytes& r, int32_t& type, uint16_t& flags) {
    // The size and both tag positions must match FrameRecord's layout exactly; anything else is
    // reported as a check failure, not a mismatch.
    if (r.size() != 6 || r[0] != 0x10 || r[3] != 0x12) throw Exception(kCheckFailure);
    type = static_cast<int16_t>((r[1] << 8) | r[2]);
    flags = static_cast<uint16_t>((r[4] << 8) | r[5]);
}

TBytes ParamRecord(const TParamElement& p, uint8_t marker, const TBytes& value) {
    TBytes r{0x11, p.Kind};
    PutU16(r, 0x12, p.Flags);
    TLogicalName(p.LogicalName.data()).Encode(r);
    PutU16(r, 0x12, p.ClassId);
    PutU16(r, 0x10, static_cast<uint16_t>(static_cast<int16_t>(p.Index)));
    r.insert(r.end(), {0x11, static_cast<uint8_t>(p.DataType & 0xFF), 0x11, p.Access, marker});
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

// Reads a parameter record, every field checked against the bytes there are.
TParamRecord ReadParamRecord(const TBytes& r) {
    // Offsets follow ParamRecord: tags at 0, 2, 5–6, 13, 16, 19 and 21; kind at 1, flags 3–4,
    // logical name 7–12, class 14–15, index 17–18, data type 20, access 22, marker 23, value from
    // 24.
    if (r.size() < 24 || r[0] != 0x11 || r[2] != 0x12 || r[5] != 0x09 || r[6] != 0x06 || r[13] != 0x12 ||
        r[16] != 0x10 || r[19] != 0x11 || r[21] != 0x11)
        throw Exception(kCheckFailure);
    TParamRecord p;
    p.Kind = r[1];
    p.Flags = static_cast<uint16_t>((r[3] << 8) | r[4]);
    std::copy(r.begin() + 7, r.begin() + 13, p.LogicalName.begin());
    p.ClassId = static_cast<uint16_t>((r[14] << 8) | r[15]);
    p.Index = static_cast<int8_t>(r[18]);  // the low 8 bits of the INT16
    p.DataType = r[20];
    p.Access = r[22];
    p.Marker = r[23];
    p.Value.assign(r.begin() + 24, r.end());
    // Only a value marker may be followed by bytes, and it must be.
    if ((p.Marker == 1) != !p.Value.empty()) throw Exception(kCheckFailure);
    return p;
}

// The "(class, logical name, index)" text that names a parameter in warnings and error lines.
std::string RowName(uint16_t classId, const std::array<uint8_t, 6>& ln, int index) {
    return "(" + std::to_string(classId) + ", " + LogicalNameToStr(ln.data()) + ", " + std::to_string(index) + ")";
}

// A parameter as a load will leave it, made before anything is changed.
struct TLoaded {
    TParamElement* Target = nullptr;            // fixed rows: the row; user frames: Fresh
    std::unique_ptr<TParamElement> Fresh;       // user frames: the new parameter
    uint16_t Flags = 0;
    int32_t DataType = 255;
    uint8_t Access = 0;
    std::unique_ptr<TDLMSObject> Object;
    std::string ValueText;
    bool ShowsValue = false;                    // an attribute value: ShowValue runs for it
};

// Decodes the value of a record into a new object (marker 1); the value
// text as the row will show it. A value with bytes left over is malformed.
void LoadValue(const TParamRecord& rec, uint16_t flags, TProfileElement& profile, TLoaded& out,
               std::vector<std::string>& warnings) {
    // Marker 0 leaves Object empty, so applying the load clears the row's object and value text.
    if (rec.Marker == 0) return;
    // Marker 2: the saver could not encode this value. The write mark is dropped and a warning is
    // kept for logging after a successful load.
    if (rec.Marker != 1) {
        out.Flags &= ~kParamWriteMarked;
        warnings.push_back(Translate("Frame/SaveConfigErrorText") + ": EncodeError " +
                           RowName(rec.ClassId, rec.LogicalName, rec.Index));
        return;
    }
    auto object = CreateDLMSObject(static_cast<int16_t>(rec.ClassId));
    object->SetLogicalNameBytes(rec.LogicalName.data());
    size_t pos = 0;
    // A negative index names method -index, so the bytes are that method's parameters; otherwise
    // they are attribute index.
    if (rec.Index < 0) {
        object->DecodeMethodResult(rec.Value, pos, -rec.Index);
        out.ValueText = object->GetMethodParameterText(-rec.Index);
    } else {
        object->DecodeAttribute(rec.Value, pos, rec.Index);
        TParamElement shape;
        shape.Index = rec.Index;
        shape.Flags = flags;
        out.ValueText = TUserFrameLogic::FormatValue(object.get(), &shape);
        // For an attribute that has a scaler-unit attribute, the scaler and unit come from the
        // profile's object list entry for this logical name and class, and only when that entry
        // has a unit above zero.
        if (object->GetScalerUnitAttribute(rec.Index) > 0) {
            const TDLMSObjectElement* e =
                profile.ObjectList.FindObjectElement(rec.LogicalName.data(), static_cast<int16_t>(rec.ClassId));
            if (e && e->GetUnit() > 0) object->SetScalerUnit(e->GetScaler(), e->GetUnit());
        }
        out.ValueText = object->ScaleText(out.ValueText, rec.Index);
        out.ShowsValue = true;
    }
    // The decode must consume exactly the stored bytes. Leftover bytes throw a check failure,
    // which aborts the whole load before the frame is touched.
    if (pos != rec.Value.size()) throw Exception(kCheckFailure);
    out.Object = std::move(object);
}

// The text a failed load logs after "Load configuration error: ".
std::string FailureText(const std::exception& e) {
    const std::string what = e.what();
    return what == kMismatch        ? TextOrDefault("Frame/LoadConfigOtherText", "does not match")
           : what == kCheckFailure ? TextOrDefault("Frame/LoadConfigCRCText", "CRC data error")
                                   : what;
}

// A missing "data" value reads as empty text, which CfgDecodeData rejects, so it also counts as a
// check failure.
TBytes DecodedRecord(const TMyXmlFile& doc, TXmlNode node, uint8_t tag) {
    TBytes record;
    if (!CfgDecodeData(doc.ReadString(node, "data", ""), record, tag)) throw Exception(kCheckFailure);
    return record;
}

// A name in the same folder for writing the file before it replaces the old
// one; nothing exists there yet.
std::string TemporaryName(const std::string& fileName) {
    // mkstemp creates a unique file from the XXXXXX pattern. Closing and unlinking it frees the
    // name for TMyXmlFile to create the document there.
    std::string pattern = fileName + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) throw Exception("Error creating XML file: " + fileName);
    close(fd);
    unlink(name.data());
    return name.data();
}

}  // namespace

// ---------------------------------------------------------------- records

std::string CfgEncodeData(const TBytes& record, uint8_t tag) {
    // Output bytes: checksum low, checksum high, then the record. Each is XORed with the length
    // byte, a tag-dependent term, a key character, and (except the first) the checksum's low byte.
    // The bytes are then written as uppercase hex, two characters each.
    const uint16_t sum = Checksum(record, tag);
    const uint8_t lo = static_cast<uint8_t>(sum), hi = static_cast<uint8_t>(sum >> 8);
    const uint8_t length = LengthByte(record.size());
    TBytes out;
    out.push_back(static_cast<uint8_t>(lo ^ length ^ tag ^ KeyChar(0)));
    // The high byte is also masked with lo, so the decoder must recover lo from byte 0 first.
    out.push_back(static_cast<uint8_t>(hi ^ length ^ static_cast<uint8_t>(tag + kCheckOffset) ^ KeyChar(1) ^ lo));
    for (size_t i = 0; i < record.size(); ++i)
        out.push_back(static_cast<uint8_t>(record[i] ^ length ^ PositionTerm(i, tag) ^ KeyChar(i) ^ lo));
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(out.size() * 2);
    for (uint8_t b : out) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

bool CfgDecodeData(const std::string& text, TBytes& record, uint8_t tag) {
    record.clear();
    // At least the two checksum bytes are required; an empty record encodes to exactly four
    // characters.
    if (text.size() < 4 || text.size() % 2 != 0) return false;
    TBytes raw;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int h = HexDigit(text[i]), l = HexDigit(text[i + 1]);
        if (h < 0 || l < 0) return false;
        raw.push_back(static_cast<uint8_t>(h * 16 + l));
    }
    // The record length is the byte count minus the two header bytes, so the length byte here
    // equals the encoder's.
    const size_t n = raw.size() - 2;
    const uint8_t length = LengthByte(n);
    const uint8_t lo = static_cast<uint8_t>(raw[0] ^ length ^ tag ^ KeyChar(0));
    const uint8_t hi = static_cast<uint8_t>(raw[1] ^ length ^ static_cast<uint8_t>(tag + kCheckOffset) ^ KeyChar(1) ^ lo);
    TBytes decoded(n);
    for (size_t i = 0; i < n; ++i)
        decoded[i] = static_cast<uint8_t>(raw[i + 2] ^ length ^ PositionTerm(i, tag) ^ KeyChar(i) ^ lo);
    // A wrong tag, key or altered byte changes the unmasked bytes and so, in general, the
    // recomputed sum. Record is assigned only when the sums agree and is left empty otherwise.
    if (Checksum(decoded, tag) != static_cast<uint16_t>((hi << 8) | lo)) return false;
    record = std::move(decoded);
    return true;
}

// ---------------------------------------------------------------- save

bool SaveFrameCfg(TUserFrameLogic& page, const std::string& fileName, const TCfgProgress& progress) {
    const std::string errorText = Translate("Frame/SaveConfigErrorText");
    TProfileElement* profile = page.Profile();
    TFrameElement* frame = page.Frame();
    if (!profile || !frame) {
        LogRed(errorText + ": ERR00");
        return false;
    }
    std::string temp;
    try {
        temp = TemporaryName(fileName);
        // The document is written to the temporary name. Only after Save succeeds does rename
        // replace fileName, so a failed save leaves any old file as it was.
        TMyXmlFile doc(temp, ULVET_PROGRAM_ID, true, "config", kXmlFileModePrivate);
        TXmlNode frameNode = doc.ForceNode(TXmlNode(), "frame/");
        // A frame of the user's own parameters with a subtitle stores the subtitle; other frames
        // store the title, which LoadFrameCfg later compares with the frame's Title.
        const bool own = frame->NoUserParams && !frame->Subtitle.empty();
        doc.SetValue(frameNode, "Description", own ? frame->Subtitle : frame->Title);
        doc.SetValue(frameNode, "data", CfgEncodeData(FrameRecord(*frame), kCfgFrameTag));
        TXmlNode paramNode;
        // Progress receives the parameter index before each one. Null entries write no node, just
        // as the fixed-frame load skips them, so nodes and parameters stay aligned.
        for (int i = 0; i < frame->Params.Count(); ++i) {
            if (progress) progress(i);
            const TParamElement* p = frame->Params[i].get();
            if (!p) continue;
            // The first param node is created under the frame node and each later one after the
            // previous one, so file order equals Params order.
            paramNode = paramNode ? doc.ForceNextSibling(paramNode, "param/") : doc.ForceNode(frameNode, "param/");
            doc.SetValue(paramNode, "Title", p->Title);
            doc.SetValue(paramNode, "ColumnTitle", page.ParamColumn(*p));
            uint8_t marker = 0;
            TBytes value;
            if (p->Object) {
                try {
                    if (p->Index < 0)
                        p->Object->EncodeMethodParameters(value, -p->Index);
                    else
                        p->Object->EncodeAttribute(value, p->Index);
                    // An empty encoding is treated as a failure, because a marker 1 record without
                    // value bytes fails ReadParamRecord.
                    if (value.empty()) throw Exception("Attribute Error: Encode Failed");
                    marker = 1;
                } catch (const std::exception& e) {
                    // The record is still written, with marker 2 and no value, so the file keeps
                    // every parameter in order.
                    marker = 2;
                    value.clear();
                    LogRed(errorText + ": " + e.what() + " " + RowName(p->ClassId, p->LogicalName, p->Index));
                }
            }
            doc.SetValue(paramNode, "data", CfgEncodeData(ParamRecord(*p, marker, value), kCfgParamTag));
        }
        doc.Save();
        if (std::rename(temp.c_str(), fileName.c_str()) != 0) throw Exception("Error saving XML file: " + fileName);
        return true;
    } catch (const std::exception& e) {
        // Any failure removes the temporary file; fileName itself was not touched.
        if (!temp.empty()) std::remove(temp.c_str());
        LogRed(errorText + ": " + e.what());
        return false;
    }
}

// ---------------------------------------------------------------- load

bool ReadCfgParamHeads(const std::string& fileName, const std::function<void(const TCfgParamHead&)>& visit,
                       std::string& failure) {
    try {
        TMyXmlFile doc(fileName, ULVET_PROGRAM_ID, false, "config");
        const TXmlNode frameNode = doc.FindNode(TXmlNode(), "frame/");
        if (!frameNode) throw Exception(kMismatch);
        TCfgParamHead head;
        // Each param node must decode and pass the record checks. The first bad one ends the walk
        // with a failure text, after the heads already passed to visit.
        for (TXmlNode node = doc.FindNode(frameNode, "param/"); node; node = doc.FindNextSibling(node, "param/")) {
            const TParamRecord rec = ReadParamRecord(DecodedRecord(doc, node, kCfgParamTag));
            head.Title = doc.ReadString(node, "Title", "");
            head.Column = doc.ReadString(node, "ColumnTitle", "");
            head.Kind = rec.Kind;
            head.Flags = rec.Flags;
            head.LogicalName = rec.LogicalName;
            head.ClassId = rec.ClassId;
            head.Index = rec.Index;
            visit(head);
        }
        return true;
    } catch (const std::exception& e) {
        failure = FailureText(e);
        return false;
    }
}

// Copies exactly the fields LoadFrameCfg checks or uses to choose its branch (title, subtitle,
// type, flags, NoUserParams); Params are not copied.
void SetCfgStandIn(TFrameElement& trial, const TFrameElement& frame) {
    trial.Title = frame.Title;
    trial.Subtitle = frame.Subtitle;
    trial.Type = frame.Type;
    trial.Flags = frame.Flags;
    trial.NoUserParams = frame.NoUserParams;
}

bool LoadFrameCfg(TUserFrameLogic& page, const std::string& fileName, const TCfgProgress& progress) {
    const std::string errorText = Translate("Frame/LoadConfigErrorText");
    TProfileElement* profile = page.Profile();
    TFrameElement* frame = page.Frame();
    if (!profile || !frame) {
        LogRed(errorText + ": ERR00");
        return false;
    }
    // Phase one fills loaded and warnings from the file without touching the frame; phase two
    // applies them only when nothing failed.
    std::vector<TLoaded> loaded;
    std::vector<std::string> warnings;
    std::string description = frame->Subtitle;
    const bool own = frame->NoUserParams;
    std::string failure;
    try {
        TMyXmlFile doc(fileName, ULVET_PROGRAM_ID, false, "config");
        const TXmlNode frameNode = doc.FindNode(TXmlNode(), "frame/");
        if (!frameNode) throw Exception(kMismatch);
        // Own frames take the stored description as their new subtitle. Other frames need it to
        // equal the frame's Title, or the file belongs to another page.
        if (own)
            description = doc.ReadString(frameNode, "Description", "");
        else if (doc.ReadString(frameNode, "Description", "") != frame->Title)
            throw Exception(kMismatch);
        int32_t type = 0;
        uint16_t flags = 0;
        ReadFrameRecord(DecodedRecord(doc, frameNode, kCfgFrameTag), type, flags);
        // The file's type and flags must equal the frame's; the type is compared as the same
        // 16-bit value FrameRecord wrote.
        if (type != static_cast<int16_t>(frame->Type) || flags != frame->Flags) throw Exception(kMismatch);

        if (own) {
            int done = 0;
            // Own frames: every param node in file order becomes a new parameter. Target points
            // into Fresh, and that object stays valid after Fresh moves into Params.
            for (TXmlNode node = doc.FindNode(frameNode, "param/"); node; node = doc.FindNextSibling(node, "param/")) {
                if (progress) progress(done++);
                const TParamRecord rec = ReadParamRecord(DecodedRecord(doc, node, kCfgParamTag));
                TLoaded l;
                l.Fresh = std::make_unique<TParamElement>();
                TParamElement& p = *l.Fresh;
                p.Title = doc.ReadString(node, "Title", "");
                p.Column = doc.ReadString(node, "ColumnTitle", "");
                p.Kind = rec.Kind;
                p.LogicalName = rec.LogicalName;
                p.ClassId = rec.ClassId;
                p.Index = rec.Index;
                l.Target = l.Fresh.get();
                l.Flags = rec.Flags;
                l.DataType = rec.DataType;
                l.Access = rec.Access;
                LoadValue(rec, l.Flags, *profile, l, warnings);
                loaded.push_back(std::move(l));
            }
        } else {
            TXmlNode node;
            // Fixed frames: each non-null parameter must find the next param node with the same
            // title and column. Param nodes after the last parameter are never read.
            for (int i = 0; i < frame->Params.Count(); ++i) {
                if (progress) progress(i);
                TParamElement* p = frame->Params[i].get();
                if (!p) continue;
                node = node ? doc.FindNextSibling(node, "param/") : doc.FindNode(frameNode, "param/");
                if (!node || doc.ReadString(node, "Title", "") != p->Title ||
                    doc.ReadString(node, "ColumnTitle", "") != p->Column)
                    throw Exception(kMismatch);
                const TParamRecord rec = ReadParamRecord(DecodedRecord(doc, node, kCfgParamTag));
                // Only these two flag bits may differ between file and page, and the loaded flags
                // take just them from the file. The page's other bits stay as they are.
                constexpr uint16_t fromFile = kParamWritable | kParamWriteMarked;
                if (rec.Kind != p->Kind || (rec.Flags & ~fromFile) != (p->Flags & ~fromFile) ||
                    rec.LogicalName != p->LogicalName || rec.ClassId != p->ClassId || rec.Index != p->Index)
                    throw Exception(kMismatch);
                TLoaded l;
                l.Target = p;
                l.Flags = static_cast<uint16_t>((p->Flags & ~fromFile) | (rec.Flags & fromFile));
                l.DataType = rec.DataType;
                l.Access = rec.Access;
                LoadValue(rec, l.Flags, *profile, l, warnings);
                loaded.push_back(std::move(l));
            }
        }
    } catch (const std::exception& e) {
        failure = FailureText(e);
    }

    if (failure.empty()) {
        // Everything read: the frame takes it.
        if (own) {
            frame->Subtitle = description;
            frame->Params.Clear();
        }
        // Every row read is overwritten, including clearing its error text. For own frames the old
        // Params were cleared above and the new ones are added here in file order.
        for (TLoaded& l : loaded) {
            TParamElement& p = *l.Target;
            p.Flags = l.Flags;
            p.DataType = l.DataType;
            p.Access = l.Access;
            p.Object = std::move(l.Object);
            p.ValueText = l.ValueText;
            p.ErrorText.clear();
            if (own) frame->Params.Add(std::move(l.Fresh));
        }
        for (const std::string& w : warnings) LogRed(w);
        try {
            // ShowValue runs after every row has its data. If it throws, the already applied data
            // stays in place, but the load reports failure.
            for (TLoaded& l : loaded)
                if (l.ShowsValue) page.ShowValue(l.Target, l.Target->ValueText);
        } catch (const std::exception& e) {
            // A page that cannot show a loaded value: the load ends with its error.
            failure = *e.what() ? e.what() : Translate("Common/UndefinedExceptionText");
            LogRed(errorText + ": " + failure);
        }
    } else {
        LogRed(errorText + ": " + failure);
    }
    // Rows are rebuilt whether the load succeeded or failed, so the view always shows the frame's
    // current parameters.
    page.BuildRows(nullptr, 0, 0);
    return failure.empty();
}
