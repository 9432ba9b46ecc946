// The localization manager: lookups, language order, duplicates, escapes, start language and switching.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/settings.h"
#include "support/rows.h"
#include "text_support.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

using test::Str;
using test::Worksheet;

// Builds localization managers from small in-memory worksheets and checks their lookups, language
// choices and logged lines. Tests work in fresh TextWorlds, and Manager() runs the configure
// callback while the object is still inactive, so options such as the id mode or default language
// are set when Awake loads the sheet and picks the start language. The tests then call the manager
// and compare its records, the captured log or the stored settings. Table-driven parts feed case
// structs into one shared test body, and LanguageSpy collects the announced languages.
const std::string kLookupSheet =
    Worksheet({{"Main", "en,ru",
                Str("ID_LEVEL", {{"en", "Level"}, {"ru", "Уровень"}}, "level word") +
                    Str("ID_ONLY_EN", {{"en", "Only"}}) + Str("id_lower", {{"en", "lower"}})}});

struct LookupCase {
    const char* label;
    // How the id is changed before the lookup: as given, to upper case or to lower case.
    IDSProcessing mode;
    const char* id;
    // An empty string asks for the current language, which is English in these cases; another
    // value is matched to a declared id without regard to case.
    const char* language;
    // For a missing string these are the id that was looked up, "error" and "ID Not found", so a
    // caller still gets a text it can show.
    const char *value, *sheet, *description;
    const char* warning;  // nullptr: nothing logged
};

// Adds nothing to the gtest base; the name ties the test body to the case table below.
class LookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, GivesTheRecordOrTheNotFoundRecord) {
    const LookupCase& c = GetParam();
    test::TextWorld world;
    auto* m = world.Manager(kLookupSheet, [&](LocalizationManager& lm) { lm.idsProcessingMode = c.mode; });
    // Drops what loading has logged, so the counts below cover the lookup alone.
    world.log().Clear();

    StringInfoPtr info = m->GetString(c.id, c.language);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->stringValue(), c.value);
    EXPECT_EQ(info->worksheetName(), c.sheet);
    EXPECT_EQ(info->description(), c.description);
    EXPECT_EQ(info->scaleMultiplier(), 1.0f);
    if (c.warning) {
        // Counts entries of all levels, so an additional info or error line fails the case too.
        EXPECT_EQ(world.log().entries().size(), 1u);
        EXPECT_TRUE(world.log().Has(LogLevel::Warning, c.warning));
    } else {
        EXPECT_TRUE(world.log().entries().empty());
    }
}

// The id is cut at the first plus before the lookup: "ID_A+B" searches for "ID_A", and the warning
// names both forms. "+X" is cut to an empty id and still warns, while an id that was empty from
// the start gives the quiet "empty string" record. ID_ONLY_EN asked for in Russian is not found,
// because a missing translation does not fall back to English. The case modes act on the id alone:
// "id_level+1" finds "ID_LEVEL" under Uppercase.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupTest,
    ::testing::Values(
        LookupCase{"Current", IDSProcessing::NoProcessing, "ID_LEVEL", "", "Level", "Main", "level word",
                   nullptr},
        LookupCase{"PlusSuffixIsCut", IDSProcessing::NoProcessing, "ID_LEVEL+2", "", "Level", "Main",
                   "level word", nullptr},
        LookupCase{"CodeIgnoresCase", IDSProcessing::NoProcessing, "ID_LEVEL", "RU", "Уровень", "Main",
                   "level word", nullptr},
        LookupCase{
            "NoTranslationInThatLanguage", IDSProcessing::NoProcessing, "ID_ONLY_EN", "ru", "ID_ONLY_EN",
            "error", "ID Not found",
            "LocalizationManager - string not found! String ID:ID_ONLY_EN (original string id:ID_ONLY_EN)."},
        LookupCase{
            "UnknownLanguageCode", IDSProcessing::NoProcessing, "ID_LEVEL", "de", "ID_LEVEL", "error",
            "ID Not found",
            "LocalizationManager - string not found! String ID:ID_LEVEL (original string id:ID_LEVEL)."},
        LookupCase{"MissingWithSuffix", IDSProcessing::NoProcessing, "ID_A+B", "", "ID_A", "error",
                   "ID Not found",
                   "LocalizationManager - string not found! String ID:ID_A (original string id:ID_A+B)."},
        LookupCase{"LeadingPlusLooksUpTheEmptyId", IDSProcessing::NoProcessing, "+X", "", "", "error",
                   "ID Not found",
                   "LocalizationManager - string not found! String ID: (original string id:+X)."},
        LookupCase{"EmptyId", IDSProcessing::NoProcessing, "", "", "", "", "empty string", nullptr},
        LookupCase{
            "IdsAreCaseSensitive", IDSProcessing::NoProcessing, "id_level", "", "id_level", "error",
            "ID Not found",
            "LocalizationManager - string not found! String ID:id_level (original string id:id_level)."},
        LookupCase{"Uppercase", IDSProcessing::Uppercase, "id_level+1", "", "Level", "Main", "level word",
                   nullptr},
        LookupCase{"Lowercase", IDSProcessing::Lowercase, "ID_LOWER", "", "lower", "Main", "d", nullptr}),
    test::RowName());

TEST(LocalizationManagerTest, AFoundRecordIsSharedAndKeepsItsLanguageAfterASwitch) {
    test::TextWorld world;
    auto* m = world.Manager(kLookupSheet);
    StringInfoPtr en = m->GetString("ID_LEVEL", "");
    // Compares the handles, not the texts: a repeated lookup must give the same record, not an
    // equal copy.
    EXPECT_EQ(m->GetString("ID_LEVEL", ""), en);
    m->SetLanguage("ru");
    // The record belongs to the language it was looked up in. Code that shows the current language
    // therefore has to call GetString again after a switch.
    EXPECT_EQ(en->stringValue(), "Level");
    EXPECT_EQ(m->GetString("ID_LEVEL", "")->stringValue(), "Уровень");
}

// A handle keeps its load: what it points at must stay where it is through a later load and the manager's
// end (the sanitizer build would see a record that went away).
TEST(LocalizationManagerTest, ARecordOutlivesALaterLoadAndItsManager) {
    test::TextWorld world;
    auto* m = world.Manager(kLookupSheet);
    StringInfoPtr first = m->GetString("ID_LEVEL", "");
    // Neither this text nor the first one is read yet. Both are made after the later load and the
    // manager's end, so the handle has to keep alive whatever a first read needs.
    StringInfoPtr russian = m->GetString("ID_LEVEL", "ru");
    // The second load replaces the first, so the same id now gives a new record, while the old
    // handles keep their own data.
    m->LoadFromText(Worksheet({{"Other", "en", Str("ID_LEVEL", {{"en", "Stage"}}, "new word")}}));
    EXPECT_EQ(m->GetString("ID_LEVEL", "")->stringValue(), "Stage");
    EXPECT_NE(m->GetString("ID_LEVEL", ""), first);
    // Removes the manager at once and not at the end of the frame; m must not be used after this
    // line.
    world.engine.DestroyImmediate(&m->gameObject());
    EXPECT_EQ(first->stringValue(), "Level");
    EXPECT_EQ(first->worksheetName(), "Main");
    EXPECT_EQ(first->description(), "level word");
    EXPECT_EQ(russian->stringValue(), "Уровень");
}

// A text is made on its first read; readers on several threads racing to that first read must all get
// the one string, and it must read the same to every one of them.
TEST(LocalizationManagerTest, ReadersRacingToTheFirstReadShareOneText) {
    test::TextWorld world;
    auto* m = world.Manager(kLookupSheet);
    // Covers the current language, asked for with an empty code, and a language named outright.
    for (const char* language : {"", "ru"}) {
        SCOPED_TRACE(language);
        // Takes the handle without reading its text. A read here would make the string before the
        // threads start, and there would be no race left to test.
        StringInfoPtr info = m->GetString("ID_LEVEL", language);
        // Holds the readers back until all four exist, so that their first reads fall as close
        // together as possible.
        std::atomic<bool> go{false};
        // Sized before the threads start, so the vector does not move. Each reader writes its own
        // slot, and the slots are read after the joins, so no lock is needed.
        std::vector<const std::string*> seen(4);
        std::vector<std::thread> readers;
        // The index is captured by value because the loop goes on changing i while the threads
        // run; a reference would send readers to wrong slots.
        for (std::size_t i = 0; i < seen.size(); ++i)
            readers.emplace_back([&, i] {
                while (!go.load()) {
                }
                seen[i] = &m->GetString("ID_LEVEL", language)->stringValue();
            });
        go = true;
        for (std::thread& t : readers) t.join();
        // Compares addresses: two equal strings made by two threads would fail here.
        for (const std::string* s : seen) EXPECT_EQ(s, &info->stringValue());
        EXPECT_EQ(info->stringValue(), *language ? "Уровень" : "Level");
        // The description belongs to the string id and not to a translation, so records of
        // different languages refer to the same object.
        EXPECT_EQ(&info->description(), &m->GetString("ID_LEVEL", "ru")->description());
    }
}

struct OrderCase {
    const char* label;
    // One entry per sheet, written into that sheet's languages attribute unchanged.
    std::vector<std::string> sheetLanguages;
    std::vector<std::string> order;
};

class LanguageOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LanguageOrderTest, FollowsTheFirstDeclarationAcrossSheets) {
    const OrderCase& c = GetParam();
    std::vector<test::SheetSpec> sheets;
    // Names the sheets S0, S1 and so on; they hold no strings, since the declarations alone set
    // the order.
    for (std::size_t i = 0; i < c.sheetLanguages.size(); ++i)
        sheets.push_back({"S" + std::to_string(i), c.sheetLanguages[i], ""});
    test::TextWorld world;
    auto* m = world.Manager(Worksheet(sheets));
    // Stops the test when the count differs, because GetLangugeId throws for an index past the
    // end.
    ASSERT_EQ(m->GetLanguagesCount(), static_cast<int>(c.order.size()));
    for (std::size_t i = 0; i < c.order.size(); ++i)
        EXPECT_EQ(m->GetLangugeId(static_cast<int>(i)), c.order[i]);
    EXPECT_EQ(m->GetCurrentLangugeId(), c.order.front());
}

// A language takes its place where it is first declared: "en,ru" followed by "ru,de" gives en, ru,
// de. The list is split at commas and the pieces are not trimmed, so "en, ru" declares " ru" with
// its blank, and "en,,ru" declares an empty id at index 1.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageOrderTest,
                         ::testing::Values(OrderCase{"TwoSheets", {"en,ru", "ru,de"}, {"en", "ru", "de"}},
                                           OrderCase{"BlanksAreKept", {"en, ru"}, {"en", " ru"}},
                                           OrderCase{"EmptyPieceIsAnId", {"en,,ru"}, {"en", "", "ru"}},
                                           OrderCase{"RepeatsAddNothing", {"en,en", "en"}, {"en"}}),
                         test::RowName());

TEST(LocalizationManagerTest, ALaterTranslationReplacesTheEarlierAndOnlyTheFlagDecidesTheError) {
    // The flag decides whether the error is logged; the outcome of the lookup must be the same
    // with it on or off.
    for (bool report : {true, false}) {
        for (bool acrossSheets : {false, true}) {
            SCOPED_TRACE(std::string(report ? "reported" : "silent") +
                         (acrossSheets ? ", across sheets" : ""));
            std::string first = Str("ID_X", {{"en", "first"}}), second = Str("ID_X", {{"en", "second"}});
            std::string xml = acrossSheets ? Worksheet({{"A", "en", first}, {"B", "en", second}})
                                           : Worksheet({{"A", "en", first + second}});
            test::TextWorld world;
            auto* m =
                world.Manager(xml, [&](LocalizationManager& lm) { lm.debugErrorOnDuplicates = report; });
            EXPECT_EQ(m->GetString("ID_X", "")->stringValue(), "second");
            // The whole record is replaced, so the worksheet name also comes from the later sheet.
            EXPECT_EQ(m->GetString("ID_X", "")->worksheetName(), acrossSheets ? "B" : "A");
            EXPECT_EQ(
                world.log().Count(LogLevel::Error, "Localization manager - string duplicate! String id:ID_X"),
                report ? 1u : 0u);
            // The line of the second translation, so the worksheet's author can find it.
            const std::string where = std::string("String id:ID_X (line ") + (acrossSheets ? "7" : "5") + ")";
            EXPECT_EQ(world.log().Count(LogLevel::Error, where), report ? 1u : 0u);
            // Both translations fall under one id, so the duplicate must not be counted as another
            // string.
            EXPECT_EQ(m->GetStringsCount(), 1);
        }
    }
}

struct EscapeCase {
    const char* xmlText;
    // Value for urlDecodeStrings. XML entities are resolved whether it is on or off, since that is
    // the parser's work.
    bool decode;
    const char* shown;
};

TEST(LocalizationManagerTest, PercentEscapesAndXmlEntities) {
    // The order of replacement matters: "%253D" first becomes "%3D" and then "=", so the percent
    // escape is handled before the others. Hex letters must be upper case, so "%3d" stays, and a
    // lone "%" is kept. Text inside nested elements and CDATA is joined in document order, which
    // turns a, bold and <c> into "abold<c>".
    const EscapeCase cases[] = {
        {"50%25 %3D half", true, "50% = half"},
        {"50%25 %3D half", false, "50%25 %3D half"},
        {"%253D", true, "="},
        {"a%23b%2Fc", true, "a#b/c"},
        {"%3d stays", true, "%3d stays"},
        {"100%", true, "100%"},
        {"Tom &amp; Jerry &lt;3", true, "Tom & Jerry <3"},
        {"a<b>bold</b><![CDATA[<c>]]>", true, "abold<c>"},
        {"<b>50%25</b> off", true, "50% off"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.xmlText);
        test::TextWorld world;
        auto* m = world.Manager(Worksheet({{"S", "en", Str("ID_T", {{"en", c.xmlText}})}}),
                                [&](LocalizationManager& lm) { lm.urlDecodeStrings = c.decode; });
        EXPECT_EQ(m->GetString("ID_T", "")->stringValue(), c.shown);
    }
}

TEST(LocalizationManagerTest, NodesOtherThanElementsAndStringsWithAnEmptyIdAreSkipped) {
    // Puts a declaration, comments, loose text and a processing instruction between the elements.
    // The string with the empty id holds an element that is no translation, so it also shows that
    // the content of a skipped string raises no error.
    const std::string xml = R"(<?xml version="1.0"?>
<!-- a note for translators -->
<localizations>
  text between sheets <?editor keep?>
  <sheet name="S" languages="en"><!-- c -->
    <string id="" description="unused"><anything/></string>
    <string id="ID_A" description="d"> <!-- c --> <translation language="en">A</translation></string>
  </sheet>
</localizations>)";
    test::TextWorld world;
    auto* m = world.Manager(xml, [](LocalizationManager& lm) { lm.debugLogLoadedStrings = true; });
    // An empty fragment matches any message, so this means no errors at all.
    EXPECT_EQ(world.log().Count(LogLevel::Error, ""), 0u);
    EXPECT_EQ(m->GetString("ID_A", "")->stringValue(), "A");
    EXPECT_EQ(m->GetStringsCount(), 1);
    EXPECT_TRUE(world.log().Has(LogLevel::Info, "LocalizationManager string loaded. String :ID_A=A"));
    // One line for ID_A and none for the skipped string.
    EXPECT_EQ(world.log().Count(LogLevel::Info, "LocalizationManager string loaded."), 1u);
}

TEST(LocalizationManagerTest, EnumeratesALanguageInWorksheetOrderByItsExactId) {
    test::TextWorld world;
    auto* m = world.Manager(Worksheet({{"S", "en,RU",
                                        Str("ID_B", {{"en", "b"}}) + Str("ID_A", {{"en", "a"}, {"RU", "а"}}) +
                                            Str("ID_B", {{"en", "b2"}})}}));
    std::vector<std::string> seen;
    m->EnumStringsForLanguage(
        "en", [&](const std::string& k, const std::string& v) { seen.push_back(k + "=" + v); });
    // ID_B keeps the place of its first appearance but has the later text, so a duplicate replaces
    // the value without moving the entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"ID_B=b2", "ID_A=a"}));
    // Enumeration needs the id exactly as declared, here "RU". Callers with a code in another case
    // can get the declared spelling from GetLanguageId first.
    EXPECT_THROW(m->EnumStringsForLanguage("ru", [](const std::string&, const std::string&) {}),
                 std::out_of_range);
    // The result is a pointer that is null for an unknown language, so it is tested before it is
    // read.
    EXPECT_EQ(m->GetLanguageId("ru") ? *m->GetLanguageId("ru") : "none", "RU");
    EXPECT_EQ(m->GetLanguageId("de"), nullptr);
    // Two languages are declared, so 1 is the last valid index.
    EXPECT_THROW(m->GetLangugeId(2), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------------------
// Switching

const std::string kThreeLanguages =
    Worksheet({{"S", "en,ru,de", Str("ID_HELLO", {{"en", "Hello"}, {"ru", "Привет"}, {"de", "Hallo"}})}});

TEST(LocalizationManagerTest, NextAndPreviousWrapAndNotifyOncePerStep) {
    struct Step {
        const char* start;
        bool next;
        const char* result;
    };
    // Both ends of the list are covered: from de, the last, next goes to en, and from en, the
    // first, previous goes to de.
    for (const Step& s :
         {Step{"en", true, "ru"}, Step{"de", true, "en"}, Step{"en", false, "de"}, Step{"ru", false, "en"}}) {
        SCOPED_TRACE(std::string(s.start) + (s.next ? " next" : " prev"));
        test::TextWorld world;
        auto* m = world.Manager(kThreeLanguages, [](LocalizationManager& lm) { lm.saveLanguage = true; });
        // Done before the spy subscribes, because SetLanguage announces as well and would add an
        // entry to spy.seen.
        m->SetLanguage(s.start);
        test::LanguageSpy spy(*m);
        s.next ? m->SetNextLanguage() : m->SetPrevLanguage();
        EXPECT_EQ(spy.seen, std::vector<std::string>{s.result});
        EXPECT_EQ(m->GetCurrentLangugeId(), s.result);
        // With saveLanguage on, a step also stores the new language, which a later start can then
        // pick up.
        EXPECT_EQ(world.engine.settings().GetString("currentLangugeId"), s.result);
    }
}

TEST(LocalizationManagerTest, SetLanguageIgnoresCaseAndNotifiesEvenWithoutAChange) {
    test::TextWorld world;
    auto* m = world.Manager(kThreeLanguages);
    test::LanguageSpy spy(*m);
    m->SetLanguage("DE");
    m->SetLanguage("de");
    // Listeners receive the declared spelling "de" even when the caller passed "DE".
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"de", "de"}));
    EXPECT_EQ(m->GetString("ID_HELLO", "")->stringValue(), "Hallo");
    EXPECT_FALSE(world.engine.settings().HasKey("currentLangugeId"));  // saveLanguage is off by default
}

TEST(LocalizationManagerTest, AnUnknownLanguageThrowsAndChangesNothing) {
    test::TextWorld world;
    auto* m = world.Manager(kThreeLanguages);
    m->SetLanguage("ru");
    test::LanguageSpy spy(*m);
    EXPECT_THROW(m->SetLanguage("fr"), LocalizationArgumentError);
    // Here an empty code is an error, unlike in GetString, where it stands for the current
    // language.
    EXPECT_THROW(m->SetLanguage(""), std::invalid_argument);
    // The check comes before any change: no announcement goes out, and Russian stays current.
    EXPECT_TRUE(spy.seen.empty());
    EXPECT_EQ(m->GetCurrentLangugeId(), "ru");
    EXPECT_EQ(m->GetString("ID_HELLO", "")->stringValue(), "Привет");
}

TEST(LocalizationManagerTest, ADeclaredUpperCaseIdIsFoundByAnyCaseButTranslationsMustMatchExactly) {
    test::TextWorld world;
    auto* m = world.Manager(Worksheet({{"S", "EN", Str("ID_A", {{"EN", "A"}})}}));
    m->SetLanguage("en");
    EXPECT_EQ(m->GetCurrentLangugeId(), "EN");
    EXPECT_TRUE(m->HasLanguage("en"));
    // The sheet declares "EN" but the translation says "en", so loading fails. Ignoring case is a
    // service to callers, not to worksheets.
    EXPECT_THROW(m->LoadFromText(Worksheet({{"S", "EN", Str("ID_A", {{"en", "A"}})}})),
                 LocalizationFormatError);
}

// ---------------------------------------------------------------------------------------------------------
// Start language

struct StartCase {
    const char* label;
    bool saveLanguage, tryDevice;
    const char* stored;  // nullptr: nothing stored
    SystemLanguage device;
    const char* defaultLanguage;
    const char* expected;  // "" : no language (the default is missing too)
    // The digit after GetStartLanguage tells which source was used: 0 for the stored language, 1
    // for the device, 2 for the default. The text after it is the candidate, logged even when the
    // worksheet does not declare it.
    const char* logLine;
};

class StartLanguageTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartLanguageTest, FollowsStoredThenDeviceThenDefault) {
    const StartCase& c = GetParam();
    test::TextWorld world;
    // The stored value and the device language must be in place before Manager(), because the
    // start language is chosen while the manager wakes.
    if (c.stored) world.engine.settings().SetString("currentLangugeId", c.stored);
    world.engine.app().SetDeviceLanguage(c.device);
    auto* m = world.Manager(Worksheet({{"S", "en,de,fr,ru", Str("ID_A", {{"en", "A"}, {"fr", "Á"}})}}),
                            [&](LocalizationManager& lm) {
                                lm.saveLanguage = c.saveLanguage;
                                lm.trySystemLanguageAsDefault = c.tryDevice;
                                lm.defaultLanguage = c.defaultLanguage;
                            });
    EXPECT_EQ(m->GetCurrentLangugeId(), c.expected);
    EXPECT_TRUE(world.log().Has(LogLevel::Info, c.logLine));
    // With no usable language the index is -1 and lookups answer with the id, although the sheet
    // does hold ID_A.
    if (std::string(c.expected).empty()) {
        EXPECT_EQ(m->currentLanguageIndex(), -1);
        EXPECT_EQ(m->GetString("ID_A", "")->stringValue(), "ID_A");
        EXPECT_EQ(world.log().Count(LogLevel::Error,
                                    "worksheet 'Sheet': LocalizationManager - the worksheet has no "
                                    "language 'xx'"),
                  1u);
    }
    // The language in use is written back, so an undeclared stored "xx" is replaced by "en".
    if (c.saveLanguage && *c.expected) {
        EXPECT_EQ(world.engine.settings().GetString("currentLangugeId"), c.expected);
    }
    // With saving off, the manager neither adds the key nor removes one that was there.
    if (!c.saveLanguage) {
        EXPECT_EQ(world.engine.settings().HasKey("currentLangugeId"), c.stored != nullptr);
    }
}

// One source is chosen, and if its language is undeclared the default follows directly. A stored
// "xx" therefore gives "en" and not the device's French, though French is declared. Device codes
// are upper case and still match: "FR" selects "fr".
INSTANTIATE_TEST_SUITE_P(
    Cases, StartLanguageTest,
    ::testing::Values(StartCase{"StoredBeatsDevice", true, true, "de", SystemLanguage::French, "en", "de",
                                "GetStartLanguage0 - de"},
                      StartCase{"StoredButUndeclared", true, true, "xx", SystemLanguage::French, "en", "en",
                                "GetStartLanguage0 - xx"},
                      StartCase{"StoredIgnoredWithoutSaving", false, true, "de", SystemLanguage::French, "en",
                                "fr", "GetStartLanguage1 - FR"},
                      StartCase{"DeviceWhenNothingStored", true, true, nullptr, SystemLanguage::Russian, "en",
                                "ru", "GetStartLanguage1 - RU"},
                      StartCase{"SimplifiedChineseIsEnglish", true, true, nullptr,
                                SystemLanguage::ChineseSimplified, "fr", "en", "GetStartLanguage1 - EN"},
                      StartCase{"UndeclaredDeviceLanguage", true, true, nullptr, SystemLanguage::Japanese,
                                "fr", "fr", "GetStartLanguage1 - JA"},
                      StartCase{"DefaultWhenNothingApplies", false, false, nullptr, SystemLanguage::Russian,
                                "fr", "fr", "GetStartLanguage2 - fr"},
                      StartCase{"DefaultMissingToo", false, false, nullptr, SystemLanguage::Russian, "xx", "",
                                "GetStartLanguage2 - xx"}),
    test::RowName());

TEST(LocalizationManagerTest, DeviceLanguagesMapToTwoLetterCodes) {
    // These are the manager's own codes and do not all follow ISO 639-1: Belarusian gives BY. Both
    // specific Chinese variants and an unknown device give EN, while plain Chinese gives ZH. A
    // worksheet has to declare a matching id for the device language to be picked.
    const std::pair<SystemLanguage, const char*> cases[] = {
        {SystemLanguage::Afrikaans, "AF"},
        {SystemLanguage::Belarusian, "BY"},
        {SystemLanguage::Chinese, "ZH"},
        {SystemLanguage::English, "EN"},
        {SystemLanguage::German, "DE"},
        {SystemLanguage::Hebrew, "IW"},
        {SystemLanguage::Indonesian, "IN"},
        {SystemLanguage::SerboCroatian, "SH"},
        {SystemLanguage::Ukrainian, "UK"},
        {SystemLanguage::Vietnamese, "VI"},
        {SystemLanguage::ChineseSimplified, "EN"},
        {SystemLanguage::ChineseTraditional, "EN"},
        {SystemLanguage::Unknown, "EN"},
    };
    test::TextWorld world;
    auto* m = world.Manager(kThreeLanguages);
    for (const auto& [language, code] : cases) {
        // Changed after the manager has loaded: the code is worked out from the device at the
        // call, not kept from the start.
        world.engine.app().SetDeviceLanguage(language);
        EXPECT_EQ(m->GetTwoLetterLaguageCode(), code) << SystemLanguageName(language);
    }
}

TEST(LocalizationManagerTest, AManagerWithoutAWorksheetAnswersWithIds) {
    test::TextWorld world;
    // Added with no localizationFile, so Awake has nothing to load; the manager must stay usable
    // and not throw.
    auto* m = world.Add<LocalizationManager>("Bare");
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "no worksheet is set"));
    EXPECT_FALSE(m->Initialized());
    EXPECT_EQ(m->GetLanguagesCount(), 0);
    EXPECT_EQ(m->GetString("ID_WORLD", "")->stringValue(), "ID_WORLD");
    EXPECT_EQ(m->GetCurrentLangugeId(), "");
    // With a count of zero there is nothing to wrap around, so the call ends in a warning.
    m->SetNextLanguage();
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "no languages to switch between"));
}

}  // namespace
}  // namespace nb
