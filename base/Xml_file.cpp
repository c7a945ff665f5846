#include "Xml_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <pugixml.hpp>
#include <random>
#include <string_view>
#include <vector>

#include "Exception.h"
#include "Text_codec.h"

namespace {

constexpr const char* kRootName = "doc";

// Parse flags: keep the declaration (a loaded document is saved with the one
// it had) and comments (hand-edited files keep them across a save), and leave
// line ends in texts alone, so that a value written with a carriage return
// (a modem string) reads back as it was written.
constexpr unsigned kParseFlags =
    (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_declaration | pugi::parse_comments;
// Writer: one tab per level; the declaration is a node of the document, so
// the writer never adds one of its own.
constexpr unsigned kFormatFlags = pugi::format_indent | pugi::format_no_declaration;

[[noreturn]] void Fail() { throw Exception("Fail"); }

using textcodec::Trim;

// A path split into its element steps (trimmed, empty ones dropped) and its
// trimmed final part (empty: the element's text).
struct TPath {
    std::vector<std::string> steps;
    std::string final;
};

TPath SplitPath(std::string_view path) {
    TPath p;
    size_t start = 0;
    try {
        for (;;) {
            size_t slash = path.find('/', start);
            if (slash == std::string_view::npos) {
                p.final = std::string(Trim(path.substr(start)));
                return p;
            }
            std::string_view step = Trim(path.substr(start, slash - start));
            if (!step.empty()) p.steps.emplace_back(step);
            start = slash + 1;
        }
    } catch (const std::bad_alloc&) {
        Fail();  // a path no memory holds leaves as the store's own failure
    }
}

// XML names the store may create. Anything else would be written out as a
// file that no longer parses, so it is refused instead.
bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsValidName(const std::string& name) {
    if (name.empty() || name.size() > kXmlMaxText || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
        if (!IsNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    return true;
}

// The text of an element: a lone text child (or a text node itself), else the
// first text child of an element, else empty. False when it cannot be read.
bool ReadNodeText(pugi::xml_node node, std::string& out) {
    if (node.type() == pugi::node_pcdata) {
        out = std::string(Trim(node.value()));
        return true;
    }
    pugi::xml_node first = node.first_child();
    if (first && !first.next_sibling() && first.type() == pugi::node_pcdata) {
        out = std::string(Trim(first.value()));
        return true;
    }
    if (node.type() != pugi::node_element) return false;
    for (pugi::xml_node c = first; c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata) {
            out = std::string(Trim(c.value()));
            return true;
        }
    }
    out.clear();
    return true;
}

// Decimal integer with an optional sign, range-checked to 32 bits.
bool ParseInt32(std::string_view s, int32_t& out) {
    if (s.empty()) return false;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<int32_t>(v);
    return true;
}

pugi::xml_node Wrap(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

// Elements from this one up to the root, itself included.
int ElementDepth(pugi::xml_node node) {
    int depth = 0;
    for (; node.type() == pugi::node_element; node = node.parent()) ++depth;
    return depth;
}

// Fails, before anything is appended, when following the element steps from
// steps[first] on from cur would append elements deeper than a file may be.
void CheckDepth(pugi::xml_node cur, const std::vector<std::string>& steps, size_t first = 0) {
    size_t k = first;
    for (; k < steps.size(); ++k) {
        pugi::xml_node c = cur.child(steps[k].c_str());
        if (!c) break;
        cur = c;
    }
    if (k < steps.size() && static_cast<size_t>(ElementDepth(cur)) + (steps.size() - k) > kXmlMaxDepth) Fail();
}

pugi::xml_node ChildOrAppend(pugi::xml_node parent, const std::string& name) {
    if (pugi::xml_node c = parent.child(name.c_str())) return c;
    if (!IsValidName(name)) Fail();
    // No document grows deeper than a file may be: it could not be loaded again.
    if (ElementDepth(parent) >= kXmlMaxDepth) Fail();
    pugi::xml_node c = parent.append_child(name.c_str());
    if (!c) Fail();
    return c;
}

bool IsRegularFile(const std::string& path, off_t& size) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = st.st_size;
    return true;
}

// The longest text of each document kind (see kXmlMaxText).
size_t TextBoundFor(const std::string& id) {
    return id == "config" ? static_cast<size_t>(kXmlMaxFileSize) : kXmlMaxText;
}

bool LongerThan(const char* text, size_t limit) { return ::strnlen(text, limit + 1) > limit; }

// Whether a node's name, value or one of its attributes is longer than limit.
bool HoldsLongerText(pugi::xml_node node, size_t limit) {
    if (LongerThan(node.name(), limit) || LongerThan(node.value(), limit)) return true;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (LongerThan(a.name(), limit) || LongerThan(a.value(), limit)) return true;
    return false;
}

// Whether an element lies more than `limit` elements deep (the root at 1), or
// (with textLimit) a node holds a longer text than textLimit. Walks the tree
// without recursion, so any depth is safe to measure.
bool DeeperThan(const pugi::xml_document& document, int limit, size_t textLimit = SIZE_MAX) {
    pugi::xml_node node = document.first_child();
    int depth = 1;
    while (node) {
        if (depth > limit && node.type() == pugi::node_element) return true;
        if (textLimit != SIZE_MAX && HoldsLongerText(node, textLimit)) return true;
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            ++depth;
            continue;
        }
        while (!node.next_sibling()) {
            node = node.parent();
            if (--depth == 0) return false;  // back at the document
        }
        node = node.next_sibling();
    }
    return false;
}

std::string TempNameFor(const std::string& folder, const std::string& base) {
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    uint64_t r = rng() ^ counter.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < 10; ++i, r /= 36) suffix += digits[r % 36];
    // Starts with a dot and never ends in ".xml", so directory scans for
    // documents never pick a temporary file up.
    return folder + "." + base + ".tmp-" + suffix;
}

bool IsTempSuffixChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// Whether a code point may stand in an XML 1.0 document.
bool IsXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

struct TXmlStringWriter : pugi::xml_writer {
    std::string data;
    void write(const void* p, size_t size) override { data.append(static_cast<const char*>(p), size); }
};

}  // namespace

bool IsSaveTemporaryName(const std::string& name) {
    constexpr std::string_view kMark = ".tmp-";
    constexpr size_t kSuffix = 10;
    if (name.size() < 1 + 1 + kMark.size() + kSuffix || name[0] != '.') return false;
    const size_t mark = name.size() - kSuffix - kMark.size();
    if (name.compare(mark, kMark.size(), kMark) != 0) return false;
    for (size_t i = name.size() - kSuffix; i < name.size(); ++i)
        if (!IsTempSuffixChar(name[i])) return false;
    return true;
}

std::string XmlSafeText(const std::string& text) {
    // Most values are plain printable ASCII: nothing to do.
    bool plain = true;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r')) {
            plain = false;
            break;
        }
    }
    if (plain) return text;
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : textcodec::DecodeUtf8(text)) textcodec::AppendUtf8(out, IsXmlChar(cp) ? cp : 0xFFFD);
    return out;
}

int WriteFileAtomically(const std::string& path, const std::string& data, mode_t mode) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return EISDIR;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempNameFor(folder, base);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;

    int err = 0;
    // A file that is replaced keeps the permission bits it had (those that
    // mode also has): a file made owner-only stays owner-only.
    struct stat old;
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & mode & 07777) != 0)
        err = errno;
    size_t done = 0;
    while (!err && done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return err;
    }
    // Make the rename itself durable; a failure here loses nothing.
    int dirfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        ::fsync(dirfd);
        ::close(dirfd);
    }
    return 0;
}

std::string TXmlNode::Name() const { return node_ ? pugi::xml_node(node_).name() : std::string(); }

TMyXmlFile::TMyXmlFile(const std::string& fileName, const std::string& app, bool create,
                       const std::string& id, mode_t fileMode, int64_t maxFileSize, TXmlNewFile newFile)
    : fileName_(fileName), app_(app), id_(id), fileMode_(fileMode), maxFileSize_(maxFileSize), maxText_(TextBoundFor(id)) {
    try {
        document_ = std::make_unique<pugi::xml_document>();
    } catch (...) {
        throw Exception("Error creating XML file: " + fileName_, kXmlHelpNotCreated);
    }
    off_t size = 0;
    if (IsRegularFile(fileName_, size)) {
        // Far larger or deeper than any document of the program, or holding
        // a text far longer than any of its names and titles: not loaded.
        bool loaded = false;
        try {
            loaded = size <= maxFileSize_ &&
                     document_->load_file(fileName_.c_str(), kParseFlags, pugi::encoding_auto) &&
                     !DeeperThan(*document_, kXmlMaxDepth, maxText_);
        } catch (const std::exception&) {
        }
        if (!loaded) {
            document_.reset();
            throw Exception("Error loading XML file: " + fileName_, kXmlHelpNotLoadable);
        }
        pugi::xml_node root = document_->document_element();
        if (!root || std::strcmp(root.name(), kRootName) != 0 || app_ != root.attribute("app").value() ||
            id_ != root.attribute("id").value()) {
            document_.reset();
            throw Exception("Error XML file: " + fileName_, kXmlHelpWrongForm);
        }
        return;
    }
    if (!create) {
        document_.reset();
        throw Exception("Error creating XML file: " + fileName_, kXmlHelpMissing);
    }
    try {
        pugi::xml_node decl = document_->append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "utf-8";
        pugi::xml_node root = document_->append_child(kRootName);
        root.append_attribute("app") = app_.c_str();
        root.append_attribute("id") = id_.c_str();
        root.append_attribute("ver") = "1.0";
        if (newFile == TXmlNewFile::WriteAtOnce) Save();
    } catch (...) {
        document_.reset();
        throw Exception("Error saving XML file: " + fileName_, kXmlHelpNotSaved);
    }
}

TMyXmlFile::~TMyXmlFile() = default;

void TMyXmlFile::Save() {
    if (!document_) throw Exception("Error saving XML file:" + fileName_);
    // A document that would not load again is never written (its indentation
    // alone would grow with the square of its depth); writes keep within it.
    if (DeeperThan(*document_, kXmlMaxDepth)) throw Exception("Error saving XML file: " + fileName_, kXmlHelpNotSaved);
    int err = 0;
    try {
        TXmlStringWriter writer;
        document_->save(writer, "\t", kFormatFlags, pugi::encoding_utf8);
        // A file its own load would refuse is not written.
        err = static_cast<int64_t>(writer.data.size()) > maxFileSize_
                  ? EFBIG
                  : WriteFileAtomically(fileName_, writer.data, fileMode_);
    } catch (const std::exception&) {
        err = ENOMEM;
    }
    if (err) throw Exception("Error saving XML file: " + fileName_ + ": " + std::strerror(err), kXmlHelpNotSaved);
}

void TMyXmlFile::RequireDocument() const {
    if (!document_) Fail();
}

pugi::xml_node_struct* TMyXmlFile::Start(TXmlNode node) const {
    if (node) return node.node_;
    return document_->document_element().internal_object();
}

TXmlNode TMyXmlFile::Root() const {
    if (!document_) return TXmlNode();
    return TXmlNode(document_->document_element().internal_object());
}

TXmlNode TMyXmlFile::FindNode(TXmlNode node, const std::string& path) const {
    RequireDocument();
    pugi::xml_node cur = Wrap(Start(node));
    if (!cur) return TXmlNode();
    for (const auto& step : SplitPath(path).steps) {
        cur = cur.child(step.c_str());
        if (!cur) return TXmlNode();
    }
    return TXmlNode(cur.internal_object());
}

TXmlNode TMyXmlFile::FindNextSibling(TXmlNode node, const std::string& path) const {
    RequireDocument();
    pugi::xml_node cur = Wrap(node.node_);
    if (!cur || !cur.next_sibling()) return TXmlNode();
    TPath p = SplitPath(path);
    if (p.steps.empty()) return TXmlNode(cur.next_sibling().internal_object());
    cur = cur.next_sibling(p.steps[0].c_str());
    for (size_t i = 1; cur && i < p.steps.size(); ++i) cur = cur.child(p.steps[i].c_str());
    return TXmlNode(cur.internal_object());
}

TXmlNode TMyXmlFile::FirstChild(TXmlNode node) const {
    RequireDocument();
    pugi::xml_node cur = Wrap(Start(node));
    return cur ? TXmlNode(cur.first_child().internal_object()) : TXmlNode();
}

TXmlNode TMyXmlFile::ForceNode(TXmlNode node, const std::string& path) {
    RequireDocument();
    pugi::xml_node cur = Wrap(Start(node));
    if (!cur) Fail();
    const TPath p = SplitPath(path);
    CheckDepth(cur, p.steps);
    for (const auto& step : p.steps) cur = ChildOrAppend(cur, step);
    return TXmlNode(cur.internal_object());
}

TXmlNode TMyXmlFile::ForceNextSibling(TXmlNode node, const std::string& path) {
    RequireDocument();
    pugi::xml_node cur = Wrap(node.node_);
    // The root element has no element parent: a sibling there would make a
    // second root and a file that no longer loads.
    if (!cur || cur.parent().type() != pugi::node_element) return TXmlNode();
    TPath p = SplitPath(path);
    if (p.steps.empty()) return TXmlNode(cur.next_sibling().internal_object());
    const std::string& first = p.steps[0];
    pugi::xml_node next = cur.next_sibling(first.c_str());
    if (next) {
        CheckDepth(next, p.steps, 1);
    } else {
        if (static_cast<size_t>(ElementDepth(cur)) + (p.steps.size() - 1) > kXmlMaxDepth) Fail();
        if (!IsValidName(first)) Fail();
        next = cur.parent().append_child(first.c_str());
        if (!next) Fail();
    }
    for (size_t i = 1; i < p.steps.size(); ++i) next = ChildOrAppend(next, p.steps[i]);
    return TXmlNode(next.internal_object());
}

std::string TMyXmlFile::GetValue(TXmlNode node, const std::string& path) const {
    RequireDocument();
    pugi::xml_node cur = Wrap(Start(node));
    if (!cur) Fail();
    TPath p = SplitPath(path);
    for (const auto& step : p.steps) {
        cur = cur.child(step.c_str());
        if (!cur) Fail();
    }
    if (!p.final.empty()) {
        pugi::xml_attribute a = cur.attribute(p.final.c_str());
        if (!a) Fail();
        return std::string(Trim(a.value()));
    }
    std::string text;
    if (!ReadNodeText(cur, text)) Fail();
    return text;
}

std::string TMyXmlFile::ReadString(TXmlNode node, const std::string& path, const std::string& def) const {
    if (!document_) throw Exception("Error reading XML file:" + fileName_);
    try {
        return GetValue(node, path);
    } catch (...) {
        return def;
    }
}

int32_t TMyXmlFile::ReadInt(TXmlNode node, const std::string& path, int32_t def) const {
    if (!document_) throw Exception("Error reading XML file:" + fileName_);
    try {
        int32_t v;
        return ParseInt32(GetValue(node, path), v) ? v : def;
    } catch (...) {
        return def;
    }
}

bool TMyXmlFile::ReadBool(TXmlNode node, const std::string& path, bool def) const {
    if (!document_) throw Exception("Error reading XML file:" + fileName_);
    try {
        std::string s = GetValue(node, path);
        if (s == "true" || s == "TRUE" || s == "True") return true;
        if (s == "false" || s == "FALSE" || s == "False") return false;
        int32_t v;
        return ParseInt32(s, v) ? v != 0 : def;
    } catch (...) {
        return def;
    }
}

void TMyXmlFile::SetValue(TXmlNode node, const std::string& path, const std::string& written) {
    RequireDocument();
    // What the file could not load again is not written.
    if (written.size() > maxText_) Fail();
    const std::string value = XmlSafeText(written);
    if (value.size() > maxText_) Fail();
    pugi::xml_node cur = Wrap(Start(node));
    if (!cur) Fail();
    TPath p = SplitPath(path);
    CheckDepth(cur, p.steps);
    for (const auto& step : p.steps) cur = ChildOrAppend(cur, step);
    if (!p.final.empty()) {
        pugi::xml_attribute a = cur.attribute(p.final.c_str());
        if (!a) {
            if (!IsValidName(p.final)) Fail();
            a = cur.append_attribute(p.final.c_str());
        }
        if (!a || !a.set_value(value.c_str())) Fail();
        return;
    }
    if (cur.type() != pugi::node_element) Fail();
    for (pugi::xml_node c = cur.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata) {
            if (!c.set_value(value.c_str())) Fail();
            return;
        }
    }
    while (cur.first_child()) cur.remove_child(cur.first_child());
    pugi::xml_node text = cur.append_child(pugi::node_pcdata);
    if (!text || !text.set_value(value.c_str())) Fail();
}

int TMyXmlFile::WriteString(TXmlNode node, const std::string& path, const std::string& value) {
    if (!document_) throw Exception("Error writing XML file:" + fileName_);
    try {
        SetValue(node, path, value);
        return 0;
    } catch (...) {
        return -2;
    }
}

int TMyXmlFile::WriteInt(TXmlNode node, const std::string& path, int32_t value) {
    return WriteString(node, path, std::to_string(value));
}

int TMyXmlFile::WriteBool(TXmlNode node, const std::string& path, bool value) {
    return WriteString(node, path, value ? "1" : "0");
}

void TMyXmlFile::Delete(TXmlNode node, const std::string& path) {
    RequireDocument();
    pugi::xml_node cur = Wrap(Start(node));
    if (!cur) Fail();
    TPath p = SplitPath(path);
    pugi::xml_node parent;
    for (const auto& step : p.steps) {
        parent = cur;
        cur = cur.child(step.c_str());
        if (!cur) return;
    }
    if (!p.final.empty())
        cur.remove_attribute(p.final.c_str());
    else if (parent)
        parent.remove_child(cur);
}

void TMyXmlFile::DeleteChecked(TXmlNode node, const std::string& path) {
    if (!document_) throw Exception("Error deleting in XML file:" + fileName_);
    try {
        Delete(node, path);
    } catch (...) {
    }
}
