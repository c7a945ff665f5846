#pragma once
// The texts of the about box: the program's description and a version line
// ("Version 0.1.0  (build on Apr 28 2026)") from the version information of
// the build, the maker's notice and web address, the caption and the OK
// button. A value missing from the version information leaves its label's
// placeholder. No widget header: tested without a window.

#include <string>

// The maker's web page, opened from the about box.
inline constexpr const char* kMakerUrl = "https://ulvet-dlms.example.org/";

// What the build says about the program.
struct TProgramVersionInfo {
    std::string FileDescription;
    std::string FileVersion;
    std::string BuildDate;
};
// The version information of this build.
TProgramVersionInfo ProgramVersionInfo();

// The placeholders the labels show without version information.
inline constexpr const char* kProductNamePlaceholder = "Product name";
inline constexpr const char* kVersionPlaceholder = "Version";

struct TAboutTexts {
    std::string Caption;      // "About"
    std::string ProductName;  // the description
    std::string Version;      // the version line
    std::string Notice;       // the maker's notice
    std::string Url;
    std::string OkText;
};
TAboutTexts AboutTexts(const TProgramVersionInfo& info);
