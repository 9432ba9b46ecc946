// A content server for the download tests: cpp-httplib on 127.0.0.1 at a port the system picks, serving
// bundles by path, with the faults a real server or network shows switched on per path.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace nb::test {

class ContentServer {
public:
    enum class Fault { None, NotFound, ServerError, ShortBody, Reset, Stall, RedirectLoop, TooLong, Trickle };

    // `resetConnections`: every connection is closed with a reset (SO_LINGER 0), not a clean close.
    explicit ContentServer(bool resetConnections = false) {
        if (resetConnections)
            server_.set_socket_options([](socket_t sock) {
                int yes = 1;
                setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
                linger l{1, 0};
                setsockopt(sock, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            });
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ContentServer() {
        stop_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string Url(const std::string& path) const { return Base() + path; }

    void Serve(const std::string& path, std::string bytes) {
        std::lock_guard lock(mutex_);
        content_["/" + path] = std::move(bytes);
    }
    void SetFault(const std::string& path, Fault fault) {
        std::lock_guard lock(mutex_);
        faults_["/" + path] = fault;
    }
    // Answers `path` with a redirect to `location`.
    void Redirect(const std::string& path, std::string location) {
        std::lock_guard lock(mutex_);
        redirects_["/" + path] = std::move(location);
    }
    // Serves each body in eight pieces with this pause between them, so a download takes frames.
    void SetPieceDelay(std::chrono::milliseconds delay) { pieceDelay_ = delay.count(); }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_["/" + path];
    }
    int TotalHits() {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (auto& [p, h] : hits_) n += h;
        return n;
    }

private:
    void Handle(const httplib::Request& req, httplib::Response& res) {
        std::string body;
        Fault fault = Fault::None;
        {
            std::lock_guard lock(mutex_);
            hits_[req.path] += 1;
            if (auto r = redirects_.find(req.path); r != redirects_.end()) {
                res.set_redirect(r->second);
                return;
            }
            if (auto f = faults_.find(req.path); f != faults_.end()) fault = f->second;
            auto c = content_.find(req.path);
            if (c == content_.end() && fault != Fault::RedirectLoop && fault != Fault::TooLong) {
                res.status = 404;
                return;
            }
            if (c != content_.end()) body = c->second;
        }
        const std::string type = "application/octet-stream";
        switch (fault) {
            case Fault::NotFound:
                res.status = 404;
                return;
            case Fault::ServerError:
                res.status = 500;
                res.set_content("internal error", "text/plain");
                return;
            case Fault::RedirectLoop:
                res.set_redirect(req.path);
                return;
            case Fault::TooLong:
                res.set_content(std::string(3 * 1024 * 1024, 'x'), type);
                return;
            case Fault::ShortBody:
            case Fault::Reset:
                // The full length is declared; half the body comes, then the connection ends.
                res.set_content_provider(body.size(), type, [body](size_t, size_t, httplib::DataSink& sink) {
                    sink.write(body.data(), body.size() / 2);
                    return false;
                });
                return;
            case Fault::Stall:
                res.set_content_provider(body.size(), type, [this, body](size_t, size_t, httplib::DataSink& sink) {
                    // A first byte, then nothing until the client gives up (or the server stops). (A
                    // bigger first piece only makes the client's speed average take longer to drop.)
                    sink.write(body.data(), 1);
                    while (!stop_ && sink.is_writable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return false;
                });
                return;
            case Fault::Trickle:
                // One byte every 0.4 s: never slow enough to count as a stall.
                res.set_content_provider(body.size(), type,
                                         [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                             for (int i = 0; i < 40 && !stop_; ++i)
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                             if (stop_ || offset >= body.size()) return false;
                                             sink.write(body.data() + offset, 1);
                                             return true;
                                         });
                return;
            case Fault::None:
                break;
        }
        const long delay = pieceDelay_;
        if (delay <= 0) {
            res.set_content(body, type);
            return;
        }
        res.set_content_provider(body.size(), type, [this, body, delay](size_t offset, size_t, httplib::DataSink& sink) {
            const size_t piece = std::max<size_t>(1, body.size() / 8);
            const size_t n = std::min(piece, body.size() - offset);
            if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            if (stop_) return false;
            sink.write(body.data() + offset, n);
            return true;
        });
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> pieceDelay_{0};
    std::mutex mutex_;
    std::map<std::string, std::string> content_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> redirects_;
};

}  // namespace nb::test
