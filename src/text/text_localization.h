// A text label that shows the localized text of a string id and follows language and token changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "text/localization_manager.h"
#include "text/token_resolver.h"

namespace nb {

class Text;
class TextMesh;

// What a localized label writes to: one text display.
class StringSetter {
public:
    virtual ~StringSetter() = default;
    // Shows `text`.
    virtual void SetText(const std::string& text) = 0;
    // The text shown now.
    virtual std::string GetText() const = 0;
};

// A world-space text mesh.
class TextMeshSetter final : public StringSetter {
public:
    explicit TextMeshSetter(TextMesh* mesh);
    void SetText(const std::string& text) override;
    std::string GetText() const override;
    Ref<TextMesh> textMesh;
};

// A UI text label.
class UITextSetter final : public StringSetter {
public:
    explicit UITextSetter(Text* text);
    void SetText(const std::string& text) override;
    std::string GetText() const override;
    Ref<Text> uiText;
};

// Put beside a TextMesh or a UI Text. With hasTextId, the display's text in the scene is the id.
class TextLocalization : public Component {
public:
    bool hasTextId = true;
    bool doNotResolveTokens = false;
    // The id shown; none until the first frame (or a write); empty after SetMultipleTextIDs.
    std::optional<std::string> stringID;

    static void Fields(FieldTable<TextLocalization>& f);

    // The id shown (none before initialization when the scene gave none).
    const std::optional<std::string>& TextID() const { return stringID; }
    // Shows the text of `id` (trimmed of white space), initializing the label first if needed.
    void SetTextID(std::string_view id);
    // Shows the texts of several ids (each trimmed) one per line; stringID becomes empty.
    void SetMultipleTextIDs(const std::vector<std::string>& textIds);
    // The text as shown.
    const std::string& stringValue() const { return m_finalStringValue; }

    // The language-changed listener: looks stringID up again.
    void OnLanguageChanged(const std::string& newLangId);
    // The resolver's listener: shows the new processed text without a new lookup.
    void OnTokenResolverStringChanged(const std::string& newStringValue);

    // Once: finds the display, takes its text as the id when none is stored, subscribes to language
    // changes and shows the text. Later calls return at once.
    void CheckIfInitialized();
    // Shows the records' texts joined by the line separator, through the token resolver unless
    // doNotResolveTokens is set.
    void SetNewText(const std::vector<StringInfoPtr>& strInfos);
    // The display adapter: a TextMesh first, else a UI Text; nullptr (with a warning) when there is neither,
    // and the next use looks again.
    StringSetter* stringSetter();

protected:
    void Start() override { CheckIfInitialized(); }
    void OnDestroy() override;

private:
    StringInfoPtr Lookup(const std::string& id) const;

    std::unique_ptr<StringSetter> m_stringSetter;
    std::shared_ptr<TextTokenResolver> m_tokenResolver;
    std::string m_finalStringValue;
    bool m_isInitialized = false;
    std::string m_multiLineDelimiter = "\n";
    LanguageChangedHandler eventHandlerDelegate;
    TextTokenResolver::ProcessedStringChanged resolverHandler_;
};

}  // namespace nb
