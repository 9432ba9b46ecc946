// Localized text labels: finding the display, the first-frame lookup, language and token updates.
#include "text/text_localization.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "text/text_tokens.h"

namespace nb {
namespace {

// Shows the text of a string id on a label and keeps it current. Initialization picks a display,
// settles the id and subscribes to language switches. The id setters and the language handler look
// ids up and pass the records to SetNewText, which joins them, resolves tokens and writes the
// result to the display. A token change skips the lookup and writes the resolver's string
// directly. Both handlers are kept as members, because unsubscribing needs the one that was
// subscribed.
std::string Trim(std::string_view s) {
    constexpr std::string_view kBlank = " \t\n\r\f\v";
    std::size_t first = s.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return std::string();
    std::size_t last = s.find_last_not_of(kBlank);
    // Both ends are inclusive, hence the + 1: " \tplay " gives first 2 and last 5, so four
    // characters are kept.
    return std::string(s.substr(first, last - first + 1));
}

}  // namespace

TextMeshSetter::TextMeshSetter(TextMesh* mesh) : textMesh(mesh) {}

// The handle is asked again on each call; when it gives null the text is dropped, and GetText
// returns an empty string.
void TextMeshSetter::SetText(const std::string& text) {
    if (TextMesh* m = textMesh.get()) m->text = text;
}
std::string TextMeshSetter::GetText() const {
    TextMesh* m = textMesh.get();
    return m ? m->text : std::string();
}

UITextSetter::UITextSetter(Text* text) : uiText(text) {}

void UITextSetter::SetText(const std::string& text) {
    if (Text* t = uiText.get()) t->text = text;
}
std::string UITextSetter::GetText() const {
    Text* t = uiText.get();
    return t ? t->text : std::string();
}

void TextLocalization::Fields(FieldTable<TextLocalization>& f) {
    f.Add("hasTextId", &TextLocalization::hasTextId)
        .Add("doNotResolveTokens", &TextLocalization::doNotResolveTokens)
        .Custom(
            "stringID",
            [](TextLocalization& t, const DataNode& n, LoadContext& ctx) {
                // Null leaves the id unset, which differs from an empty id: CheckIfInitialized
                // fills in an unset one and keeps an empty one.
                if (n.kind() == DataNode::Kind::Null) {
                    t.stringID.reset();
                    return;
                }
                std::string id;
                DataTraits<std::string>::Read(n, id, ctx);
                t.stringID = std::move(id);
            },
            [](const TextLocalization& t, DataWriter& w, SaveContext&) {
                if (t.stringID)
                    w.SetString(*t.stringID);
                else
                    w.SetNull();
            });
}

// A TextMesh wins over a Text on the same object. A found display is cached but a failure is not,
// so the next call searches again.
StringSetter* TextLocalization::stringSetter() {
    if (m_stringSetter) return m_stringSetter.get();
    if (auto* mesh = GetComponent<TextMesh>())
        m_stringSetter = std::make_unique<TextMeshSetter>(mesh);
    else if (auto* text = GetComponent<Text>())
        m_stringSetter = std::make_unique<UITextSetter>(text);
    else
        engine().log().Warning("TextLocalizatro failed! Can't find any text component for object " +
                               gameObject().name());
    return m_stringSetter.get();
}

StringInfoPtr TextLocalization::Lookup(const std::string& id) const {
    if (LocalizationManager* manager = LocalizationManager::Instance()) return manager->GetString(id, "");
    // Only while the game shuts down: show the id, as a missing string would.
    return std::make_shared<const StringInfo>("error", "ID Not found", id, 1.0f);
}

void TextLocalization::CheckIfInitialized() {
    if (m_isInitialized) return;
    if (StringSetter* setter = stringSetter()) {
        // With hasTextId the label's own text serves as the id, so it must be read before
        // SetNewText overwrites it.
        if (!stringID) stringID = hasTextId ? setter->GetText() : std::string();
        if (LocalizationManager* manager = LocalizationManager::Instance()) {
            // Through a checked handle: a label destroyed without unsubscribing is never called.
            Ref<TextLocalization> self(this);
            eventHandlerDelegate = LanguageChangedHandler([self](const std::string& lang) {
                if (TextLocalization* t = self.get()) t->OnLanguageChanged(lang);
            });
            manager->langugeChanged.Subscribe(eventHandlerDelegate);
        }
        SetNewText({Lookup(*stringID)});
    }
    m_isInitialized = true;
}

void TextLocalization::SetTextID(std::string_view id) {
    CheckIfInitialized();
    stringID = Trim(id);
    SetNewText({Lookup(*stringID)});
}

void TextLocalization::SetMultipleTextIDs(const std::vector<std::string>& textIds) {
    // Must come first: a later initialization would look up the empty id set below and replace the
    // joined text.
    CheckIfInitialized();
    stringID = std::string();
    std::vector<StringInfoPtr> infos;
    infos.reserve(textIds.size());
    for (const std::string& id : textIds) infos.push_back(Lookup(Trim(id)));
    SetNewText(infos);
}

// The new language id can be ignored because Lookup passes an empty language code, which means the
// current language.
void TextLocalization::OnLanguageChanged(const std::string& /*newLangId*/) {
    SetNewText({Lookup(stringID.value_or(std::string()))});
}

void TextLocalization::OnTokenResolverStringChanged(const std::string& newStringValue) {
    m_finalStringValue = newStringValue;
    if (StringSetter* setter = stringSetter()) setter->SetText(m_finalStringValue);
}

void TextLocalization::SetNewText(const std::vector<StringInfoPtr>& strInfos) {
    // Drops the previous text's resolver first, so that a later token change in the old text
    // cannot overwrite the new one.
    if (m_tokenResolver) {
        m_tokenResolver->onProcessedStringChanged.Unsubscribe(resolverHandler_);
        m_tokenResolver.reset();
    }
    // Without a display there is nothing to show; stringSetter() has repeated its warning.
    StringSetter* setter = stringSetter();
    if (!setter) return;

    std::string text;
    for (std::size_t i = 0; i < strInfos.size(); ++i) {
        // The delimiter goes between texts only: two records get one, a single record none.
        if (i > 0) text += m_multiLineDelimiter;
        text += strInfos[i]->stringValue();
    }
    if (!doNotResolveTokens) {
        // A token manager on this object takes precedence over the global one; with neither, the
        // text is shown unresolved.
        TextTokenManager* tokens = GetComponent<TextTokenManager>();
        if (!tokens) tokens = TextTokenManager::GlobalInstance();
        if (tokens) {
            m_tokenResolver = tokens->ResolverForString(text);
            text = m_tokenResolver->GetProcessedString();
            // Made once and reused for each later resolver.
            if (!resolverHandler_) {
                Ref<TextLocalization> self(this);
                resolverHandler_ = TextTokenResolver::ProcessedStringChanged([self](const std::string& s) {
                    if (TextLocalization* t = self.get()) t->OnTokenResolverStringChanged(s);
                });
            }
            m_tokenResolver->onProcessedStringChanged.Subscribe(resolverHandler_);
        }
    }
    m_finalStringValue = std::move(text);
    setter->SetText(m_finalStringValue);
}

void TextLocalization::OnDestroy() {
    // An empty delegate means there is no subscription to undo.
    if (!eventHandlerDelegate || LocalizationManager::IsQuiting()) return;
    if (LocalizationManager* manager = LocalizationManager::Instance())
        manager->langugeChanged.Unsubscribe(eventHandlerDelegate);
    eventHandlerDelegate = LanguageChangedHandler();
}

}  // namespace nb
