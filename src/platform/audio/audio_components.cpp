// File fields of the audio records (the "Audio" asset's events and groups, a playlist's channels) and of
// the playlist, and its registration under the name content uses. The destructor lives here on purpose: a
// program that makes a playlist links this file, and with it the registration below.
#include <map>
#include <string>

#include "platform/audio.h"

namespace nb {

PlaylistController::~PlaylistController() = default;

void SoundEvent::Fields(FieldTable<SoundEvent>& f) {
    f.Add("group", &SoundEvent::group).Add("clip", &SoundEvent::clip).Add("volume", &SoundEvent::volume);
}

void SoundGroup::Fields(FieldTable<SoundGroup>& f) {
    f.Add("volume", &SoundGroup::volume).Add("spatial", &SoundGroup::spatial);
}

namespace {
// Reads and writes a JSON object of names → records into a map (the event and group tables).
template <class Record>
void AddNamedTable(FieldTable<AudioEvents>& f, const char* member, const char* what,
                   std::map<std::string, Record, std::less<>> AudioEvents::*table) {
    f.Custom(
        member,
        [table, what](AudioEvents& a, const DataNode& n, LoadContext& ctx) {
            if (!n.IsObject()) {
                ctx.Error(std::string("expected an object of ") + what + " names, found " +
                          DataNode::KindName(n.kind()));
                return;
            }
            (a.*table).clear();
            for (std::string_view key : n.Keys()) {
                auto scope = ctx.Member(key);
                Record r;
                DataTraits<Record>::Read(n.Member(key), r, ctx);
                (a.*table).emplace(std::string(key), std::move(r));
            }
        },
        [table](const AudioEvents& a, DataWriter& w, SaveContext& s) {
            w.MakeObject();
            for (const auto& [name, r] : a.*table) {
                DataWriter m = w.Member(name);
                DataTraits<Record>::Write(r, m, s);
            }
        });
}
}  // namespace

void AudioEvents::Fields(FieldTable<AudioEvents>& f) {
    AddNamedTable(f, "events", "event", &AudioEvents::events);
    AddNamedTable(f, "groups", "group", &AudioEvents::groups);
}

void AudioChannel::Fields(FieldTable<AudioChannel>& f) {
    f.Add("track", &AudioChannel::track)
        .Add("mute", &AudioChannel::mute)
        .Add("volume", &AudioChannel::volume);
}

void PlaylistController::Fields(FieldTable<PlaylistController>& f) {
    f.Add("channels", &PlaylistController::channels);
}

void RegisterAudioComponents() {
    ComponentRegistry::Global().Register<PlaylistController>("PlaylistController");
}

namespace {
[[maybe_unused]] const bool kRegistered = (RegisterAudioComponents(), true);
}

}  // namespace nb
