// The ad service: the desktop backend, which has no ad network to ask.
#include "platform/ads.h"

#include <algorithm>

#include "platform/log.h"

namespace nb {

namespace {
// Answers for an ad service that has no ads to show: IsReady() is false, and Show() reports an
// error and then a failed finish to the listeners it is given. The service owns this backend but
// not its listeners, which it keeps as plain pointers.
class DesktopAds : public AdBackend {
public:
    explicit DesktopAds(Log& log) : log_(log) {}
    void Initialize(const std::string& gameId, bool) override {
        log_.Info("Ads: no ad network on this platform; '" + gameId + "' shows no ads");
    }
    bool IsReady(const std::string&) const override { return false; }
    // Two passes, so all listeners have heard of the error before the first one hears of the
    // finish.
    void Show(const std::string& placement, const std::vector<AdListener*>& listeners) override {
        for (AdListener* l : listeners) l->OnAdError("no ad network on this platform");
        for (AdListener* l : listeners) l->OnAdFinish(placement, ShowResult::Failed);
    }

private:
    Log& log_;
};
}  // namespace

AdService::AdService(Engine& engine) : backend_(std::make_unique<DesktopAds>(engine.log())) {}

void AdService::AddListener(AdListener* listener) {
    // Null and a listener already in the list are ignored, so none is entered twice.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void AdService::RemoveListener(AdListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace nb
