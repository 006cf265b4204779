#pragma once
// Timed sequences: C++20 coroutines that wait in game time or for one frame.
//
//   rt::Seq Blink() { co_await rt::WaitSeconds(0.2); ...; co_await rt::NextFrame(); }
//   StartSequence("Blink", Blink());
//
// A wait of N seconds ends in the first later frame whose game clock is at or past
// the clock at the wait's start plus N; a one-frame wait ends in the next frame.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "platform/pool.h"

namespace rt {

class Scheduler;
class Component;

enum class WaitKind : uint8_t { None, Seconds, Frame };

// Return type of a timed sequence. Created suspended; StartSequence runs it.
class Seq {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        WaitKind wait = WaitKind::None;
        double deadline = 0.0;   // game clock at which a seconds-wait ends
        uint64_t waitFrame = 0;  // frame in which the current wait began
        Seq get_return_object() { return Seq(handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
        // Frames come from recycled storage: a sequence that restarts itself stays off the heap.
        static void* operator new(std::size_t bytes) { return pool::Allocate(bytes); }
        static void operator delete(void* p, std::size_t bytes) noexcept { pool::Free(p, bytes); }
    };
    using handle = std::coroutine_handle<promise_type>;

    Seq() = default;
    explicit Seq(handle h) : h_(h) {}
    Seq(Seq&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Seq& operator=(Seq&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Seq(const Seq&) = delete;
    Seq& operator=(const Seq&) = delete;
    ~Seq() {
        if (h_) h_.destroy();
    }
    handle release() { return std::exchange(h_, {}); }

private:
    handle h_;
};

// Identifies one started sequence; 0 is "none".
struct SeqHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Awaitable: wait N seconds of game time.
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Seq::handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Awaitable: wait one frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Seq::handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace rt
