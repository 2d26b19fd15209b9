#pragma once
// A plain-HTTP server on loopback that answers with bytes a test writes out in full: status lines
// and headers no HTTP library would produce, answers that trickle in. One connection at a time,
// each request answered by the next queued reply and the connection then closed; with no reply
// left the connection is closed unanswered.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarvokin::testsupport {

class RawHttpServer {
public:
    struct Reply {
        // Everything the server writes: status line, headers, blank line, body.
        std::string bytes;
        // 0: all at once; else this many bytes, then `pause`, until all are written or the
        // client goes.
        std::size_t chunk = 0;
        std::chrono::milliseconds pause{0};
    };

    struct Request {
        std::string method;
        std::string target;
        std::string head;
        std::string body;
    };

    RawHttpServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0)
            throw std::runtime_error("no socket for the raw server");
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("the raw server cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~RawHttpServer()
    {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }

    RawHttpServer(const RawHttpServer &) = delete;
    RawHttpServer &operator=(const RawHttpServer &) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void enqueue(Reply reply)
    {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        replies_.clear();
        requests_.clear();
    }

private:
    // Waits until `socket` is readable or the server stops; false when it stops.
    bool readable(int socket) const
    {
        while (!stopping_) {
            pollfd p{socket, POLLIN, 0};
            int ready = ::poll(&p, 1, 50);
            if (ready > 0)
                return true;
        }
        return false;
    }

    void serve()
    {
        while (readable(listener_)) {
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            answer(connection);
            ::close(connection);
        }
    }

    void answer(int connection)
    {
        std::string received;
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        char buffer[65536];
        while (headEnd == std::string::npos || received.size() < headEnd + 4 + wanted) {
            if (!readable(connection))
                return;
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            received.append(buffer, static_cast<std::size_t>(n));
            if (headEnd == std::string::npos && (headEnd = received.find("\r\n\r\n")) != std::string::npos)
                wanted = contentLength(received.substr(0, headEnd));
        }
        Request request;
        request.head = received.substr(0, headEnd);
        request.body = received.substr(headEnd + 4, wanted);
        std::size_t space = request.head.find(' ');
        request.method = request.head.substr(0, space);
        request.target = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
        Reply reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (replies_.empty())
                return;
            reply = std::move(replies_.front());
            replies_.pop_front();
        }
        std::size_t step = reply.chunk == 0 ? reply.bytes.size() : reply.chunk;
        for (std::size_t at = 0; at < reply.bytes.size() && !stopping_; at += step) {
            std::string slice = reply.bytes.substr(at, step);
            if (::send(connection, slice.data(), slice.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(slice.size()))
                return;
            if (reply.pause.count() > 0)
                std::this_thread::sleep_for(reply.pause);
        }
    }

    static std::size_t contentLength(const std::string &head)
    {
        std::string lower;
        for (char c : head)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::vector<Request> requests_;
    std::thread thread_;
};

} // namespace tarvokin::testsupport
