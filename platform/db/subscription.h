#pragma once

#include <functional>

namespace tarvokin::db {

// Keeps a callback registered for as long as it lives; destroying or resetting it unregisters.
// Outliving what it subscribed to is harmless.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::move(other.cancel_)) { other.cancel_ = nullptr; }
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset();

private:
    std::function<void()> cancel_;
};

} // namespace tarvokin::db
