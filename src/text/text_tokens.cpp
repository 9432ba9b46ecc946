// Token values, provider wrappers, token storages and the token manager.
#include "text/text_tokens.h"

#include <stdexcept>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/number_text.h"
#include "platform/statics.h"
#include "text/token_resolver.h"

namespace nb {

// The global manager is process-wide; every test starts without one.
struct TextTokenStatics {
    static void Reset() { TextTokenManager::s_instance.Reset(); }
};
namespace {
// The constant exists for the side effect of its initializer: it registers the reset while this
// file's statics are set up, before a test can ask for one.
const bool kStaticsRegistered = statics::OnReset(&TextTokenStatics::Reset);

// Walks a weak list by index: a dead entry is removed in place, each live resolver is called with a strong
// reference held, so a callee that drops its resolver cannot pull it away mid-call. The list may grow or
// shrink under the calls; it is re-read at every step.
template <class F>
void CallEach(std::vector<std::weak_ptr<TextTokenResolverImpl>>& list, F&& call) {
    // Indexing instead of iterators matters here: a callee may append to the list, and a
    // reallocation would invalidate an iterator held across the call.
    for (std::size_t i = 0; i < list.size();) {
        std::shared_ptr<TextTokenResolverImpl> live = list[i].lock();
        if (!live) {
            // The index stays put after an erase because the next entry has slid into its place.
            // With [dead, A, B], position 0 is erased and then read again as A.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        call(*live);
        ++i;
    }
}

void AddUnique(std::vector<std::weak_ptr<TextTokenResolverImpl>>& list,
               const std::shared_ptr<TextTokenResolverImpl>& resolver) {
    // A dead entry locks to null, so it cannot match a live resolver. Dead entries are swept last,
    // and the entry just added survives because the caller still holds the resolver.
    bool listed = false;
    for (const auto& w : list)
        if (w.lock() == resolver) listed = true;
    if (!listed) list.push_back(resolver);
    std::erase_if(list, [](const std::weak_ptr<TextTokenResolverImpl>& w) { return w.expired(); });
}

// Takes a plain pointer so that it needs no owner. It also works while the resolver is being
// destroyed: lock() then already yields null and the entry goes as a dead one.
void RemoveEntry(std::vector<std::weak_ptr<TextTokenResolverImpl>>& list,
                 const TextTokenResolverImpl* resolver) {
    std::erase_if(list, [resolver](const std::weak_ptr<TextTokenResolverImpl>& w) {
        auto live = w.lock();
        return !live || live.get() == resolver;
    });
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Values

TokenValue::TokenValue(TextTokenDataProvider* provider) : kind_(Kind::Provider), provider_(provider) {}

// A null wrapper becomes a value of kind None, which lets ToText dereference wrapper_ without a
// check. kind_ is declared before wrapper_, so the parameter is tested before it is moved from.
TokenValue::TokenValue(std::shared_ptr<TokenDataWrapper> wrapper)
    : kind_(wrapper ? Kind::Wrapper : Kind::None), wrapper_(std::move(wrapper)) {}

TextTokenDataProvider* TokenValue::provider() const {
    return kind_ == Kind::Provider ? provider_.get() : nullptr;
}

// Clears the other members so that the kind and the stored data agree. The handle lies inside this
// object, so the value must stay where it is until the reader has resolved the reference.
Ref<TextTokenDataProvider>& TokenValue::ProviderSlot() {
    kind_ = Kind::Provider;
    text_.clear();
    wrapper_.reset();
    return provider_;
}

std::string TokenValue::ToText() const {
    switch (kind_) {
        case Kind::Text:
            return text_;
        case Kind::Wrapper:
            return wrapper_->ToText();
        case Kind::Provider:
            // This is the component's own name, not a token's text. A token's text comes through
            // the wrapper that Awake builds around the descriptor.
            return provider_ ? provider_->name() : std::string();
        case Kind::None:
            break;
    }
    return std::string();
}

std::string TokenValue::NumberText(long long v) {
    return std::to_string(v);
}
// Kept apart from the signed overload so that values above the signed range survive:
// 18446744073709551615 would otherwise show as -1.
std::string TokenValue::NumberText(unsigned long long v) {
    return std::to_string(v);
}
std::string TokenValue::NumberText(double v) {
    // Shortest text that reads back as the same number: 1.5 shows "1.5", not "1.500000".
    return number_text::ShortestText(v);
}

std::string TokenValue::NumberText(float v) {
    return number_text::ShortestText(v);
}

void DataTraits<TokenIdValueDescriptor>::Read(const DataNode& n, TokenIdValueDescriptor& v,
                                              LoadContext& ctx) {
    if (!n.IsObject()) {
        ctx.Error(std::string("expected an object, found ") + DataNode::KindName(n.kind()));
        return;
    }
    // The value's meaning depends on dataType, so that is read first whatever the member order.
    if (DataNode type = n.Member("dataType"); !type.IsMissing()) {
        auto s = ctx.Member("dataType");
        DataTraits<DataType>::Read(type, v.dataType, ctx);
    }
    for (std::string_view key : n.Keys()) {
        auto s = ctx.Member(key);
        DataNode m = n.Member(key);
        if (key == "tokenId") {
            DataTraits<std::string>::Read(m, v.tokenId, ctx);
        } else if (key == "dataType") {
            // Already read above; without this branch the key would fall through to the
            // unknown-member error.
            continue;
        } else if (key == "tokenValue") {
            // The type read first picks the reading. Otherwise a number is kept as its text, so 5
            // becomes "5". A null gives a value of kind None, while leaving the member out keeps
            // the descriptor's default, an empty text.
            if (v.dataType == DataType::DataTypeProvider)
                DataTraits<Ref<TextTokenDataProvider>>::Read(m, v.tokenValue.ProviderSlot(), ctx);
            else if (m.IsString())
                v.tokenValue = TokenValue(std::string(m.AsString()));
            else if (m.IsNumber())
                v.tokenValue = TokenValue(m.Dump());
            else if (m.kind() == DataNode::Kind::Null)
                v.tokenValue = TokenValue();
            else
                ctx.Error(std::string("expected a text or a number, found ") + DataNode::KindName(m.kind()));
        } else {
            // Reported without leaving the loop, so the remaining members are still read.
            ctx.Error("unknown member");
        }
    }
}

void DataTraits<TokenIdValueDescriptor>::Write(const TokenIdValueDescriptor& v, DataWriter& w,
                                               SaveContext& s) {
    w.MakeObject();
    w.Member("tokenId").SetString(v.tokenId);
    DataWriter type = w.Member("dataType");
    DataTraits<DataType>::Write(v.dataType, type, s);
    DataWriter value = w.Member("tokenValue");
    // Branches on dataType just as Read does, so what is written reads back the same way. A value
    // that came in as the number 5 goes out as the string "5".
    if (v.dataType == DataType::DataTypeProvider) {
        Ref<TextTokenDataProvider> provider(v.tokenValue.provider());
        DataTraits<Ref<TextTokenDataProvider>>::Write(provider, value, s);
    } else if (v.tokenValue.IsText()) {
        value.SetString(v.tokenValue.text());
    } else {
        // Read turns null back into a value of kind None.
        value.SetNull();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Provider wrappers

TokenDataWrapper::TokenDataWrapper(TextTokenManager* manager, TokenIdValueDescriptor descriptor)
    : m_managerWeak(manager),
      m_valueDescriptor(std::move(descriptor)),
      m_tokenDataProvider(m_valueDescriptor.tokenValue.provider()) {
    // The delegate captures this, which is sound because the wrapper can be neither copied nor
    // moved. It is kept as a member because unsubscribing needs the same delegate. The provider
    // was taken from the member descriptor, since the parameter had been moved from by then.
    onTokenChanged_ = OnTokenChangedDelegate([this](const std::string& tokenId) { OnTokenChanged(tokenId); });
    // Without a provider the wrapper still exists and shows the token id; the error is logged only
    // when there is a manager to log through.
    if (m_tokenDataProvider)
        m_tokenDataProvider->SubscribeOnTokenChanged(onTokenChanged_, m_valueDescriptor.tokenId);
    else if (manager)
        manager->engine().log().Error("TextTokenManager on '" + manager->name() + "': token '" +
                                      m_valueDescriptor.tokenId + "' has no data provider");
}

TokenDataWrapper::~TokenDataWrapper() {
    Destroy();
}

std::string TokenDataWrapper::ToText() const {
    // After Destroy the descriptor is blank too, so the result is then an empty string instead of
    // the id.
    if (!m_tokenDataProvider) return m_valueDescriptor.tokenId;
    return m_tokenDataProvider->GetTokenValue(m_valueDescriptor.tokenId);
}

void TokenDataWrapper::OnTokenChanged(const std::string& tokenId) {
    if (TextTokenManager* manager = m_managerWeak.get()) manager->TokenValueChanged(tokenId);
}

// Unsubscribing comes first because it needs the token id that the last line clears. The manager
// may call this before the destructor does; the second call finds no provider and merely clears
// empty fields.
void TokenDataWrapper::Destroy() {
    if (TextTokenDataProvider* provider = m_tokenDataProvider.get())
        provider->UnsubscribeOnTokenChanged(onTokenChanged_, m_valueDescriptor.tokenId);
    m_managerWeak.Reset();
    m_tokenDataProvider.Reset();
    m_valueDescriptor = TokenIdValueDescriptor();
}

// ---------------------------------------------------------------------------------------------------------
// Storages

void TokenDataStorage::AddListener(const std::shared_ptr<TextTokenResolverImpl>& resolver) {
    // The mutex is recursive because CallChanged holds it while calling resolvers, and one of them
    // may add or remove a listener on this same storage from the same thread.
    std::lock_guard lock(lock_);
    AddUnique(m_paramChangedListeners, resolver);
}

void TokenDataStorage::RemoveListener(const TextTokenResolverImpl* resolver) {
    std::lock_guard lock(lock_);
    RemoveEntry(m_paramChangedListeners, resolver);
}

void TokenDataStorage::CallChanged(TextTokenManager* manager, const TokenValue& value) {
    std::lock_guard lock(lock_);
    CallEach(m_paramChangedListeners,
             [&](TextTokenResolverImpl& r) { r.TokenChanged(manager, m_tokenId, value); });
}

void TokenDataStorage::CallRemoved(TextTokenManager* manager) {
    CallEach(m_paramChangedListeners, [&](TextTokenResolverImpl& r) { r.TokenRemoved(manager, m_tokenId); });
}

// ---------------------------------------------------------------------------------------------------------
// The manager

void TextTokenManager::Fields(FieldTable<TextTokenManager>& f) {
    f.Add("globalInstance", &TextTokenManager::globalInstance)
        .Add("m_initialTokenValues", &TextTokenManager::m_initialTokenValues);
}

void TextTokenManager::Awake() {
    if (globalInstance) {
        // A second manager asking for the global place only logs the error. It carries on as a
        // local one, still registers its tokens, and its resolvers get the existing global manager
        // behind it.
        if (GlobalInstance())
            engine().log().Error("TextTokenProcessor global instance already set!");
        else
            s_instance = this;
    }
    for (const TokenIdValueDescriptor& d : m_initialTokenValues) {
        // The wrapper gets a copy of the descriptor, so clearing it later leaves the scene's
        // initial values intact.
        TokenValue value = d.dataType != DataType::DataTypeString
                               ? TokenValue(std::make_shared<TokenDataWrapper>(this, d))
                               : d.tokenValue;
        // Going through SetToken means that an empty id is refused and that a repeated id takes
        // its last value: KILLS given as "0" and then "5" ends as "5".
        SetToken(d.tokenId, std::move(value));
    }
}

void TextTokenManager::OnDestroy() {
    // Wrappers are destroyed explicitly because others may share them and keep them alive past the
    // table; they would otherwise stay subscribed to their providers.
    for (auto& [id, storage] : m_tokens)
        if (TokenDataWrapper* w = storage->m_value.wrapper()) w->Destroy();
    // A local manager leaves the global place alone when it goes.
    if (s_instance == this) s_instance.Reset();
}

// A known id gets its value replaced and only that token's users are told; a new id is announced
// to the token-added listeners instead. In both cases the table is updated before the calls, so a
// resolver that looks back sees the new state.
void TextTokenManager::SetToken(const std::string& tokenId, TokenValue tokenValue) {
    if (tokenId.empty()) {
        engine().log().Error("TextTokenManager on '" + name() + "': a token id must not be empty");
        return;
    }
    auto it = m_tokens.find(tokenId);
    if (it != m_tokens.end()) {
        std::shared_ptr<TokenDataStorage> storage = it->second;
        // The old wrapper stops relaying its provider; it stays alive while a piece still holds it.
        if (TokenDataWrapper* old = storage->m_value.wrapper(); old && old != tokenValue.wrapper())
            old->Destroy();
        storage->m_value = std::move(tokenValue);
        // The calls get a copy: a resolver may set the same token again from its callback, which
        // would overwrite m_value while a reference to it is still in use.
        TokenValue current = storage->m_value;
        storage->CallChanged(this, current);
        return;
    }
    // The value is copied, not moved, because the announcement below still needs it. The token
    // must be in the table first: a resolver that subscribes to it from TokenAdded would otherwise
    // get std::out_of_range.
    m_tokens.emplace(tokenId, std::make_shared<TokenDataStorage>(tokenId, tokenValue));
    std::lock_guard lock(lock_);
    CallEach(m_TokensAddedListeners,
             [&](TextTokenResolverImpl& r) { r.TokenAdded(this, tokenId, tokenValue); });
}

void TextTokenManager::RemoveToken(const std::string& tokenId) {
    auto it = m_tokens.find(tokenId);
    if (it == m_tokens.end()) return;
    // The local pointer keeps the storage alive once its table entry is erased. Users are told
    // after the erase, so HasToken is already false for them, and the wrapper is destroyed last so
    // that its text can still be read during the calls.
    std::shared_ptr<TokenDataStorage> storage = std::move(it->second);
    m_tokens.erase(it);
    storage->CallRemoved(this);
    if (TokenDataWrapper* w = storage->m_value.wrapper()) w->Destroy();
}

// For a provider token the stored value stays the same wrapper; passing it on again is what makes
// users fetch the new text. A notification for an id not in the table is ignored.
void TextTokenManager::TokenValueChanged(const std::string& tokenId) {
    auto it = m_tokens.find(tokenId);
    if (it == m_tokens.end()) return;
    std::shared_ptr<TokenDataStorage> storage = it->second;
    TokenValue current = storage->m_value;
    storage->CallChanged(this, current);
}

// Unlike RemoveToken and TokenValueChanged, which ignore an absent id, this throws, and so do the
// lookups and subscriptions built on it.
TokenDataStorage& TextTokenManager::Storage(const std::string& tokenId) const {
    auto it = m_tokens.find(tokenId);
    if (it == m_tokens.end())
        throw std::out_of_range("TextTokenManager on '" + name() + "': no token '" + tokenId + "'");
    return *it->second;
}

// The reference points into the token's storage: a later SetToken changes what it shows, and it
// must not be kept past RemoveToken.
const TokenValue& TextTokenManager::GetTokenValue(const std::string& tokenId) const {
    return Storage(tokenId).m_value;
}

std::vector<std::string> TextTokenManager::TokensCollection() const {
    // The ids are copied, so a caller can remove tokens while going through the result.
    std::vector<std::string> ids;
    ids.reserve(m_tokens.size());
    for (const auto& [id, storage] : m_tokens) ids.push_back(id);
    return ids;
}

// Create takes the text, the local manager and the global one. The global manager passes itself as
// the latter with no local, so its tokens are not searched twice; a local manager passes null as
// the global when there is none.
std::shared_ptr<TextTokenResolver> TextTokenManager::ResolverForString(const std::string& inStr) {
    TextTokenManager* global = GlobalInstance();
    if (global == this) return TextTokenResolverImpl::Create(inStr, nullptr, this);
    return TextTokenResolverImpl::Create(inStr, this, global);
}

// The resolver is a temporary, so the result is a snapshot that does not follow later token
// changes. It is copied out before the resolver is released.
std::string TextTokenManager::ResolveString(const std::string& inStr) {
    return ResolverForString(inStr)->GetProcessedString();
}

void TextTokenManager::SubcribeOnTokenChange(const std::shared_ptr<TextTokenResolverImpl>& resolverImpl,
                                             const std::string& tokenId) {
    Storage(tokenId).AddListener(resolverImpl);
}

// Throws when the token has already left the table, so a resolver told of a removal has nothing to
// unsubscribe from here.
void TextTokenManager::UnsubcribeOnTokenChange(const TextTokenResolverImpl* resolverImpl,
                                               const std::string& tokenId) {
    Storage(tokenId).RemoveListener(resolverImpl);
}

void TextTokenManager::SubcribeOnTokenAdded(const std::shared_ptr<TextTokenResolverImpl>& resolverImpl) {
    // The same lock is held by SetToken while it walks this list.
    std::lock_guard lock(lock_);
    AddUnique(m_TokensAddedListeners, resolverImpl);
}

void TextTokenManager::UnsubcribeOnTokenAdded(const TextTokenResolverImpl* resolverImpl) {
    std::lock_guard lock(lock_);
    RemoveEntry(m_TokensAddedListeners, resolverImpl);
}

}  // namespace nb
