/*
 * Gathers the web addresses and ad unit identifiers from three layers: the defaults in Settings,
 * the shipped JSON file and the user's file. ReadSettingsFile applies one file over the values it
 * is given, using the key table to find and check each field, so a rejected value leaves the layer
 * below in place. SettingsOf is the way in for the game: it prefers settings placed in the runtime
 * and otherwise loads the files once. OpenAddress checks an address again just before it is
 * opened.
 */
#include "startup/settings.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "common/text_file.h"
#include "platform/assets.h"
#include "platform/services.h"

namespace startup {

namespace {

// Chooses the check in Problem: an address may be empty, an ad identifier may not.
enum class Kind { Address, AdId };

struct Key {
    const char* name;
    // A pointer to the member, so one loop can read and write whichever field a key names.
    std::string Settings::*field;
    Kind kind;
};

// A new setting needs a field in Settings and a row here; a name without a row is reported as
// unknown.
constexpr Key kKeys[] = {
    {"terms_url", &Settings::termsUrl, Kind::Address},
    {"privacy_url", &Settings::privacyUrl, Kind::Address},
    {"store_page_url", &Settings::storePageUrl, Kind::Address},
    {"banner_ad_id", &Settings::bannerAdId, Kind::AdId},
    {"interstitial_ad_id", &Settings::interstitialAdId, Kind::AdId},
    {"rewarded_ad_id", &Settings::rewardedAdId, Kind::AdId},
};

// Unit identifiers are short printable words: no spaces, no control characters.
bool IsAdId(const std::string& s) {
    if (s.empty() || s.size() > 128) return false;
    // Accepts bytes 0x21 to 0x7e, so non-ASCII UTF-8 text is refused too.
    for (unsigned char c : s)
        if (c <= ' ' || c >= 0x7f) return false;
    return true;
}

// What is wrong with a value for this key; "" when it is good.
std::string Problem(const Key& key, const nlohmann::json& v) {
    // Comes first because get<std::string>() throws on a value of another type.
    if (!v.is_string()) return "must be text";
    const std::string s = v.get<std::string>();
    if (key.kind == Kind::Address) {
        // An empty address is allowed: the control then opens nothing.
        if (!s.empty() && !rt::Services::IsWebAddress(s)) return "is not an http or https address";
    } else if (!IsAdId(s)) {
        return "is not an ad unit identifier (1 to 128 printable characters, no spaces)";
    }
    return "";
}

// Once per process on stderr: a file read again tells nothing new.
void Tell(std::vector<std::string>* problems, const std::string& line, const std::string& path) {
    // Only the printing is limited to once; the caller's list gets the line on every read.
    text_file::ReportOnce(line, path);
    if (problems) problems->push_back(line);
}

std::string Quoted(const std::string& s, size_t max = text_file::kQuoteMax) {
    return "\"" + text_file::QuoteForMessage(s, max) + "\"";
}

// Unset and empty variables both give "", so callers need a single test.
std::string EnvPath(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

}  // namespace

// `base` is both the fallback and the result: the early returns hand it back untouched.
Settings ReadSettingsFile(const std::string& path, Settings base, bool mustExist,
                          std::vector<std::string>* problems) {
    const std::string shown = text_file::QuotePath(path);
    const text_file::FileText file = text_file::ReadTextFile(path);
    if (!file.ok) {
        // A missing optional file passes silently, but one that exists and cannot be read is still
        // reported.
        if (mustExist || !file.missing)
            Tell(problems,
                 "settings: cannot read " + shown + " (" + file.problem + "); defaults used", path);
        return base;
    }
    // With exceptions turned off, bad JSON gives a discarded value to test instead of a throw.
    nlohmann::json doc = nlohmann::json::parse(file.text, nullptr, false);
    if (doc.is_discarded()) {
        Tell(problems, "settings: " + shown + " is not valid JSON; its values are ignored", path);
        return base;
    }
    if (!doc.is_object()) {
        Tell(problems, "settings: " + shown + " must hold one JSON object; its values are ignored",
             path);
        return base;
    }
    // Walks the document rather than the table, so unknown keys are noticed. A bad entry is
    // skipped and the others still apply.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (it.key() == k.name) key = &k;
        if (key == nullptr) {
            Tell(problems, "settings: " + shown + ": unknown key " + Quoted(it.key()) + "; ignored",
                 path);
            continue;
        }
        const std::string why = Problem(*key, it.value());
        if (!why.empty()) {
            // The value shown as kept is the one from the layer below, either a default or the
            // shipped file's.
            Tell(problems,
                 "settings: " + shown + ": \"" + it.key() + "\" " + why + "; kept " +
                     Quoted(base.*(key->field), text_file::kPathMax),
                 path);
            continue;
        }
        base.*(key->field) = it.value().get<std::string>();
    }
    return base;
}

Settings LoadSettings(const std::string& shippedPath, const std::string& userPath,
                      std::vector<std::string>* problems) {
    Settings s;
    if (!shippedPath.empty()) s = ReadSettingsFile(shippedPath, s, true, problems);
    // The user's file goes last and so wins, key by key: if it holds only terms_url, the other
    // fields keep their shipped values.
    if (!userPath.empty()) s = ReadSettingsFile(userPath, s, false, problems);
    return s;
}

std::string ShippedSettingsPath() {
    return rt::AssetDir() + "/settings.json";
}

std::string UserSettingsPath() {
    // This variable wins even when it names a missing file; the places below are then not tried.
    if (std::string p = EnvPath("COOPDASH_SETTINGS"); !p.empty()) return p;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (std::string c = EnvPath("XDG_CONFIG_HOME"); !c.empty() && c[0] == '/')
        return c + "/coopdash/settings.json";
    if (std::string h = EnvPath("HOME"); !h.empty()) return h + "/.config/coopdash/settings.json";
    return "";
}

const Settings& SettingsOf(rt::Runtime& runtime) {
    // The reference points into the service, so it is good only as long as that service lives.
    if (auto* s = runtime.service<SettingsService>()) return s->settings;
    // Read once per process, from whichever thread asks first.
    static const Settings files = LoadSettings(ShippedSettingsPath(), UserSettingsPath());
    // Changes to the files show up only after a restart. The language makes the static's first
    // initialization thread-safe.
    return files;
}

// SettingsOf then returns these for this runtime without reading the files.
void UseSettings(rt::Runtime& runtime, Settings settings) {
    runtime.SetService(std::make_unique<SettingsService>(std::move(settings)));
}

bool OpenAddress(rt::Services& services, const std::string& url, const char* setting) {
    if (url.empty()) return false;
    // Needed although files are checked on reading, because settings given through UseSettings
    // skip that check.
    if (!rt::Services::IsWebAddress(url)) {
        std::fprintf(stderr, "settings: %s is not an http or https address; not opened\n", setting);
        return false;
    }
    return services.OpenURL(url);
}

}  // namespace startup
