// The desktop web backend: libcurl's easy interface on one worker thread per transfer.
#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "platform/web.h"

namespace nb {

namespace {

// Carries out each web request on its own thread, which blocks inside libcurl until the transfer
// ends. Start launches the thread; libcurl then calls back on that same thread with headers, body
// bytes and progress, and the outcome is turned into one error text, empty on success. The
// Transfer belongs to a single worker and needs no lock, while progress, cancelling and the result
// pass between threads through the WebRequest. Finished threads are joined at the next Start, the
// rest at Shutdown.
std::once_flag g_curlInit;

struct Transfer {
    std::shared_ptr<WebRequest> request;
    std::FILE* out = nullptr;
    int64_t written = 0;
    // Set by OnBody, since curl itself reports only a general write error when a callback refuses
    // data.
    bool tooLarge = false;
    int writeErrno = 0;
    std::map<std::string, std::string> headers;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const int64_t limit = t->request->limits().maxBytes;
    // Checked before writing, so the file never grows past the limit: with a limit of 100 and 90
    // written, a chunk of 11 is refused whole and written stays 90.
    if (limit > 0 && t->written + static_cast<int64_t>(n) > limit) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    if (!t->out) return n;
    if (std::fwrite(data, 1, n, t->out) != n) {
        // EIO stands in when errno is 0, because a zero writeErrno means that no write failed.
        t->writeErrno = errno ? errno : EIO;
        return 0;
    }
    t->written += static_cast<int64_t>(n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // Each response of a redirect chain starts with its status line: only the last one's headers count.
    if (line.rfind("HTTP/", 0) == 0) {
        t->headers.clear();
        return n;
    }
    // "Content-Type: text/html" is stored as "Content-Type" with "text/html". Lines without a
    // colon, such as the blank one ending the headers, are skipped, and a repeated name keeps its
    // last value.
    if (auto colon = line.find(':'); colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        t->headers[line.substr(0, colon)] = value;
    }
    return n;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    t->request->ReportProgress(static_cast<int64_t>(dlnow), static_cast<int64_t>(dltotal));
    return t->request->ShouldStop() ? 1 : 0;
}

// Flushes the body to the disk; false with errno kept when the disk refuses (a full disk often shows only
// here).
bool CloseBody(Transfer& t) {
    if (!t.out) return true;
    bool ok = std::fflush(t.out) == 0 && ::fsync(::fileno(t.out)) == 0;
    // The first error is kept, so a failed write in OnBody is not hidden by a later one here.
    if (!ok && !t.writeErrno) t.writeErrno = errno ? errno : EIO;
    // Closed even after a failed flush, or the file handle would leak.
    if (std::fclose(t.out) != 0 && ok) {
        ok = false;
        if (!t.writeErrno) t.writeErrno = errno ? errno : EIO;
    }
    t.out = nullptr;
    return ok;
}

bool IsFileAddress(const std::string& url) {
    if (url.size() < 7) return false;
    std::string scheme = url.substr(0, 7);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "file://";
}

void Run(const std::shared_ptr<WebRequest>& request) {
    if (IsFileAddress(request->url())) return RunFileRequest(*request);
    Transfer t;
    t.request = request;
    const WebLimits& limits = request->limits();
    const bool get = request->method() == WebRequest::Method::Get;
    if (get) {
        t.out = std::fopen(request->file().c_str(), "wb");
        if (!t.out) {
            request->Finish("cannot write " + request->file().string() + ": " + std::strerror(errno), 0, {});
            return;
        }
    }
    CURL* h = curl_easy_init();
    if (!h) {
        CloseBody(t);
        request->Finish("libcurl could not start a transfer", 0, {});
        return;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, request->url().c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A server may send the client on to another server, never onto the local disk.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // The progress callback ends a transfer at its deadline; this is the same deadline inside libcurl.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::ceil(limits.DeadlineSeconds() * 1000)) + 1000L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "nightbeam");
    if (limits.maxBytes > 0) curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    if (!get) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_cleanup(h);
    const bool flushed = CloseBody(t);

    std::string error;
    if (request->ShouldStop()) {
        error = request->StopReason();
    } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        error = "the body is larger than the " + std::to_string(limits.maxBytes) + " bytes allowed";
    } else if (t.writeErrno) {
        error = "cannot write " + request->file().string() + ": " + std::strerror(t.writeErrno);
    } else if (rc == CURLE_HTTP_RETURNED_ERROR) {
        error = "HTTP " + std::to_string(status);
    } else if (rc != CURLE_OK) {
        error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    } else if (!flushed) {
        error = "cannot write " + request->file().string();
    } else if (get && length >= 0 && t.written != static_cast<int64_t>(length)) {
        error = "the body has " + std::to_string(t.written) + " bytes, not the " + std::to_string(length) +
                " it declared";
    }
    request->ReportProgress(t.written, length);
    request->Finish(error, status, std::move(t.headers));
}

class CurlBackend : public WebBackend {
public:
    ~CurlBackend() override { Shutdown(); }

    void Start(std::shared_ptr<WebRequest> request) override {
        // On the first transfer, not at start: libcurl is loaded only by a run that downloads.
        std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        Reap();
        auto& w = workers_.emplace_back();
        w.request = request;
        w.exited = std::make_shared<std::atomic<bool>>(false);
        w.thread = std::thread([request, exited = w.exited] {
            Run(request);
            exited->store(true, std::memory_order_release);
        });
    }

    // A cancelled transfer ends within a second (libcurl calls back at least that often); one stuck in
    // the system (a resolver, a file system that does not answer) is let go rather than joined, so
    // closing the game never waits on it. The thread then touches only its own request and transfer.
    void Shutdown() override {
        for (auto& w : workers_) w.request->Cancel();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShutdownWaitMs);
        for (auto& w : workers_) {
            while (!w.exited->load(std::memory_order_acquire) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (w.exited->load(std::memory_order_acquire))
                w.thread.join();
            else
                w.thread.detach();
        }
        workers_.clear();
    }

private:
    static constexpr int kShutdownWaitMs = 2000;
    struct Worker {
        std::shared_ptr<WebRequest> request;
        std::shared_ptr<std::atomic<bool>> exited;
        std::thread thread;
    };
    // Joins the workers that have exited, so threads never pile up; one the service gave up on (its
    // request ended without it) is never waited for here.
    void Reap() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->exited->load(std::memory_order_acquire)) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::list<Worker> workers_;
};

}  // namespace

std::unique_ptr<WebBackend> MakeCurlBackend() {
    return std::make_unique<CurlBackend>();
}

}  // namespace nb
