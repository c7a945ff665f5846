// libFuzzer target of the XML store: any bytes as a settings file, opened,
// walked and read by slash paths, written to and saved. Only the store's own
// Exception may come out, with a help context of 1001 to 1005 when opening
// fails; and what the store saves it must load again, with the value it wrote
// (as XML can hold it).
//
// Input: a byte of options, a value to write (length byte, then the bytes),
// then the file's content. The file lives in memory (/dev/shm where there is
// one).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Exception.h"
#include "Fuzz_support.h"
#include "Xml_file.h"

namespace {

using fuzz::Input;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

const std::string& Path() {
    static const std::string path = [] {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/fuzz_xml_" + std::to_string(getpid()) + ".xml";
    }();
    return path;
}

void WriteFile(const std::string& content) {
    FILE* f = std::fopen(Path().c_str(), "wb");
    Check(f != nullptr);
    Check(std::fwrite(content.data(), 1, content.size(), f) == content.size());
    std::fclose(f);
}

// Visits the elements below node the way the program reads its lists: the
// first child of a name, then the siblings of that name, reading a few values
// of each.
void Walk(TMyXmlFile& f, TXmlNode node, int depth, int& budget) {
    static const char* const kNames[] = {"folder/", "file/", "object/", "frame/", "param/", "a/"};
    if (depth > 8) return;
    for (const char* name : kNames) {
        for (TXmlNode child = f.FindNode(node, name); budget-- > 0 && child; child = f.FindNextSibling(child, name)) {
            (void)child.Name();
            (void)f.ReadString(child, "/", "");
            (void)f.ReadString(child, "title", "");
            (void)f.ReadInt(child, "id", -1);
            (void)f.ReadBool(child, "/", false);
            Walk(f, child, depth + 1, budget);
        }
    }
}

void Run(Input& in) {
    const uint8_t options = in.Byte();
    const fuzz::Bytes value = in.Take(in.Byte());
    const fuzz::Bytes content = in.Rest();
    WriteFile(std::string(content.begin(), content.end()));
    // A value as the program writes one: a text without NUL characters.
    std::string text;
    for (uint8_t c : value)
        if (c != 0) text.push_back(static_cast<char>(c));

    try {
        TMyXmlFile f(Path(), "ulvet-dlms", false, "setting");
        Check(f.Root().Name() == "doc");
        int budget = 200;
        Walk(f, TXmlNode(), 0, budget);
        (void)f.ReadString(TXmlNode(), "MainForm/Left", "");
        (void)f.ReadInt(TXmlNode(), " Trace // HDLC /", 0);

        const std::string path = options & 1 ? "Fuzz/Value/" : "Fuzz/Value/text";
        Check(f.WriteString(TXmlNode(), path, text) == 0);
        if (options & 2) f.DeleteChecked(TXmlNode(), "MainForm/");
        if (options & 4) (void)f.WriteInt(f.ForceNode(TXmlNode(), "Log/"), "Show", -5);
        if (options & 8) {
            // A list written item by item, reusing the elements there are.
            TXmlNode item = f.ForceNode(TXmlNode(), "meters/folder/");
            for (int k = 0; item && k < 3; ++k, item = f.ForceNextSibling(item, "folder/"))
                Check(f.WriteInt(item, "title", k) == 0);
        }
        f.Save();
        TMyXmlFile again(Path(), "ulvet-dlms", false, "setting");
        // Element texts and attributes read back trimmed, as XML holds them.
        const std::string back = again.ReadString(TXmlNode(), path, "<none>");
        const std::string stored = XmlSafeText(text);
        size_t b = 0, e = stored.size();
        while (b < e && static_cast<unsigned char>(stored[b]) <= 32) ++b;
        while (e > b && static_cast<unsigned char>(stored[e - 1]) <= 32) --e;
        Check(back == stored.substr(b, e - b));
    } catch (const Exception& e) {
        Check(e.HelpContext() >= 1001 && e.HelpContext() <= 1005);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Input in(bytes, size);
    Run(in);
    return 0;
}
