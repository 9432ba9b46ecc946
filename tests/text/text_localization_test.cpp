// Localized labels: the first-frame lookup, language changes, several ids, displays, tokens and teardown.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui.h"
#include "text/text_localization.h"
#include "text/text_tokens.h"
#include "text_support.h"

namespace nb {
namespace {

using test::Str;
using test::Worksheet;

// Checks the path from a string id in a label's display text, through the worksheet lookup and
// token substitution, back to the display. The fixture owns a world and a manager with English and
// German strings, and its labels start out showing their id, which the first frame replaces with
// the translation. After that, language changes, id writes and token changes reach the display at
// once, without another frame. Options such as hasTextId therefore have to be set between creating
// the label and running the first frame. The last two tests skip the fixture because they need a
// world without a prepared manager.
class TextLocalizationTest : public ::testing::Test {
protected:
    test::TextWorld world;
    // Built through `world`, so it must stay declared after it: members are initialized in
    // declaration order. ID_LEVEL and ID_KILLS read the same in both languages, which lets the
    // token tests tell a token's effect from a translation's.
    LocalizationManager* manager =
        world.Manager(Worksheet({{"UI", "en,de",
                                  Str("ID_WORLD", {{"en", "World"}, {"de", "Welt"}}) +
                                      Str("ID_WAVE", {{"en", "Wave"}, {"de", "Welle"}}) +
                                      Str("ID_LEVEL", {{"en", "Level"}, {"de", "Level"}}) +
                                      Str("ID_KILLS", {{"en", "Kills: KILLS"}, {"de", "Kills: KILLS"}})}}));

    // A label object with a UI text showing `text`, and its localization component (first frame not run yet).
    TextLocalization* Label(const std::string& text, Text** display = nullptr) {
        GameObject* g = world.Object("Label");
        auto* t = g->AddComponent<Text>();
        // Written before the localization component is added, because this text is what the first
        // frame takes as the id.
        t->text = text;
        if (display) *display = t;
        return g->AddComponent<TextLocalization>();
    }
    // Reads the display component rather than stringValue(), so a text that was computed but never
    // shown would fail the test.
    static std::string Shown(TextLocalization* label) {
        return label->gameObject().GetComponent<Text>()->text;
    }
};

TEST_F(TextLocalizationTest, ALabelShowsItsIdsTextOnTheFirstFrameAndFollowsTheLanguage) {
    TextLocalization* label = Label("ID_WORLD");
    EXPECT_EQ(Shown(label), "ID_WORLD");
    world.Frame();
    EXPECT_EQ(Shown(label), "World");
    EXPECT_EQ(label->stringValue(), "World");
    EXPECT_EQ(label->TextID(), std::optional<std::string>("ID_WORLD"));
    manager->SetLanguage("de");
    EXPECT_EQ(Shown(label), "Welt");
    // With two languages, the one after "de" wraps round to "en".
    manager->SetNextLanguage();
    EXPECT_EQ(Shown(label), "World");
}

TEST_F(TextLocalizationTest, WithoutHasTextIdAnUnsetLabelIsEmptied) {
    TextLocalization* label = Label("Placeholder");
    // Must be cleared before the first frame. The display text is then not taken as an id, so
    // "Placeholder" is wiped instead of being looked up, and no missing-string warning appears.
    label->hasTextId = false;
    world.Frame();
    EXPECT_EQ(Shown(label), "");
    EXPECT_EQ(label->TextID(), std::optional<std::string>(""));
    EXPECT_EQ(world.Warnings("string not found"), 0u);
}

TEST_F(TextLocalizationTest, SeveralIdsAreJoinedByLineBreaksAndTheIdBecomesEmpty) {
    TextLocalization* label = Label("ID_WORLD");
    world.Frame();
    // The padded " ID_WAVE " still resolves, so ids in the list are trimmed like a single one.
    label->SetMultipleTextIDs({"ID_WORLD", " ID_WAVE ", "ID_LEVEL"});
    EXPECT_EQ(Shown(label), "World\nWave\nLevel");
    // Holds an empty string rather than no value, so the earlier ID_WORLD is forgotten once
    // several ids are set.
    EXPECT_EQ(label->TextID(), std::optional<std::string>(""));
    label->SetMultipleTextIDs({});
    EXPECT_EQ(Shown(label), "");
}

TEST_F(TextLocalizationTest, WritingTheIdTrimsItAndWinsOverTheFirstFrame) {
    TextLocalization* label = Label("ID_WORLD");
    // Written before the first frame and shown at once. The frame must not read the display again:
    // it now holds "Wave", which is no id, so a lookup would log a warning and the later switch to
    // "Welle" would fail.
    label->SetTextID("  ID_WAVE\t\n");
    EXPECT_EQ(label->TextID(), std::optional<std::string>("ID_WAVE"));
    EXPECT_EQ(Shown(label), "Wave");
    world.Frame();
    EXPECT_EQ(Shown(label), "Wave");
    manager->SetLanguage("de");
    EXPECT_EQ(Shown(label), "Welle");
    EXPECT_EQ(world.Warnings("string not found"), 0u);
}

TEST_F(TextLocalizationTest, AMissingIdShowsItselfAndTheEmptyIdShowsNothing) {
    TextLocalization* label = Label("ID_NOPE");
    world.Frame();
    EXPECT_EQ(Shown(label), "ID_NOPE");
    EXPECT_EQ(world.Warnings("String ID:ID_NOPE"), 1u);
    label->SetTextID("");
    EXPECT_EQ(Shown(label), "");
}

TEST_F(TextLocalizationTest, ATextMeshIsPreferredOverAUiLabel) {
    GameObject* g = world.Object("Both");
    // The UI text is added first and the mesh is still the one used, so the order of adding does
    // not decide.
    auto* ui = g->AddComponent<Text>();
    auto* mesh = g->AddComponent<TextMesh>();
    ui->text = "ui";
    mesh->text = "ID_WAVE";
    g->AddComponent<TextLocalization>();
    world.Frame();
    EXPECT_EQ(mesh->text, "Wave");
    EXPECT_EQ(ui->text, "ui");
}

TEST_F(TextLocalizationTest, AnObjectWithoutADisplayWarnsAndNeverShowsAnything) {
    auto* label = world.Add<TextLocalization>("Bare");
    world.Frame();
    const char* warning = "TextLocalizatro failed! Can't find any text component for object Bare";
    EXPECT_EQ(world.log().Count(LogLevel::Warning, warning), 1u);
    // A label without a display does not subscribe to language changes, so SetLanguage below
    // leaves its string empty.
    EXPECT_EQ(manager->langugeChanged.Count(), 0u);
    label->SetTextID("ID_WORLD");
    // Each later use looks for a display again, and says so again.
    EXPECT_EQ(world.log().Count(LogLevel::Warning, warning), 2u);
    EXPECT_EQ(label->stringValue(), "");
    manager->SetLanguage("de");
    EXPECT_EQ(label->stringValue(), "");
}

TEST_F(TextLocalizationTest, ATokenChangeUpdatesTheLabelWithoutANewLookup) {
    auto* tokens = world.Tokens("Tokens", true);
    tokens->SetToken("KILLS", 5);
    // The whole text serves as the id and is not in the worksheet, so the lookup falls back to the
    // text itself. Tokens are still resolved in that fallback, giving "Kills missing: 5".
    TextLocalization* label = Label("Kills missing: KILLS");
    world.Frame();
    EXPECT_EQ(Shown(label), "Kills missing: 5");
    // Each failed lookup logs a warning, so this count stands in for the number of lookups. If it
    // stays at 1 after the token change, the label reused its text and only substituted the new
    // value.
    std::size_t lookups = world.Warnings("string not found");
    EXPECT_EQ(lookups, 1u);
    tokens->SetToken("KILLS", 7);
    EXPECT_EQ(Shown(label), "Kills missing: 7");
    EXPECT_EQ(label->stringValue(), "Kills missing: 7");
    EXPECT_EQ(world.Warnings("string not found"), lookups);
}

TEST_F(TextLocalizationTest, ALocalManagerOnTheLabelsObjectComesBeforeTheGlobalOne) {
    auto* global = world.Tokens("Global", true);
    global->SetToken("KILLS", "global");

    TextLocalization* label = Label("ID_KILLS");
    // Added after the label but before the first frame, which is early enough for the label to
    // pick it up.
    auto* local = label->gameObject().AddComponent<TextTokenManager>();
    local->SetToken("KILLS", "local");
    TextLocalization* other = Label("ID_KILLS");
    world.Frame();
    EXPECT_EQ(Shown(label), "Kills: local");
    EXPECT_EQ(Shown(other), "Kills: global");
    // Without the local token the same label falls back to the global value at once.
    local->RemoveToken("KILLS");
    EXPECT_EQ(Shown(label), "Kills: global");
}

TEST_F(TextLocalizationTest, WithDoNotResolveTokensTokenIdsStayAsWritten) {
    world.Tokens("Global", true)->SetToken("KILLS", 3);

    TextLocalization* label = Label("ID_KILLS");
    // Set before the first frame so that no token is resolved in the first text; the later token
    // change must not reach the label either.
    label->doNotResolveTokens = true;
    world.Frame();
    EXPECT_EQ(Shown(label), "Kills: KILLS");
    TextTokenManager::GlobalInstance()->SetToken("KILLS", 4);
    EXPECT_EQ(Shown(label), "Kills: KILLS");
}

TEST_F(TextLocalizationTest, ALanguageChangeResolvesTokensInTheNewText) {
    auto* tokens = world.Tokens("Tokens", true);
    // The token id is the very word that ID_LEVEL translates to, so the entire shown text comes
    // from the token.
    tokens->SetToken("Level", "Stufe");
    TextLocalization* label = Label("ID_LEVEL");
    world.Frame();
    EXPECT_EQ(Shown(label), "Stufe");
    tokens->SetToken("Level", "Etage");
    EXPECT_EQ(Shown(label), "Etage");
    // Both languages hold "Level", so the shown text stays "Etage". The next token change then
    // shows that the text set by the language switch is still tied to the token.
    manager->SetLanguage("de");
    EXPECT_EQ(Shown(label), "Etage");
    tokens->SetToken("Level", "Niveau");
    EXPECT_EQ(Shown(label), "Niveau");
}

TEST_F(TextLocalizationTest, ADestroyedLabelUnsubscribesAndTeardownAfterTheManagerIsQuiet) {
    TextLocalization* a = Label("ID_WORLD");
    TextLocalization* b = Label("ID_WAVE");
    world.Frame();
    // One subscription per label; the count falls to 1 once the first label is destroyed.
    EXPECT_EQ(manager->langugeChanged.Count(), 2u);
    world.engine.Destroy(&a->gameObject());
    world.Frame();
    EXPECT_EQ(manager->langugeChanged.Count(), 1u);
    manager->SetLanguage("de");
    EXPECT_EQ(Shown(b), "Welle");

    // The manager goes first on purpose, leaving a label to be torn down without it.
    world.engine.Destroy(&manager->gameObject());
    world.Frame();
    ASSERT_TRUE(LocalizationManager::IsQuiting());
    // Instance() logs a warning on each call after its instance was destroyed, so an unchanged
    // count shows that the label's teardown does not ask for the manager.
    std::size_t lines = world.log().entries().size();
    world.engine.Destroy(&b->gameObject());
    world.Frame();
    EXPECT_EQ(world.log().entries().size(), lines);
}

TEST(TextLocalizationWithoutManagerTest, TheFirstLabelBringsUpAManagerThatShowsIds) {
    test::TextWorld world;
    GameObject* g = world.Object("Label");
    // Without a worksheet the lookup has nothing to find, so the id itself is shown.
    g->AddComponent<Text>()->text = "ID_WORLD";
    auto* label = g->AddComponent<TextLocalization>();
    world.Frame();
    EXPECT_EQ(label->stringValue(), "ID_WORLD");
    ASSERT_NE(LocalizationManager::Instance(), nullptr);
    EXPECT_EQ(LocalizationManager::Instance()->gameObject().name(), "(singleton) LocalizationManager");
}

TEST(TextLocalizationWithoutManagerTest, ALabelFromASceneFileTakesItsFields) {
    test::TextWorld world;
    world.engine.RegisterSceneSource("Menu", R"({ "objects": [
        { "name": "Title", "components": [ { "type": "TextLocalization", "stringID": "ID_WAVE",
                                             "hasTextId": false, "doNotResolveTokens": true } ] },
        { "name": "Plain", "components": [ { "type": "TextLocalization", "stringID": null } ] } ] })");
    // No frame is run after loading, so the checks see the fields as the scene set them, before
    // any lookup.
    ASSERT_TRUE(world.engine.LoadScene("Menu"));
    EXPECT_EQ(world.log().Count(LogLevel::Error, ""), 0u);
    auto* title = world.engine.Find("Title")->GetComponent<TextLocalization>();
    EXPECT_EQ(title->TextID(), std::optional<std::string>("ID_WAVE"));
    EXPECT_FALSE(title->hasTextId);
    EXPECT_TRUE(title->doNotResolveTokens);
    auto* plain = world.engine.Find("Plain")->GetComponent<TextLocalization>();
    // A null stringID gives no value, which differs from the empty string that an unset id turns
    // into after the first frame.
    EXPECT_EQ(plain->TextID(), std::nullopt);
    EXPECT_TRUE(plain->hasTextId);
}

}  // namespace
}  // namespace nb
