#pragma once
// Settings of the build: the web addresses the game opens and the ad unit identifiers.
//
//   const startup::Settings& s = startup::SettingsOf(runtime());
//   startup::OpenAddress(runtime().services, s.termsUrl, "terms_url");
//
// The shipped file (assets/settings.json) holds every key; a user file with any of them
// ($COOPDASH_SETTINGS, else $XDG_CONFIG_HOME/coopdash/settings.json) goes over it. A bad
// file, an unknown key or a bad value is told in one line naming the file and the key, and
// the value before it is kept.
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace startup {

struct Settings {
    std::string termsUrl = "https://coopdash.example/terms";
    std::string privacyUrl = "https://coopdash.example/privacy";
    std::string storePageUrl;  // none unless a settings file gives one
    std::string bannerAdId = "coopdash-banner-sample";
    std::string interstitialAdId = "coopdash-interstitial";
    std::string rewardedAdId = "coopdash-rewarded";
};

// Reads one file over `base` (a regular file of at most 1 MiB, a UTF-8 byte-order mark
// allowed). `mustExist` false: a missing file is no problem. Every problem is appended to
// `problems` when given, and printed to stderr once per process.
Settings ReadSettingsFile(const std::string& path, Settings base, bool mustExist,
                          std::vector<std::string>* problems = nullptr);
// The shipped file, then the user file over it ("" for either: skipped).
Settings LoadSettings(const std::string& shippedPath, const std::string& userPath,
                      std::vector<std::string>* problems = nullptr);
std::string ShippedSettingsPath();
// $COOPDASH_SETTINGS, else $XDG_CONFIG_HOME/coopdash/settings.json, else
// ~/.config/coopdash/settings.json ("" when there is no home).
std::string UserSettingsPath();

// Settings a runtime uses instead of the files (tests, tools).
class SettingsService : public rt::Service {
public:
    explicit SettingsService(Settings s) : settings(std::move(s)) {}
    Settings settings;
};
// The runtime's own settings if it was given some, else the usual files, read once.
const Settings& SettingsOf(rt::Runtime& runtime);
// Gives the runtime these settings (set before its scenes start loading).
void UseSettings(rt::Runtime& runtime, Settings settings);

// Opens an http or https address; "" opens nothing; anything else is refused in one line
// naming the setting. True when handed to the browser.
bool OpenAddress(rt::Services& services, const std::string& url, const char* setting);

}  // namespace startup
