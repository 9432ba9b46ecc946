// Web requests: GETs of http(s):// and file:// addresses into a file, and HEAD requests, carried out off
// the main thread; the game reads their progress once per frame and their result once they are done.
//
//     auto get = engine.Service<WebRequests>().Get(url, cacheDir / "x.part", limits);
//     while (!get->isDone()) { bar = get->progress(); co_await Wait::Frame(); }
//     if (get->failed()) log(get->error());
//
// The desktop backend is libcurl on a worker thread per transfer (file:// addresses are read by
// RunFileRequest); tests swap in a scripted backend.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace nb {

// How long and how much a transfer may take before it fails.
struct WebLimits {
    long connectTimeoutSeconds = 15;
    // Fails when fewer than lowSpeedBytes a second arrive for lowSpeedSeconds (a stalled server).
    long lowSpeedSeconds = 20;
    long lowSpeedBytes = 1;
    long maxRedirects = 5;
    // 0: no limit. A body declared or received larger than this fails the request.
    int64_t maxBytes = 0;
    // The size the caller expects the body to have (0: unknown). However slowly a server trickles, every
    // transfer ends by its deadline: the floor, plus the expected bytes at the slowest rate still served.
    int64_t expectedBytes = 0;
    double deadlineFloorSeconds = 60;
    double deadlineBytesPerSecond = 16 * 1024;

    // Seconds the whole transfer may take, connecting included.
    double DeadlineSeconds() const;
};

// One request. The backend's worker writes it; the main thread reads it. Results are valid once done.
class WebRequest {
public:
    enum class Method { Get, Head };

    WebRequest(Method method, std::string url, std::filesystem::path file, WebLimits limits);

    Method method() const { return method_; }
    const std::string& url() const { return url_; }
    // Where a GET writes its body.
    const std::filesystem::path& file() const { return file_; }
    const WebLimits& limits() const { return limits_; }

    bool isDone() const { return done_.load(std::memory_order_acquire); }
    // Share of the body received, 0…1; 0 while the length is unknown, 1 once done.
    float progress() const;
    int64_t bytesReceived() const { return received_.load(std::memory_order_relaxed); }
    // The declared length of the body; -1 while unknown.
    int64_t contentLength() const { return total_.load(std::memory_order_relaxed); }

    // After done: whether it failed, and why ("HTTP 404 from <url>", "the body stopped after …").
    bool failed() const;
    std::string error() const;
    // After done: the HTTP status (0 for file:// or when no response came).
    long status() const;
    // After done: a response header by name, any case; none when absent.
    std::optional<std::string> header(std::string_view name) const;

    // Asks the transfer to stop; it then ends failed with "cancelled".
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return cancel_.load(std::memory_order_relaxed); }
    // Seconds since the request was made; whether its deadline has passed.
    double elapsedSeconds() const;
    bool overdue() const { return elapsedSeconds() > limits_.DeadlineSeconds(); }

    // --- for backends
    // True once the transfer should end: cancelled, or past its deadline.
    bool ShouldStop() const { return cancelRequested() || overdue(); }
    // The error of a transfer that stopped because ShouldStop said so.
    std::string StopReason() const;
    void ReportProgress(int64_t received, int64_t total);
    // Ends the request; an empty error means success. The first call counts (a stuck backend's late
    // answer after the service gave up on it is dropped).
    void Finish(std::string error, long status, std::map<std::string, std::string> headers);

private:
    Method method_;
    std::string url_;
    std::filesystem::path file_;
    WebLimits limits_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::atomic<bool> done_{false}, cancel_{false};
    bool finished_ = false;  // under mutex_
    std::atomic<int64_t> received_{0}, total_{-1};
    mutable std::mutex mutex_;
    std::string error_;
    long status_ = 0;
    std::map<std::string, std::string> headers_;  // names in lower case
};

// What carries requests out: libcurl on the desktop, a scripted table in tests.
class WebBackend {
public:
    virtual ~WebBackend() = default;
    // Begins carrying out the request; it must end with request->Finish, on any thread.
    virtual void Start(std::shared_ptr<WebRequest> request) = 0;
    // Stops every transfer; waits a moment for them to end, never for a transfer stuck in the system.
    virtual void Shutdown() {}
};

// Carries out a file:// request without a network library: the target is opened without blocking and
// must be a regular file (a FIFO or a device would hold the transfer for ever). Ends the request.
void RunFileRequest(WebRequest& request);

// The libcurl backend: one worker thread per transfer, TLS verification on, redirects (http and https
// only) followed up to the limit, the body streamed into the request's file, file:// by RunFileRequest.
std::unique_ptr<WebBackend> MakeCurlBackend();

// engine.Service<WebRequests>().
class WebRequests : public EngineService {
public:
    explicit WebRequests(Engine& engine);  // with the libcurl backend
    ~WebRequests() override;

    // Starts a GET of `url` whose body goes to `file` (created or replaced).
    std::shared_ptr<WebRequest> Get(std::string url, std::filesystem::path file, WebLimits limits = {});
    // Starts a HEAD request; its headers are read once it is done.
    std::shared_ptr<WebRequest> Head(std::string url, WebLimits limits = {});

    // Replaces the backend (the old one is shut down first).
    void SetBackend(std::unique_ptr<WebBackend> backend);
    // Every request started, oldest first.
    const std::vector<std::shared_ptr<WebRequest>>& started() const { return started_; }

    // Ends the requests whose backend has not ended them kGraceSeconds after their deadline.
    void FrameStart() override;
    static constexpr double kGraceSeconds = 5;

private:
    std::shared_ptr<WebRequest> Begin(std::shared_ptr<WebRequest> request);

    std::unique_ptr<WebBackend> backend_;
    std::vector<std::shared_ptr<WebRequest>> started_, running_;
};

// A scripted backend for tests: each address answers with a prepared response, at once or when the test
// releases it.
class ScriptedWeb : public WebBackend {
public:
    struct Response {
        long status = 200;
        std::string body;
        std::string error;  // non-empty: the transfer fails with it
        bool hold = false;  // stays in progress (at half the body) until Release(url)
    };
    // The response for `url`; an address with none fails with "no route".
    void Answer(std::string url, Response response) { routes_[std::move(url)] = std::move(response); }
    // Finishes the held requests of `url`.
    void Release(const std::string& url);
    int RequestCount(const std::string& url) const;

    void Start(std::shared_ptr<WebRequest> request) override;

private:
    void Complete(WebRequest& request, const Response& response);

    std::map<std::string, Response> routes_;
    std::vector<std::shared_ptr<WebRequest>> held_;
    std::map<std::string, int> counts_;
};

}  // namespace nb
