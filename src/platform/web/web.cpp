// Web requests: the request record shared between a worker and the main thread, the service, and the
// scripted backend of the tests.
#include "platform/web.h"

#include <algorithm>
#include <cctype>

#include "platform/files.h"

namespace nb {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The request

WebRequest::WebRequest(Method method, std::string url, std::filesystem::path file, WebLimits limits)
    : method_(method), url_(std::move(url)), file_(std::move(file)), limits_(limits) {}

float WebRequest::progress() const {
    if (isDone()) return 1.0f;
    const int64_t total = total_.load(std::memory_order_relaxed);
    if (total <= 0) return 0.0f;
    const double p = static_cast<double>(received_.load(std::memory_order_relaxed)) / static_cast<double>(total);
    return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

bool WebRequest::failed() const {
    std::lock_guard lock(mutex_);
    return !error_.empty();
}

std::string WebRequest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

long WebRequest::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<std::string> WebRequest::header(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = headers_.find(Lower(name));
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

void WebRequest::ReportProgress(int64_t received, int64_t total) {
    received_.store(received, std::memory_order_relaxed);
    if (total > 0) total_.store(total, std::memory_order_relaxed);
}

void WebRequest::Finish(std::string error, long status, std::map<std::string, std::string> headers) {
    {
        std::lock_guard lock(mutex_);
        error_ = std::move(error);
        status_ = status;
        headers_.clear();
        for (auto& [k, v] : headers) headers_[Lower(k)] = std::move(v);
    }
    done_.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------------------
// The service

#ifdef __EMSCRIPTEN__
WebRequests::WebRequests(Engine&) : backend_(MakeFetchBackend()) {}
#else
WebRequests::WebRequests(Engine&) : backend_(MakeCurlBackend()) {}
#endif

WebRequests::~WebRequests() {
    if (backend_) backend_->Shutdown();
}

std::shared_ptr<WebRequest> WebRequests::Get(std::string url, std::filesystem::path file, WebLimits limits) {
    return Begin(std::make_shared<WebRequest>(WebRequest::Method::Get, std::move(url), std::move(file), limits));
}

std::shared_ptr<WebRequest> WebRequests::Head(std::string url, WebLimits limits) {
    return Begin(std::make_shared<WebRequest>(WebRequest::Method::Head, std::move(url), std::filesystem::path(),
                                              limits));
}

std::shared_ptr<WebRequest> WebRequests::Begin(std::shared_ptr<WebRequest> request) {
    started_.push_back(request);
    if (!backend_) {
        request->Finish("no web backend", 0, {});
        return request;
    }
    backend_->Start(request);
    return request;
}

void WebRequests::SetBackend(std::unique_ptr<WebBackend> backend) {
    if (backend_) backend_->Shutdown();
    backend_ = std::move(backend);
}

// ---------------------------------------------------------------------------------------------------------
// The scripted backend

void ScriptedWeb::Start(std::shared_ptr<WebRequest> request) {
    counts_[request->url()] += 1;
    auto it = routes_.find(request->url());
    if (it == routes_.end()) {
        request->Finish("no route for " + request->url(), 0, {});
        return;
    }
    if (it->second.hold) {
        const int64_t size = static_cast<int64_t>(it->second.body.size());
        request->ReportProgress(size / 2, size);
        held_.push_back(std::move(request));
        return;
    }
    Complete(*request, it->second);
}

void ScriptedWeb::Complete(WebRequest& request, const Response& response) {
    std::map<std::string, std::string> headers{{"Content-Length", std::to_string(response.body.size())}};
    if (!response.error.empty()) {
        request.Finish(response.error, response.status, headers);
        return;
    }
    if (response.status >= 400) {
        request.Finish("HTTP " + std::to_string(response.status) + " from " + request.url(), response.status,
                       headers);
        return;
    }
    std::string error;
    if (request.method() == WebRequest::Method::Get && !Files::WriteAtomic(request.file(), response.body, &error)) {
        request.Finish(error, response.status, headers);
        return;
    }
    const int64_t size = static_cast<int64_t>(response.body.size());
    request.ReportProgress(size, size);
    request.Finish("", response.status, headers);
}

void ScriptedWeb::Release(const std::string& url) {
    auto route = routes_.find(url);
    std::vector<std::shared_ptr<WebRequest>> keep;
    for (auto& r : held_) {
        if (r->url() != url || route == routes_.end()) {
            keep.push_back(r);
            continue;
        }
        Response done = route->second;
        done.hold = false;
        Complete(*r, done);
    }
    held_ = std::move(keep);
}

int ScriptedWeb::RequestCount(const std::string& url) const {
    auto it = counts_.find(url);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace nb
