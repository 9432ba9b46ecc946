// Tests of the application services: locale names to languages, which addresses may be opened, and the
// system opener started without a shell and reaped afterwards.
#include "platform/app.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "support/env.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

// Environment variables set for one test, and the log the app writes to.
class LoggedEnvTest : public test::EnvTest {
protected:
    // Outlives the App that a test declares as a local, so its entries can still be counted after
    // the calls.
    Log log_;
};

TEST(SystemLanguageTest, ValuesKeepTheirOrderAndNames) {
    // The position in this table is the numeric value of the language: Afrikaans is 0, Chinese 6,
    // Unknown 42. The two written forms of Chinese stand after Vietnamese, at 40 and 41, outside
    // the alphabetical run, so sorting the table would break the match with the enum.
    const char* expected[] = {"Afrikaans",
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
                              "Unknown"};
    // Stops the build when a language is inserted before Unknown, because the table above and the
    // loop bound of 43 must then change with it.
    static_assert(static_cast<int>(SystemLanguage::Unknown) == 42);
    for (int i = 0; i < 43; ++i)
        EXPECT_STREQ(SystemLanguageName(static_cast<SystemLanguage>(i)), expected[i]);
    // A number outside the enum must still give a printable name, not read past the known ones.
    EXPECT_STREQ(SystemLanguageName(static_cast<SystemLanguage>(99)), "Unknown");
}

// The rows cover how a locale name is cut up as well as the language codes. The separator may be
// an underscore or a dash, letter case does not count ("EN_gb"), and an encoding or modifier after
// the region is ignored. A code must match whole: "fil_PH" starts like Finnish "fi" but gives
// Unknown. Only Chinese looks at what follows the code, so "zh_TW" is Traditional, "zh-Hans"
// Simplified and a bare "zh" plain Chinese.
TEST(SystemLanguageTest, LocaleNamesMapToLanguages) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    using L = SystemLanguage;
    const Case cases[] = {
        {"de_DE.UTF-8", L::German},
        {"ru", L::Russian},
        {"ru_RU.KOI8-R", L::Russian},
        {"zh_CN", L::ChineseSimplified},
        {"zh_CN.UTF-8", L::ChineseSimplified},
        {"zh_SG", L::ChineseSimplified},
        {"zh-Hans", L::ChineseSimplified},
        {"zh_TW", L::ChineseTraditional},
        {"zh_HK.UTF-8", L::ChineseTraditional},
        {"zh", L::Chinese},
        {"pt_BR", L::Portuguese},
        {"pt_PT.UTF-8", L::Portuguese},
        {"en_US.UTF-8", L::English},
        {"EN_gb", L::English},
        {"fr_CA@euro", L::French},
        {"de-AT", L::German},
        {"sr_RS@latin", L::SerboCroatian},
        {"hr_HR", L::SerboCroatian},
        {"bs_BA", L::SerboCroatian},
        {"sh", L::SerboCroatian},
        {"nb_NO.UTF-8", L::Norwegian},
        {"nn_NO", L::Norwegian},
        {"no", L::Norwegian},
        {"iw_IL", L::Hebrew},
        {"he_IL", L::Hebrew},
        {"in_ID", L::Indonesian},
        {"id_ID", L::Indonesian},
        {"af_ZA", L::Afrikaans},
        {"ar_EG", L::Arabic},
        {"eu_ES", L::Basque},
        {"be_BY", L::Belarusian},
        {"bg_BG", L::Bulgarian},
        {"ca_ES", L::Catalan},
        {"cs_CZ", L::Czech},
        {"da_DK", L::Danish},
        {"nl_NL", L::Dutch},
        {"et_EE", L::Estonian},
        {"fo_FO", L::Faroese},
        {"fi_FI", L::Finnish},
        {"el_GR", L::Greek},
        {"hu_HU", L::Hungarian},
        {"is_IS", L::Icelandic},
        {"it_IT", L::Italian},
        {"ja_JP.eucJP", L::Japanese},
        {"ko_KR", L::Korean},
        {"lv_LV", L::Latvian},
        {"lt_LT", L::Lithuanian},
        {"pl_PL", L::Polish},
        {"ro_RO", L::Romanian},
        {"sk_SK", L::Slovak},
        {"sl_SI", L::Slovenian},
        {"es_ES", L::Spanish},
        {"sv_SE", L::Swedish},
        {"th_TH", L::Thai},
        {"tr_TR", L::Turkish},
        {"uk_UA", L::Ukrainian},
        {"vi_VN", L::Vietnamese},
        {"C", L::Unknown},
        {"C.UTF-8", L::Unknown},
        {"POSIX", L::Unknown},
        {"", L::Unknown},
        {"xx_YY", L::Unknown},
        {"fil_PH", L::Unknown},
        {"d", L::Unknown},
        {"_DE", L::Unknown},
    };
    // One assertion serves the whole table, so the message has to name the locale and the language
    // it gave.
    for (const Case& c : cases)
        EXPECT_EQ(App::LanguageFromLocale(c.locale), c.language)
            << '"' << c.locale << "\" gave " << SystemLanguageName(App::LanguageFromLocale(c.locale));
}

using DeviceLanguageTest = LoggedEnvTest;

// The order is LC_ALL, then LC_MESSAGES, then LANG, and an empty variable counts as unset. In the
// second row LC_ALL is empty, so "de_DE" from LC_MESSAGES decides and LANG is not consulted.
TEST_F(DeviceLanguageTest, FirstNonEmptyVariableWinsAndOverrideBeatsAll) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        SystemLanguage language;
    };
    // A nullptr stands for a variable that is not set, as opposed to one set to an empty text.
    const Case cases[] = {
        {"fr_FR.UTF-8", "de_DE", "ru_RU", SystemLanguage::French},
        {"", "de_DE", "ru_RU", SystemLanguage::German},
        {nullptr, nullptr, "ru_RU", SystemLanguage::Russian},
        {"C", "de_DE", "ru_RU", SystemLanguage::Unknown},  // a set LC_ALL decides even when it is "C"
        {nullptr, "", "", SystemLanguage::Unknown},
    };
    // One App serves all rows and is built before the variables are set, so DeviceLanguage has to
    // read the environment at the call; a value kept from construction would fail here.
    App app(log_);
    for (const Case& c : cases) {
        Set("LC_ALL", c.all);
        Set("LC_MESSAGES", c.messages);
        Set("LANG", c.lang);
        EXPECT_EQ(app.DeviceLanguage(), c.language) << (c.all ? c.all : "(unset)");
    }
    // Comes after the loop because an override would hide what the variables give. The last row
    // left them unset or empty, so without the override the answer would be Unknown.
    app.SetDeviceLanguage(SystemLanguage::Japanese);
    EXPECT_EQ(app.DeviceLanguage(), SystemLanguage::Japanese);
}

TEST(AppTest, OpenUrlRefusesAnythingButPlainWebAddresses) {
    Log log;
    App app(log);
    std::vector<std::string> opened;
    // Takes the place of the system opener, so the test starts no process. It reports success,
    // which means a false from OpenUrl below can only come from the check of the address.
    app.SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const char* refused[] = {"file:///etc/passwd",
                             "javascript:alert(1)",
                             "-x",
                             "https://a b",
                             "https://example.com/\nInjected log line",
                             "https://example.com/\x7f",
                             "https://example.com/\t",
                             "http://",
                             "https:///etc/passwd",
                             "ftp://example.com",
                             "httpx://example.com",
                             " https://example.com",
                             "",
                             "mailto:someone@example.com"};
    for (const char* url : refused) {
        // Emptied for each address, so the count of exactly one error belongs to this address
        // alone.
        log.Clear();
        EXPECT_FALSE(app.OpenUrl(url)) << url;
        EXPECT_EQ(log.Count(LogLevel::Error, "refused to open"), 1u) << url;
    }
    // Checked once after the loop: no refused address may have reached the opener.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log.Count(LogLevel::Error, "\\x0AInjected"), 0u);  // the last error was for "mailto:"

    // The loop ended on another address, so the one with the line break is opened again on an
    // empty log. Its newline, byte 0x0A, must appear in the entry as the four characters \x0A.
    log.Clear();
    EXPECT_FALSE(app.OpenUrl("https://example.com/\nInjected log line"));
    EXPECT_EQ(log.Count(LogLevel::Error, "\\x0AInjected"), 1u);  // spelled out, not a second line
}

TEST(AppTest, OpenUrlPassesShellCharactersUnchangedAsOneString) {
    Log log;
    App app(log);
    std::vector<std::string> opened;
    // Captured by reference, so the test can change what the opener reports between two calls.
    bool result = true;
    app.SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return result;
    });
    // Has no blank or control character, so the address check lets it through although a shell
    // would act on much of it.
    const std::string tricky = "https://example.com/x?y=1&z=2;rm%20-rf|sh`id`$(reboot)'\"<>";
    EXPECT_TRUE(app.OpenUrl(tricky));
    // The scheme is compared without regard to case, yet the opener receives the address with its
    // capitals as given.
    EXPECT_TRUE(app.OpenUrl("HTTP://Example.com"));
    result = false;
    EXPECT_FALSE(app.OpenUrl("https://example.com/store"));  // the opener's own failure comes back
    EXPECT_EQ(opened, (std::vector<std::string>{tricky, "HTTP://Example.com", "https://example.com/store"}));
    // Nothing is logged even for the call whose opener returned false; that failure is reported by
    // the return value only.
    EXPECT_EQ(log.entries().size(), 0u);
}

TEST(AppTest, VersionIsTheBuildsVersion) {
    Log log;
    // regex_match has to cover the whole text, so "1.2.3" passes while "1.2" or "1.2.3-beta" does
    // not.
    EXPECT_TRUE(std::regex_match(App(log).Version(), std::regex(R"(\d+\.\d+\.\d+)"))) << App(log).Version();
}

// The real opener, with a stand-in "xdg-open" first on PATH that writes down what it was given.
class SystemOpenerTest : public LoggedEnvTest {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer;
        // afterwards the string holds the name of the folder it made.
        std::string pattern = (fs::temp_directory_path() / "nb-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        record_ = dir_ / "record.txt";
        const fs::path script = dir_ / "xdg-open";
        // The script writes the argument count and the first argument to a ".part" file and then
        // renames it. The record therefore appears complete or not at all, and the test may read
        // it as soon as it exists. The unnamed stream is closed at the end of this statement,
        // before the script can be run.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$#\" \"$1\" > \"$NB_OPENER_RECORD.part\"\n"
                                 "mv \"$NB_OPENER_RECORD.part\" \"$NB_OPENER_RECORD\"\n";
        // Without the execute permission the script could not be started by name.
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // The old PATH stays behind the test folder because the script itself needs mv from it.
        Set("PATH", (dir_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());
        Set("NB_OPENER_RECORD", record_.c_str());
    }
    void TearDown() override {
        // This override hides the base class's TearDown, so that one has to be called by name.
        LoggedEnvTest::TearDown();
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // True once this process has no child left, running or zombie. WNOWAIT leaves a zombie in place, so
    // the check itself cannot do the reaping.
    static bool NoChildren() {
        // waitid returns 0 both for a child still running, because of WNOHANG, and for a zombie.
        // Only -1 with ECHILD means that there is no child at all.
        siginfo_t info{};
        return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    }

    fs::path dir_;
    fs::path record_;
};

TEST_F(SystemOpenerTest, StartsXdgOpenWithTheAddressAsOneArgumentAndReapsIt) {
    // A child left from before would spoil the reaping check at the end, so the test starts only
    // without one.
    ASSERT_TRUE(NoChildren());
    App app(log_);
    // A shell would end the command at the "&" and later send the echo into the record file, so
    // the recorded argument could not equal this address.
    const std::string url = "https://example.com/x?y=1&z=2;echo${IFS}pwned>$NB_OPENER_RECORD";
    ASSERT_TRUE(app.OpenUrl(url));
    // One limit of ten seconds for both loops below, so a hanging opener fails the test instead of
    // blocking it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(record_) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(record_);
    std::string count, argument;
    // Same order as in the script's printf: the count on the first line, the address on the
    // second.
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);

    bool reaped = false;
    // The comma operator reaps first and then looks, in each round. The opener may still be
    // running after its record has appeared, so one attempt might come too early.
    while (!(reaped = (app.ReapOpeners(), NoChildren())) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(reaped) << "the opener was left as a zombie";
    EXPECT_EQ(log_.entries().size(), 0u);
}

TEST_F(SystemOpenerTest, MissingOpenerIsLogged) {
    // PATH now names the test folder alone, so once the script is removed an opener installed on
    // the machine cannot be found instead.
    Set("PATH", dir_.c_str());
    fs::remove(dir_ / "xdg-open");
    App app(log_);
    EXPECT_FALSE(app.OpenUrl("https://example.com"));
    EXPECT_EQ(log_.Count(LogLevel::Error, "cannot start xdg-open"), 1u);
    // A failed start must not leave a child behind either, running or as a zombie.
    EXPECT_TRUE(NoChildren());
}

}  // namespace
}  // namespace nb
