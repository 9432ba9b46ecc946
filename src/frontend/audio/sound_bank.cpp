// The table of built-in clips (name → recipe) and the WAV encoder the player and the export tool share.
#include "frontend/audio/sound_bank.h"

#include <algorithm>
#include <cstring>

#include "frontend/audio/recipes.h"

namespace nb::fe {

namespace {

// Keeps a fixed table pairing each clip's description with the function that synthesizes it, and
// turns finished buffers into WAV bytes. Listing, lookup and rendering all read that one table, so
// a line added there reaches all three. Rendering runs the recipe anew on each call and hands the
// buffer to the caller. The encoder does not touch the table: it takes whatever buffer it is given
// and builds header and samples in memory through small little-endian writers.
struct Entry {
    ClipInfo info;
    // A plain function pointer, so building the table synthesizes no audio; the work happens when
    // it is called.
    synth::Buffer (*render)(int rate);
};

// One line per clip. A new clip: write its recipe (recipes.h) and add its line here.
const std::vector<Entry>& Table() {
    using K = ClipKind;
    namespace r = recipes;
    // Built on the first call and constant afterwards, so pointers to its entries stay valid once
    // handed out.
    static const std::vector<Entry> table = {
        {{"zombie_groan", K::Effect, "a zombie claws out of the ground"}, r::ZombieGroan},
        {{"zombie_hiss", K::Effect, "a zombie snarls as the beam hits it"}, r::ZombieHiss},
        {{"zombie_attack", K::Effect, "a zombie lunges and strikes"}, r::ZombieAttack},
        {{"zombie_burn_out", K::Effect, "the beam burns a zombie out: flare, embers, ash"}, r::ZombieBurnOut},
        {{"footstep_gravel", K::Effect, "the survivor's step on gravel"}, r::FootstepGravel},
        {{"breath_run", K::Effect, "the survivor's breath after a run"}, r::BreathRun},
        {{"flashlight_click_on", K::Effect, "the flashlight's switch, on"}, r::FlashlightClickOn},
        {{"flashlight_click_off", K::Effect, "the flashlight's switch, off"}, r::FlashlightClickOff},
        {{"battery_swap", K::Effect, "a spare battery slides in and charges"}, r::BatterySwap},
        {{"flashlight_die", K::Effect, "the lamp sputters out (empty or broken)"}, r::FlashlightDie},
        {{"battery_low", K::Effect, "the battery falls under a fifth: two soft falling beeps"}, r::BatteryLow},
        {{"radar_ping", K::Effect, "the radar's sonar pulse"}, r::RadarPing},
        {{"headshot_crack", K::Effect, "a headshot: crack and a reward ding"}, r::HeadshotCrack},
        {{"second_chance_burst", K::Effect, "the second chance blasts the horde back"}, r::SecondChanceBurst},
        {{"powerup_kill_all", K::Effect, "kill-all: a blinding blast"}, r::PowerupKillAll},
        {{"powerup_backlight", K::Effect, "backlight: a glassy swell of light"}, r::PowerupBacklight},
        {{"powerup_paralyzer", K::Effect, "paralyzer: an electric zap"}, r::PowerupParalyzer},
        {{"powerup_accumulator", K::Effect, "accumulator: a charge-up"}, r::PowerupAccumulator},
        {{"ui_click", K::Effect, "a button press"}, r::UiClick},
        {{"points_pop", K::Effect, "a kill's points land in the counter"}, r::PointsPop},
        {{"ui_buy_upgrade", K::Effect, "an upgrade bought: rising chime"}, r::UiBuyUpgrade},
        {{"ui_buy_powerup", K::Effect, "a power-up bought: coin"}, r::UiBuyPowerup},
        {{"ui_denied", K::Effect, "not enough money / not available: low double buzz"}, r::UiDenied},
        {{"jingle_wave_complete", K::Effect, "a wave survived"}, r::JingleWaveComplete},
        {{"jingle_level_complete", K::Effect, "a level won"}, r::JingleLevelComplete},
        {{"jingle_level_fail", K::Effect, "the level lost"}, r::JingleLevelFail},
        {{"music_menu", K::Loop, "the menu's music"}, r::MusicMenu},
        {{"music_neighborhood", K::Loop, "world 1's music: pulsing suburban dread"}, r::MusicNeighborhood},
        {{"music_cemetery", K::Loop, "world 2's music: organ, bells and a slow march"}, r::MusicCemetery},
        {{"music_training", K::Loop, "the training world's music"}, r::MusicTraining},
        {{"ambience_night", K::Loop, "crickets and wind, under the music"}, r::AmbienceNight},
    };
    return table;
}

// Low byte first, as WAV requires whatever the host's byte order: 0x1234 goes out as 34 12. Bits
// above the sixteenth are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xffff);
    PutU16(out, v >> 16);
}
// Writes exactly four characters and no terminator, so a shorter tag needs padding, as the
// trailing space in "fmt " does.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

const std::vector<ClipInfo>& BuiltInClips() {
    // Copied once from the table, in table order; later calls return the same vector.
    static const std::vector<ClipInfo> infos = [] {
        std::vector<ClipInfo> v;
        for (const Entry& e : Table()) v.push_back(e.info);
        return v;
    }();
    return infos;
}

// The pointer refers into the static table, so the caller must not free it; an unknown name gives
// null.
const ClipInfo* FindBuiltInClip(std::string_view name) {
    for (const Entry& e : Table())
        if (e.info.name == name) return &e.info;
    return nullptr;
}

std::optional<synth::Buffer> RenderBuiltInClip(std::string_view name, int rate) {
    // Checked before any recipe runs, because recipes compute with the rate unchecked:
    // PowerupParalyzer takes a remainder by rate / 60, which is zero for rates below 60.
    if (rate < kMinClipRate || rate > kMaxClipRate) return std::nullopt;
    for (const Entry& e : Table())
        if (e.info.name == name) return e.render(rate);
    return std::nullopt;
}

std::vector<uint8_t> EncodeWav(const synth::Buffer& buffer) {
    const auto channels = static_cast<uint32_t>(std::max(1, buffer.channels));
    const auto rate = static_cast<uint32_t>(buffer.rate);
    // Two bytes per sample, counted over all channels.
    const auto dataBytes = static_cast<uint32_t>(buffer.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own eight-byte tag and size field, hence 44 - 8 = 36. With 1000
    // mono samples, the data is 2000 bytes, this field 2036 and the file 2044.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, channels);
    PutU32(out, rate);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutU32(out, rate * channels * 2);
    PutU16(out, channels * 2);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (float s : buffer.samples) {
        // Without the clamp, a peak above 1 would not fit in 16 bits. Full scale maps
        // symmetrically to 32767 and -32767.
        const float c = std::clamp(s, -1.0f, 1.0f);
        const auto v = static_cast<int16_t>(std::lround(c * 32767.0f));
        PutU16(out, static_cast<uint16_t>(v));
    }
    return out;
}

}  // namespace nb::fe
