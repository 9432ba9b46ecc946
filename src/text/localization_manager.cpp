// Loading the worksheet, choosing the start language, switching languages and looking texts up.
#include "text/localization_manager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/utf8.h"

namespace nb {

// Deques: growing them never moves what is already there, and the tables point into them. The arena takes the
// many small pieces (ids, table nodes, deque blocks) in one piece sized from the worksheet.
struct LocalizationManager::Loaded {
    explicit Loaded(std::size_t bytes) : arena(bytes) {}
    std::pmr::monotonic_buffer_resource arena;
    std::pmr::deque<std::string> sheetNames{&arena};
    std::pmr::deque<detail::LazyText> descriptions{&arena};
    std::pmr::deque<StringInfo> records{&arena};
    LanguageMap tables;

    // A copy of `s` that lives as long as this block.
    std::string_view Keep(std::string_view s) {
        char* p = static_cast<char*>(arena.allocate(s.size() + 1, 1));
        std::memcpy(p, s.data(), s.size());
        p[s.size()] = '\0';
        return {p, s.size()};
    }
};

namespace {

// The device languages 0..39 as two-letter codes; 40 and up (the two Chinese scripts, unknown) read as "EN".
constexpr const char* kTwoLetterCodes[] = {"AF", "AR", "EU", "BY", "BG", "CA", "ZH", "CS", "DA", "NL",
                                           "EN", "ET", "FO", "FI", "FR", "DE", "EL", "IW", "HU", "IS",
                                           "IN", "IT", "JA", "KO", "LV", "LT", "NO", "PL", "PT", "RO",
                                           "RU", "SH", "SK", "SL", "ES", "SV", "TH", "TR", "UK", "VI"};
static_assert(std::size(kTwoLetterCodes) == static_cast<std::size_t>(SystemLanguage::ChineseSimplified));

// Ids and language codes are ASCII, so case folding stays within ASCII; other bytes compare as they are.
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

// Replaces every occurrence left to right; replaced text is not scanned again.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = s.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    std::size_t done = 0;
    for (; at != std::string::npos; at = s.find(from, done)) {
        out.append(s, done, at - done);
        out.append(to);
        done = at + from.size();
    }
    out.append(s, done, std::string::npos);
    s = std::move(out);
}

// The worksheet's editor writes these four characters escaped. Each pass runs over the result of the one
// before, so "%253D" ends as "=".
void DecodePercentEscapes(std::string& s) {
    if (s.find('%') == std::string::npos) return;
    ReplaceAll(s, "%25", "%");
    ReplaceAll(s, "%3D", "=");
    ReplaceAll(s, "%23", "#");
    ReplaceAll(s, "%2F", "/");
}

// "en,ru" → {"en", "ru"}; no trimming, and an empty piece is a language id of its own.
std::vector<std::string> SplitLanguages(std::string_view list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        out.emplace_back(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

// All text inside an element, nested elements included, entities already decoded by the reader: the
// reader's own text in the common case of one piece, else gathered in `scratch`. Walked without recursion:
// a translation may nest elements deeper than the stack could follow.
std::string_view TextContent(const pugi::xml_node& node, std::string& scratch) {
    pugi::xml_node first = node.first_child();
    if (!first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return first.value();
    scratch.clear();
    pugi::xml_node at = first;
    while (at) {
        if (at.type() == pugi::node_pcdata || at.type() == pugi::node_cdata) {
            scratch += at.value();
        } else if (at.type() == pugi::node_element && at.first_child()) {
            at = at.first_child();
            continue;
        }
        // Next in document order, climbing back up to `node` at most.
        while (at && !at.next_sibling()) {
            at = at.parent();
            if (at == node) return scratch;
        }
        if (at) at = at.next_sibling();
    }
    return scratch;
}

std::string LineAt(std::string_view text, std::ptrdiff_t offset) {
    auto end = static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size())));
    return "line " + std::to_string(
                         1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

[[noreturn]] void Fail(std::string_view xml, const pugi::xml_node& at, const std::string& what) {
    throw LocalizationFormatError(LocalizationManager::kFormatErrorMessage,
                                  LineAt(xml, at.offset_debug()) + ": " + what);
}

// Names are short: compared here, inline, rather than through a call per name.
bool SameName(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The worksheet's bytes are checked as UTF-8 once, whole, before parsing; after that only a character
// reference can give decoded text that is not UTF-8: one naming a surrogate ("&#xD800;") or a number past
// U+10FFFF. Texts are checked again one by one only in a worksheet with such a reference, or one too long
// to be sure of (worked out once per worksheet text).
bool HoldsUnsafeReference(std::string_view xml) {
    for (std::size_t at = xml.find("&#"); at != std::string_view::npos; at = xml.find("&#", at + 2)) {
        std::size_t i = at + 2;
        const bool hex = i < xml.size() && (xml[i] == 'x' || xml[i] == 'X');
        if (hex) ++i;
        uint32_t code = 0;
        int digits = 0;
        for (; i < xml.size() && digits <= 7; ++i, ++digits) {
            const char ch = xml[i];
            int d;
            if (ch >= '0' && ch <= '9')
                d = ch - '0';
            else if (hex && ch >= 'a' && ch <= 'f')
                d = ch - 'a' + 10;
            else if (hex && ch >= 'A' && ch <= 'F')
                d = ch - 'A' + 10;
            else
                break;
            code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (digits > 7 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return true;
    }
    return false;
}

struct ReferenceScan {
    const char* data = nullptr;
    std::size_t size = 0;
    bool unsafe = false;
};
thread_local ReferenceScan t_references;

bool MayHoldUnsafeReferences(std::string_view xml) {
    ReferenceScan& r = t_references;
    if (r.data != xml.data() || r.size != xml.size()) r = {xml.data(), xml.size(), HoldsUnsafeReference(xml)};
    return r.unsafe;
}

// A missing attribute aborts the load like a wrong element does: the worksheet is not what it claims to be.
// The worksheet writes the wanted attribute first, so that one is tried before a search.
std::string_view RequiredAttribute(const pugi::xml_node& node, const char* name, std::string_view xml) {
    pugi::xml_attribute a = node.first_attribute();
    if (!a || !SameName(a.name(), name)) a = node.attribute(name);
    if (!a) Fail(xml, node, std::string("<") + node.name() + "> has no attribute '" + name + "'");
    const std::string_view value = a.value();  // measured once, for the check and the caller
    // Raw bytes were checked before parsing; a character reference can still name a surrogate.
    if (MayHoldUnsafeReferences(xml) && !utf8::IsValid(value))
        throw LocalizationFormatError(LocalizationManager::kInvalidTextMessage,
                                      LineAt(xml, node.offset_debug()) + ": attribute '" + name + "' of <" +
                                          node.name() + "> is not UTF-8");
    return value;
}

void ExpectElement(const pugi::xml_node& node, const char* expected, const char* parent,
                   std::string_view xml) {
    if (!SameName(node.name(), expected))
        Fail(xml, node,
             std::string("<") + node.name() + "> inside <" + parent + ">, expected <" + expected + ">");
}

}  // namespace

const std::string& detail::LazyText::Make() const {
    auto* fresh = new std::string(text_);
    const std::string* first = nullptr;
    if (made_.compare_exchange_strong(first, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return *fresh;
    delete fresh;  // another reader made it first
    return *first;
}

LocalizationManager::LocalizationManager() = default;

LocalizationManager::~LocalizationManager() = default;

void LocalizationManager::Fields(FieldTable<LocalizationManager>& f) {
    f.Add("localizationFile", &LocalizationManager::localizationFile)
        .Add("trySystemLanguageAsDefault", &LocalizationManager::trySystemLanguageAsDefault)
        .Add("saveLanguage", &LocalizationManager::saveLanguage)
        .Add("defaultLanguage", &LocalizationManager::defaultLanguage)
        .Add("idsProcessingMode", &LocalizationManager::idsProcessingMode)
        .Add("setDoNotDestroyOnLoad", &LocalizationManager::setDoNotDestroyOnLoad)
        .Add("debugErrorOnDuplicates", &LocalizationManager::debugErrorOnDuplicates)
        .Add("debugLogLoadedStrings", &LocalizationManager::debugLogLoadedStrings)
        .Add("urlDecodeStrings", &LocalizationManager::urlDecodeStrings);
}

// ---------------------------------------------------------------------------------------------------------
// Loading

void LocalizationManager::Update() {
    const Input* input = engine().FindService<Input>();
    const int device = input ? static_cast<int>(input->device()) : 0;
    const uint64_t bindings = input ? input->bindingsVersion() : 0;
    if (device == device_.load(std::memory_order_relaxed) && bindings == bindingsVersion_) return;
    device_.store(device, std::memory_order_relaxed);
    bindingsVersion_ = bindings;
    langugeChanged.Invoke(GetCurrentLangugeId());
}

void LocalizationManager::Awake() {
    if (setDoNotDestroyOnLoad) engine().DontDestroyOnLoad(&gameObject());
    Log& log = engine().log();
    if (localizationFile.empty()) {
        log.Warning("LocalizationManager on '" + name() +
                    "': no worksheet is set, so every text shows its id");
        return;
    }
    std::optional<std::string> text = engine().resources().LoadText(localizationFile);
    if (!text) {
        log.Error("LocalizationManager on '" + name() + "': no worksheet '" + localizationFile +
                  "', so every text shows its id");
        return;
    }
    // The lifecycle step must not throw; a broken worksheet leaves the game showing ids instead.
    try {
        LoadFromText(*text);
    } catch (const LocalizationFormatError& e) {
        log.Error("LocalizationManager: worksheet '" + localizationFile + "': " + e.what() +
                  (e.detail().empty() ? "" : " (" + e.detail() + ")"));
    } catch (const LocalizationArgumentError& e) {
        log.Error("LocalizationManager: worksheet '" + localizationFile + "': " + e.what());
    }
}

void LocalizationManager::LoadFromText(std::string_view xml) {
    // XML text is UTF-8 or not XML at all; the reader would take the bytes as they come.
    if (std::size_t bad = 0; !utf8::IsValid(xml, &bad)) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(xml[bad]));
        throw LocalizationFormatError(kInvalidTextMessage, LineAt(xml, static_cast<std::ptrdiff_t>(bad)) +
                                                               ": byte " + byte + " is not UTF-8");
    }
    t_references = {xml.data(), xml.size(), HoldsUnsafeReference(xml)};
    {
        std::lock_guard lock(_lockCurLang);
        currentLocalizationSet.store(nullptr, std::memory_order_release);
        currentLangNum = -1;
        localsDict = nullptr;
        // The previous load stays only while handles to its records do.
        // Texts, ids, table nodes and records take up to about twice the worksheet's text: one piece.
        loaded_ = std::make_shared<Loaded>(2 * xml.size() + 4096);
    }
    languagesIDs.clear();

    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(
        xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) throw LocalizationFormatError(parsed.description(), LineAt(xml, parsed.offset));
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "localizations") != 0)
        Fail(xml, root, std::string("the root element is <") + root.name() + ">, expected <localizations>");

    // Sized once, so the tables never rehash while they fill.
    std::size_t strings = 0;
    for (pugi::xml_node sheet = root.first_child(); sheet; sheet = sheet.next_sibling())
        for (pugi::xml_node str = sheet.first_child(); str; str = str.next_sibling())
            strings += str.type() == pugi::node_element;

    localsDict = &loaded_->tables;
    std::vector<std::string> declared;
    for (pugi::xml_node sheet : root.children())
        if (sheet.type() == pugi::node_element) LoadWorkSheet(sheet, xml, declared, strings);
    languagesIDs = std::move(declared);

    std::string start = GetStartLanguage();
    if (!HasLanguage(start)) start = defaultLanguage;
    SetLanguage(start);
}

void LocalizationManager::LoadWorkSheet(const pugi::xml_node& sheetRoot, std::string_view xml,
                                        std::vector<std::string>& declared, std::size_t stringCount) {
    ExpectElement(sheetRoot, "sheet", "localizations", xml);
    Loaded& loaded = *loaded_;
    const std::string* worksheetName =
        &loaded.sheetNames.emplace_back(RequiredAttribute(sheetRoot, "name", xml));
    for (std::string& lang : SplitLanguages(RequiredAttribute(sheetRoot, "languages", xml))) {
        auto [table, added] = localsDict->try_emplace(lang, &loaded.arena);
        if (!added) continue;
        table->second.strings.reserve(stringCount);
        declared.push_back(std::move(lang));
    }

    Log& log = engine().log();
    // Translations come in the same few languages over and over: those met so far are compared before
    // the map is searched.
    struct Met {
        std::string_view language;
        StringTable* table;
    };
    Met met[8];
    std::size_t metCount = 0;
    std::string scratch;  // a text in pieces, or one being decoded
    for (pugi::xml_node str = sheetRoot.first_child(); str; str = str.next_sibling()) {
        if (str.type() != pugi::node_element) continue;
        ExpectElement(str, "string", "sheet", xml);
        std::string_view idAttribute = RequiredAttribute(str, "id", xml);
        if (idAttribute.empty()) continue;
        const detail::LazyText* description =
            &loaded.descriptions.emplace_back(loaded.Keep(RequiredAttribute(str, "description", xml)));
        const std::string_view id = loaded.Keep(idAttribute);
        for (pugi::xml_node tr = str.first_child(); tr; tr = tr.next_sibling()) {
            if (tr.type() != pugi::node_element) continue;
            ExpectElement(tr, "translation", "string", xml);
            std::string_view language = RequiredAttribute(tr, "language", xml);
            std::string_view value = TextContent(tr, scratch);
            // A character reference can still name a surrogate, which has no UTF-8 form.
            if (MayHoldUnsafeReferences(xml) && !utf8::IsValid(value))
                throw LocalizationFormatError(kInvalidTextMessage, LineAt(xml, tr.offset_debug()) +
                                                                       ": string '" + utf8::Printable(id) +
                                                                       "' has text that is not UTF-8");
            if (urlDecodeStrings && value.find('%') != std::string_view::npos) {
                if (value.data() != scratch.data()) scratch.assign(value);
                DecodePercentEscapes(scratch);
                value = scratch;
            }
            value = loaded.Keep(value);
            StringTable* found = nullptr;
            for (std::size_t i = 0; i < metCount && !found; ++i)
                if (met[i].language == language) found = met[i].table;
            if (!found) {
                auto it = localsDict->find(language);
                if (it == localsDict->end())
                    Fail(xml, tr,
                         "string '" + std::string(id) + "' has a translation in language '" +
                             std::string(language) + "', which no sheet up to here declares");
                found = &it->second;
                if (metCount < std::size(met)) met[metCount++] = {it->first, found};
            }
            StringTable& table = *found;
            const StringInfo* info =
                &loaded.records.emplace_back(StringInfo::WorksheetKey(), worksheetName, description, value);
            auto [slot, inserted] = table.strings.try_emplace(id, info);
            if (inserted) {
                table.order.push_back(id);
            } else {
                if (debugErrorOnDuplicates)
                    log.Error("Localization manager - string duplicate! String id:" + std::string(id) + " (" +
                              LineAt(xml, tr.offset_debug()) + ")");
                *slot = info;
            }
            if (debugLogLoadedStrings)
                log.Info("LocalizationManager string loaded. String :" + std::string(id) + "=" +
                         info->stringValue());
        }
    }
}

std::string LocalizationManager::GetStartLanguage() const {
    Settings& settings = engine().settings();
    Log& log = engine().log();
    if (saveLanguage && settings.HasKey(kCurrentLanguageKey)) {
        std::string stored = settings.GetString(kCurrentLanguageKey);
        log.Info("GetStartLanguage0 - " + stored);
        return stored;
    }
    if (trySystemLanguageAsDefault) {
        std::string code = GetTwoLetterLaguageCode();
        log.Info("GetStartLanguage1 - " + code);
        return code;
    }
    log.Info("GetStartLanguage2 - " + defaultLanguage);
    return defaultLanguage;
}

std::string LocalizationManager::GetTwoLetterLaguageCode() const {
    auto n = static_cast<int>(engine().app().DeviceLanguage());
    if (n < 0 || n >= static_cast<int>(std::size(kTwoLetterCodes))) return "EN";
    return kTwoLetterCodes[n];
}

// ---------------------------------------------------------------------------------------------------------
// Languages

void LocalizationManager::SetLanguage(std::string_view langId) {
    for (std::size_t i = 0; i < languagesIDs.size(); ++i)
        if (EqualsIgnoreCase(languagesIDs[i], langId)) {
            SetLanguageIndex(static_cast<int>(i));
            return;
        }
    throw LocalizationArgumentError("LocalizationManager - the worksheet has no language '" +
                                    std::string(langId) + "'");
}

void LocalizationManager::SetNextLanguage() {
    if (languagesIDs.empty()) {
        engine().log().Warning("LocalizationManager - no languages to switch between");
        return;
    }
    int next;
    {
        std::lock_guard lock(_lockCurLang);
        next = currentLangNum + 1 >= GetLanguagesCount() ? 0 : currentLangNum + 1;
    }
    SetLanguageIndex(next);
}

void LocalizationManager::SetPrevLanguage() {
    if (languagesIDs.empty()) {
        engine().log().Warning("LocalizationManager - no languages to switch between");
        return;
    }
    int prev;
    {
        std::lock_guard lock(_lockCurLang);
        prev = currentLangNum - 1 < 0 ? GetLanguagesCount() - 1 : currentLangNum - 1;
    }
    SetLanguageIndex(prev);
}

void LocalizationManager::SetLanguageIndex(int index) {
    {
        std::lock_guard lock(_lockCurLang);
        currentLocalizationSet.store(
            std::shared_ptr<const StringTable>(
                loaded_, &localsDict->at(languagesIDs[static_cast<std::size_t>(index)])),
            std::memory_order_release);
        currentLangNum = index;
        SaveCurrentLanguageNoLock();
    }
    // Outside the lock: a listener looks texts up again at once.
    SendChangeNotification();
}

void LocalizationManager::SaveCurrentLanguageNoLock() {
    if (saveLanguage)
        engine().settings().SetString(kCurrentLanguageKey,
                                      languagesIDs[static_cast<std::size_t>(currentLangNum)]);
}

void LocalizationManager::SendChangeNotification() {
    langugeChanged.Invoke(GetCurrentLangugeId());
}

bool LocalizationManager::HasLanguage(std::string_view id) const {
    return GetLanguageId(id) != nullptr;
}

const std::string* LocalizationManager::GetLanguageId(std::string_view languageCode) const {
    for (const std::string& lang : languagesIDs)
        if (EqualsIgnoreCase(lang, languageCode)) return &lang;
    return nullptr;
}

std::string LocalizationManager::GetCurrentLangugeId() const {
    std::lock_guard lock(_lockCurLang);
    return currentLangNum < 0 ? std::string() : languagesIDs[static_cast<std::size_t>(currentLangNum)];
}

const std::string& LocalizationManager::GetLangugeId(int num) const {
    if (num < 0 || num >= GetLanguagesCount())
        throw std::out_of_range("LocalizationManager - no language number " + std::to_string(num));
    return languagesIDs[static_cast<std::size_t>(num)];
}

int LocalizationManager::GetStringsCount() const {
    if (languagesIDs.empty()) return 0;
    return static_cast<int>(localsDict->at(languagesIDs.front()).strings.size());
}

void LocalizationManager::EnumStringsForLanguage(const std::string& langId,
                                                 const EnumStringDelegate& enumDelegate) const {
    auto table = localsDict ? localsDict->find(langId) : LanguageMap::const_iterator();
    if (!localsDict || table == localsDict->end())
        throw std::out_of_range("LocalizationManager - no language '" + langId + "'");
    for (std::string_view key : table->second.order)
        enumDelegate(std::string(key), table->second.strings.at(key)->stringValue());
}

// ---------------------------------------------------------------------------------------------------------
// Lookups

const LocalizationManager::StringTable* LocalizationManager::TableFor(std::string_view languageCode) const {
    if (languageCode.empty()) return currentLocalizationSet.load(std::memory_order_acquire).get();
    const std::string* lang = GetLanguageId(languageCode);
    if (!lang) return nullptr;
    auto it = localsDict->find(*lang);
    return it == localsDict->end() ? nullptr : &it->second;
}

StringInfoPtr LocalizationManager::GetString(std::string_view stringId, std::string_view languageCode) const {
    if (stringId.empty()) return std::make_shared<const StringInfo>("", "empty string", "", 1.0f);
    // "ID_LEVEL+2": content appends a suffix after '+' that the lookup ignores.
    std::string_view lookup = stringId.substr(0, stringId.find('+'));
    std::string normalized;
    if (idsProcessingMode != IDSProcessing::NoProcessing) {
        normalized.assign(lookup);
        auto fold = idsProcessingMode == IDSProcessing::Uppercase ? AsciiUpper : AsciiLower;
        std::transform(normalized.begin(), normalized.end(), normalized.begin(), fold);
        lookup = normalized;
    }
    if (languageCode.empty()) {
        // The current language's table needs no lock: it is published whole with a share of its load, which
        // the handle takes over.
        if (std::shared_ptr<const StringTable> table = currentLocalizationSet.load(std::memory_order_acquire)) {
            auto shown = [this](std::shared_ptr<const StringTable> held, const StringInfo* info) {
                if (info->stringValue().find("[key:") == std::string::npos &&
                    info->stringValue().find("[pad:") == std::string::npos)
                    return std::shared_ptr<const StringInfo>(std::move(held), info);
                return std::make_shared<const StringInfo>(info->worksheetName(), info->description(),
                                                          WithBoundInputs(info->stringValue()), 1.0f);
            };
            if (const int device = device_.load(std::memory_order_relaxed); device != 0) {
                std::string variant(lookup);
                variant += device == 1 ? kKeysSuffix : kPadSuffix;
                if (idsProcessingMode == IDSProcessing::Lowercase)
                    std::transform(variant.begin(), variant.end(), variant.begin(), AsciiLower);
                if (const StringInfo* info = table->strings.find(variant)) return shown(std::move(table), info);
            }
            if (const StringInfo* info = table->strings.find(lookup)) return shown(std::move(table), info);
        }
    } else {
        std::lock_guard lock(_lockCurLang);
        if (const StringTable* table = TableFor(languageCode))
            if (const StringInfo* info = table->strings.find(lookup))
                return std::shared_ptr<const StringInfo>(loaded_, info);
    }
    engine().log().Warning("LocalizationManager - string not found! String ID:" + std::string(lookup) +
                           " (original string id:" + std::string(stringId) + ").");
    return std::make_shared<const StringInfo>("error", "ID Not found", std::string(lookup), 1.0f);
}

// A controller's input as the controller shows it: "Pad:a" reads "A", "Pad:leftshoulder" "LB"; names the
// table does not know stay the window's.
std::string PadInputLabel(std::string_view input) {
    static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
        {"a", "A"},           {"b", "B"},           {"x", "X"},             {"y", "Y"},
        {"start", "Start"},   {"back", "Back"},     {"guide", "Guide"},     {"leftshoulder", "LB"},
        {"rightshoulder", "RB"}, {"leftstick", "L3"}, {"rightstick", "R3"},  {"dpup", "D-pad ↑"},
        {"dpdown", "D-pad ↓"}, {"dpleft", "D-pad ←"}, {"dpright", "D-pad →"}, {"leftx-", "LS ←"},
        {"leftx+", "LS →"}, {"lefty-", "LS ↑"}, {"lefty+", "LS ↓"}, {"rightx-", "RS ←"},
        {"rightx+", "RS →"}, {"righty-", "RS ↑"}, {"righty+", "RS ↓"}, {"lefttrigger+", "LT"},
        {"righttrigger+", "RT"},
    };
    const std::string_view name = input.substr(input.find(':') + 1);
    for (const auto& [window, shown] : kLabels)
        if (window == name) return std::string(shown);
    return std::string(name);
}

std::string LocalizationManager::WithBoundInputs(std::string_view text) const {
    const Input* input = engine().FindService<Input>();
    const std::shared_ptr<const StringTable> table = currentLocalizationSet.load(std::memory_order_acquire);
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('[', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find(']', open);
        const std::string_view token = close == std::string_view::npos ? "" : text.substr(open + 1, close - open - 1);
        const bool pad = token.starts_with("pad:");
        if (!pad && !token.starts_with("key:")) {
            const std::size_t end = open == std::string_view::npos ? text.size() : open + 1;
            out += text.substr(at, end - at);
            at = end;
            continue;
        }
        out += text.substr(at, open - at);
        const std::string_view action = token.substr(4);
        const std::string bound = input ? input->FirstBound(action, pad) : std::string();
        if (bound.empty()) {
            // Nothing bound: the action's own name at least says which one to bind.
            out += action;
        } else if (pad) {
            out += PadInputLabel(bound);
        } else {
            std::string id = "ID_KEY_";
            for (char c : bound) id += c == ' ' ? '_' : AsciiUpper(c);
            if (idsProcessingMode == IDSProcessing::Lowercase)
                std::transform(id.begin(), id.end(), id.begin(), AsciiLower);
            const StringInfo* info = table ? table->strings.find(id) : nullptr;
            out += info ? info->stringValue() : bound;
        }
        at = close + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// The game's manager

void ApplyGameLocalizationSettings(LocalizationManager& manager) {
    manager.localizationFile = "Localization";
    manager.saveLanguage = true;
    manager.trySystemLanguageAsDefault = true;
    manager.defaultLanguage = "en";
    manager.urlDecodeStrings = true;
    manager.debugErrorOnDuplicates = true;
    // A manager that went away with a scene would end every label's lookups for good (the single-instance
    // access never hands out another), so the game's one outlives scene loads.
    manager.setDoNotDestroyOnLoad = true;
}

LocalizationManager* CreateGameLocalizationManager(Engine& engine) {
    GameObject* object = engine.CreateObject("LocalizationManager");
    // Inactive while the settings go in, so that Awake loads with them.
    object->SetActive(false);
    auto* manager = object->AddComponent<LocalizationManager>();
    ApplyGameLocalizationSettings(*manager);
    object->SetActive(true);
    return manager;
}

}  // namespace nb
