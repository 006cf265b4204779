#pragma once
// Runs the timed sequences of one scene. Those whose wait ends in the same frame resume in the
// order they were started; a frame's cost follows the sequences that are due, not those that wait.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sequence.h"

namespace rt {

class Component;
class Time;

class Scheduler {
public:
    explicit Scheduler(const Time& time);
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
    size_t liveCount() const { return live_; }
    // Entries held in the queue of seconds-waits, stopped ones not yet dropped included.
    size_t queuedCount() const { return timed_.size(); }
    // One line per live sequence, in start order: name, owner object, what it waits for.
    std::string Dump() const;

    double clock() const;
    uint64_t frame() const;

private:
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    struct Entry {
        Seq::handle h;
        uint64_t order = 0;  // start order, the order of resumption within a frame
        Component* owner = nullptr;
        const char* name = nullptr;
        uint32_t gen = 1;  // bumped when the slot is freed, so old handles miss
        uint32_t prevOfOwner = kNoSlot;
        uint32_t nextOfOwner = kNoSlot;
        bool used = false;
        bool dead = false;
        bool running = false;
        bool timed = false;  // has an entry in timed_
    };
    // A slot as it was when queued; stale once the slot is killed or reused.
    struct Ref {
        uint64_t order;
        uint32_t slot;
        uint32_t gen;
    };
    struct Timed {
        double deadline;
        Ref ref;
    };

    // An owner's newest live sequence; a null owner marks a free place.
    struct OwnerHead {
        const Component* owner = nullptr;
        uint32_t slot = kNoSlot;
    };

    uint32_t Allocate();
    // The place of `owner` in owners_, or of the free place where it would go.
    size_t OwnerPlace(const Component* owner) const;
    void EraseOwnerAt(size_t place);
    void GrowOwners();
    void LinkToOwner(uint32_t slot);
    void UnlinkFromOwner(uint32_t slot);
    void Resume(uint32_t slot);
    void Kill(uint32_t slot);
    bool Current(const Ref& r) const;
    void FileStaged(uint64_t frame);
    void CollectDue(double now, uint64_t frame);
    void PushTimed(const Timed& t);
    void CompactTimedIfMostlyStale();
    std::vector<uint32_t> SlotsInStartOrder(bool liveOnly) const;

    const Time& time_;
    std::vector<Entry> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Ref> staged_;     // suspended since the last resume phase, not yet filed
    std::vector<Timed> timed_;    // seconds-waits: a heap, earliest deadline on top
    std::vector<Ref> due_;        // this frame's due sequences, in start order
    size_t dueNext_ = 0;          // the next of due_ to resume
    std::vector<uint32_t> dead_;  // killed; their frames wait for Sweep
    std::vector<uint32_t> sweeping_;
    // Owners with live sequences: open addressing, at most half full, so that starting and
    // ending sequences in play allocates nothing.
    std::vector<OwnerHead> owners_;
    size_t ownerCount_ = 0;
    uint64_t nextOrder_ = 1;
    size_t live_ = 0;
    size_t staleTimed_ = 0;  // entries of timed_ whose sequence has ended
};

}  // namespace rt
