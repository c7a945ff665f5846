#pragma once
// Helpers of the interface-class tests: hexadecimal byte texts, the message of
// a raised exception, and the table-driven runners that every class's tests
// share (decode an attribute, check text and re-encoding or the error).

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Dlms_interface_class.h"
#include "Logical_name.h"
#include "../model/Model_test_util.h"  // Hex, ToHex, ErrorOf, SeparatorScope

constexpr const char* kNoError = "(no exception)";

// Hexadecimal byte texts joined by blanks: Cat({"01 02", entry, "11 05"}).
inline std::string Cat(std::initializer_list<std::string> parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
}

// A new object of a class_id from the factory, with the classes registered.
// A new object of a class_id from the factory, with the classes registered;
// a class that a test registered for the id on its own is kept.
inline std::unique_ptr<TDLMSObject> NewObject(int16_t classId) {
    if (!IsDLMSClassRegistered(classId)) RegisterInterfaceClasses();
    return CreateDLMSObject(classId);
}

// One decoding case of an attribute: the bytes, then either the text shown
// and the bytes written back, or the error raised.
struct AttrCase {
    int index;
    const char* input;           // hex
    const char* text;            // expected display text (when no error)
    const char* reencoded;       // expected encoding; nullptr: the input again
    const char* error = nullptr; // expected message of the decoding
    size_t consumed = 0;         // bytes read; 0: the whole input
};

// Runs each case on a fresh object of the class: decoding, the valid flag,
// the text, the position and the encoding; a failed decoding leaves the
// attribute unread (" ").
inline void RunAttrCases(int16_t classId, const std::vector<AttrCase>& cases) {
    SeparatorScope comma(U',');
    for (size_t n = 0; n < cases.size(); ++n) {
        const AttrCase& c = cases[n];
        SCOPED_TRACE("case " + std::to_string(n) + ": attribute " + std::to_string(c.index) + " <- " + c.input);
        auto o = NewObject(classId);
        const TBytes in = Hex(c.input);
        size_t pos = 0;
        const std::string error = ErrorOf([&] { o->DecodeAttribute(in, pos, c.index); });
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(o->IsAttributeValid(c.index));
            if (o->IsAttributeIndex(c.index) && c.index > 1) {
                EXPECT_EQ(o->GetAttributeText(c.index), " ");
            }
            continue;
        }
        ASSERT_EQ(error, kNoError);
        EXPECT_TRUE(o->IsAttributeValid(c.index));
        EXPECT_EQ(pos, c.consumed != 0 ? c.consumed : in.size());
        EXPECT_EQ(o->GetAttributeText(c.index), c.text);
        TBytes out;
        EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, c.index); }), kNoError);
        EXPECT_EQ(ToHex(out), ToHex(Hex(c.reencoded != nullptr ? c.reencoded : c.input)));
    }
}

// One case of setting an attribute from text.
struct SetCase {
    int index;
    const char* text;
    int32_t type;                 // the type argument (250: keep the member's type)
    const char* shown;            // expected display text afterwards (when no error)
    const char* encoded;          // expected encoding afterwards (when no error)
    const char* error = nullptr;  // expected message
};

// Runs each case on a fresh object: a successful parse marks the attribute
// read; a failed one leaves the flag as it was (unread).
inline void RunSetCases(int16_t classId, const std::vector<SetCase>& cases) {
    SeparatorScope comma(U',');
    for (size_t n = 0; n < cases.size(); ++n) {
        const SetCase& c = cases[n];
        SCOPED_TRACE("case " + std::to_string(n) + ": attribute " + std::to_string(c.index) + " <- \"" + c.text + "\"");
        auto o = NewObject(classId);
        const std::string error = ErrorOf([&] { o->SetAttributeText(c.text, c.index, c.type); });
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(o->IsAttributeValid(c.index));
            continue;
        }
        ASSERT_EQ(error, kNoError);
        EXPECT_TRUE(o->IsAttributeValid(c.index));
        EXPECT_EQ(o->GetAttributeText(c.index), c.shown);
        TBytes out;
        EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, c.index); }), kNoError);
        EXPECT_EQ(ToHex(out), ToHex(Hex(c.encoded)));
    }
}

// One case of a method parameter: an optional text set first, then the
// encoding (or its error); then reading back bytes (or its error).
struct MethodCase {
    int index;
    const char* setText;          // nullptr: no text set
    const char* setError;         // expected message of setting the text (nullptr: none)
    const char* encoded;          // expected parameter bytes; nullptr: encoding refused
    const char* encodeError;      // expected message when refused
    const char* readBack;         // bytes to read back (nullptr: skip)
    const char* readBackError;    // expected message (nullptr: accepted)
    const char* textAfter;        // parameter text after reading back (nullptr: skip)
};

inline void RunMethodCases(int16_t classId, const std::vector<MethodCase>& cases) {
    for (size_t n = 0; n < cases.size(); ++n) {
        const MethodCase& c = cases[n];
        SCOPED_TRACE("case " + std::to_string(n) + ": method " + std::to_string(c.index));
        auto o = NewObject(classId);
        if (c.setText != nullptr) {
            EXPECT_EQ(ErrorOf([&] { o->SetMethodParameterText(c.setText, c.index); }),
                      c.setError != nullptr ? c.setError : kNoError);
        }
        TBytes out;
        const std::string error = ErrorOf([&] { o->EncodeMethodParameters(out, c.index); });
        if (c.encoded != nullptr) {
            EXPECT_EQ(error, kNoError);
            EXPECT_EQ(ToHex(out), ToHex(Hex(c.encoded)));
        } else {
            EXPECT_EQ(error, c.encodeError);
        }
        if (c.readBack == nullptr) continue;
        const TBytes in = Hex(c.readBack);
        size_t pos = 0;
        EXPECT_EQ(ErrorOf([&] { o->DecodeMethodResult(in, pos, c.index); }),
                  c.readBackError != nullptr ? c.readBackError : kNoError);
        if (c.readBackError == nullptr) {
            EXPECT_FALSE(o->IsMethodValid(c.index));
        }
        if (c.textAfter != nullptr) {
            EXPECT_EQ(o->GetMethodParameterText(c.index), c.textAfter);
        }
    }
}

// Methods that a class refuses: typing a parameter, encoding one (nothing is
// appended, so no request can be built) and reading parameter bytes back all
// raise the class's own texts; the parameter text stays empty.
inline void RunRefusedMethods(int16_t classId, const std::string& name, std::initializer_list<int> methods) {
    auto o = NewObject(classId);
    for (int m : methods) {
        SCOPED_TRACE("method " + std::to_string(m));
        EXPECT_EQ(ErrorOf([&] { o->SetMethodParameterText("1", m); }), "Method Set Error: " + name);
        TBytes out;
        EXPECT_EQ(ErrorOf([&] { o->EncodeMethodParameters(out, m); }), "Method Encode Error: " + name);
        EXPECT_TRUE(out.empty());
        for (const char* back : {"01 0F 00", "01 02 00", ""}) {
            const TBytes in = Hex(back);
            size_t pos = 0;
            EXPECT_EQ(ErrorOf([&] { o->DecodeMethodResult(in, pos, m); }), "Method Decode Error: " + name) << back;
        }
        EXPECT_EQ(o->GetMethodParameterText(m), "");
    }
}
