// The rate-me window: asks once per progress for one to five stars, opens the store page for a high
// rating, and pays a points reward for rating.
#pragma once

#include <string>
#include <vector>

#include "menus/popup.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace nb {

class Text;

class RateMeWindow : public Component {
public:
    std::vector<Ref<Text>> Points;       // labels showing the reward
    std::vector<Ref<GameObject>> Stars;  // the lit stars, index 0 = first star
    Ref<GameObject> RateWindow;          // the rating dialog
    Ref<GameObject> RateButton;          // shown once a star is chosen
    Ref<GameObject> RateMePanel;         // the panel holding the dialog
    Ref<GameObject> RewardPanel;         // shown when the reward is paid
    Prefab PopUp;                        // the reward pop-up
    float WaitTime = 2;                  // seconds before the dialog opens
    int MinStarRedirect = 5;             // lowest star count that opens the store page
    int SelectedRate = 0;                // index of the chosen star (0 to 4)
    int PointsReward = 1000;             // points paid for rating
    // The game's page, opened for a rating of at least MinStarRedirect stars: the stored string
    // "StoreUrl" when it is set, else this default from the scene (a placeholder until the project has
    // a public page).
    std::string StoreUrl = "https://nightbeam.example.org/";
    static constexpr const char* kStoreUrlKey = "StoreUrl";
    RoutineHandle RateProces;  // the running InitializeRate
    bool _RatePress = false;   // the rate control was pressed

    // Prepares and starts the rating flow, unless the game was rated; a running flow is stopped first.
    void StartRate();
    // Stops the running flow (a reward not yet paid is not paid).
    void StopRate();
    // Lights stars 0..value and shows the rate control.
    void SetStar(int value);
    // Records the rating; opens the store page for a high one.
    void PresRateMe();
    // Opens a web address in the browser (http and https only).
    void OpenUrl(const std::string& url);
    // The store page to open: the stored "StoreUrl", else StoreUrl.
    std::string StorePage() const;
    // Hides the rate-me panels.
    void CloseWindoe();
    // Shows the reward on the results panel and the "+N" pop-up.
    void OpenPopUp();
    // The flow: the dialog after WaitTime, then the reward 0.25 s after the rate control.
    Routine InitializeRate();

    static void Fields(FieldTable<RateMeWindow>& f);
    static void Methods(MethodTable<RateMeWindow>& m);
};

}  // namespace nb
