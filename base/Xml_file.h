#pragma once
// The XML file store: every document the program keeps on disk (settings,
// meter tree, meter files, language and device files, frame configurations)
// is opened through TMyXmlFile and read and written by short slash paths:
//
//   "Trace/HDLC/"          the text of element HDLC inside element Trace
//   "object/logical_name"  the attribute logical_name of element object
//
// Each piece followed by "/" is an element step (first child of that name);
// the piece after the last "/" names an attribute, or, when empty, the
// element's text. Pieces are trimmed of blanks and control characters and
// empty element steps are skipped, so "/ Trace //HDLC /" means "Trace/HDLC/".
//
// Every document has the root element "doc" with the attributes "app" (the
// program identifier), "id" (the kind of document) and "ver" ("1.0"). Opening
// checks "app" and "id"; the failures carry help-context numbers 1001-1005 so
// that a directory scan can tell a foreign document (1003) from a broken one.
//
// Save() is atomic: it writes a temporary file in the same folder, flushes it
// to disk and renames it over the old file, so a crash or a full disk never
// leaves a half-written or missing file. Reads of one document do not change
// it and may run on several threads at once; writes need the caller to keep
// other threads away.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

// Help contexts of the opening failures.
constexpr int kXmlHelpNotCreated = 1001;   // the document object could not be made
constexpr int kXmlHelpNotLoadable = 1002;  // the file exists but does not parse
constexpr int kXmlHelpWrongForm = 1003;    // root not "doc" or "app"/"id" differ
constexpr int kXmlHelpMissing = 1004;      // no such file and not to be created
constexpr int kXmlHelpNotSaved = 1005;     // a new file could not be written

// Bounds of what is loaded: the program's own documents nest fewer than ten
// elements deep and stay far below a megabyte; a document beyond either is
// refused as not loadable (1002), and one nested deeper or larger is never
// saved (1005). A kind of document that may grow larger (a meter file with
// a long object list) is opened with a size bound of its own.
constexpr int kXmlMaxDepth = 256;
constexpr int64_t kXmlMaxFileSize = int64_t{64} << 20;
// The longest name, attribute value, element text or comment a document may
// hold: a generous bound, far above any name, title or text of the program,
// that keeps a hostile file from freezing the window with one huge text. A
// file with a longer one is refused as not loadable (1002), like a file
// nested too deeply, and a longer value is not written. CFG documents (id
// "config") keep whole read values in their data records: the file size
// alone bounds them.
constexpr size_t kXmlMaxText = size_t{64} << 10;

// Permission bits of a saved file before the umask: ordinary documents, and
// documents that hold a secret (meter files keep the meter password).
constexpr mode_t kXmlFileModeDefault = 0666;
constexpr mode_t kXmlFileModePrivate = 0600;

// A handle to one element (or other node) of a TMyXmlFile document. It is a
// plain reference: copying is cheap, it never owns the node, and it becomes
// invalid when the node is deleted or the document destroyed. A default
// handle is null; passing null as a start node means the root element.
class TXmlNode {
public:
    TXmlNode() = default;
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const TXmlNode& other) const = default;
    // The element name (empty for a null handle or a text node).
    std::string Name() const;

private:
    friend class TMyXmlFile;
    explicit TXmlNode(pugi::xml_node_struct* node) : node_(node) {}
    pugi::xml_node_struct* node_ = nullptr;
};

// How a file that does not exist yet is made: written at once with only its
// root, or kept in memory until the first Save.
enum class TXmlNewFile { WriteAtOnce, KeepUntilSaved };

class TMyXmlFile {
public:
    // Opens fileName as a document of the given app and id; a missing file is
    // created when create is set: saved at once with only its root, or, with
    // newFile KeepUntilSaved, kept in memory until the first Save, so that
    // the file only ever appears whole. fileMode gives the permission bits of
    // every file this instance writes (before the umask; an existing file
    // keeps the bits it has that fileMode also has), maxFileSize the largest
    // file it loads and saves. Raises Exception with help context 1001-1005
    // (see above).
    TMyXmlFile(const std::string& fileName, const std::string& app, bool create,
               const std::string& id, mode_t fileMode = kXmlFileModeDefault,
               int64_t maxFileSize = kXmlMaxFileSize, TXmlNewFile newFile = TXmlNewFile::WriteAtOnce);
    ~TMyXmlFile();
    TMyXmlFile(const TMyXmlFile&) = delete;
    TMyXmlFile& operator=(const TMyXmlFile&) = delete;

    // Writes the document to its file atomically. On failure (also a document
    // nested deeper than kXmlMaxDepth or larger than the size bound: what
    // would not load again) the old file is left as it was and an Exception
    // (help context 1005) is raised.
    void Save();

    // Node operations: the element steps of the path from node (null: root).
    TXmlNode FindNode(TXmlNode node, const std::string& path) const;
    TXmlNode FindNextSibling(TXmlNode node, const std::string& path) const;
    TXmlNode ForceNode(TXmlNode node, const std::string& path);
    // The first child of any kind (element, text, comment) of node (null:
    // the root); with FindNextSibling(child, "") it steps through a list of
    // mixed elements in document order. Null when there is none.
    TXmlNode FirstChild(TXmlNode node) const;
    TXmlNode ForceNextSibling(TXmlNode node, const std::string& path);

    // The trimmed attribute or element text; raises "Fail" when missing.
    std::string GetValue(TXmlNode node, const std::string& path) const;
    // Reads that never fail: the default for anything missing or malformed.
    std::string ReadString(TXmlNode node, const std::string& path, const std::string& def) const;
    int32_t ReadInt(TXmlNode node, const std::string& path, int32_t def) const;
    bool ReadBool(TXmlNode node, const std::string& path, bool def) const;

    // Creates the elements of the path as needed and sets the attribute or
    // element text; raises "Fail" without a root or for a value longer than
    // the document may hold. The value is stored as XML can hold it: a byte
    // that is not part of valid UTF-8 becomes its Latin-1 character, and a
    // control character other than tab, line feed and carriage return (and
    // U+FFFE, U+FFFF) becomes U+FFFD, so the file is always valid XML.
    void SetValue(TXmlNode node, const std::string& path, const std::string& value);
    // Writes that never raise: 0 on success, -2 on failure.
    int WriteString(TXmlNode node, const std::string& path, const std::string& value);
    int WriteInt(TXmlNode node, const std::string& path, int32_t value);
    int WriteBool(TXmlNode node, const std::string& path, bool value);

    // Removes the attribute named by the final part, or the element reached
    // by the last step with its subtree. DeleteChecked never raises.
    void Delete(TXmlNode node, const std::string& path);
    void DeleteChecked(TXmlNode node, const std::string& path);

    const std::string& GetFileName() const { return fileName_; }
    const std::string& GetApp() const { return app_; }
    const std::string& GetId() const { return id_; }
    mode_t GetFileMode() const { return fileMode_; }
    void SetFileMode(mode_t mode) { fileMode_ = mode; }
    int64_t GetMaxFileSize() const { return maxFileSize_; }
    // The root element "doc".
    TXmlNode Root() const;

private:
    pugi::xml_node_struct* Start(TXmlNode node) const;
    void RequireDocument() const;

    std::unique_ptr<pugi::xml_document> document_;
    std::string fileName_;
    std::string app_;
    std::string id_;
    mode_t fileMode_;
    int64_t maxFileSize_;
    size_t maxText_;  // the longest text the document may hold
};

// Writes data to path atomically: a temporary file in the same folder,
// written and flushed to disk, then renamed over path. The old file is left
// untouched when anything fails; the error is returned as an errno value
// (0 on success). A new file takes mode through the umask like open(2)
// does; a file that is replaced keeps the permission bits it had that mode
// also has (a file the user made owner-only stays so).
int WriteFileAtomically(const std::string& path, const std::string& data,
                        mode_t mode = kXmlFileModeDefault);

// Whether a file name is one of the temporary files that WriteFileAtomically
// writes beside its target (".<target>.tmp-" and ten letters or digits). A
// temporary left behind by an interrupted save holds the whole document.
bool IsSaveTemporaryName(const std::string& name);

// Text as an XML document can hold it (see TMyXmlFile::SetValue).
std::string XmlSafeText(const std::string& text);
