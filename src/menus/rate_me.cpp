// The rate-me window: the flow from the dialog to the reward.
#include "menus/rate_me.h"

#include "hud/game_ui.h"
#include "menus/menu_text.h"
#include "platform/app.h"
#include "platform/format.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "progress/character.h"
#include "progress/stored_record.h"

namespace nb {

void RateMeWindow::Fields(FieldTable<RateMeWindow>& f) {
    f.Add("Points", &RateMeWindow::Points)
        .Add("Stars", &RateMeWindow::Stars)
        .Add("RateWindow", &RateMeWindow::RateWindow)
        .Add("RateButton", &RateMeWindow::RateButton)
        .Add("RateMePanel", &RateMeWindow::RateMePanel)
        .Add("RewardPanel", &RateMeWindow::RewardPanel)
        .Add("PopUp", &RateMeWindow::PopUp)
        .Add("WaitTime", &RateMeWindow::WaitTime)
        .Add("MinStarRedirect", &RateMeWindow::MinStarRedirect)
        .Add("PointsReward", &RateMeWindow::PointsReward)
        .Add("StoreUrl", &RateMeWindow::StoreUrl);
}

void RateMeWindow::Methods(MethodTable<RateMeWindow>& m) {
    m.Add("StartRate", &RateMeWindow::StartRate)
        .Add("StopRate", &RateMeWindow::StopRate)
        .Add("SetStar", &RateMeWindow::SetStar)
        .Add("PresRateMe", &RateMeWindow::PresRateMe)
        .Add("OpenUrl", &RateMeWindow::OpenUrl)
        .Add("CloseWindoe", &RateMeWindow::CloseWindoe)
        .Add("OpenPopUp", &RateMeWindow::OpenPopUp);
}

void RateMeWindow::StartRate() {
    // Any nonzero "RateMe" ends the call here, before a running flow is stopped or a panel
    // changes.
    if (engine().settings().GetInt("RateMe") != 0) return;
    // A flow left running would pay its reward as well as the new one.
    StopRate();
    for (const Ref<Text>& label : Points) SetLabel(label, "+" + std::to_string(PointsReward));
    Show(RateButton, false);
    Show(RateMePanel, true);
    Show(RateWindow, false);
    SelectedRate = 0;
    // This must be false before InitializeRate starts, because the routine waits on it. A true
    // left over from an earlier flow would pay the reward without a press.
    _RatePress = false;
    for (const Ref<GameObject>& star : Stars) Show(star, false);
    RateProces = StartRoutine(InitializeRate());
}

void RateMeWindow::StopRate() {
    if (RateProces) StopRoutine(RateProces);
    // Clearing the handle makes a second StopRate do nothing.
    RateProces = {};
}

Routine RateMeWindow::InitializeRate() {
    co_await Wait::Seconds(WaitTime);
    Show(RateWindow, true);
    Show(RateMePanel, true);
    while (!_RatePress) co_await Wait::Frame();
    co_await Wait::Seconds(0.25);
    Show(RewardPanel, true);
    // The balance is read after the waits, so points gained or spent in the meantime count: 500
    // points and a reward of 1000 store 1500.
    record::SetBalance(engine().settings(), CurrencyManager::Points() + PointsReward);
}

void RateMeWindow::SetStar(int value) {
    // The value is an index, so 2 lights stars 0, 1 and 2. The others are switched off, which lets
    // a lower choice replace a higher one.
    for (int i = 0; i < static_cast<int>(Stars.size()); ++i) Show(Stars[i], i <= value);
    Show(RateButton, true);
    SelectedRate = value;
}

void RateMeWindow::PresRateMe() {
    // Only the flag is set here. InitializeRate sees it in its loop and pays the reward, whatever
    // number of stars was chosen.
    _RatePress = true;
    // SelectedRate counts from zero, hence the + 1: with MinStarRedirect at 5, index 4 opens the
    // store page and index 3 does not.
    if (SelectedRate + 1 >= MinStarRedirect) OpenUrl(StorePage());
    Show(RateMePanel, false);
    record::MarkRated(engine().settings());
}

std::string RateMeWindow::StorePage() const {
    std::string stored = engine().settings().GetString(kStoreUrlKey);
    return stored.empty() ? StoreUrl : stored;
}

void RateMeWindow::OpenUrl(const std::string& url) {
    engine().app().OpenUrl(url);
}

void RateMeWindow::CloseWindoe() {
    // The window's own object stays active: the level's results find it there the next time.
    Show(RateMePanel, false);
    Show(RewardPanel, false);
}

void RateMeWindow::OpenPopUp() {
    // The results panel is told the amount only when a GameUI exists, while the pop-up is
    // requested either way. No points are added here, since InitializeRate pays them.
    if (GameUI* ui = engine().FindObjectOfType<GameUI>()) ui->SetRateRewardPoints(PointsReward);
    OpenPopUpOn(*this, PopUp, PopUpType::add_money, PointsReward);
}

}  // namespace nb
