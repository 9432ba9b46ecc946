// Token resolvers: the parse of a text into pieces, and the updates when tokens are added, changed or
// removed.
#include "text/token_resolver.h"

#include <algorithm>

namespace nb {

// Both indexes are inclusive, hence the + 1: in "Kills: KILLS" the token runs from 7 to 11, which
// gives a length of 5.
ParsedListElement::ParsedListElement(std::string_view src, TextTokenManager* provider, int32_t first,
                                     int32_t last)
    : m_srcString(src),
      m_provider(provider),
      m_srcFirstIndex(first),
      m_srcLastIndex(last),
      m_subString(src.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1))) {}

// Construction and parsing are separate steps because the parse subscribes through
// shared_from_this, which works only once a shared_ptr owns the object. The constructor therefore
// just stores its arguments.
std::shared_ptr<TextTokenResolverImpl> TextTokenResolverImpl::Create(std::string inStr,
                                                                     TextTokenManager* localProvider,
                                                                     TextTokenManager* globalProvider) {
    auto resolver =
        std::make_shared<TextTokenResolverImpl>(Key{}, std::move(inStr), localProvider, globalProvider);
    if (localProvider) localProvider->SubcribeOnTokenAdded(resolver);
    if (globalProvider) globalProvider->SubcribeOnTokenAdded(resolver);
    // Nothing is announced, since no listener can be attached before the resolver is returned; the
    // caller reads the processed string itself.
    resolver->ReparceString(false);
    return resolver;
}

TextTokenResolverImpl::TextTokenResolverImpl(Key, std::string inStr, TextTokenManager* localProvider,
                                             TextTokenManager* globalProvider)
    : m_inputString(std::move(inStr)), m_localProvider(localProvider), m_globalProvider(globalProvider) {}

void TextTokenResolverImpl::ReparceString(bool callStringObserver) {
    // Must run before the clear, since the pieces are what tells which tokens this resolver
    // follows and with which manager.
    for (const ParsedListElement& piece : parsedList)
        if (TextTokenManager* p = piece.Provider()) Unfollow(p, piece.Substring());
    parsedList.clear();
    if (m_inputString.empty()) {
        m_processedString.clear();
        if (callStringObserver) Announce();
        return;
    }

    // Every visible token with the manager serving it: the global ids first, then those only the local
    // manager holds; an id both hold is the local one.
    TextTokenManager* local = m_localProvider.get();
    TextTokenManager* global = m_globalProvider.get();
    struct Entry {
        std::string id;
        TextTokenManager* provider;
    };
    std::vector<Entry> table;
    // With A and B in the global manager and B and C in the local one, the table becomes A from
    // global, B from local and C from local.
    if (global)
        for (std::string& id : global->TokensCollection()) {
            // Chosen before the push, which moves the id away.
            TextTokenManager* p = (local && local->HasToken(id)) ? local : global;
            table.push_back({std::move(id), p});
        }
    if (local)
        for (std::string& id : local->TokensCollection())
            if (!global || !global->HasToken(id)) table.push_back({std::move(id), local});

    struct Match {
        int32_t first, last;
        TextTokenManager* provider;
    };
    std::vector<Match> matches;
    for (const Entry& e : table) {
        // An empty id would be found at once and advance the search by 0, so the loop below would
        // never end.
        if (e.id.empty()) continue;
        for (std::size_t at = m_inputString.find(e.id); at != std::string::npos;
             at = m_inputString.find(e.id, at + e.id.size()))
            matches.push_back(
                {static_cast<int32_t>(at), static_cast<int32_t>(at + e.id.size() - 1), e.provider});
    }
    // Leftmost first, and the longest of those starting together; a match beginning inside one already
    // kept is dropped, so no character is shown twice.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.first != b.first ? a.first < b.first : a.last > b.last;
    });
    // For the text "KILLS" with tokens KILL and KILLS, both matches start at 0. The longer, ending
    // at 4, sorts first and is kept; KILL is dropped because its start 0 is not beyond 4.
    std::vector<Match> kept;
    for (const Match& m : matches)
        if (kept.empty() || m.first > kept.back().last) kept.push_back(m);
    if (kept.empty()) {
        // parsedList stays empty here, so the next TokenAdded finds no matching piece and parses
        // the text again.
        m_processedString = m_inputString;
        if (callStringObserver) Announce();
        return;
    }

    const std::string_view src = m_inputString;
    const auto size = static_cast<int32_t>(src.size());
    // The kept matches are in order and do not overlap, so filling the gaps with provider-less
    // pieces covers the text exactly once. "A KILLS B" becomes 0 to 1 plain, 2 to 6 token, 7 to 8
    // plain.
    if (kept.front().first > 0) parsedList.emplace_back(src, nullptr, 0, kept.front().first - 1);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        parsedList.emplace_back(src, kept[i].provider, kept[i].first, kept[i].last);
        // Tokens that touch, such as 0 to 2 followed by 3 to 5, get no piece between them, which
        // would have been empty.
        if (i + 1 < kept.size() && kept[i].last + 1 < kept[i + 1].first)
            parsedList.emplace_back(src, nullptr, kept[i].last + 1, kept[i + 1].first - 1);
    }
    if (kept.back().last + 1 < size) parsedList.emplace_back(src, nullptr, kept.back().last + 1, size - 1);

    for (ParsedListElement& piece : parsedList)
        if (TextTokenManager* p = piece.Provider()) {
            piece.SetValue(p->GetTokenValue(piece.Substring()));
            // A token used twice is followed twice, but the storage keeps a single entry per
            // resolver.
            Follow(p, piece.Substring());
        }
    BuildOutString();
    if (callStringObserver) Announce();
}

void TextTokenResolverImpl::TokenChanged(TextTokenManager* provider, const std::string& tokenId,
                                         const TokenValue& value) {
    // Once per piece: a text using the token twice is rebuilt and announced twice.
    for (std::size_t i = 0; i < parsedList.size(); ++i) {
        // Fetched anew by index on each turn: Announce may run a listener that causes a new parse,
        // which would leave a reference or iterator from the previous turn dangling.
        ParsedListElement& piece = parsedList[i];
        // The manager has to match as well as the id, since the local and the global manager may
        // both hold the token and only the one serving the piece counts.
        if (piece.Provider() != provider || piece.Substring() != tokenId) continue;
        piece.SetValue(value);
        BuildOutString();
        Announce();
    }
}

void TextTokenResolverImpl::TokenRemoved(TextTokenManager* provider, const std::string& tokenId) {
    TextTokenManager* local = m_localProvider.get();
    TextTokenManager* global = m_globalProvider.get();
    bool changed = false, toGlobal = false;
    for (ParsedListElement& piece : parsedList) {
        if (piece.Provider() != provider || piece.Substring() != tokenId) continue;
        // A removed local token uncovers the global one with the same id, if there is one.
        if (provider == local && global && global->HasToken(tokenId)) {
            piece.SetProvider(global);
            piece.SetValue(global->GetTokenValue(tokenId));
            toGlobal = true;
        } else {
            // The piece keeps its bounds and shows its own characters again. Without a provider it
            // is free for TokenAdded to take if the token returns.
            piece.SetProvider(nullptr);
            piece.SetValue(TokenValue());
        }
        changed = true;
    }
    // One subscription serves all the pieces that switched. The removed token needs no Unfollow,
    // because its listener list left the table with it.
    if (toGlobal) Follow(global, tokenId);
    if (!changed) return;
    BuildOutString();
    Announce();
}

void TextTokenResolverImpl::TokenAdded(TextTokenManager* provider, const std::string& tokenId,
                                       const TokenValue& /*value*/) {
    TextTokenManager* local = m_localProvider.get();
    TextTokenManager* global = m_globalProvider.get();
    bool matched = false, changed = false, leftGlobal = false;
    for (ParsedListElement& piece : parsedList) {
        if (piece.Substring() != tokenId) continue;
        matched = true;
        TextTokenManager* current = piece.Provider();
        // A global token never displaces a local one; a local one displaces the global.
        bool take = !current || (current == global && local && provider == local);
        if (!take) continue;
        // A piece that is taken while it has a provider can only have come from the global
        // manager, as the condition above allows no other case.
        if (current) leftGlobal = true;
        piece.SetProvider(provider);
        // Read from the manager instead of the argument; SetToken has already put the token in its
        // table.
        piece.SetValue(provider->GetTokenValue(tokenId));
        changed = true;
    }
    // The id may sit inside a plain piece (or the text had no token at all): only a parse finds it.
    if (!matched) {
        ReparceString(true);
        return;
    }
    // The id is in the text, but the pieces keep the provider they have, for example when a global
    // token is added behind a local one.
    if (!changed) return;
    Follow(provider, tokenId);
    // The global token no longer feeds any piece with this id, so its change notices would be of
    // no use here.
    if (leftGlobal) Unfollow(global, tokenId);
    BuildOutString();
    Announce();
}

// Joins all pieces anew, so provider texts of other tokens are read again too. With KILLS set to
// "5", "Kills: KILLS" gives "Kills: 5"; an empty text value shows nothing, while a none value
// shows the id.
void TextTokenResolverImpl::BuildOutString() {
    m_processedString.clear();
    for (const ParsedListElement& piece : parsedList) {
        if (piece.Value().HasValue())
            m_processedString += piece.Value().ToText();
        else
            m_processedString += piece.Substring();
    }
}

// Call this only once parsedList and m_processedString agree, since a listener may call back into
// the resolver and must find it in a finished state.
void TextTokenResolverImpl::Announce() {
    // A listener may drop this resolver or change its text; keep both alive for the call.
    std::shared_ptr<TextTokenResolverImpl> keep = weak_from_this().lock();
    const std::string text = m_processedString;
    CallStringEvent(text);
}

void TextTokenResolverImpl::Follow(TextTokenManager* provider, const std::string& tokenId) {
    // SubcribeOnTokenChange throws for an id that is not in the table, hence the HasToken check.
    if (provider && provider->HasToken(tokenId)) provider->SubcribeOnTokenChange(shared_from_this(), tokenId);
}

void TextTokenResolverImpl::Unfollow(TextTokenManager* provider, const std::string& tokenId) {
    // The token may already have been removed, in which case its listener list is gone from the
    // table and the call would throw. Passing this needs no shared owner.
    if (provider && provider->HasToken(tokenId)) provider->UnsubcribeOnTokenChange(this, tokenId);
}

}  // namespace nb
