// The ad service client: initialised with the game's account id, it reports placements ready and shows
// rewarded ads on request, telling its listeners what happened. The desktop has no ad network, so no
// placement is ever ready and a show fails at once; tests script readiness and record the show requests.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace nb {

enum class ShowResult { Failed, Skipped, Finished };

class AdListener {
public:
    virtual ~AdListener() = default;
    virtual void OnAdReady(const std::string& placement) = 0;
    virtual void OnAdError(const std::string& message) = 0;
    virtual void OnAdStart(const std::string& placement) = 0;
    virtual void OnAdFinish(const std::string& placement, ShowResult result) = 0;
};

class AdBackend {
public:
    virtual ~AdBackend() = default;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsReady(const std::string& placement) const = 0;
    // Asks for the ad of `placement`; what happens is told to `listeners`.
    virtual void Show(const std::string& placement, const std::vector<AdListener*>& listeners) = 0;
};

// engine.Service<AdService>().
class AdService : public EngineService {
public:
    explicit AdService(Engine& engine);  // the desktop backend
    void Initialize(const std::string& gameId, bool testMode) { backend_->Initialize(gameId, testMode); }
    bool IsReady(const std::string& placement) const { return backend_->IsReady(placement); }
    void Show(const std::string& placement) { backend_->Show(placement, listeners_); }
    // Listeners are not owned; remove one before it is destroyed.
    void AddListener(AdListener* listener);
    void RemoveListener(AdListener* listener);
    const std::vector<AdListener*>& listeners() const { return listeners_; }
    void SetBackend(std::unique_ptr<AdBackend> backend) { backend_ = std::move(backend); }

private:
    std::unique_ptr<AdBackend> backend_;
    std::vector<AdListener*> listeners_;
};

// Readiness set by the test; every initialisation and show request recorded.
class ScriptedAds : public AdBackend {
public:
    void Initialize(const std::string& gameId, bool testMode) override {
        initializations.push_back({gameId, testMode});
    }
    bool IsReady(const std::string& placement) const override { return ready.count(placement) > 0; }
    void Show(const std::string& placement, const std::vector<AdListener*>&) override { shows.push_back(placement); }

    std::set<std::string> ready;
    std::vector<std::pair<std::string, bool>> initializations;
    std::vector<std::string> shows;
};

}  // namespace nb
