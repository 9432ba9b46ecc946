// Text tokens: the parse, value changes, local over global, additions and removals, providers and lifetimes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/rows.h"
#include "text/text_tokens.h"
#include "text/token_resolver.h"
#include "text_support.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

// A provider whose texts the test sets; tells its listeners like a live counter would.
class CounterProvider : public TextTokenDataProvider {
public:
    // An id that was never set reads as an empty text, because GetTokenValue looks it up with
    // operator[], which also inserts the missing entry.
    std::map<std::string, std::string> values;
    // Holds one entry per subscription, so the tests read its size to learn how many token
    // wrappers are still listening.
    std::vector<std::pair<OnTokenChangedDelegate, std::string>> listeners;

    std::string GetTokenValue(const std::string& tokenId) override { return values[tokenId]; }
    void SubscribeOnTokenChanged(const OnTokenChangedDelegate& l, const std::string& tokenId) override {
        listeners.emplace_back(l, tokenId);
    }
    // Both the delegate and the id must match, so a provider that serves several tokens loses just
    // the one named. A pair stored twice would go in one call.
    void UnsubscribeOnTokenChanged(const OnTokenChangedDelegate& l, const std::string& tokenId) override {
        std::erase_if(listeners, [&](const auto& e) { return e.first == l && e.second == tokenId; });
    }
    // The value is stored before anyone is told, so a listener that reads back through
    // GetTokenValue gets the new text.
    void Set(const std::string& tokenId, std::string value) {
        values[tokenId] = std::move(value);
        // The loop runs over a copy because a listener may subscribe or unsubscribe while it is
        // being called, which would invalidate iterators into the member vector.
        for (auto [l, id] : std::vector(listeners))
            if (id == tokenId) l(tokenId);
    }
};

class TokensTest : public ::testing::Test {
protected:
    test::TextWorld world;

    TextTokenManager* MakeManager(const std::string& name, bool global,
                                  std::vector<TokenIdValueDescriptor> initial = {}) {
        return world.Tokens(name, global, std::move(initial));
    }
};

// Collects every processed text a resolver announces.
struct Announcements {
    std::vector<std::string> seen;
    // The lambda holds this, so an Announcements must stay at its address while its resolver can
    // still announce.
    TextTokenResolver::ProcessedStringChanged handler{[this](const std::string& s) { seen.push_back(s); }};
    // Subscribing announces nothing by itself, so seen starts empty and holds just what later
    // changes produce.
    explicit Announcements(TextTokenResolver& r) { r.onProcessedStringChanged.Subscribe(handler); }
};

struct ParseCase {
    const char* label;
    std::vector<std::pair<std::string, TokenValue>> tokens;
    std::string text;
    std::string processed;
    // Literal stretches count as pieces too: "KILLS/MAX" gives KILLS, the slash and MAX, so 3. A
    // text without a token in it has 0 pieces, not one literal piece.
    std::size_t pieces;
};

class TokenParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TokenParseTest, SubstitutesEveryUseOfEveryToken) {
    const ParseCase& c = GetParam();
    test::TextWorld world;
    auto* m = world.Tokens("Global", true);
    for (const auto& [id, value] : c.tokens) m->SetToken(id, value);

    // The cast reaches pieces(), which the test needs from the concrete resolver; the assertion
    // below stops the test before a null result is used.
    auto resolver = std::dynamic_pointer_cast<TextTokenResolverImpl>(m->ResolverForString(c.text));
    ASSERT_NE(resolver, nullptr);
    EXPECT_EQ(resolver->GetProcessedString(), c.processed);
    EXPECT_EQ(resolver->GetOriginalString(), c.text);
    EXPECT_EQ(resolver->pieces().size(), c.pieces);
    // The one-call route through the manager must give the same text as a resolver that is kept.
    EXPECT_EQ(m->ResolveString(c.text), c.processed);
}

// Matching goes left to right and prefers the longer id. In "ABC" the id AB takes the first two
// characters, BC would start inside it and is dropped, and the C left over is literal: "1C" in 2
// pieces. "xRATE BIG" splits into x, RATE, the space and BIG, so 4. A token with an empty value
// still makes a piece, which shows its id.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenParseTest,
    ::testing::Values(
        ParseCase{"OneToken", {{"KILLS", 5}}, "Kills: KILLS", "Kills: 5", 2},
        ParseCase{"EmptyText", {{"KILLS", 5}}, "", "", 0},
        ParseCase{"NoTokenInText", {{"KILLS", 5}}, "no tokens here", "no tokens here", 0},
        ParseCase{"TwoTokensWithTextBetween", {{"KILLS", 3}, {"MAX", 10}}, "KILLS/MAX", "3/10", 3},
        ParseCase{"AdjacentTokens", {{"KILLS", 3}, {"MAX", 10}}, "KILLSMAX", "310", 2},
        ParseCase{"SameTokenTwice", {{"KILLS", 5}}, "KILLS and KILLS", "5 and 5", 3},
        ParseCase{"LongerIdWinsOverItsPrefix",
                  {{"KILLS", 3}, {"KILLS_MAX", 10}},
                  "KILLS_MAX left: KILLS",
                  "10 left: 3",
                  3},
        ParseCase{"OverlapKeepsTheFirst", {{"AB", 1}, {"BC", 2}}, "ABC", "1C", 2},
        ParseCase{"NoValueShowsTheId", {{"KILLS", TokenValue()}}, "Kills: KILLS", "Kills: KILLS", 2},
        ParseCase{"NumbersShowTheirShortestText",
                  {{"RATE", 1.5}, {"BIG", 4000000000u}},
                  "xRATE BIG",
                  "x1.5 4000000000",
                  4},
        // A float is written as a float, not widened first: 0.1f is not 0.10000000149011612.
        ParseCase{"FloatsShowTheirOwnShortestText",
                  {{"STEP", 0.1f}, {"TOP", 3.4e38f}, {"WIDE", 0.1}},
                  "STEP TOP WIDE",
                  "0.1 3.4e+38 0.1",
                  5},
        ParseCase{"MultiByteText", {{"KILLS", 5}}, "Убито: KILLS!", "Убито: 5!", 3}),
    test::RowName());

TEST_F(TokensTest, PiecesCoverTheTextInOrder) {
    auto* m = MakeManager("Global", true);
    m->SetToken("KILLS", 5);
    auto r = std::dynamic_pointer_cast<TextTokenResolverImpl>(m->ResolverForString("x KILLS y"));
    // This is a reference into the resolver, so r has to outlive it.
    const auto& p = r->pieces();
    ASSERT_EQ(p.size(), 3u);
    // A literal piece has no provider; that is what tells it from a token's piece.
    EXPECT_EQ(p[0].Provider(), nullptr);
    EXPECT_EQ(p[0].Substring(), "x ");
    EXPECT_EQ(p[1].Provider(), m);
    EXPECT_EQ(p[1].StartIndex(), 2);
    // The end index is inclusive: KILLS starts at 2 and is 5 characters long, so it ends at 2 + 5
    // - 1 = 6.
    EXPECT_EQ(p[1].EndIndex(), 6);
    EXPECT_EQ(p[1].StringValue(), "5");
    EXPECT_EQ(p[2].Substring(), " y");
    EXPECT_LT(p[0].CompareTo(p[2]), 0);
}

TEST_F(TokensTest, AChangedValueIsAnnouncedOncePerUse) {
    auto* m = MakeManager("Global", true);
    m->SetToken("KILLS", 5);
    auto once = m->ResolverForString("Kills: KILLS");
    auto twice = m->ResolverForString("KILLS of KILLS");
    Announcements a(*once), b(*twice);
    m->SetToken("KILLS", 7);
    EXPECT_EQ(a.seen, std::vector<std::string>{"Kills: 7"});
    // Each use is a piece of its own that updates and announces in turn, so listeners see the
    // half-changed "7 of 5" before "7 of 7".
    EXPECT_EQ(b.seen, (std::vector<std::string>{"7 of 5", "7 of 7"}));
    // Reporting a change announces again even though the value is still 7; the text is not
    // compared with the previous one.
    m->TokenValueChanged("KILLS");
    EXPECT_EQ(a.seen.size(), 2u);
}

TEST_F(TokensTest, ALocalTokenHidesTheGlobalOneAndRemovingItFallsBackOnce) {
    auto* global = MakeManager("Global", true);
    auto* local = MakeManager("Local", false);
    global->SetToken("KILLS", "global");
    local->SetToken("KILLS", "local");
    auto r = local->ResolverForString("Kills: KILLS, KILLS");
    EXPECT_EQ(r->GetProcessedString(), "Kills: local, local");
    Announcements a(*r);

    // Both pieces follow the local token, so a change of the global one behind it must stay
    // silent.
    global->SetToken("KILLS", "global 2");
    EXPECT_TRUE(a.seen.empty());
    local->RemoveToken("KILLS");
    // A removal parses the text again as a whole, so two uses give one announcement, unlike a
    // value change, which gives one for each use.
    EXPECT_EQ(a.seen, std::vector<std::string>{"Kills: global 2, global 2"});
    // The pieces now follow the global token.
    global->SetToken("KILLS", "global 3");
    EXPECT_EQ(r->GetProcessedString(), "Kills: global 3, global 3");
}

TEST_F(TokensTest, RemovingATokenNobodyElseHoldsShowsItsIdOnce) {
    auto* global = MakeManager("Global", true);
    global->SetToken("KILLS", 5);
    auto r = global->ResolverForString("KILLS/KILLS");
    Announcements a(*r);
    global->RemoveToken("KILLS");
    // Removing an id that is already gone is allowed and must not announce a second time.
    global->RemoveToken("KILLS");
    EXPECT_EQ(a.seen, std::vector<std::string>{"KILLS/KILLS"});
    EXPECT_FALSE(global->HasToken("KILLS"));
}

TEST_F(TokensTest, AnAddedTokenReparsesATextThatUsesIt) {
    auto* global = MakeManager("Global", true);
    global->SetToken("KILLS", 1);
    auto r = global->ResolverForString("Score: SCORE, kills: KILLS");
    auto untouched = global->ResolverForString("nothing here");
    Announcements a(*r), quiet(*untouched);
    // SCORE belongs to no token yet, so it is plain literal text, and only a new parse can turn it
    // into a piece.
    EXPECT_EQ(r->GetProcessedString(), "Score: SCORE, kills: 1");
    global->SetToken("SCORE", 10);
    EXPECT_EQ(a.seen, std::vector<std::string>{"Score: 10, kills: 1"});
    global->SetToken("SCORE", 11);
    EXPECT_EQ(a.seen.back(), "Score: 11, kills: 1");
    // A text without the new id is parsed again (it might have held it) and announced unchanged, once.
    EXPECT_EQ(quiet.seen, std::vector<std::string>{"nothing here"});
}

TEST_F(TokensTest, AGlobalAdditionNeverDisplacesALocalTokenButALocalOneDisplacesTheGlobal) {
    auto* global = MakeManager("Global", true);
    auto* local = MakeManager("Local", false);
    local->SetToken("A", "local a");
    global->SetToken("B", "global b");
    auto r = local->ResolverForString("A B");
    Announcements a(*r);

    global->SetToken("A", "global a");  // a new global token with an id the local manager serves
    EXPECT_EQ(r->GetProcessedString(), "local a global b");
    local->SetToken("B", "local b");
    // Only the last entry is compared, so the test does not fix how many announcements the two
    // additions cause.
    EXPECT_EQ(a.seen.back(), "local a local b");
    // Taken after B has moved to the local token, so a global change of B that still reached the
    // text would show up as growth.
    std::size_t seen = a.seen.size();
    global->SetToken("B", "global b2");
    EXPECT_EQ(a.seen.size(), seen);
    local->SetToken("B", "local b2");
    EXPECT_EQ(r->GetProcessedString(), "local a local b2");
}

TEST_F(TokensTest, AnEmptyTokenIdIsRefused) {
    auto* m = MakeManager("Global", true);
    auto r = m->ResolverForString("text");
    Announcements a(*r);
    m->SetToken("", "x");
    EXPECT_TRUE(world.Logged(LogLevel::Error, "a token id must not be empty"));
    EXPECT_FALSE(m->HasToken(""));
    // Adding a token normally announces even texts that do not use it, so an empty list shows that
    // the refused id never reached the resolvers.
    EXPECT_TRUE(a.seen.empty());
    EXPECT_EQ(r->GetProcessedString(), "text");
}

TEST_F(TokensTest, MissingIdsRaiseMissingKeyErrors) {
    auto* m = MakeManager("Global", true);
    EXPECT_THROW(m->GetTokenValue("NOPE"), std::out_of_range);
    // The resolver is made directly, since the two calls below need one to pass in, and no token
    // named NOPE may exist.
    auto r = TextTokenResolverImpl::Create("NOPE", nullptr, m);
    EXPECT_THROW(m->SubcribeOnTokenChange(r, "NOPE"), std::out_of_range);
    EXPECT_THROW(m->UnsubcribeOnTokenChange(r.get(), "NOPE"), std::out_of_range);
}

TEST_F(TokensTest, ASecondGlobalStaysLocalAndADestroyedGlobalMakesRoomForANewOne) {
    auto* first = MakeManager("First", true);
    auto* second = MakeManager("Second", true);
    EXPECT_TRUE(world.log().Has(LogLevel::Error, "TextTokenProcessor global instance already set!"));
    EXPECT_EQ(TextTokenManager::GlobalInstance(), first);
    first->SetToken("A", "first");
    second->SetToken("B", "second");
    EXPECT_EQ(second->ResolveString("A B"), "first second");  // local, with the global behind it

    // The frame that follows lets the engine carry out the destruction before the global instance
    // is read; first must not be used afterwards.
    world.engine.Destroy(&first->gameObject());
    world.Frame();
    EXPECT_EQ(TextTokenManager::GlobalInstance(), nullptr);
    // A has lost its only token and shows as its id, while B still comes from second, which is not
    // promoted to global in first's place.
    EXPECT_EQ(second->ResolveString("A B"), "A second");
    auto* third = MakeManager("Third", true);
    EXPECT_EQ(TextTokenManager::GlobalInstance(), third);
}

TEST_F(TokensTest, ADroppedResolverIsNoLongerCalledAndADestroyedManagerIsNoLongerSeen) {
    auto* global = MakeManager("Global", true);
    auto* local = MakeManager("Local", false);
    global->SetToken("A", 1);
    local->SetToken("B", 2);
    int calls = 0;
    {
        // The text mixes a global token, a local one and an id nobody holds, so the three calls
        // after the block try each way a dropped resolver could still be reached: a global change,
        // an addition and a local change.
        auto r = local->ResolverForString("A B C");
        r->onProcessedStringChanged.Subscribe(
            TextTokenResolver::ProcessedStringChanged([&](const std::string&) { ++calls; }));
        global->SetToken("A", 3);
        EXPECT_EQ(calls, 1);
    }
    global->SetToken("A", 4);
    global->SetToken("C", 5);
    local->SetToken("B", 6);
    EXPECT_EQ(calls, 1);

    auto r = local->ResolverForString("A B");
    world.engine.Destroy(&global->gameObject());
    world.Frame();
    EXPECT_EQ(r->GetProcessedString(), "4 6");  // pieces keep their last values
    // The local half of the text keeps working after the global manager is gone, and the 4 stays
    // as it was.
    local->SetToken("B", 7);
    EXPECT_EQ(r->GetProcessedString(), "4 7");
}

TEST_F(TokensTest, ProviderTokensReadAndFollowTheirProvider) {
    auto* provider = world.Add<CounterProvider>("Provider");
    provider->values["KILLS"] = "3";
    auto* m = MakeManager("Global", true, {{"KILLS", DataType::DataTypeProvider, TokenValue(provider)}});
    // The wrapper subscribes when the manager receives its initial tokens, before any text has
    // been resolved.
    ASSERT_EQ(provider->listeners.size(), 1u);
    auto r = m->ResolverForString("Kills: KILLS");
    EXPECT_EQ(r->GetProcessedString(), "Kills: 3");
    Announcements a(*r);
    // The news travels from the provider to the wrapper, on to the manager and then to the
    // resolver, which announces the new text.
    provider->Set("KILLS", "4");
    EXPECT_EQ(a.seen, std::vector<std::string>{"Kills: 4"});

    m->SetToken("KILLS", "fixed");  // the wrapper is replaced and stops listening
    EXPECT_TRUE(provider->listeners.empty());
    EXPECT_EQ(a.seen.back(), "Kills: fixed");
    provider->Set("KILLS", "5");
    // The two entries are "Kills: 4" and "Kills: fixed"; the provider's 5 adds no third.
    EXPECT_EQ(a.seen.size(), 2u);
}

TEST_F(TokensTest, RemovingAProviderTokenOrTheManagerUnsubscribesItsWrapper) {
    auto* provider = world.Add<CounterProvider>("Provider");
    auto* m = MakeManager("Global", true,
                          {{"A", DataType::DataTypeProvider, TokenValue(provider)},
                           {"B", DataType::DataTypeProvider, TokenValue(provider)},
                           {"PLAIN", DataType::DataTypeString, TokenValue("p")}});
    // A and B each have a wrapper on the same provider; PLAIN is a fixed string and subscribes to
    // nothing.
    EXPECT_EQ(provider->listeners.size(), 2u);
    EXPECT_EQ(m->GetTokenValue("PLAIN").ToText(), "p");
    m->RemoveToken("A");
    EXPECT_EQ(provider->listeners.size(), 1u);
    // The provider sits on another object and outlives the manager, so its list can still be read
    // to see that B's wrapper has left.
    world.engine.Destroy(&m->gameObject());
    world.Frame();
    EXPECT_TRUE(provider->listeners.empty());
}

TEST_F(TokensTest, ASceneGivesAManagerItsInitialTokens) {
    // The scene names this component by its type string, so it has to be registered before the
    // scene loads.
    ComponentRegistry::Global().Register<CounterProvider>("CounterProvider");
    // The entries vary the order of their keys, and KILLS leaves out dataType, so neither may
    // matter. For LIVE the value "Counter" names the scene object that carries the provider.
    world.engine.RegisterSceneSource("Level", R"({ "objects": [
        { "name": "Counter", "components": [ { "type": "CounterProvider" } ] },
        { "name": "Tokens", "components": [ { "type": "TextTokenManager", "globalInstance": true,
            "m_initialTokenValues": [
              { "tokenValue": 5, "tokenId": "KILLS" },
              { "tokenId": "NAME", "dataType": "DataTypeString", "tokenValue": "Ann" },
              { "tokenValue": "Counter", "dataType": "DataTypeProvider", "tokenId": "LIVE" } ] } ] } ] })");
    ASSERT_TRUE(world.engine.LoadScene("Level"));
    EXPECT_EQ(world.log().Count(LogLevel::Error, ""), 0u);
    TextTokenManager* m = TextTokenManager::GlobalInstance();
    ASSERT_NE(m, nullptr);
    auto* counter = world.engine.FindObjectOfType<CounterProvider>();
    counter->Set("LIVE", "9");
    EXPECT_EQ(m->ResolveString("KILLS NAME LIVE"), "5 Ann 9");
    EXPECT_EQ(counter->listeners.size(), 1u);
}

}  // namespace
}  // namespace nb
