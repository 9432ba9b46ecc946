// Token resolvers: one text cut into plain pieces and token uses, rebuilt when a token it uses changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "text/event.h"
#include "text/text_tokens.h"

namespace nb {

// One piece of a resolver's text: plain characters, or a use of a token served by a manager.
class ParsedListElement {
public:
    // Characters first..last (inclusive) of `src`, which must outlive the piece.
    ParsedListElement(std::string_view src, TextTokenManager* provider, int32_t first, int32_t last);

    int32_t StartIndex() const { return m_srcFirstIndex; }
    int32_t EndIndex() const { return m_srcLastIndex; }
    // The manager serving the token; nullptr for plain text (and once that manager is destroyed).
    TextTokenManager* Provider() const { return m_provider.get(); }
    void SetProvider(TextTokenManager* provider) { m_provider = provider; }
    const TokenValue& Value() const { return m_value; }
    void SetValue(TokenValue value) { m_value = std::move(value); }
    // The piece's own characters.
    const std::string& Substring() const { return m_subString; }
    // The value's text when it has one, else the piece's own characters.
    std::string StringValue() const { return m_value.HasValue() ? m_value.ToText() : m_subString; }
    // Order by start position: the difference of the two starts.
    int32_t CompareTo(const ParsedListElement& other) const {
        return m_srcFirstIndex - other.m_srcFirstIndex;
    }

private:
    std::string_view m_srcString;
    Ref<TextTokenManager> m_provider;
    int32_t m_srcFirstIndex, m_srcLastIndex;
    TokenValue m_value;
    std::string m_subString;
};

// A text with token values substituted, announcing each new processed text.
class TextTokenResolver {
public:
    using ProcessedStringChanged = Delegate<const std::string&>;

    virtual ~TextTokenResolver() = default;

    // Raised with the new processed text whenever a token the text uses is added, changed or removed.
    Event<const std::string&> onProcessedStringChanged;

    // The text with token values in place of their ids.
    virtual const std::string& GetProcessedString() const = 0;
    // The input text.
    virtual const std::string& GetOriginalString() const = 0;

protected:
    void CallStringEvent(const std::string& newValue) { onProcessedStringChanged.Invoke(newValue); }
};

// The resolver managers hand out. Made only through Create (managers keep weak references to it).
//
// Overlapping token ids: where two matches overlap, the one that starts first is kept, and of two starting at
// the same place the longer, so "KILLS_MAX" in a text is never also read as "KILLS" followed by "_MAX".
// A piece moved to another manager when a token is added or removed follows that manager's later changes
// of the token too, as a freshly parsed piece would.
class TextTokenResolverImpl final : public TextTokenResolver,
                                    public std::enable_shared_from_this<TextTokenResolverImpl> {
    struct Key {};

public:
    // A resolver for `inStr` seeing the tokens of `localProvider` over those of `globalProvider` (either may
    // be nullptr); subscribes to both for new tokens and parses the text.
    static std::shared_ptr<TextTokenResolverImpl> Create(std::string inStr, TextTokenManager* localProvider,
                                                         TextTokenManager* globalProvider);
    TextTokenResolverImpl(Key, std::string inStr, TextTokenManager* localProvider,
                          TextTokenManager* globalProvider);

    const std::string& GetProcessedString() const override { return m_processedString; }
    const std::string& GetOriginalString() const override { return m_inputString; }
    // The pieces of the text, in text order.
    const std::vector<ParsedListElement>& pieces() const { return parsedList; }

    // Cuts the text into pieces anew and subscribes to every token found; raises the event if asked.
    void ReparceString(bool callStringObserver);

    // Notifications from the managers.
    void TokenChanged(TextTokenManager* provider, const std::string& tokenId, const TokenValue& value);
    void TokenRemoved(TextTokenManager* provider, const std::string& tokenId);
    void TokenAdded(TextTokenManager* provider, const std::string& tokenId, const TokenValue& value);

private:
    void BuildOutString();
    void Announce();
    void Follow(TextTokenManager* provider, const std::string& tokenId);
    void Unfollow(TextTokenManager* provider, const std::string& tokenId);

    std::string m_inputString;
    std::string m_processedString;
    Ref<TextTokenManager> m_localProvider;
    Ref<TextTokenManager> m_globalProvider;
    std::vector<ParsedListElement> parsedList;
};

}  // namespace nb
