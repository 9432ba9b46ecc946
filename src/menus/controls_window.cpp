// The controls page: reading and storing the bindings, the rows, waiting for an input to bind.
#include "menus/controls_window.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "platform/format.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/input_actions.h"
#include "progress/stored_record.h"
#include "text/localization_manager.h"

namespace nb {

namespace {

// Cuts the list at its commas, trims spaces from both ends of each piece and drops the empty
// pieces, so "Space, Left,," gives "Space" and "Left", and an empty list gives no entries. The
// pieces are copied into strings, so the result does not depend on the text behind the view.
std::vector<std::string> Split(std::string_view list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view part = list.substr(start, comma - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) out.emplace_back(part);
        start = comma + 1;
    }
    return out;
}

// Asking rfind for position 0 tests the start of the string alone, so "Pad:" further in does not
// count. Every split into keys and controller inputs in this page goes through this prefix.
bool IsPad(std::string_view input) {
    return input.rfind("Pad:", 0) == 0;
}

std::string Listed(const std::vector<std::string>& inputs, bool pad) {
    std::string out;
    for (const std::string& i : inputs) {
        if (!out.empty()) out += ", ";
        out += pad ? PadInputLabel(i) : i;
    }
    return out.empty() ? "—" : out;
}

std::string ActionTextId(std::string_view action) {
    std::string id = "ID_CONTROL_";
    // toupper is undefined for negative values, hence the cast to unsigned char first. An action
    // "Jump" would give "ID_CONTROL_JUMP".
    for (char c : action) id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

Text* LabelIn(GameObject* row, std::string_view child) {
    Transform* t = row ? row->transform().Find(child) : nullptr;
    return t ? t->gameObject().GetComponent<Text>() : nullptr;
}

}  // namespace

// Keys {"Space", "Left"} with pad {"Pad:a"} give "Space,Left,Pad:a", which Split and IsPad take
// apart into the same two lists. With no input at all the result is an empty string.
std::string ControlBinding::Joined() const {
    std::string out;
    for (const auto* part : {&keys, &pad})
        for (const std::string& i : *part) {
            if (!out.empty()) out += ',';
            out += i;
        }
    return out;
}

std::vector<ControlBinding> ReadControls(const Settings& settings) {
    std::vector<ControlBinding> out;
    for (const InputAction& a : GameInputActions()) {
        const char* group = ControlsGroup(a.name);
        // An action without a group gets no row here, and so the reset does not touch it either.
        if (!group) continue;
        ControlBinding c{a.name, group, a.defaults, {}, {}};
        const std::string key = record::BindingKey(a.name);
        // HasKey decides, not the text's length: a binding stored as an empty string reads as no
        // inputs instead of falling back to the defaults.
        for (std::string& input : Split(settings.HasKey(key) ? settings.GetString(key) : a.defaults))
            (IsPad(input) ? c.pad : c.keys).push_back(std::move(input));
        out.push_back(std::move(c));
    }
    // The level's actions first, the menus' last.
    static constexpr std::string_view kOrder[] = {"play", "prompt", "repair", "menus"};
    // A group missing from kOrder gets rank 4, one past "menus", and sorts to the end.
    auto rank = [](const ControlBinding& c) {
        return std::find(std::begin(kOrder), std::end(kOrder), c.group) - std::begin(kOrder);
    };
    // The sort must be stable to keep the table's order within a group. The order depends on the
    // groups and never on the bindings, which lets Build, Refresh and Update each read the list
    // afresh and still use the same index for the same row.
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return out;
}

bool CancelsWait(std::string_view input) {
    return input == "Escape" || input == "Pad:b" || input == "Pad:back";
}

// The whole list for that device is replaced and the other is left alone: binding "Pad:x" over
// keys {"Space", "Left"} and pad {"Pad:a"} keeps both keys and leaves "Pad:x" as the only
// controller input. Conflicts are not checked here; Refresh shows them afterwards.
void BindInput(ControlBinding& control, const std::string& input) {
    (IsPad(input) ? control.pad : control.keys) = {input};
}

std::vector<std::string> ConflictsOf(const std::vector<ControlBinding>& controls, std::size_t index) {
    std::vector<std::string> out;
    // An index past the end throws std::out_of_range.
    const ControlBinding& c = controls.at(index);
    for (std::size_t j = 0; j < controls.size(); ++j) {
        const ControlBinding& other = controls[j];
        if (j == index || other.group != c.group) continue;
        bool shared = false;
        for (const auto* mine : {&c.keys, &c.pad})
            for (const std::string& input : *mine)
                for (const auto* theirs : {&other.keys, &other.pad})
                    shared |= std::find(theirs->begin(), theirs->end(), input) != theirs->end();
        // Added after all inputs are compared, so an action sharing several inputs is still listed
        // once.
        if (shared) out.push_back(other.action);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------

void ControlsWindow::Fields(FieldTable<ControlsWindow>& f) {
    f.Add("Rows", &ControlsWindow::Rows).Add("RowTemplate", &ControlsWindow::RowTemplate).Add("Prompt", &ControlsWindow::Prompt);
}

void ControlsWindow::Methods(MethodTable<ControlsWindow>& m) {
    m.Add("Listen", &ControlsWindow::Listen)
        .Add("ResetDefaults", &ControlsWindow::ResetDefaults)
        .Add("CancelListen", &ControlsWindow::CancelListen);
}

void ControlsWindow::Start() {
    language_.Watch(*this, &ControlsWindow::Refresh);
}

void ControlsWindow::OnEnable() {
    // Rows are made once and reused each time the page opens; if Build made none, the next opening
    // tries again.
    if (rows_.empty()) Build();
    CancelListen();
    // Needed even after CancelListen, which returns without refreshing when no wait was on.
    Refresh();
}

void ControlsWindow::OnDisable() {
    CancelListen();
}

void ControlsWindow::OnDestroy() {
    language_.Stop();
}

void ControlsWindow::Build() {
    if (!RowTemplate || !Rows) {
        engine().log().Error("ControlsWindow: no Rows or RowTemplate; the page shows no controls");
        return;
    }
    const std::vector<ControlBinding> controls = ReadControls(engine().settings());
    Ref<ControlsWindow> self(this);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        GameObject* row = engine().Instantiate(RowTemplate.get(), &Rows->transform());
        row->transform().SetLocalScale(1.0f);
        row->SetName("Control" + controls[i].action);
        if (Transform* bind = row->transform().Find("Bind"))
            if (auto* button = bind->gameObject().GetComponent<Button>())
                button->onClick.AddListener([self, i] {
                    if (ControlsWindow* w = self.get()) w->Listen(static_cast<int>(i));
                });
        rows_.emplace_back(row);
    }
}

void ControlsWindow::Refresh() {
    const std::vector<ControlBinding> controls = ReadControls(engine().settings());
    for (std::size_t i = 0; i < rows_.size() && i < controls.size(); ++i) {
        GameObject* row = rows_[i].get();
        if (!row) continue;
        const ControlBinding& c = controls[i];
        if (Text* t = LabelIn(row, "Label")) t->text = MenuText(ActionTextId(c.action));
        const bool waiting = listening_ == static_cast<int>(i);
        // Both columns show the ellipsis while waiting, since the next input may be a key or a
        // controller control.
        if (Text* t = LabelIn(row, "Keys")) t->text = waiting ? "…" : Listed(c.keys, false);
        if (Text* t = LabelIn(row, "Pad")) t->text = waiting ? "…" : Listed(c.pad, true);
        const std::vector<std::string> conflicts = ConflictsOf(controls, i);
        std::string with;
        for (const std::string& other : conflicts) with += (with.empty() ? "" : ", ") + MenuText(ActionTextId(other));
        if (Transform* mark = row->transform().Find("Conflict")) {
            mark->gameObject().SetActive(!conflicts.empty());
            if (Text* t = mark->gameObject().GetComponent<Text>())
                t->text = FormatOrPattern(MenuText("ID_CONTROLS_CONFLICT"), {with}, &engine().log());
        }
    }
    Show(Prompt, listening_ >= 0);
}

void ControlsWindow::Listen(int row) {
    // Listen can be called by name through the method table, so the row is checked here and a bad
    // one leaves any current wait as it is.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    listening_ = row;
    engine().Service<Input>().BeginCapture();
    Refresh();
}

void ControlsWindow::CancelListen() {
    if (listening_ < 0) return;
    // Cleared before Refresh, which reads it to choose between the ellipsis and the bindings and
    // to hide the prompt.
    listening_ = -1;
    engine().Service<Input>().CancelCapture();
    Refresh();
}

void ControlsWindow::Update() {
    if (listening_ < 0) return;
    std::optional<std::string> input = engine().Service<Input>().TakeCaptured();
    if (!input) return;
    // Tested before anything is bound, so a cancelling input ends the wait with the stored
    // bindings unchanged.
    if (CancelsWait(*input)) {
        listening_ = -1;
        Refresh();
        return;
    }
    std::vector<ControlBinding> controls = ReadControls(engine().settings());
    const std::size_t row = static_cast<std::size_t>(listening_);
    listening_ = -1;
    if (row < controls.size()) {
        BindInput(controls[row], *input);
        // Only the changed action is handed over, not the whole list.
        Store({controls[row]});
    }
    Refresh();
}

void ControlsWindow::ResetDefaults() {
    CancelListen();
    std::vector<ControlBinding> controls = ReadControls(engine().settings());
    for (ControlBinding& c : controls) {
        c.keys.clear();
        c.pad.clear();
        for (std::string& input : Split(c.defaults)) (IsPad(input) ? c.pad : c.keys).push_back(std::move(input));
    }
    // The defaults are written out as ordinary bindings for every action on the page; the stored
    // entries are not removed.
    Store(controls);
    Refresh();
}

// Does not redraw the rows, so callers refresh afterwards. The input service is told of the change
// even when storing fails.
void ControlsWindow::Store(const std::vector<ControlBinding>& changed) {
    std::vector<std::pair<std::string, std::string>> bindings;
    for (const ControlBinding& c : changed) bindings.emplace_back(c.action, c.Joined());
    if (!record::StoreBindings(engine().settings(), bindings))
        engine().log().Error("ControlsWindow: the bindings could not be stored; they hold for this session");
    // The window's input reads them again before its next frame.
    engine().Service<Input>().BindingsChanged();
}

}  // namespace nb
