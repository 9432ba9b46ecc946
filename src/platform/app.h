// Application services: quitting, opening an address in the browser, the version string, the device
// language and the keep-awake flag.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nb {

class Log;

// The device languages, in this order from 0; stored and compared by value, so never reorder.
enum class SystemLanguage : int {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};

// The value's name as written above ("German", "ChineseSimplified"); "Unknown" for values out of range.
const char* SystemLanguageName(SystemLanguage language);

class App {
public:
    explicit App(Log& log);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Asks the front end to end the game after the current frame.
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Opens an http:// or https:// address (with a host, without spaces or control characters) in the
    // browser; anything else is refused with a logged error. False when refused or the opener failed.
    bool OpenUrl(std::string_view url);

    // Replaces the system opener (tests and the headless runner record instead of launching a browser);
    // an empty function restores the system opener.
    void SetUrlOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }

    // Collects system openers that have exited, so none stays a zombie. OpenUrl and the destructor call it.
    void ReapOpeners();

    // The game's version ("0.1.0").
    std::string Version() const;

    // The override when set, else the language of the first non-empty of $LC_ALL, $LC_MESSAGES, $LANG.
    SystemLanguage DeviceLanguage() const;
    // Overrides the device language (tests, the settings of the headless runner).
    void SetDeviceLanguage(SystemLanguage language) { languageOverride_ = language; }

    // The language a POSIX locale name stands for: "de_DE.UTF-8" → German, "zh_TW" → ChineseTraditional,
    // "C", "POSIX", "" and unknown codes → Unknown.
    static SystemLanguage LanguageFromLocale(std::string_view locale);

    // Whether the screen should stay on; the front end applies it.
    void SetKeepAwake(bool keepAwake) { keepAwake_ = keepAwake; }
    bool KeepAwake() const { return keepAwake_; }

private:
    struct Opener {
        int pid;
        std::string url;
    };

    bool StartSystemOpener(const std::string& url);

    Log& log_;
    bool quitRequested_ = false;
    bool keepAwake_ = false;
    std::optional<SystemLanguage> languageOverride_;
    std::function<bool(const std::string&)> opener_;
    std::vector<Opener> running_;
};

}  // namespace nb
