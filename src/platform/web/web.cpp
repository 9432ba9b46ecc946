// Web requests: the request record shared between a worker and the main thread, the service, and the
// scripted backend of the tests.
#include "platform/web.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/files.h"

namespace nb {

namespace {
// Holds the state of web requests and moves them from start to result through a replaceable
// backend. WebRequests passes each new request to the backend and keeps the unfinished ones in
// running_, where FrameStart drops those that are done and gives up on those far past their
// deadline. A backend calls ReportProgress along the way and Finish at the end; the first Finish
// wins and raises done_ after the results are stored. RunFileRequest serves local files in the
// same way, and ScriptedWeb answers from a table of routes and can hold answers back until
// Release.
std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower takes values of unsigned char; a negative char passed directly would be undefined
    // behaviour.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The request

double WebLimits::DeadlineSeconds() const {
    // A rate of 0 or less counts as 1 byte per second, which keeps the division valid. With a
    // floor of 30 s, 1,000,000 expected bytes and 50,000 bytes per second the deadline is 30 + 20
    // = 50 s; a negative size adds nothing to the floor.
    const double rate = deadlineBytesPerSecond > 0 ? deadlineBytesPerSecond : 1;
    return std::max(0.0, deadlineFloorSeconds) +
           static_cast<double>(std::max<int64_t>(0, expectedBytes)) / rate;
}

WebRequest::WebRequest(Method method, std::string url, std::filesystem::path file, WebLimits limits)
    : method_(method), url_(std::move(url)), file_(std::move(file)), limits_(limits) {}

// Gives 0 while the total is unknown and 1 once the request is done, even if it failed.
float WebRequest::progress() const {
    if (isDone()) return 1.0f;
    const int64_t total = total_.load(std::memory_order_relaxed);
    if (total <= 0) return 0.0f;
    const double p = static_cast<double>(received_.load(std::memory_order_relaxed)) / static_cast<double>(total);
    // The two counters are read separately and may come from different reports, and more may
    // arrive than was announced, so the ratio is clamped.
    return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

// Also false while the request is still running, since Finish is what sets the error; ask isDone
// first.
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

// Finish stores the names in lower case, so the lookup ignores case. The value is returned as a
// copy, which stays valid after the lock is released.
std::optional<std::string> WebRequest::header(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = headers_.find(Lower(name));
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

void WebRequest::ReportProgress(int64_t received, int64_t total) {
    received_.store(received, std::memory_order_relaxed);
    // An unknown total (0 or less) leaves the last known one in place.
    if (total > 0) total_.store(total, std::memory_order_relaxed);
}

double WebRequest::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// Does not check the deadline itself: call it only when the request has to stop, as any reason but
// a cancel is reported as the deadline.
std::string WebRequest::StopReason() const {
    if (cancelRequested()) return "cancelled";
    return "no whole answer within the transfer's deadline of " +
           std::to_string(std::lround(limits_.DeadlineSeconds())) + " s";
}

void WebRequest::Finish(std::string error, long status, std::map<std::string, std::string> headers) {
    {
        std::lock_guard lock(mutex_);
        // A worker that ends late, after FrameStart has given up on its request, changes nothing
        // here.
        if (finished_) return;
        finished_ = true;
        error_ = std::move(error);
        status_ = status;
        headers_.clear();
        // Names that differ only in case fall together, and the later in map order wins: with
        // "ETag" and "etag" the value of "etag" stays.
        for (auto& [k, v] : headers) headers_[Lower(k)] = std::move(v);
    }
    // Raised last and with release order, so a thread that reads the flag with acquire order and
    // sees it set also sees the results.
    done_.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------------------
// The service

WebRequests::WebRequests(Engine&) : backend_(MakeCurlBackend()) {}

WebRequests::~WebRequests() {
    // The backend ends its transfers while the service's members still exist.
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
        // Finished at once, so the caller gets a request that reports its failure and never one
        // that stays open.
        request->Finish("no web backend", 0, {});
        return request;
    }
    backend_->Start(request);
    // A backend may finish a request inside Start, as ScriptedWeb does for an unknown route; such
    // a request needs no watching.
    if (!request->isDone()) running_.push_back(request);
    return request;
}

void WebRequests::FrameStart() {
    std::erase_if(running_, [](const std::shared_ptr<WebRequest>& r) {
        if (r->isDone()) return true;
        // The grace time gives the backend the chance to end the request at its deadline with its
        // own report.
        if (r->elapsedSeconds() <= r->limits().DeadlineSeconds() + kGraceSeconds) return false;
        // The backend did not end it at its deadline (stuck in the system): the game stops waiting.
        std::string reason = r->StopReason();
        // StopReason answers "cancelled" once a cancel is requested, so the text had to be taken
        // before this call. Cancel tells the backend to stop, and Finish releases whoever waits
        // without waiting for that.
        r->Cancel();
        r->Finish(std::move(reason), 0, {});
        return true;
    });
}

void WebRequests::SetBackend(std::unique_ptr<WebBackend> backend) {
    // The old backend ends its transfers before it is destroyed. A null replacement is allowed:
    // Begin then fails each request.
    if (backend_) backend_->Shutdown();
    backend_ = std::move(backend);
}

// ---------------------------------------------------------------------------------------------------------
// file:// addresses

namespace {

// Gives the digit's value, 11 for 'b' or 'B', or -1 for another character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "file:///a/b%20c" or "file://localhost/a/b" → "/a/b c"; empty when it is no local path.
std::string LocalPath(const std::string& url) {
    // Cuts off the length of the scheme without checking it, so the caller must pass a file
    // address; the min keeps substr in range for a shorter string.
    std::string rest = url.substr(std::min(url.size(), std::string_view("file://").size()));
    // For "localhostx/a" this leaves "x/a", which the next line refuses for want of a leading
    // slash.
    if (Lower(rest.substr(0, 9)) == "localhost") rest.erase(0, 9);
    if (rest.empty() || rest.front() != '/') return {};
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A '%' without two hex digits after it stays as it is.
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 &&
            HexDigit(rest[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter 'A'. The index then moves on by two here and
            // by one in the loop.
            out += static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            // A query or fragment ends the path; a '?' written as "%3F" was decoded above and
            // stays part of the name.
            break;
        } else {
            out += rest[i];
        }
    }
    // A decoded "%00" would end the C string early, and open would get a different, shorter path.
    if (out.find('\0') != std::string::npos) return {};
    return out;
}

// Closes its descriptor when it goes out of scope, so the early returns below need no cleanup. It
// must not be copied, or the descriptor would be closed twice.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Copies the file in blocks on the calling thread and returns only after Finish has been called.
// The status is 0 throughout, as there is no HTTP answer; success shows in the empty error.
void RunFileRequest(WebRequest& request) {
    const std::string path = LocalPath(request.url());
    if (path.empty())
        return request.Finish("cannot read " + request.url() + ": not a local file address", 0, {});
    // Opening a FIFO for reading blocks until a writer comes; without blocking it opens at once, and the
    // type check below refuses it.
    Fd in{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (in.fd < 0) return request.Finish("cannot read " + path + ": " + std::strerror(errno), 0, {});
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(in.fd, &st) != 0)
        return request.Finish("cannot read " + path + ": " + std::strerror(errno), 0, {});
    if (!S_ISREG(st.st_mode)) return request.Finish("cannot read " + path + ": not a regular file", 0, {});
    const int64_t size = static_cast<int64_t>(st.st_size);
    const int64_t limit = request.limits().maxBytes;
    std::map<std::string, std::string> headers{{"Content-Length", std::to_string(size)}};
    // Checked before the output is opened, so a file that is too large leaves an existing target
    // untouched.
    if (limit > 0 && size > limit)
        return request.Finish("the body is larger than the " + std::to_string(limit) + " bytes allowed", 0,
                              headers);
    if (request.method() == WebRequest::Method::Head) {
        request.ReportProgress(0, size);
        return request.Finish("", 0, headers);
    }
    // Truncates the target at once; a failure after this leaves an incomplete file, so go by the
    // request's error and not by the file being there.
    Fd out{::open(request.file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (out.fd < 0)
        return request.Finish("cannot write " + request.file().string() + ": " + std::strerror(errno), 0,
                              headers);
    char buf[64 * 1024];
    int64_t received = 0;
    for (;;) {
        // Looked at between blocks, so a stop waits for at most one block of 64 KiB.
        if (request.ShouldStop()) return request.Finish(request.StopReason(), 0, headers);
        const ssize_t n = ::read(in.fd, buf, sizeof buf);
        // A signal interrupted the read before any data came; the retry also checks for a stop
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return request.Finish("cannot read " + path + ": " + std::strerror(errno), 0, headers);
        if (n == 0) break;
        // Checked again on the bytes really read, since the file can grow after fstat.
        if (limit > 0 && received + n > limit)
            return request.Finish("the body is larger than the " + std::to_string(limit) + " bytes allowed",
                                  0, headers);
        // write may take less than it was given: of 65536 bytes it may take 40000, and the next
        // turn offers the other 25536.
        for (ssize_t at = 0; at < n;) {
            const ssize_t w = ::write(out.fd, buf + at, static_cast<std::size_t>(n - at));
            if (w < 0 && errno == EINTR) continue;
            // A write that returns 0 sets no errno, so EIO stands in for the message.
            if (w <= 0)
                return request.Finish(
                    "cannot write " + request.file().string() + ": " + std::strerror(w < 0 ? errno : EIO), 0,
                    headers);
            at += w;
        }
        received += n;
        request.ReportProgress(received, size);
    }
    // A full disk often shows only here.
    if (::fsync(out.fd) != 0)
        return request.Finish("cannot write " + request.file().string() + ": " + std::strerror(errno), 0,
                              headers);
    const int fd = out.fd;
    // Taken out of the guard before the close whose result is checked; otherwise the destructor
    // would close the number again, which another thread may have been given by then.
    out.fd = -1;
    if (::close(fd) != 0)
        return request.Finish("cannot write " + request.file().string() + ": " + std::strerror(errno), 0,
                              headers);
    // Catches a file that shrank or grew while it was copied.
    if (received != size)
        return request.Finish("the body has " + std::to_string(received) + " bytes, not the " +
                                  std::to_string(size) + " it declared",
                              0, headers);
    request.Finish("", 0, headers);
}

// ---------------------------------------------------------------------------------------------------------
// The scripted backend

void ScriptedWeb::Start(std::shared_ptr<WebRequest> request) {
    // Counted before the route is looked up, so requests without a route count as well.
    counts_[request->url()] += 1;
    auto it = routes_.find(request->url());
    if (it == routes_.end()) {
        request->Finish("no route for " + request->url(), 0, {});
        return;
    }
    if (it->second.hold) {
        const int64_t size = static_cast<int64_t>(it->second.body.size());
        // A held request stands at half: a body of 10 bytes reports 5 of 10.
        request->ReportProgress(size / 2, size);
        held_.push_back(std::move(request));
        return;
    }
    Complete(*request, it->second);
}

void ScriptedWeb::Complete(WebRequest& request, const Response& response) {
    std::map<std::string, std::string> headers{{"Content-Length", std::to_string(response.body.size())}};
    // A scripted error goes before the status, and both go before the body, so a failing answer
    // writes no file.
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
    // For a HEAD request the first condition fails and nothing is written.
    if (request.method() == WebRequest::Method::Get && !Files::WriteAtomic(request.file(), response.body, &error)) {
        request.Finish(error, response.status, headers);
        return;
    }
    const int64_t size = static_cast<int64_t>(response.body.size());
    request.ReportProgress(size, size);
    request.Finish("", response.status, headers);
}

// Answers each held request for the address with the route as it stands now, not as it was at
// Start. Without a route they all stay held.
void ScriptedWeb::Release(const std::string& url) {
    auto route = routes_.find(url);
    std::vector<std::shared_ptr<WebRequest>> keep;
    for (auto& r : held_) {
        if (r->url() != url || route == routes_.end()) {
            keep.push_back(r);
            continue;
        }
        Response done = route->second;
        // Changes only the copy: the route keeps its hold, so later requests for it are held
        // again.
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
