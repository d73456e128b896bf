#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it binds a free port when made and stops when
// destroyed, so every test owns its server. Each connection gets one canned answer and is closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rb::testing {

class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool chunked = false;  // no Content-Length: the size is known only at the end
        bool hang = false;     // accept, read the request, never answer (until the server stops)
    };

    LocalHttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listen_ < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;  // the kernel picks a free port
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0) {
            ::close(listen_);
            throw std::runtime_error("bind/listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (::pipe(wake_) != 0) throw std::runtime_error("pipe");
        thread_ = std::thread([this] { AcceptLoop(); });
    }

    ~LocalHttpServer() { Stop(); }

    void Stop() {
        if (stopped_.exchange(true)) return;
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        cv_.notify_all();
        [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
        thread_.join();
        for (auto& t : connections_) t.join();
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    void Route(const std::string& path, Response r) {
        std::lock_guard lock(mu_);
        routes_[path] = std::move(r);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int Hits(const std::string& path) const {
        std::lock_guard lock(mu_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

private:
    void AcceptLoop() {
        for (;;) {
            pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    static void SendAll(int fd, const std::string& data) {
        size_t off = 0;
        while (off < data.size()) {
            // MSG_NOSIGNAL: a client that stops reading (a body over its cap) must not kill the test.
            const ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }

    void Serve(int fd) {
        // A client that never closes must not hold the server's stop for ever.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
               (request.empty() || (request[0] >= 'A' && request[0] <= 'Z'))) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // Not HTTP (a TLS greeting, say): hang up at once, as a plain server would.
        if (request.empty() || request[0] < 'A' || request[0] > 'Z') {
            ::close(fd);
            return;
        }
        std::string path = "/";
        if (auto sp = request.find(' '); sp != std::string::npos) {
            auto sp2 = request.find(' ', sp + 1);
            path = request.substr(sp + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp - 1);
        }
        Response r;
        {
            std::lock_guard lock(mu_);
            ++hits_[path];
            auto it = routes_.find(path);
            if (it == routes_.end()) r = Response{404, "not found", {}, false, false};
            else r = it->second;
        }
        if (r.hang) {
            std::unique_lock lock(mu_);
            cv_.wait(lock, [this] { return stopping_; });
            ::close(fd);
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Status\r\nConnection: close\r\n";
        for (auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
        if (r.chunked) {
            head += "Transfer-Encoding: chunked\r\n\r\n";
            SendAll(fd, head);
            constexpr size_t kChunk = 64 * 1024;
            for (size_t off = 0; off < r.body.size(); off += kChunk) {
                const std::string piece = r.body.substr(off, kChunk);
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                SendAll(fd, size + piece + "\r\n");
            }
            SendAll(fd, "0\r\n\r\n");
        } else {
            head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n";
            SendAll(fd, head + r.body);
        }
        ::shutdown(fd, SHUT_WR);
        // Drain until the client closes, so it reads the whole answer before the socket goes.
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
    }

    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    std::vector<std::thread> connections_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::atomic<bool> stopped_{false};
    std::map<std::string, Response> routes_;
    std::map<std::string, int> hits_;
};

}  // namespace rb::testing
