// Runtime permissions: a request is answered granted, denied (for good) or should-ask (explain, then ask
// again). The desktop grants at once: a program may always write its own folders; tests script answers.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace nb {

enum class PermissionStatus { Denied, Granted, ShouldAsk };
// "Denied", "Granted", "ShouldAsk".
const char* PermissionStatusName(PermissionStatus status);

// One request; the answer may come frames later.
class PermissionRequest {
public:
    explicit PermissionRequest(std::string permission) : permission_(std::move(permission)) {}
    const std::string& permission() const { return permission_; }
    bool isDone() const { return result_.has_value(); }
    // The answer once done; Denied before.
    PermissionStatus result() const { return result_.value_or(PermissionStatus::Denied); }
    void Answer(PermissionStatus status) { result_ = status; }

private:
    std::string permission_;
    std::optional<PermissionStatus> result_;
};

class PermissionBackend {
public:
    virtual ~PermissionBackend() = default;
    // Starts asking; the backend answers the request now or later.
    virtual void Request(std::shared_ptr<PermissionRequest> request) = 0;
};

// engine.Service<Permissions>().
class Permissions : public EngineService {
public:
    explicit Permissions(Engine& engine);  // the desktop backend: granted at once
    std::shared_ptr<PermissionRequest> Request(std::string_view permission);
    void SetBackend(std::unique_ptr<PermissionBackend> backend) { backend_ = std::move(backend); }

private:
    std::unique_ptr<PermissionBackend> backend_;
};

// Answers from a list, in order; an empty entry (or the end of the list) leaves the request pending until
// the test answers it through requests().
class ScriptedPermissions : public PermissionBackend {
public:
    explicit ScriptedPermissions(std::vector<std::optional<PermissionStatus>> answers)
        : answers_(answers.begin(), answers.end()) {}
    void Request(std::shared_ptr<PermissionRequest> request) override;
    const std::vector<std::shared_ptr<PermissionRequest>>& requests() const { return requests_; }

private:
    std::deque<std::optional<PermissionStatus>> answers_;
    std::vector<std::shared_ptr<PermissionRequest>> requests_;
};

}  // namespace nb
