// Labels of enumerated values come from the active language, with English
// defaults; values without a label show "???" without a look-up.

#include <gtest/gtest.h>

#include <fstream>

#include "Cosem_test_util.h"
#include "Language.h"
#include "TestHost.h"

namespace {

// Swaps the global gLanguage for the life of a scope and restores the previous one on destruction,
// so later tests see the language they started with.
class ScopedLanguage {
public:
    explicit ScopedLanguage(TLanguage* language) : old_(gLanguage) { gLanguage = language; }
    ~ScopedLanguage() { gLanguage = old_; }

private:
    TLanguage* old_;
};

// Decodes one attribute into a new object and returns its text, so each check starts from an
// unread object.
std::string DecodedText(int16_t classId, int index, const char* hex) {
    auto o = NewObject(classId);
    const TBytes in = Hex(hex);
    size_t pos = 0;
    o->DecodeAttribute(in, pos, index);
    return o->GetAttributeText(index);
}

}  // namespace

TEST(Labels, LookedUpInTheActiveLanguage) {
    TempDir dir;
    {
        // The inner block closes the stream, flushing the file before TLanguage looks for it.
        std::ofstream f(dir.file("de.xml"));
        f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<doc app=\"ulvet-dlms\" id=\"language\" ver=\"1.0\" name=\"Deutsch\">\n"
             "  <DLMS><InternalCrystalText text=\"Quarz\"/><SummerTimeText text=\"Sommerzeit\"/>"
             "<FifoText text=\"FIFO\"/><WriteAttributeText text=\"Attribut schreiben\"/></DLMS>\n"
             "</doc>\n";
    }
    // The working directory is switched so that TLanguage finds de.xml; GetCount confirms exactly
    // that one file was loaded.
    ScopedCwd cwd(dir.path());
    TLanguage language("ulvet-dlms");
    ASSERT_EQ(language.GetCount(), 1);
    language.Select("Deutsch", "", "");
    // Declared after language, so it is destroyed first and gLanguage is restored before language
    // goes away.
    ScopedLanguage scoped(&language);

    EXPECT_EQ(DecodedText(8, 9, "16 01"), "1 (Quarz)");
    EXPECT_EQ(DecodedText(8, 9, "16 02"), "2 (mains frequency 50 Hz)");  // no entry: the default
    EXPECT_EQ(DecodedText(8, 9, "16 09"), "9 (\?\?\?)");
    // Combined flags are labelled entry by entry, mixing a looked-up label with a default one.
    EXPECT_EQ(DecodedText(8, 4, "11 81"), "129 (invalid value, Sommerzeit)");
    EXPECT_EQ(DecodedText(7, 5, "16 01"), "1 (FIFO)");
    EXPECT_EQ(DecodedText(9, 2, "01 01 02 02 12 00 01 01 01 02 05 16 01 12 00 03 09 06 01 00 01 08 00 FF 0F 02 11 05"),
              "[{1, [{1 (Attribut schreiben), 3, 1-0:1.8.0*255, 2, 5}]}]");
}

TEST(Labels, EnglishDefaultsWithoutALanguage) {
    // With no language at all, the English defaults are used.
    ScopedLanguage none(nullptr);
    EXPECT_EQ(DecodedText(8, 9, "16 01"), "1 (internal crystal)");
    EXPECT_EQ(DecodedText(8, 4, "11 00"), "0 (winter time)");
}
