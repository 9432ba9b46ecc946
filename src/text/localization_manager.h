// The localization manager: the worksheet of every user-visible text, the current language and lookups by id.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data.h"
#include "platform/scene.h"
#include "platform/singleton.h"
#include "text/event.h"
#include "text/string_index.h"

namespace pugi {
class xml_node;
}

namespace nb {

#if defined(__cpp_lib_atomic_shared_ptr)
template <class T>
using SharedAtomic = std::atomic<std::shared_ptr<T>>;
#else
// The browser build's C++ library (libc++ 14) has no std::atomic<std::shared_ptr>: the same load and store
// over its free atomic functions for shared_ptr.
template <class T>
class SharedAtomic {
public:
    std::shared_ptr<T> load(std::memory_order order = std::memory_order_seq_cst) const {
        return std::atomic_load_explicit(&value_, order);
    }
    void store(std::shared_ptr<T> value, std::memory_order order = std::memory_order_seq_cst) {
        std::atomic_store_explicit(&value_, std::move(value), order);
    }

private:
    std::shared_ptr<T> value_;
};
#endif

class Engine;

// How ids are normalised before a lookup.
enum class IDSProcessing : int32_t { NoProcessing = 0, Uppercase = 1, Lowercase = 2 };
NB_ENUM_NAMES(IDSProcessing, "NoProcessing", "Uppercase", "Lowercase");

namespace detail {
// A worksheet text kept as a view into the loaded block; the std::string that callers are handed is made
// on the first read and is the same object on every read after. Most texts of a worksheet (the other
// languages, the unshown ones) are never read, so none of them costs an allocation at load. Readers on
// any thread may race to make it: one wins, the rest drop theirs.
class LazyText {
public:
    LazyText() = default;
    explicit LazyText(std::string_view text) : text_(text) {}
    // A text that is a std::string already, kept by the caller for as long as this lives.
    explicit LazyText(const std::string* kept) : text_(*kept), made_(kept), borrowed_(true) {}
    LazyText(const LazyText&) = delete;
    LazyText& operator=(const LazyText&) = delete;
    ~LazyText() {
        if (!borrowed_) delete made_.load(std::memory_order_relaxed);
    }

    // The text as a std::string, made once.
    const std::string& get() const {
        if (const std::string* s = made_.load(std::memory_order_acquire)) return *s;
        return Make();
    }

private:
    const std::string& Make() const;
    std::string_view text_;
    mutable std::atomic<const std::string*> made_{nullptr};
    bool borrowed_ = false;
};
}  // namespace detail

// One looked-up text. Immutable and shared: every lookup of a worksheet string gets the same record.
class StringInfo {
public:
    // A record that owns its texts (the not-found and empty-id records, tests).
    StringInfo(std::string worksheetName, std::string description, std::string stringValue,
               float scaleMultiplier)
        : owned_(std::make_unique<Owned>(std::move(worksheetName), std::move(description),
                                         std::move(stringValue))),
          worksheetName_(&owned_->name),
          description_(&owned_->description),
          value_(&owned_->valueText),
          scaleMultiplier_(scaleMultiplier) {}

    // Only the manager makes records whose texts live in its loaded worksheet.
    class WorksheetKey {
        friend class LocalizationManager;
        WorksheetKey() = default;
    };
    StringInfo(WorksheetKey, const std::string* worksheetName, const detail::LazyText* description,
               std::string_view stringValue)
        : worksheetName_(worksheetName), description_(description), value_(stringValue) {}

    // Points at its own members: never copied or moved.
    StringInfo(const StringInfo&) = delete;
    StringInfo& operator=(const StringInfo&) = delete;

    // The sheet the text came from; "error" for a missing id, empty for the empty id.
    const std::string& worksheetName() const { return *worksheetName_; }
    // The text to show.
    const std::string& stringValue() const { return value_.get(); }
    // The worksheet's description of the string, or "ID Not found" / "empty string".
    const std::string& description() const { return description_->get(); }
    // Always 1: the worksheet has no attribute for it.
    float scaleMultiplier() const { return scaleMultiplier_; }

private:
    // Only made records own their texts: a worksheet's thousands point into its loaded block.
    struct Owned {
        Owned(std::string n, std::string d, std::string v)
            : name(std::move(n)), descriptionText(std::move(d)), valueText(std::move(v)) {}
        std::string name, descriptionText, valueText;
        detail::LazyText description{&descriptionText};
    };
    std::unique_ptr<Owned> owned_;
    const std::string* worksheetName_;
    const detail::LazyText* description_;
    detail::LazyText value_;
    float scaleMultiplier_ = 1.0f;
};
// A looked-up text. A worksheet's record shares ownership of the load it came from, so the handle stays valid
// across a later load and the manager's end, and that load's texts go once its last handle does. A record
// made for the call (a missing or empty id) is owned by the handles that share it.
class StringInfoPtr {
public:
    StringInfoPtr() = default;
    StringInfoPtr(std::nullptr_t) {}
    // Takes a made record, or a worksheet record that shares its load's ownership.
    StringInfoPtr(std::shared_ptr<const StringInfo> info) : info_(std::move(info)) {}

    const StringInfo* get() const { return info_.get(); }
    const StringInfo* operator->() const { return info_.get(); }
    const StringInfo& operator*() const { return *info_; }
    explicit operator bool() const { return info_ != nullptr; }
    // The same record.
    bool operator==(const StringInfoPtr& o) const { return info_ == o.info_; }
    bool operator==(std::nullptr_t) const { return info_ == nullptr; }

private:
    std::shared_ptr<const StringInfo> info_;
};

// The worksheet is not what the loader expects. what() is "Incorrect format of localization file!" (or the
// XML reader's own message for text that is not well-formed XML); detail() says where and what was wrong.
class LocalizationFormatError : public std::runtime_error {
public:
    explicit LocalizationFormatError(const std::string& message, std::string detail = "")
        : std::runtime_error(message), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// A language id that the worksheet does not declare.
class LocalizationArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Called with the new language id after every language switch.
using LanguageChangedHandler = Delegate<const std::string&>;
// Called once per string of a language with its id and text.
using EnumStringDelegate = std::function<void(const std::string& key, const std::string& val)>;

class LocalizationManager : public Singleton<LocalizationManager, SingletoPolicyCreate> {
public:
    LocalizationManager();
    ~LocalizationManager() override;

    // The message of every structural fault of a worksheet.
    static constexpr const char* kFormatErrorMessage = "Incorrect format of localization file!";
    // The format error's message for bytes that are not UTF-8 (no XML text can hold them).
    static constexpr const char* kInvalidTextMessage = "Invalid UTF-8 text in localization file";
    // The stored-settings key of the current language.
    static constexpr const char* kCurrentLanguageKey = "currentLangugeId";

    // --- settings (scene data)
    std::string localizationFile;  // text resource name of the worksheet; empty: no worksheet
    bool trySystemLanguageAsDefault = false;
    bool saveLanguage = false;
    std::string defaultLanguage = "en";
    IDSProcessing idsProcessingMode = IDSProcessing::NoProcessing;
    bool setDoNotDestroyOnLoad = false;
    bool debugErrorOnDuplicates = true;
    bool debugLogLoadedStrings = false;
    bool urlDecodeStrings = true;

    static void Fields(FieldTable<LocalizationManager>& f);

    // Announces every language switch (also a switch to the current language) with the new id, and every
    // change of the device the player uses (with the current id), since prompts name the device's controls.
    Event<const std::string&> langugeChanged;

    // The words of prompts follow the device used last: with the mouse and keys a string id's "_KEYS"
    // variant, with a controller its "_PAD" one, when the worksheet has it; by touch the id itself.
    static constexpr const char* kKeysSuffix = "_KEYS";
    static constexpr const char* kPadSuffix = "_PAD";
    // 0 touch, 1 mouse and keys, 2 controller (InputDevice's values), as read from the input each frame.
    int device() const { return device_.load(std::memory_order_relaxed); }
    // Prompts name the inputs as bound, not as they were by default: "[key:Lamp]" reads the first key
    // bound to the action Lamp ("Space" as the language calls it: the worksheet's "ID_KEY_SPACE", else the
    // key's own name), "[pad:Lamp]" its first controller input ("A").
    std::string WithBoundInputs(std::string_view text) const;

    // --- lookups
    // The text of `stringId` (cut at the first '+', normalised by idsProcessingMode) in the language
    // `languageCode` names (ignoring case), or in the current one when it is empty. Never fails: a missing
    // id gives a new record whose text is the lookup id (and logs a warning); the empty id an empty record.
    StringInfoPtr GetString(std::string_view stringId, std::string_view languageCode = {}) const;

    // --- languages
    // Switches to the language equal to `langId` ignoring case and notifies the listeners, even when it is
    // the current one. Throws LocalizationArgumentError (changing nothing) when there is none.
    void SetLanguage(std::string_view langId);
    // Step to the next / previous declared language, wrapping at both ends, and notify. No languages: a
    // logged warning and nothing else.
    void SetNextLanguage();
    void SetPrevLanguage();
    // Whether a language id equals `id` ignoring case.
    bool HasLanguage(std::string_view id) const;
    // The first language id equal to `languageCode` ignoring case, spelled as declared; nullptr when none.
    const std::string* GetLanguageId(std::string_view languageCode) const;
    // The current language id; empty while no language is set.
    std::string GetCurrentLangugeId() const;
    // The number of declared languages (0 before loading, and after a failed load).
    int GetLanguagesCount() const { return static_cast<int>(languagesIDs.size()); }
    // languagesIDs[num]; throws std::out_of_range when num is not an index.
    const std::string& GetLangugeId(int num) const;
    // The number of string ids of the first declared language.
    int GetStringsCount() const;
    // Calls enumDelegate(id, text) for each string of the language `langId` (exact case), in worksheet
    // order. Throws std::out_of_range when no language is exactly `langId`.
    void EnumStringsForLanguage(const std::string& langId, const EnumStringDelegate& enumDelegate) const;
    // True once loading has created the language map (also when it failed afterwards).
    bool Initialized() const { return localsDict != nullptr; }
    // Index of the current language in the declared order; -1 while none is set.
    int currentLanguageIndex() const { return currentLangNum; }

    // --- loading
    // Loads a worksheet from XML text and chooses the start language, replacing anything loaded before.
    // Throws LocalizationFormatError at the first structural fault (the strings read so far are kept, no
    // language is set) and LocalizationArgumentError when neither the start nor the default language exists.
    void LoadFromText(std::string_view xml);

    // The device language as an upper-case two-letter code ("EN" for Chinese and unknown languages).
    std::string GetTwoLetterLaguageCode() const;

protected:
    // Reads the worksheet named by localizationFile; a broken one is logged and leaves every lookup
    // returning its id.
    void Awake() override;
    // Follows the input's device; a change is announced like a language switch.
    void Update() override;

private:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Everything one load read: each sheet name, id and description once, every record, and the tables.
    // Shared by the manager, the published current table and every handle to one of its records: it goes
    // when the last of them does, so a reloaded worksheet does not pile up.
    struct Loaded;
    // One language's strings by id (the keys view ids held by Loaded); `order` is the worksheet order. Both
    // allocate from the load's arena, so they must go before it.
    struct StringTable {
        explicit StringTable(std::pmr::memory_resource* arena) : strings(arena), order(arena) {}
        StringIndex strings;
        std::pmr::vector<std::string_view> order;
    };
    using LanguageMap = std::unordered_map<std::string, StringTable, StringHash, std::equal_to<>>;

    void LoadWorkSheet(const pugi::xml_node& sheetRoot, std::string_view xml,
                       std::vector<std::string>& declared, std::size_t stringCount);
    std::string GetStartLanguage() const;
    void SaveCurrentLanguageNoLock();
    void SendChangeNotification();
    void SetLanguageIndex(int index);
    const StringTable* TableFor(std::string_view languageCode) const;

    std::shared_ptr<Loaded> loaded_;
    LanguageMap* localsDict = nullptr;  // the tables of loaded_, once the worksheet has been parsed
    // The current language's table, published whole with a share of its load: lookups in it take no lock,
    // and a lookup racing a reload keeps the old load alive until its handle goes.
    SharedAtomic<const StringTable> currentLocalizationSet;
    std::atomic<int> device_{0};
    uint64_t bindingsVersion_ = 0;
    std::vector<std::string> languagesIDs;
    int32_t currentLangNum = -1;
    // One lock for every manager. Nothing called under it calls back into a manager (listeners run after
    // it is released), so it never re-enters and a plain mutex suffices.
    static inline std::mutex _lockCurLang;
};

// The values the game's manager runs with: the worksheet "Localization", the player's choice stored and
// preferred at the next start, the device language on a first start (when it is one of the worksheet's),
// "en" otherwise, percent-escapes decoded, duplicates reported, and the object kept across scene loads. A
// scene gives the same values as
//   { "type": "LocalizationManager", "localizationFile": "Localization", "saveLanguage": true,
//     "trySystemLanguageAsDefault": true, "defaultLanguage": "en", "urlDecodeStrings": true,
//     "debugErrorOnDuplicates": true, "setDoNotDestroyOnLoad": true }
// A controller's input as the controller shows it ("Pad:a" reads "A", "Pad:leftshoulder" "LB").
std::string PadInputLabel(std::string_view input);

void ApplyGameLocalizationSettings(LocalizationManager& manager);

// A root object "LocalizationManager" whose manager has the game's settings before it loads.
LocalizationManager* CreateGameLocalizationManager(Engine& engine);

}  // namespace nb
