// The browser's web backend: Emscripten's fetch (the page's own XMLHttpRequest) on the one thread there
// is; the browser calls back between frames and the body is written to the request's file at the end.
#include <emscripten/fetch.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <sstream>

#include "platform/web.h"

namespace nb {

namespace {

// Carries each WebRequest through one browser fetch and leaves the outcome in the request. Start
// stores a Transfer in the backend's list and passes its address as userData; the success, error
// and progress callbacks get it back from there and call End, which writes the body, closes the
// fetch and finishes the request. An ended record stays in the list until the next Start or
// Shutdown, because End is still using it when it returns to the callback.
struct Transfer {
    std::shared_ptr<WebRequest> request;
    emscripten_fetch_t* fetch = nullptr;
    bool ended = false;
};

// Asks for the length first, then reads the whole block into a buffer with one byte more for the
// terminator. A line without a colon, such as the status line or a blank one, is skipped, and of
// two lines with the same name the later one stays.
std::map<std::string, std::string> Headers(emscripten_fetch_t* fetch) {
    std::map<std::string, std::string> out;
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return out;
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    std::istringstream lines(text.c_str());
    std::string line;
    while (std::getline(lines, line)) {
        // getline splits at the line feed alone, so a CRLF ending would leave its carriage return
        // on the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first colon splits the line: "Date: 10:20:30" keeps "10:20:30" as its value.
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        out[line.substr(0, colon)] = value;
    }
    return out;
}

// An empty error means the transfer went well so far; writing the body can still turn it into a
// failure. A null fetch, as when the browser refused the request, gives status 0 and no headers.
void End(Transfer* t, std::string error) {
    if (t->ended) return;
    // Set before the fetch is closed, so any call that comes in during the close returns at the
    // check above and cannot finish the request twice.
    t->ended = true;
    emscripten_fetch_t* fetch = t->fetch;
    WebRequest& request = *t->request;
    const long status = fetch ? fetch->status : 0;
    std::map<std::string, std::string> headers =
        fetch ? Headers(fetch) : std::map<std::string, std::string>{};
    const int64_t received = fetch ? static_cast<int64_t>(fetch->numBytes) : 0;
    // A HEAD request has no file to write.
    if (error.empty() && request.method() == WebRequest::Method::Get) {
        const int64_t limit = request.limits().maxBytes;
        // A limit of 0 or less means no limit; a body of exactly the limit passes.
        if (limit > 0 && received > limit) {
            error = "the body is larger than the " + std::to_string(limit) + " bytes allowed";
        } else if (std::FILE* out = std::fopen(request.file().c_str(), "wb")) {
            // An empty body skips fwrite, since there may be no data pointer, but the file is
            // still created.
            const bool written = received == 0 || std::fwrite(fetch->data, 1, static_cast<size_t>(received),
                                                              out) == static_cast<size_t>(received);
            // fclose stands first so that the file is closed even after a short write; it also
            // flushes the buffer, so a write error may show only here.
            if (std::fclose(out) != 0 || !written) error = "cannot write " + request.file().string();
        } else {
            error = "cannot write " + request.file().string() + ": " + std::strerror(errno);
        }
    }
    request.ReportProgress(received, received);
    // Closing frees the fetch with its data, so status, headers and body have to be taken before
    // this.
    if (fetch) emscripten_fetch_close(fetch);
    t->fetch = nullptr;
    request.Finish(error, status, std::move(headers));
}

void OnSuccess(emscripten_fetch_t* fetch) {
    End(static_cast<Transfer*>(fetch->userData), "");
}

void OnError(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    // Cancelling is tested first, so a cancelled request says so whatever status came with it.
    if (t->request->cancelRequested())
        End(t, "cancelled");
    else if (fetch->status >= 400)
        End(t, "HTTP " + std::to_string(fetch->status));
    else
        End(t,
            fetch->statusText[0] ? std::string(fetch->statusText) : "the browser could not reach the server");
}

void OnProgress(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    // An unknown total becomes -1, which never exceeds a limit and which ReportProgress does not
    // store.
    const int64_t total = fetch->totalBytes > 0 ? static_cast<int64_t>(fetch->totalBytes) : -1;
    const int64_t limit = t->request->limits().maxBytes;
    if (t->request->cancelRequested() ||
        (limit > 0 && (total > limit || static_cast<int64_t>(fetch->dataOffset) > limit))) {
        // Closing a running fetch aborts it; its error callback then does not come.
        const std::string why = t->request->cancelRequested() ? "cancelled"
                                                              : "the body is larger than the " +
                                                                    std::to_string(limit) + " bytes allowed";
        End(t, why);
        // End has closed the fetch, so it must not be read again below.
        return;
    }
    t->request->ReportProgress(static_cast<int64_t>(fetch->dataOffset + fetch->numBytes), total);
}

class FetchBackend : public WebBackend {
public:
    // The callbacks hold addresses of list entries, so the running fetches have to end before the
    // list goes.
    ~FetchBackend() override { Shutdown(); }

    void Start(std::shared_ptr<WebRequest> request) override {
        Reap();
        auto& t = transfers_.emplace_back();
        t.request = request;
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, request->method() == WebRequest::Method::Get ? "GET" : "HEAD");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.onsuccess = OnSuccess;
        attr.onerror = OnError;
        attr.onprogress = OnProgress;
        attr.userData = &t;
        // The browser has no low-speed limit: a whole transfer gets the connect and stall budgets together.
        const WebLimits& limits = request->limits();
        // A connect limit of 10 s and a stall limit of 20 s give 30000 ms.
        attr.timeoutMSecs =
            static_cast<unsigned long>((limits.connectTimeoutSeconds + limits.lowSpeedSeconds) * 1000);
        t.fetch = emscripten_fetch(&attr, request->url().c_str());
        if (!t.fetch) End(&t, "the browser refused the request");
    }

    void Shutdown() override {
        // End returns at once for the entries that had already ended, so their results stay as
        // they were.
        for (auto& t : transfers_) {
            t.request->Cancel();
            End(&t, "cancelled");
        }
        transfers_.clear();
    }

private:
    void Reap() {
        transfers_.remove_if([](const Transfer& t) { return t.ended; });
    }
    // A list, because its elements keep their addresses while others are added and removed;
    // userData points at them.
    std::list<Transfer> transfers_;
};

}  // namespace

std::unique_ptr<WebBackend> MakeFetchBackend() {
    return std::make_unique<FetchBackend>();
}

}  // namespace nb
