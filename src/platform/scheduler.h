#pragma once
// Runs the timed sequences of one scene, in the order they were started.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sequence.h"

namespace rt {

class Component;
class Time;

class Scheduler {
public:
    // Room for a busy scene's sequences: play does not grow the list.
    explicit Scheduler(const Time& time) : time_(time) { entries_.reserve(128); }
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    SeqHandle Start(Component* owner, const char* name, Seq seq);
    void Stop(SeqHandle h);
    // Ends every sequence owned by the component.
    void StopAllOf(Component* owner);
    // Resumes every sequence whose wait is over (the sequence phase of a frame).
    void ResumeDue();
    // Frees finished and stopped sequences that are not on the stack.
    void Sweep();
    bool IsLive(SeqHandle h) const;
    size_t liveCount() const;
    // One line per live sequence: name, owner object, what it waits for.
    std::string Dump() const;

    double clock() const;
    uint64_t frame() const;

private:
    struct Entry {
        Seq::handle h;
        uint64_t id;
        Component* owner;
        const char* name;
        bool dead;
        int running;
    };
    void Resume(size_t index);
    void Kill(Entry& e);
    const Time& time_;
    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
    size_t deadCount_ = 0;
};

}  // namespace rt
