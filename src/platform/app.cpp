// Application services. The browser is started with posix_spawnp and the address as one argument, never
// through a shell, so nothing in an address can run as a command.
#include "platform/app.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/log.h"

// Opens web addresses and works out the device language. An address is checked first, then goes
// either to an installed opener function or to the system opener, which outside the browser build
// is a child process kept in running_ until it has been reaped. Reaping never blocks: it happens
// at the next OpenUrl, at destruction or on a direct call, so an opener's failure may be logged
// long after it was started. The language comes from an override or from locale variables, whose
// text is split and looked up in a code table.
extern char** environ;

namespace nb {

namespace {

// Indexed by the numeric value of SystemLanguage, so the order must match the enum exactly.
constexpr const char* kLanguageNames[] = {
    "Afrikaans",
    "Arabic",
    "Basque",
    "Belarusian",
    "Bulgarian",
    "Catalan",
    "Chinese",
    "Czech",
    "Danish",
    "Dutch",
    "English",
    "Estonian",
    "Faroese",
    "Finnish",
    "French",
    "German",
    "Greek",
    "Hebrew",
    "Hungarian",
    "Icelandic",
    "Indonesian",
    "Italian",
    "Japanese",
    "Korean",
    "Latvian",
    "Lithuanian",
    "Norwegian",
    "Polish",
    "Portuguese",
    "Romanian",
    "Russian",
    "SerboCroatian",
    "Slovak",
    "Slovenian",
    "Spanish",
    "Swedish",
    "Thai",
    "Turkish",
    "Ukrainian",
    "Vietnamese",
    "ChineseSimplified",
    "ChineseTraditional",
    "Unknown",
};
// Unknown is the last enumerator, with value 42, so 43 names are required. This catches a missing
// or extra name, but not two names swapped.
static_assert(std::size(kLanguageNames) == static_cast<std::size_t>(SystemLanguage::Unknown) + 1);

// Several codes may map to one language; iso must be lower case, because lookups compare it with
// lowered text.
struct Code {
    const char* iso;
    SystemLanguage language;
};

// ISO 639-1 codes, with the old codes glibc still knows (iw, in) and the languages of the
// Serbo-Croatian group.
constexpr Code kCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"zh", SystemLanguage::Chinese},       {"cs", SystemLanguage::Czech},
    {"da", SystemLanguage::Danish},        {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},
    {"fo", SystemLanguage::Faroese},       {"fi", SystemLanguage::Finnish},
    {"fr", SystemLanguage::French},        {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},
    {"iw", SystemLanguage::Hebrew},        {"hu", SystemLanguage::Hungarian},
    {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},
    {"in", SystemLanguage::Indonesian},    {"it", SystemLanguage::Italian},
    {"ja", SystemLanguage::Japanese},      {"ko", SystemLanguage::Korean},
    {"lv", SystemLanguage::Latvian},       {"lt", SystemLanguage::Lithuanian},
    {"no", SystemLanguage::Norwegian},     {"nb", SystemLanguage::Norwegian},
    {"nn", SystemLanguage::Norwegian},     {"pl", SystemLanguage::Polish},
    {"pt", SystemLanguage::Portuguese},    {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},       {"th", SystemLanguage::Thai},
    {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

// Changes ASCII letters only and ignores the C locale, so the result is the same on every system;
// bytes of multi-byte characters pass through unchanged.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Only s is lowered, so prefix must already be lower case. The size test comes first, so a short s
// gives false.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

// The address as it may appear in a log line: control bytes spelled out, so a crafted address cannot
// forge further lines; long ones cut.
std::string Printable(std::string_view url) {
    std::string out;
    // The cut counts input bytes before escaping, so the text returned can be longer than 200
    // characters: each control byte grows to four, as a newline becomes \x0A.
    for (char c : url.substr(0, 200)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    if (url.size() > 200) out += "...";
    return out;
}

// Why `url` may not be opened, or empty when it may.
std::string Refusal(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return "only http:// and https:// addresses are opened";
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return "the address has no host";
    for (char c : url) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // non-ASCII addresses would be taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return "the address contains a space or a control character";
    }
    return {};
}

}  // namespace

const char* SystemLanguageName(SystemLanguage language) {
    // A negative value turns into a huge index here, so the single upper bound check below covers
    // both ends of the range.
    const auto index = static_cast<std::size_t>(language);
    return index < std::size(kLanguageNames) ? kLanguageNames[index] : "Unknown";
}

App::App(Log& log) : log_(log) {}

// Does not wait for openers that are still running; they simply carry on after the App is gone.
App::~App() {
    ReapOpeners();
}

bool App::OpenUrl(std::string_view url) {
    ReapOpeners();
    // The raw address is logged only through Printable here. Later log lines can use it directly,
    // since it has passed this check and holds no control bytes.
    if (const std::string why = Refusal(url); !why.empty()) {
        log_.Error("App: refused to open \"" + Printable(url) + "\": " + why);
        return false;
    }
    const std::string address(url);
    // An installed opener replaces the system one completely: its result is returned as it is, and
    // nothing is added to running_.
    return opener_ ? opener_(address) : StartSystemOpener(address);
}

#ifdef __EMSCRIPTEN__
// In the browser the address opens in a new tab (the page's popup rules apply).
bool App::StartSystemOpener(const std::string& url) {
    const int opened = EM_ASM_INT({ return window.open(UTF8ToString($0), "_blank", "noopener") ? 1 : 0; }, url.c_str());
    if (!opened) log_.Warning("App: the browser did not open \"" + url + "\" (a popup blocker?)");
    return true;
}
#else
bool App::StartSystemOpener(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read the game's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char program[] = "xdg-open";
    // argv needs writable char pointers, hence the local copies of the program name and the
    // address.
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value, not errno, which is why strerror takes rc below.
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        log_.Error("App: cannot start xdg-open for \"" + url + "\": " + std::strerror(rc));
        return false;
    }
    // True means only that the process started. Its exit status is seen later, in ReapOpeners,
    // which needs the url for its warning.
    running_.push_back({pid, url});
    return true;
}
#endif

void App::ReapOpeners() {
    // The index advances only past openers still running; after an erase the next entry has moved
    // into slot i.
    for (std::size_t i = 0; i < running_.size();) {
        int status = 0;
        const pid_t done = waitpid(running_[i].pid, &status, WNOHANG);
        if (done == 0) {
            ++i;
            continue;
        }
        // A negative result means there is no status to read, so the entry is dropped without a
        // warning. The status logged is the raw wait value, not the exit code: on Linux, exit code
        // 3 shows as 768.
        if (done > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            log_.Warning("App: xdg-open failed for \"" + running_[i].url + "\" (status " +
                         std::to_string(status) + ")");
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::string App::Version() const {
    return NB_VERSION;
}

SystemLanguage App::DeviceLanguage() const {
    // An override of Unknown still counts as set and hides the environment.
    if (languageOverride_) return *languageOverride_;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides even if its language is not recognised: LC_ALL=C
        // gives Unknown, whatever LANG holds.
        if (value != nullptr && value[0] != '\0') return LanguageFromLocale(value);
    }
    return SystemLanguage::Unknown;
}

SystemLanguage App::LanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier], and the BCP 47 form with '-' that some desktops set.
    const std::size_t languageEnd = locale.find_first_of("_-.@");
    // With no separator languageEnd is npos, and substr then takes the whole text.
    const std::string language = Lower(locale.substr(0, languageEnd));
    std::string territory;
    // Only '_' and '-' introduce a territory; in "sr@latin" the part after '@' is skipped. For
    // "zh-Hant-TW" the territory is "hant", as the next separator ends it.
    if (languageEnd != std::string_view::npos && (locale[languageEnd] == '_' || locale[languageEnd] == '-')) {
        const std::string_view rest = locale.substr(languageEnd + 1);
        territory = Lower(rest.substr(0, rest.find_first_of("_-.@")));
    }
    // Chinese is the one language where the territory or script changes the result, so it is
    // settled before the table, which looks at the language alone.
    if (language == "zh") {
        if (territory == "cn" || territory == "sg" || territory == "hans")
            return SystemLanguage::ChineseSimplified;
        if (territory == "tw" || territory == "hk" || territory == "mo" || territory == "hant")
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    // Needs an exact match on the language part: "pt_BR" finds "pt", while "C" is lowered to "c"
    // and matches nothing.
    for (const Code& code : kCodes)
        if (language == code.iso) return code.language;
    return SystemLanguage::Unknown;
}

}  // namespace nb
