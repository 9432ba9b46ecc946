// The mid-level snapshot: the save loop, the scramble and reading back.
#include "progress/snapshot.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/utf8.h"
#include "progress/character.h"

namespace nb {

// ---------------------------------------------------------------------------------------------------------
// Records

void SpawnedEnemie::Fields(FieldTable<SpawnedEnemie>& f) {
    // The quoted names, spelling included, are the keys of the saved record; after a change here,
    // snapshots already on disk no longer match.
    f.Add("prefabName", &SpawnedEnemie::prefabName)
        .Add("CurentHealth", &SpawnedEnemie::CurentHealth)
        .Add("Position", &SpawnedEnemie::Position);
}

void LampLevelData::Fields(FieldTable<LampLevelData>& f) {
    f.Add("CurentCapacity", &LampLevelData::CurentCapacity)
        .Add("ItsOff", &LampLevelData::ItsOff)
        .Add("BatteryReady", &LampLevelData::BatteryReady)
        .Add("Backlight", &LampLevelData::Backlight)
        .Add("IsBroken", &LampLevelData::IsBroken)
        .Add("BatteryLevel", &LampLevelData::BatteryLevel)
        .Add("RechargeLevel", &LampLevelData::RechargeLevel)
        .Add("PowerLevel", &LampLevelData::PowerLevel);
}

void PlayerLevelData::Fields(FieldTable<PlayerLevelData>& f) {
    f.Add("RadarCooldown", &PlayerLevelData::RadarCooldown)
        .Add("HeadshotCooldown", &PlayerLevelData::HeadshotCooldown)
        .Add("RadarLevel", &PlayerLevelData::RadarLevel)
        .Add("Beacon", &PlayerLevelData::Beacon)
        .Add("HeadshotLevel", &PlayerLevelData::HeadshotLevel)
        .Add("KilledEnemies", &PlayerLevelData::KilledEnemies)
        .Add("SecondChance", &PlayerLevelData::SecondChance)
        .Add("SecondChanceUse", &PlayerLevelData::SecondChanceUse)
        .Add("CurentPosition", &PlayerLevelData::CurentPosition)
        .Add("CurentRotation", &PlayerLevelData::CurentRotation);
}

// CaptureLevel is handed this record to fill, while GetData sets the four power-up counts itself.
void SaveSceneData::Fields(FieldTable<SaveSceneData>& f) {
    f.Add("WorldID", &SaveSceneData::WorldID)
        .Add("LevelID", &SaveSceneData::LevelID)
        .Add("WaveID", &SaveSceneData::WaveID)
        .Add("PointsInLevel", &SaveSceneData::PointsInLevel)
        .Add("abilityItemsGenerated", &SaveSceneData::abilityItemsGenerated)
        .Add("EnemiesInLevel", &SaveSceneData::EnemiesInLevel)
        .Add("lampLevelData", &SaveSceneData::lampLevelData)
        .Add("playerLevelData", &SaveSceneData::playerLevelData)
        .Add("KillEnemiesInLevel", &SaveSceneData::KillEnemiesInLevel)
        .Add("SpawnedEnemies", &SaveSceneData::SpawnedEnemies)
        .Add("KillAllCount", &SaveSceneData::KillAllCount)
        .Add("BacklightCount", &SaveSceneData::BacklightCount)
        .Add("ParalyzerCount", &SaveSceneData::ParalyzerCount)
        .Add("AccumulatorCount", &SaveSceneData::AccumulatorCount);
}

void SaveSceneManager::Fields(FieldTable<SaveSceneManager>& f) {
    f.Add("EnableSave", &SaveSceneManager::EnableSave)
        .Add("SavePeriod", &SaveSceneManager::SavePeriod)
        .Add("FileName", &SaveSceneManager::FileName)
        .Add("FileFormat", &SaveSceneManager::FileFormat);
}

void SaveSceneManager::Methods(MethodTable<SaveSceneManager>& m) {
    m.Add("EnableSaveGame", &SaveSceneManager::EnableSaveGame)
        .Add("DisableSaveGame", &SaveSceneManager::DisableSaveGame)
        .Add("SaveGame", &SaveSceneManager::SaveGame);
}

// ---------------------------------------------------------------------------------------------------------
// The scramble works on UTF-16 code units, so the text goes UTF-8 → UTF-16 → UTF-8 on the way.

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `at`; false for anything a strict decoder refuses (stray continuation
// bytes, overlong forms, surrogates, values beyond U+10FFFF, a sequence cut off by the end).
bool NextCodePoint(const std::string& s, std::size_t& at, char32_t& out) {
    // Plain char may be signed, and 0xC3 would then read as -61 and miss every range test below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The position moves only on success; on failure it still points at this byte, and the caller
    // decides how far to skip.
    const unsigned char lead = byte(at);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        out = lead;
        ++at;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which
        // is overlong.
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // 0xF4 is the last lead because 0xF5 would already start beyond U+10FFFF.
        extra = 3;
        cp = lead & 0x07;
    } else {
        return false;
    }
    // Checks the last byte of the sequence before any is read: with 3 bytes, a two-extra lead at
    // position 1 would need index 3 and is refused.
    if (at + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(at + k);
        if ((c & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC, the
        // euro sign.
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // The minimum is looked up by the number of extra bytes; entry 0 is only padding, as ASCII has
    // returned already. E0 80 80 yields 0, below 0x800, and is refused as overlong; F4 90 80 80
    // yields 0x110000 and is too large.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out = cp;
    at += static_cast<std::size_t>(extra) + 1;
    return true;
}

// Expects a valid code point and checks nothing, so FromUtf16 must replace lone surrogates before
// calling. U+00E9 takes the two-byte branch and becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // U+1F600 comes out as F0 9F 98 80.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-8 text as UTF-16 code units. With `strict`, false at the first invalid sequence (its byte offset in
// `badAt`); otherwise each invalid byte becomes U+FFFD.
bool ToUtf16(const std::string& s, std::u16string& out, bool strict, std::size_t* badAt) {
    out.clear();
    // Enough for every input: one to three bytes give one unit, four bytes give two, and an
    // invalid byte gives one.
    out.reserve(s.size());
    std::size_t at = 0;
    while (at < s.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(s, at, cp)) {
            if (strict) {
                // On this failure the output holds the text converted so far, so the caller must
                // not use it.
                if (badAt) *badAt = at;
                return false;
            }
            cp = kReplacement;
            // Skipping just one byte lets decoding pick up at the next valid lead and keeps the
            // loop moving. E2 82 41 becomes two replacement characters and then "A".
            ++at;
        }
        if (cp >= 0x10000) {
            // Leaves 20 bits, ten for each half. U+1F600 becomes 0xF600, which splits into D83D
            // and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return true;
}

// Code units back to UTF-8. XOR with an 8-bit key keeps every surrogate in its own half (only the low byte
// changes), so pairs stay pairs; a lone one (not produced by ToUtf16) becomes U+FFFD.
std::string FromUtf16(const std::u16string& units) {
    std::string out;
    // Only a starting size, as one unit can need up to three bytes.
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        // The bounds test has to come before the look at the next unit, since a high surrogate may
        // be the last one.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Reverses the split in ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step after it skips the low half just used.
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// Applying the same key twice restores the text, so Encode and Decode share this one function.
void XorUnits(std::u16string& units, uint8_t k) {
    for (char16_t& c : units) c = static_cast<char16_t>(c ^ k);
}

}  // namespace

// The order is XOR on code units, then UTF-8, then reversal of the bytes. Because the reversal is
// bytewise, multi-byte sequences lie backwards in the result, so it has to be handled as raw bytes
// and not as text.
std::string SaveSceneManager::Encode(const std::string& jsonUtf8) {
    std::u16string units;
    // Not strict, so an invalid byte in the text costs a replacement character rather than the
    // whole save.
    ToUtf16(jsonUtf8, units, /*strict=*/false, nullptr);
    XorUnits(units, key);
    std::string bytes = FromUtf16(units);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Undoes Encode from its last step to its first. On failure the output string is left untouched.
// Success shows only that the bytes were valid UTF-8 once reversed; plain ASCII or an empty input
// passes too, and whether it is a snapshot is left to ReadRecord.
bool SaveSceneManager::Decode(const std::string& bytes, std::string& jsonUtf8) {
    std::string forward(bytes.rbegin(), bytes.rend());
    std::u16string units;
    if (!ToUtf16(forward, units, /*strict=*/true, nullptr)) return false;
    XorUnits(units, key);
    jsonUtf8 = FromUtf16(units);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The manager

void SaveSceneManager::Start() {
    // The other methods also compute the path when it is empty, so they work when called before
    // Start.
    ComputePath();
}

void SaveSceneManager::ComputePath() {
    // The name comes from content, so it may say anything: only a plain name stays inside the data folder
    // (a path would write elsewhere, and the clean-up of stale temporaries would follow it there).
    std::string name = FileName + FileFormat;
    // Tests the joined name, so neither part can bring in a separator. The explicit length 2 puts
    // the NUL character in the search set; without it the view would end after the slash.
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
    if (!plain) {
        engine().log().Error("SaveSceneManager: \"" + utf8::Printable(name) +
                             "\" is not a plain file name; the snapshot is kept as \"File.aitd\" in the data "
                             "folder instead");
        name = "File.aitd";
    }
    path = (engine().files().DataDirectory() / name).string();
}

// A running loop is not stopped by a hold; it keeps its rhythm while SaveGame returns at once. On
// release, a loop is started only if EnableSaveGame was called during the hold.
void SaveSceneManager::HoldSaves(bool hold) {
    _held = hold;
    if (hold || !_loopWanted) return;
    // Cleared first so that the request is used once; the hold is already off, so the call below
    // goes on to start the loop.
    _loopWanted = false;
    EnableSaveGame();
}

void SaveSceneManager::EnableSaveGame() {
    LookUp();
    EnableSave = true;
    // The request is remembered for HoldSaves. Hold, enable, release starts the loop; hold,
    // enable, disable, release does not.
    if (_held) {
        _loopWanted = true;
        return;
    }
    // At most one loop: a second enable replaces the running one.
    if (SaveLoop) StopRoutine(SaveLoop);
    SaveLoop = StartRoutine(SaveGameProces());
}

void SaveSceneManager::DisableSaveGame() {
    EnableSave = false;
    // Withdraws a request made during a hold, which the release would otherwise carry out.
    _loopWanted = false;
    if (SaveLoop) StopRoutine(SaveLoop);
    // Clears the handle so that the next enable does not try to stop a routine that has already
    // been stopped.
    SaveLoop = {};
}

Routine SaveSceneManager::SaveGameProces() {
    for (;;) {
        if (EnableSave) {
            // Saves before waiting, so a newly started loop writes on its first pass instead of
            // after a full period.
            SaveGame();
            co_await Wait::Seconds(SavePeriod);
        } else {
            // EnableSave can be switched off without stopping the loop, which then idles and
            // resumes when it is set again. The wait is essential: without it the loop would spin
            // and never give control back.
            co_await Wait::Frame();
        }
    }
}

void SaveSceneManager::SaveGame() {
    // Comes before everything else, so during a hold neither SvData nor the file changes.
    if (_held) return;
    LookUp();
    // Between levels (menu, loading) there is nothing to capture.
    if (!LevelLoaded()) return;
    engine().log().Info("Save");
    if (path.empty()) ComputePath();
    std::string error;
    // A failed write is only logged; the loop carries on and tries again after the next period.
    if (!Files::WriteAtomic(path, GetData(), &error))
        engine().log().Error("SaveSceneManager: the snapshot " + path + " was not written: " + error);
}

std::string SaveSceneManager::GetData() {
    // Refills the same SvData that LoadState sets, so a loaded state does not stay there once
    // saving begins.
    CaptureLevel(SvData);
    SvData.KillAllCount = CharacterManager::KillAllCount;
    SvData.BacklightCount = CharacterManager::BacklightCount;
    SvData.ParalyzerCount = CharacterManager::ParalyzerCount;
    SvData.AccumulatorCount = CharacterManager::AccumulatorCount;
    return Encode(WriteRecord(SvData));
}

// False covers three cases: no file, which is silent; a file that cannot be read, which is logged
// and left in place; and one whose contents are refused, which is moved aside. A failed read says
// nothing about the contents, so that file is kept for another try.
bool SaveSceneManager::LoadGame() {
    if (path.empty()) ComputePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    std::string error;
    auto bytes = Files::ReadAll(path, &error);
    if (!bytes) {
        engine().log().Error("SaveSceneManager: the snapshot cannot be read: " + error);
        return false;
    }
    if (LoadSave(*bytes)) return true;
    SetFileAside();
    return false;
}

// Tells only that a file exists, not that it can be resumed: a damaged one counts until LoadGame
// moves it aside.
bool SaveSceneManager::HasFile() {
    if (path.empty()) ComputePath();
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

void SaveSceneManager::SetFileAside() {
    if (path.empty()) ComputePath();
    // Kept beside the next save for a look later; the next periodic save writes a good file again.
    std::error_code ec;
    std::filesystem::path aside = path + ".damaged";
    // "File.aitd" becomes "File.aitd.damaged". An older file of that name is replaced, so only the
    // latest is kept. The error code overload reports failure without throwing.
    std::filesystem::rename(path, aside, ec);
    if (!ec)
        engine().log().Error("SaveSceneManager: the snapshot that cannot be resumed was moved to " + aside.string());
    else
        engine().log().Error("SaveSceneManager: the snapshot " + path + " could not be moved aside: " + ec.message());
}

bool SaveSceneManager::LoadSave(const std::string& bytes) {
    std::string json;
    if (!Decode(bytes, json)) {
        engine().log().Error(SourceName() +
                             ": not a snapshot: the bytes do not decode as scrambled UTF-8 text");
        return false;
    }
    return LoadState(json);
}

bool SaveSceneManager::LoadState(const std::string& json) {
    // Parsed into a local first, so a refused snapshot leaves both SvData and LdData as they were.
    SaveSceneData parsed;
    std::vector<std::string> errors;
    if (!ReadRecord(json, parsed, SourceName(), &errors)) {
        std::string what;
        // Joins the reader's messages as "a; b"; the line below covers a refusal that came without
        // any message.
        for (const std::string& e : errors) what += (what.empty() ? "" : "; ") + e;
        if (what.empty()) what = SourceName() + ": not a snapshot";
        engine().log().Error("SaveSceneManager: the snapshot was not loaded: " + what);
        return false;
    }
    SvData = std::move(parsed);

    // LdData keeps the loaded state apart from SvData, which the next save hands to CaptureLevel
    // again.
    LdData.WorldID = SvData.WorldID;
    LdData.LevelID = SvData.LevelID;
    LdData.WaveID = SvData.WaveID;
    LdData.PointsInLevel = SvData.PointsInLevel;
    // The lamp is copied member by member, and Backlight is not among them: LdData keeps the value
    // it had, while SvData holds the one from the file.
    LampLevelData& l = LdData.lampLevelData;
    const LampLevelData& sl = SvData.lampLevelData;
    l.CurentCapacity = sl.CurentCapacity;
    l.ItsOff = sl.ItsOff;
    l.BatteryReady = sl.BatteryReady;
    l.IsBroken = sl.IsBroken;
    l.BatteryLevel = sl.BatteryLevel;
    l.RechargeLevel = sl.RechargeLevel;
    l.PowerLevel = sl.PowerLevel;
    LdData.playerLevelData = SvData.playerLevelData;
    LdData.abilityItemsGenerated = SvData.abilityItemsGenerated;
    LdData.EnemiesInLevel = SvData.EnemiesInLevel;
    LdData.KillEnemiesInLevel = SvData.KillEnemiesInLevel;
    LdData.SpawnedEnemies = SvData.SpawnedEnemies;
    // The loaded counts go only into LdData; the live ones in CharacterManager are not changed
    // here.
    LdData.KillAllCount = SvData.KillAllCount;
    LdData.BacklightCount = SvData.BacklightCount;
    LdData.ParalyzerCount = SvData.ParalyzerCount;
    LdData.AccumulatorCount = SvData.AccumulatorCount;
    return true;
}

std::string SaveSceneManager::SourceName() const {
    // Before the path is computed, messages fall back on the configured name.
    return path.empty() ? FileName + FileFormat : path;
}

}  // namespace nb
