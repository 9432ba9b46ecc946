// Text tokens: named values substituted into texts and kept up to date, their managers and data providers.
//
// A token id is any non-empty string; every occurrence of it in a text is a use. A TextTokenManager holds
// tokens and hands out resolvers (token_resolver.h). Managers hold resolvers weakly, a resolver holds its
// managers through checked handles, so either side may go first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/data.h"
#include "platform/scene.h"
#include "text/event.h"

namespace nb {

class TextTokenDataProvider;
class TokenDataWrapper;
class TextTokenManager;
class TextTokenResolver;
class TextTokenResolverImpl;

// How a descriptor's tokenValue is used.
enum class DataType : int32_t { DataTypeString = 0, DataTypeProvider = 1 };
NB_ENUM_NAMES(DataType, "DataTypeString", "DataTypeProvider");

// The value of a token: none, a text (numbers are kept as their text), a data provider, or the wrapper that
// reads a provider token's text anew each time.
class TokenValue {
    template <class N>
    using NumberType =
        std::conditional_t<std::is_same_v<N, float>, float,
                           std::conditional_t<std::is_floating_point_v<N>, double,
                           std::conditional_t<std::is_signed_v<N>, long long, unsigned long long>>>;

public:
    TokenValue() = default;
    TokenValue(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    TokenValue(const char* text) : TokenValue(std::string(text)) {}
    template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char>)
        TokenValue(N number)
        : TokenValue(NumberText(static_cast<NumberType<N>>(number))) {}
    TokenValue(TextTokenDataProvider* provider);
    explicit TokenValue(std::shared_ptr<TokenDataWrapper> wrapper);

    // False for none: a token without value shows its id.
    bool HasValue() const { return kind_ != Kind::None; }
    bool IsText() const { return kind_ == Kind::Text; }
    const std::string& text() const { return text_; }
    // The provider of a provider value (none once it is destroyed), else nullptr.
    TextTokenDataProvider* provider() const;
    TokenDataWrapper* wrapper() const { return wrapper_.get(); }
    // The text shown for the value: the text, the wrapper's provider text, or a provider object's name.
    std::string ToText() const;
    // Makes this a provider value and gives its handle, for file readers that resolve references in place
    // once the whole scene exists.
    Ref<TextTokenDataProvider>& ProviderSlot();

private:
    static std::string NumberText(long long v);
    static std::string NumberText(unsigned long long v);
    static std::string NumberText(double v);
    // A float in its own precision: widened to double first, 0.1f would show 0.10000000149011612.
    static std::string NumberText(float v);

    enum class Kind : uint8_t { None, Text, Provider, Wrapper };
    Kind kind_ = Kind::None;
    std::string text_;
    Ref<TextTokenDataProvider> provider_;
    std::shared_ptr<TokenDataWrapper> wrapper_;
};

// One initial token of a manager, as the scene gives it.
struct TokenIdValueDescriptor {
    std::string tokenId;
    DataType dataType = DataType::DataTypeString;
    TokenValue tokenValue{std::string()};

    TokenIdValueDescriptor() = default;
    TokenIdValueDescriptor(std::string id, DataType type, TokenValue value)
        : tokenId(std::move(id)), dataType(type), tokenValue(std::move(value)) {}
};

// Files write { "tokenId": "KILLS", "dataType": "DataTypeString", "tokenValue": "0" }; with
// "DataTypeProvider" the tokenValue is a reference to a TextTokenDataProvider component.
template <>
struct DataTraits<TokenIdValueDescriptor> {
    static void Read(const DataNode& n, TokenIdValueDescriptor& v, LoadContext& ctx);
    static void Write(const TokenIdValueDescriptor& v, DataWriter& w, SaveContext& s);
};

using OnTokenChangedDelegate = Delegate<const std::string&>;

// Supplies token texts that change on their own (the extension point for live values).
class TextTokenDataProvider : public Component {
public:
    // The current text of a token.
    virtual std::string GetTokenValue(const std::string& tokenId) = 0;
    // Calls listener(tokenId) whenever that token's text changes.
    virtual void SubscribeOnTokenChanged(const OnTokenChangedDelegate& listener,
                                         const std::string& tokenId) = 0;
    // Stops calling a listener subscribed with the same token id.
    virtual void UnsubscribeOnTokenChanged(const OnTokenChangedDelegate& listener,
                                           const std::string& tokenId) = 0;
};

// The value of a DataTypeProvider token: reads the provider's text and relays its change notifications.
class TokenDataWrapper {
public:
    // Subscribes to the provider of `descriptor` (its tokenValue taken as a TextTokenDataProvider).
    TokenDataWrapper(TextTokenManager* manager, TokenIdValueDescriptor descriptor);
    ~TokenDataWrapper();
    TokenDataWrapper(const TokenDataWrapper&) = delete;
    TokenDataWrapper& operator=(const TokenDataWrapper&) = delete;

    // The provider's current text; the token id once the provider is gone.
    std::string ToText() const;
    // The provider's notification: tells the manager, if it still lives, that the token's text changed.
    void OnTokenChanged(const std::string& tokenId);
    // Unsubscribes from the provider and clears the three fields; later calls do nothing.
    void Destroy();

    Ref<TextTokenManager> m_managerWeak;
    TokenIdValueDescriptor m_valueDescriptor;
    Ref<TextTokenDataProvider> m_tokenDataProvider;

private:
    OnTokenChangedDelegate onTokenChanged_;
};

// A token of a manager's table: its id, its value and the resolvers using it.
class TokenDataStorage {
public:
    TokenDataStorage(std::string tokenId, TokenValue value)
        : m_tokenId(std::move(tokenId)), m_value(std::move(value)) {}

    // Adds a resolver unless it is listed already; drops dead entries.
    void AddListener(const std::shared_ptr<TextTokenResolverImpl>& resolver);
    // Removes a resolver's entry and every dead one.
    void RemoveListener(const TextTokenResolverImpl* resolver);
    // Tells every live user the token has the value `value` (under this storage's lock).
    void CallChanged(TextTokenManager* manager, const TokenValue& value);
    // Tells every live user the token is gone (without the lock: the storage has left its table).
    void CallRemoved(TextTokenManager* manager);

    std::string m_tokenId;
    TokenValue m_value;
    std::vector<std::weak_ptr<TextTokenResolverImpl>> m_paramChangedListeners;

private:
    std::recursive_mutex lock_;
};

// A table of tokens on a scene object. At most one manager is global (globalInstance, first come); the
// others are local and serve the labels on their own object, with the global tokens behind theirs.
class TextTokenManager : public Component {
public:
    bool globalInstance = false;
    std::vector<TokenIdValueDescriptor> m_initialTokenValues;

    static void Fields(FieldTable<TextTokenManager>& f);

    // The global manager; nullptr when there is none or it was destroyed.
    static TextTokenManager* GlobalInstance() { return s_instance.get(); }

    // Adds a token or replaces its value, telling the resolvers concerned. An empty id (which would match
    // at every position of every text) is refused with a logged error.
    void SetToken(const std::string& tokenId, TokenValue tokenValue);
    // Removes a token; no effect when absent.
    void RemoveToken(const std::string& tokenId);
    // Tells the token's users that its text changed (a provider token's new text is read then).
    void TokenValueChanged(const std::string& tokenId);
    bool HasToken(const std::string& tokenId) const { return m_tokens.count(tokenId) != 0; }
    // The value of a token; throws std::out_of_range when the id is not in the table.
    const TokenValue& GetTokenValue(const std::string& tokenId) const;
    // The token ids, in id order.
    std::vector<std::string> TokensCollection() const;

    // A new resolver for a text: this manager local with the global one behind it, or this global alone.
    std::shared_ptr<TextTokenResolver> ResolverForString(const std::string& inStr);
    // The text with this manager's (and the global) token values substituted.
    std::string ResolveString(const std::string& inStr);

    // Used by resolvers. The token must exist (std::out_of_range otherwise); subscribing twice is one entry.
    void SubcribeOnTokenChange(const std::shared_ptr<TextTokenResolverImpl>& resolverImpl,
                               const std::string& tokenId);
    void UnsubcribeOnTokenChange(const TextTokenResolverImpl* resolverImpl, const std::string& tokenId);
    void SubcribeOnTokenAdded(const std::shared_ptr<TextTokenResolverImpl>& resolverImpl);
    void UnsubcribeOnTokenAdded(const TextTokenResolverImpl* resolverImpl);

protected:
    // Becomes the global manager when asked to and none lives; registers the initial tokens.
    void Awake() override;
    // Destroys every provider wrapper and gives up the global place.
    void OnDestroy() override;

private:
    friend struct TextTokenStatics;
    TokenDataStorage& Storage(const std::string& tokenId) const;

    static inline Ref<TextTokenManager> s_instance;
    // Shared so that a storage being called through outlives its removal by one of the calls.
    std::map<std::string, std::shared_ptr<TokenDataStorage>, std::less<>> m_tokens;
    std::vector<std::weak_ptr<TextTokenResolverImpl>> m_TokensAddedListeners;
    // Re-entrant: a resolver called while the token-added list is walked may subscribe more resolvers.
    mutable std::recursive_mutex lock_;
};

}  // namespace nb
