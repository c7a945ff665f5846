// Every text of the communication stack is a key of the program's default
// table with the same English text, so that a language file can translate it
// and the table shows what the stack says.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dlms_apdu.h"
#include "Dlms_test_support.h"
#include "Dlms_text.h"
#include "Language.h"

using namespace dlms_test;

namespace {

// The texts the client and the link name as constants.
const TTextKey* const kCommKeys[] = {
    &txt::PortError, &txt::ResponseError, &txt::HDLCError, &txt::DLMSError, &txt::BufferError, &txt::AccessError,
    &txt::RequestError, &txt::ServiceError, &txt::ExceptionResponse, &txt::GetError, &txt::SetError,
    &txt::ActionError, &txt::Incorrect, &txt::Overflow, &txt::InvalidValue, &txt::WrongAnswer, &txt::FlushFailed,
    &txt::WriteFailed, &txt::ReadTimeout, &txt::UnknownCommunicationMedia, &txt::WrongStartProtocol,
    &txt::ConfigFailed, &txt::OpenFailed, &txt::Repeate, &txt::Reconnect, &txt::InfoBufferNotProvided,
    &txt::FinalBitIsNot1, &txt::NotOpenForSend, &txt::NotOpenForRecv, &txt::NotOpen, &txt::NoActiveAssociation,
    &txt::UnsupportedDLMSCommand, &txt::UnknownDLMSCommand, &txt::NullRequest, &txt::PDUSizeTooShort,
    &txt::UnsupportedAuthentication, &txt::UnsupportedCiphering,
};

TEST(CommTexts, EveryKeyHasItsDefault) {
    for (const TTextKey* key : kCommKeys) EXPECT_EQ(DefaultText(key->Key), std::string_view(key->Default)) << key->Key;
}

// A language in which every key of the default table reads "{key}".
std::string KeyLanguage() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<doc app=\"ulvet-dlms\" id=\"language\" ver=\"1.0\" name=\"Keys\">\n";
    std::string group;
    for (const TDefaultText& e : DefaultTexts()) {
        const std::string key(e.Key);
        const size_t slash = key.find('/');
        const std::string g = key.substr(0, slash);
        if (g != group) {
            if (!group.empty()) xml += "</" + group + ">\n";
            xml += "<" + g + ">";
            group = g;
        }
        xml += "<" + key.substr(slash + 1) + " text=\"{" + key + "}\"/>";
    }
    xml += "</" + group + ">\n</doc>\n";
    return xml;
}

// A message of the keyed language with every "{key}" replaced by its default;
// anything but the separators outside the braces means a text that was not
// looked up by a key of the table.
std::string Resolved(const std::string& keyed, std::string& stray) {
    std::string out;
    for (size_t k = 0; k < keyed.size();) {
        if (keyed[k] == '{') {
            const size_t end = keyed.find('}', k);
            if (end == std::string::npos) break;
            const std::string key = keyed.substr(k + 1, end - k - 1);
            const std::string_view text = DefaultText(key);
            if (text.empty()) stray += "<no default: " + key + ">";
            out += text;
            k = end + 1;
        } else {
            if (keyed[k] != ':' && keyed[k] != ' ' && keyed[k] != '-') stray += keyed[k];
            out += keyed[k++];
        }
    }
    return out;
}

// Every message the stack builds from its tables of codes.
std::vector<std::string> AllMessages() {
    std::vector<std::string> out;
    for (int service : {0, 1, 2, 5, 6, 200})
        for (int choice = 0; choice <= 12; ++choice)
            for (int enumeration = -1; enumeration <= 10; ++enumeration)
                out.push_back(apdu::ConfirmedServiceErrorText(static_cast<uint8_t>(service),
                                                              static_cast<uint8_t>(choice), enumeration));
    for (int state = 0; state <= 3; ++state)
        for (int service = 0; service <= 5; ++service)
            out.push_back(apdu::ExceptionResponseText(static_cast<uint8_t>(state), static_cast<uint8_t>(service)));
    for (int code = 1; code <= 255; ++code) out.push_back(apdu::DataAccessResultText(static_cast<uint8_t>(code)));
    for (const TTextKey* key : kCommKeys) out.push_back(GetCommText(*key));
    return out;
}

}  // namespace

TEST(CommTexts, EveryMessageIsMadeOfTableTextsWithTheirEnglishDefaults) {
    const std::vector<std::string> english = AllMessages();
    TempDir dir;
    WriteTextFile(dir.file("keys.xml"), KeyLanguage());
    std::vector<std::string> keyed;
    {
        LanguageScope language(dir.path(), "Keys");
        keyed = AllMessages();
    }
    ASSERT_EQ(keyed.size(), english.size());
    for (size_t k = 0; k < keyed.size(); ++k) {
        std::string stray;
        const std::string resolved = Resolved(keyed[k], stray);
        EXPECT_EQ(stray, "") << keyed[k];
        EXPECT_EQ(resolved, english[k]) << keyed[k];
    }
}
