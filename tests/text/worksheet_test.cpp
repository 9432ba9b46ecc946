// Worksheets: malformed ones fail cleanly, and the game's own worksheet is complete in its four languages.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (GCC ships no header declaring it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "support/rows.h"
#include "text_support.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

using test::Str;
using test::Worksheet;

// A valid string placed before the faulty one in many rows, to show what a failed load keeps of
// the part already read.
const std::string kGood = Str("ID_OK", {{"en", "fine"}});

// Bytes the process has allocated and not freed (the sanitizer's allocator replaces malloc's in that build).
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizer malloc's own statistics would not see the allocations, so the count has
    // to come from the runtime that made them.
    return __sanitizer_get_current_allocated_bytes();
#else
    // mallinfo2 reports in size_t, where the older mallinfo uses int and would wrap on a large
    // heap.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;  // the worksheet's one large piece comes from mmap, outside the arenas
#endif
}

// One faulty worksheet and the error it must raise. The row is run twice: loaded directly, where
// the exception reaches the caller, and through a manager in the game, where it must end up in the
// log.
struct BrokenCase {
    const char* label;
    std::string xml;
    bool structural;     // the fixed message; otherwise the XML reader's own
    const char* detail;  // a fragment of detail()
    // When true, ID_OK must be the only string kept, so a row that reads another good string
    // before its fault sets this to false, as the one with ID_A2 does.
    bool keepsGood;      // ID_OK was read before the fault
};

class BrokenWorksheetTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenWorksheetTest, RaisesTheFormatErrorAndLeavesLookupsShowingIds) {
    const BrokenCase& c = GetParam();
    test::TextWorld world;
    // This manager is given no worksheet of its own, so the call to LoadFromText below is its only
    // load and the exception arrives here.
    auto* direct = world.Add<LocalizationManager>("Direct");
    try {
        direct->LoadFromText(c.xml);
        // Reached only if nothing was thrown. It records a failure without leaving the test, so
        // the state checks further down still run.
        ADD_FAILURE() << "no error";
    } catch (const LocalizationFormatError& e) {
        // The two kinds share one exception type and differ in their message: the fixed one for
        // well-formed XML with the wrong structure, the reader's own for text it cannot accept.
        if (c.structural)
            EXPECT_STREQ(e.what(), "Incorrect format of localization file!");
        else
            EXPECT_STRNE(e.what(), "Incorrect format of localization file!");
        EXPECT_NE(std::string(e.what()), "");
        EXPECT_NE(e.detail().find(c.detail), std::string::npos) << e.detail();
        // rfind with position 0 can match only at the start, so this is a prefix test: the detail
        // has to open with the line number.
        EXPECT_EQ(e.detail().rfind("line ", 0), 0u) << e.detail();
    }
    // A failed load leaves no language selected and none counted, and a lookup then answers with
    // the id itself instead of throwing.
    EXPECT_EQ(direct->GetCurrentLangugeId(), "");
    EXPECT_EQ(direct->GetLanguagesCount(), 0);
    EXPECT_EQ(direct->GetString("ID_OK", "")->stringValue(), "ID_OK");
    if (c.keepsGood) {
        std::vector<std::string> kept;
        // Strings read before the fault stay listed under their language even though the language
        // count is 0, so enumeration is the way to see them.
        direct->EnumStringsForLanguage("en",
                                       [&](const std::string& k, const std::string&) { kept.push_back(k); });
        EXPECT_EQ(kept, std::vector<std::string>{"ID_OK"});
    }

    // The same worksheet met by a manager in the game: an error naming the resource, and no crash.
    world.log().Clear();
    // The log is cleared just before, so the count of exactly one error belongs to this manager
    // and not to the direct load.
    auto* loaded = world.Manager(c.xml);
    EXPECT_EQ(world.log().Count(LogLevel::Error, "LocalizationManager: worksheet 'Sheet': "), 1u);
    EXPECT_EQ(loaded->GetString("ID_OK", "")->stringValue(), "ID_OK");
    // The frames let the manager with the failed worksheet live on for a while, which would expose
    // a crash that comes after loading.
    world.Frames(2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenWorksheetTest,
    ::testing::Values(
        BrokenCase{"WrongRoot", "<localisations><sheet name=\"S\" languages=\"en\"/></localisations>", true,
                   "the root element is <localisations>", false},
        BrokenCase{"WrongSheetElement", "<localizations><page name=\"S\" languages=\"en\"/></localizations>",
                   true, "<page> inside <localizations>, expected <sheet>", false},
        BrokenCase{"WrongStringElement",
                   Worksheet({{"S", "en", kGood + "<str id=\"ID_B\" description=\"d\"/>"}}), true,
                   "<str> inside <sheet>, expected <string>", true},
        BrokenCase{"WrongTranslationElement",
                   Worksheet({{"S", "en", kGood + "<string id=\"ID_B\" description=\"d\"><text/></string>"}}),
                   true, "<text> inside <string>, expected <translation>", true},
        BrokenCase{"SheetWithoutLanguages", "<localizations><sheet name=\"S\"/></localizations>", true,
                   "<sheet> has no attribute 'languages'", false},
        BrokenCase{"SheetWithoutName", "<localizations><sheet languages=\"en\"/></localizations>", true,
                   "<sheet> has no attribute 'name'", false},
        BrokenCase{"StringWithoutId", Worksheet({{"S", "en", kGood + "<string description=\"d\"/>"}}), true,
                   "<string> has no attribute 'id'", true},
        BrokenCase{"StringWithoutDescription", Worksheet({{"S", "en", kGood + "<string id=\"ID_B\"/>"}}),
                   true, "<string> has no attribute 'description'", true},
        BrokenCase{
            "TranslationWithoutLanguage",
            Worksheet({{"S", "en", kGood + "<string id=\"ID_B\" description=\"d\"><translation/></string>"}}),
            true, "<translation> has no attribute 'language'", true},
        BrokenCase{"UndeclaredLanguage", Worksheet({{"S", "en", kGood + Str("ID_B", {{"de", "b"}})}}), true,
                   "language 'de', which no sheet up to here declares", true},
        BrokenCase{"DeclaredInAnotherCase", Worksheet({{"S", "EN", Str("ID_B", {{"en", "b"}})}}), true,
                   "language 'en'", false},
        BrokenCase{"DeclaredOnlyByALaterSheet",
                   Worksheet({{"A", "en", kGood + Str("ID_B", {{"ru", "б"}})}, {"B", "ru", ""}}), true,
                   "language 'ru'", true},
        BrokenCase{"Unclosed", "<localizations><sheet name=\"S\" languages=\"en\">", false, "line 1", false},
        BrokenCase{"MismatchedTags", "<localizations>\n</localization>", false, "line 2", false},
        BrokenCase{"EmptyText", "", false, "line 1", false},
        // Text that is not UTF-8, raw or made by a character reference, stops the load at its line.
        BrokenCase{"InvalidUtf8", Worksheet({{"S", "en", kGood + Str("ID_B", {{"en", "caf\xE9"}})}}), false,
                   "line 5: byte 0xE9 is not UTF-8", false},
        BrokenCase{"InvalidUtf8InAnAttribute",
                   Worksheet({{"S", "en", kGood + Str("ID_\xFF", {{"en", "b"}})}}), false,
                   "line 5: byte 0xFF is not UTF-8", false},
        BrokenCase{"SurrogateReference", Worksheet({{"S", "en", kGood + Str("ID_B", {{"en", "&#xD800;"}})}}),
                   false, "line 5: string 'ID_B' has text that is not UTF-8", true},
        // Texts are checked one by one only where a reference may need it: after harmless ones too.
        BrokenCase{"DecimalSurrogateAfterASafeReference",
                   Worksheet({{"S", "en", kGood + Str("ID_A2", {{"en", "a&#10;b"}}) + Str("ID_B", {{"en", "&#56320;"}})}}),
                   false, "string 'ID_B' has text that is not UTF-8", false},
        BrokenCase{"ReferencePastTheLastCodePoint",
                   Worksheet({{"S", "en", kGood + Str("ID_B", {{"en", "&#x110000;"}})}}), false,
                   "line 5: string 'ID_B' has text that is not UTF-8", true},
        BrokenCase{"SurrogateWithLeadingZeros",
                   Worksheet({{"S", "en", kGood + Str("ID_B", {{"en", "&#x00000000D800;"}})}}), false,
                   "line 5: string 'ID_B' has text that is not UTF-8", true},
        BrokenCase{"SurrogateReferenceInAnId",
                   Worksheet({{"S", "en", kGood + Str("ID_&#xDFFF;", {{"en", "b"}})}}), false,
                   "line 5: attribute 'id' of <string> is not UTF-8", true}),
    test::RowName());

TEST(WorksheetNestingTest, DeeplyNestedElementsInATranslationReadAsTheirText) {
    // Deep enough to exhaust the stack if the text were gathered by recursion.
    const int depth = 200000;
    // Builds 200000 opening tags, the word and as many closing tags: 600000 + 4 + 800000
    // characters in a single translation.
    std::string nested;
    for (int i = 0; i < depth; ++i) nested += "<b>";
    nested += "deep";
    for (int i = 0; i < depth; ++i) nested += "</b>";
    test::TextWorld world;
    auto* m = world.Manager(Worksheet({{"S", "en", Str("ID_DEEP", {{"en", "a" + nested + "z"}})}}));
    // Text before, inside and after the nested elements is joined in document order, and the tags
    // leave no trace.
    EXPECT_EQ(m->GetString("ID_DEEP", "")->stringValue(), "adeepz");
}

// ---------------------------------------------------------------------------------------------------------
// The game's worksheet

std::string GameWorksheet(test::TextWorld& world) {
    auto text = world.engine.resources().LoadText("Localization");
    // A resource that cannot be loaded becomes an empty string, which callers can assert on before
    // they build a manager from it.
    return text ? *text : std::string();
}

// Collects the numbered placeholders of a text. A multiset ignores their order, so a translation
// may move them, but keeps repeats, so "{0} {0}" differs from "{0}".
std::multiset<std::string> FormatArguments(const std::string& text) {
    // Static, so the pattern is compiled once and not again for each of the many texts.
    static const std::regex kArg(R"(\{\d+\})");
    std::multiset<std::string> args;
    // The iterator refers to text without copying it, so text must stay alive through the loop; a
    // default-constructed iterator marks the end.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kArg); it != std::sregex_iterator(); ++it)
        args.insert(it->str());
    return args;
}

TEST(GameWorksheetTest, EveryIdHasAllFourLanguagesWithTheSameFormatArguments) {
    test::TextWorld world;
    std::string xml = GameWorksheet(world);
    ASSERT_FALSE(xml.empty());
    auto* m = world.Manager(xml);
    EXPECT_EQ(world.log().Count(LogLevel::Error, ""), 0u);
    // Asserted, not just expected, because the loop below asks for the languages at indexes 0 to
    // 3.
    ASSERT_EQ(m->GetLanguagesCount(), 4);
    const std::vector<std::string> languages = {"en", "de", "fr", "ru"};
    // The order matters too: the index of a language has to match its place in this list.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->GetLangugeId(i), languages[static_cast<std::size_t>(i)]);

    std::map<std::string, std::map<std::string, std::string>> texts;  // id → language → text
    // Enumeration goes language by language; storing by id first turns that around, so all
    // translations of one id can be compared side by side.
    for (const std::string& lang : languages)
        m->EnumStringsForLanguage(lang,
                                  [&](const std::string& id, const std::string& v) { texts[id][lang] = v; });
    // Keeps the test from passing on nearly nothing: with an empty map the loop below would check
    // no text at all.
    EXPECT_GT(texts.size(), 100u);
    for (const auto& [id, byLanguage] : texts) {
        SCOPED_TRACE(id);
        EXPECT_EQ(id.rfind("ID_", 0), 0u);
        // Only four languages were enumerated, so a size of 4 means none is missing. It has to be
        // an assertion, because at("en") below throws when there is no English text.
        ASSERT_EQ(byLanguage.size(), 4u);
        // English is the reference: the other languages must use the same placeholders, each the
        // same number of times.
        const auto args = FormatArguments(byLanguage.at("en"));
        for (const auto& [lang, text] : byLanguage) {
            EXPECT_FALSE(text.empty()) << lang;
            EXPECT_EQ(FormatArguments(text), args) << lang << ": " << text;
            // Only {n} may use braces: anything else breaks the format call.
            std::string rest = std::regex_replace(text, std::regex(R"(\{\d+\})"), "");
            // The placeholders were cut out first, so a brace still found is a stray one: "{0} of
            // {x" leaves " of {x" and fails.
            EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << lang << ": " << text;
            // "%25" is the URL-encoded percent sign, so finding it in a loaded text means that it
            // was not fully decoded.
            EXPECT_EQ(text.find("%25"), std::string::npos) << lang << ": " << text;
        }
    }
}

TEST(GameWorksheetTest, HoldsTheIdsTheGameAsksForWithTheirArguments) {
    test::TextWorld world;
    auto* m = world.Manager(GameWorksheet(world));
    // These ids need exactly the placeholders listed; a required id that is not in this map must
    // have none.
    const std::map<std::string, std::multiset<std::string>> withArguments = {
        {"ID_COMBO", {"{0}"}},
        {"ID_RADAR_ABILITY_DESCRIPTION", {"{0}"}},
        {"ID_BATTERY_ABILITY_DESCRIPTION", {"{0}", "{1}"}},
        {"ID_HEADSHOT_ABILITY_DESCRIPTION", {"{0}"}},
        {"ID_DAMAGEUP_ABILITY_DESCRIPTION", {"{0}"}},
        {"ID_RECHARGE_ABILITY_DESCRIPTION", {"{0}"}},
        {"ID_ABOUT_TEXT", {"{0}"}},
        {"ID_COMPLETE_CHAPTER_TO_OPEN", {"{0}"}},
        {"ID_RESET_PROGRESS_QUESTION", {"{0}"}},
    };
    // Ids written out in full; the loops below add the families that follow a pattern.
    std::vector<std::string> required = {"ID_WORLD",
                                         "ID_POPAP_NOSTAR",
                                         "ID_ADDED_IN_UPDATES",
                                         "ID_RESET_PROGRESS_WORD",
                                         "ID_WAVE",
                                         "ID_LEVEL",
                                         "ID_CAPACITY",
                                         "ID_CHARGING",
                                         "ID_DISCARGE",
                                         "ID_POWER",
                                         "ID_BEAM_WIDTH",
                                         "ID_ROTATION_SPEED",
                                         "ID_WORLD_NAME_NEIGHBORHOOD",
                                         "ID_WORLD_NAME_CEMETERY",
                                         "ID_WORLD_NAME_TUTORIAL",
                                         "ID_SURVIVAL_NAME",
                                         "ID_COMBO_DOUBLE",
                                         "ID_COMBO_TRIPLE",
                                         "ID_COMBO_MULTI",
                                         "ID_COMBO_MEGA",
                                         "ID_COMBO_ULTRA",
                                         "ID_COMBO_MONSTER",
                                         "ID_TAP_TO_CONTINUE",
                                         "ID_TAP_TO_FINISH_LEVEL",
                                         "ID_TAP_TO_REPAIR",
                                         "ID_DEFEAT",
                                         "ID_LEVEL_COMPLETED",
                                         "ID_WORLD_COMPLETED",
                                         "ID_TUTORIAL_COMPLETED",
                                         "ID_POINTS",
                                         "ID_NEXT",
                                         "ID_RESTART",
                                         "ID_MAIN_MENU",
                                         "ID_UPGRADES",
                                         "ID_PAUSE",
                                         "ID_RESUME",
                                         "ID_MUSIC",
                                         "ID_SOUND",
                                         "ID_SELECT_ABILITY",
                                         "ID_CONFIRM",
                                         "ID_REWARD",
                                         "ID_SECOND_CHANCE_USED",
                                         "ID_UPGRADE_OFFER",
                                         "ID_SURVIVAL_RECORD",
                                         "ID_BATTERY"};
    // Seven abilities with two parts each add 14 ids, such as ID_RADAR_ABILITY_NAME.
    for (const char* ability :
         {"BEACON", "RADAR", "BATTERY", "HEADSHOT", "DAMAGEUP", "SECONDCHANCE", "RECHARGE"})
        for (const char* part : {"_ABILITY_NAME", "_ABILITY_DESCRIPTION"})
            required.push_back(std::string("ID_") + ability + part);
    // Four powers with two parts each add 8 ids, such as ID_POWERUP_KILLALL_NAME.
    for (const char* power : {"KILLALL", "BACKLIGHT", "PARALYZER", "ACCUMULATOR"})
        for (const char* part : {"_NAME", "_DESCRIPTION"})
            required.push_back(std::string("ID_POWERUP_") + power + part);
    // Three delays with two parts each add 6 ids, such as ID_NOTIFICATION_24_TITLE.
    for (const char* hours : {"24", "36", "48"})
        for (const char* part : {"_TITLE", "_TEXT"})
            required.push_back(std::string("ID_NOTIFICATION_") + hours + part);
    // Some ability descriptions are in the list already and get checked twice, which costs a
    // little time and changes nothing.
    for (const auto& [id, args] : withArguments) required.push_back(id);

    for (const char* lang : {"en", "de", "fr", "ru"})
        for (const std::string& id : required) {
            // Names the language and id in any failure below, since the same lines run for every
            // pair.
            SCOPED_TRACE(std::string(lang) + " " + id);
            StringInfoPtr info = m->GetString(id, lang);
            // A lookup that misses still returns an info with the id as its text, and an id
            // without braces would pass the placeholder check. The worksheet name "error" is what
            // gives the miss away.
            EXPECT_NE(info->worksheetName(), "error");
            auto expected = withArguments.count(id) ? withArguments.at(id) : std::multiset<std::string>{};
            EXPECT_EQ(FormatArguments(info->stringValue()), expected) << info->stringValue();
        }
    // The percent texts are written escaped in the file and shown with their sign.
    for (const char* lang : {"en", "de", "fr", "ru"})
        EXPECT_NE(m->GetString("ID_DAMAGEUP_ABILITY_DESCRIPTION", lang)->stringValue().find('%'),
                  std::string::npos);
}

struct GameStartCase {
    const char* label;
    // Null means that no language was ever saved, which differs from a saved one the worksheet
    // does not declare.
    const char* stored;
    SystemLanguage device;
    const char* expected;
};

class GameStartLanguageTest : public ::testing::TestWithParam<GameStartCase> {};

TEST_P(GameStartLanguageTest, TheGamesManagerStartsInTheRightLanguage) {
    const GameStartCase& c = GetParam();
    test::TextWorld world;
    // The saved choice and the device language must both be in place before the manager is
    // created, because it picks its language while starting.
    if (c.stored) world.engine.settings().SetString("currentLangugeId", c.stored);
    world.engine.app().SetDeviceLanguage(c.device);
    LocalizationManager* m = CreateGameLocalizationManager(world.engine);
    EXPECT_EQ(m->GetCurrentLangugeId(), c.expected);
    // The chosen language is written back to the settings, also when it came from the device or
    // replaced a saved one that no longer exists.
    EXPECT_EQ(world.engine.settings().GetString("currentLangugeId"), c.expected);
    // Being in this scene is what lets the manager outlive the loading and unloading of the
    // others.
    EXPECT_EQ(m->gameObject().scene()->name(), "DontDestroyOnLoad");
    EXPECT_EQ(LocalizationManager::Instance(), m);
}

// A saved language wins over the device's. Without one, a device language the worksheet holds is
// used, and any other gives English. A saved "it" is not declared and leads to English as well,
// not to the German of the device.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameStartLanguageTest,
    ::testing::Values(GameStartCase{"GermanDevice", nullptr, SystemLanguage::German, "de"},
                      GameStartCase{"RussianDevice", nullptr, SystemLanguage::Russian, "ru"},
                      GameStartCase{"FrenchDevice", nullptr, SystemLanguage::French, "fr"},
                      GameStartCase{"JapaneseDevice", nullptr, SystemLanguage::Japanese, "en"},
                      GameStartCase{"TraditionalChineseDevice", nullptr, SystemLanguage::ChineseTraditional,
                                    "en"},
                      GameStartCase{"StoredChoiceWins", "fr", SystemLanguage::German, "fr"},
                      GameStartCase{"StoredChoiceNoLongerDeclared", "it", SystemLanguage::German, "en"}),
    test::RowName());

TEST(GameWorksheetTest, APlayersChoiceSticksAcrossStarts) {
    test::TextWorld world;
    world.engine.app().SetDeviceLanguage(SystemLanguage::German);
    LocalizationManager* first = CreateGameLocalizationManager(world.engine);
    // Makes sure that the choice below is a real change, from "de" to "ru".
    ASSERT_EQ(first->GetCurrentLangugeId(), "de");
    first->SetLanguage("ru");

    // A new start: the same stored settings, a fresh process state and a new manager.
    world.engine.DestroyImmediate(&first->gameObject());
    statics::ResetAll();
    LocalizationManager* second = CreateGameLocalizationManager(world.engine);
    // The device is still set to German, so "ru" can only have come from the stored settings.
    EXPECT_EQ(second->GetCurrentLangugeId(), "ru");
    EXPECT_EQ(second->GetString("ID_WAVE", "")->stringValue(), "Волна");
}

TEST(GameWorksheetTest, ASceneGivesTheManagerItsSettingsBeforeItLoads) {
    test::TextWorld world;
    world.engine.app().SetDeviceLanguage(SystemLanguage::French);
    // The scene spells out the manager's settings. They have to be applied before it loads its
    // worksheet, because the file name, the language rule and the handling of ids all affect that
    // load.
    world.engine.RegisterSceneSource("Boot", R"({ "objects": [ { "name": "Localization", "components": [
        { "type": "LocalizationManager", "localizationFile": "Localization", "saveLanguage": true,
          "trySystemLanguageAsDefault": true, "defaultLanguage": "en", "urlDecodeStrings": true,
          "debugErrorOnDuplicates": true, "setDoNotDestroyOnLoad": true, "idsProcessingMode": "Uppercase" } ] } ] })");
    ASSERT_TRUE(world.engine.LoadScene("Boot"));
    EXPECT_EQ(world.log().Count(LogLevel::Error, ""), 0u);
    auto* m = LocalizationManager::Instance();
    ASSERT_NE(m, nullptr);
    // Shows that the instance is the one from the scene and not a manager created some other way.
    EXPECT_EQ(m->gameObject().name(), "Localization");
    EXPECT_EQ(m->GetCurrentLangugeId(), "fr");
    // The lower-case id works because the Uppercase mode turns "id_wave" into "ID_WAVE" for the
    // lookup.
    EXPECT_EQ(m->GetString("id_wave", "")->stringValue(), "Vague");
    EXPECT_TRUE(world.engine.UnloadSceneAsync("Boot"));
    world.Frames(2);
    // Its scene is gone, and the frames have given any pending destruction time to happen, yet the
    // same manager remains, as setDoNotDestroyOnLoad asks.
    EXPECT_EQ(LocalizationManager::Instance(), m);
}

// A game that reloads its worksheet (a language pack, a content update) holds the latest one's texts, not one
// set per load; a load whose handles are all gone leaves nothing behind.
TEST(GameWorksheetTest, ReloadingTheWorksheetDoesNotGrowTheHeap) {
    test::TextWorld world;
    LocalizationManager* m = CreateGameLocalizationManager(world.engine);
    const std::string xml = GameWorksheet(world);
    ASSERT_FALSE(xml.empty());
    // One reload comes before the measurement, so memory that is taken once and then kept is
    // already part of the baseline.
    m->LoadFromText(xml);
    // Cleared before the baseline is taken, so messages left from the setup do not count in it.
    world.log().Clear();
    const std::size_t before = HeapInUse();
    constexpr int kReloads = 100;
    for (int i = 0; i < kReloads; ++i) m->LoadFromText(xml);
    // The check below adds to before instead of subtracting from after, since the sizes are
    // unsigned and a heap that shrank would wrap. For a worksheet of 50000 bytes the limit is
    // 100000 bytes of growth, while a hundred loads kept at about that size each would add
    // 10000000.
    const std::size_t after = HeapInUse();
    // One load takes about twice the worksheet's text; kept loads would add that a hundred times over.
    EXPECT_LT(after, before + 2 * xml.size())
        << kReloads << " reloads of a " << xml.size() << "-byte worksheet grew the heap by "
        << (after - before) << " bytes";
    // The texts must still be readable after the last reload, so freeing the older loads has not
    // taken the current one with it.
    EXPECT_EQ(m->GetString("ID_WAVE", "")->stringValue(), "Wave");
}

}  // namespace
}  // namespace nb
