#include "platform/scheduler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/object.h"
#include "platform/time.h"

namespace rt {

namespace {
// Frame steps summed in double still land a hair short of a deadline made of the same
// decimal steps (ten 0.1 s steps are not exactly 1.0); this keeps such a wait on time.
constexpr double kDeadlineTolerance = 1e-9;
// Below this many stale entries the queue of seconds-waits is not worth compacting.
constexpr size_t kMinStaleToCompact = 64;
// Sequences a busy scene runs at once, and the owners' table that holds them half full.
constexpr size_t kRoomForSequences = 128;
constexpr size_t kOwnerPlaces = 256;

// Where an owner's probe starts in a table of `places` (a power of two). Fibonacci hashing
// spreads the low bits that alignment leaves the same.
size_t HomeOf(const Component* owner, size_t places) {
    const int bits = std::countr_zero(places);
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(owner) * 0x9E3779B97F4A7C15ull) >>
                               (64 - bits));
}

uint64_t HandleId(uint32_t slot, uint32_t gen) {
    return (static_cast<uint64_t>(gen) << 32) | (static_cast<uint64_t>(slot) + 1);
}

}  // namespace

void WaitSeconds::await_suspend(Seq::handle h) const noexcept {
    auto& p = h.promise();
    double s = seconds > 0.0 ? seconds : 0.0;  // negative and NaN waits end next frame
    p.wait = WaitKind::Seconds;
    p.deadline = p.scheduler->clock() + s;
    p.waitFrame = p.scheduler->frame();
}

void NextFrame::await_suspend(Seq::handle h) const noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::Frame;
    p.waitFrame = p.scheduler->frame();
}

// Room for a busy scene's sequences: play does not grow the lists. The queue of seconds-waits
// also holds stale entries until it is compacted.
Scheduler::Scheduler(const Time& time) : time_(time), owners_(kOwnerPlaces) {
    for (auto* list : {&freeSlots_, &dead_, &sweeping_}) list->reserve(kRoomForSequences);
    slots_.reserve(kRoomForSequences);
    staged_.reserve(kRoomForSequences);
    timed_.reserve(kRoomForSequences + std::max(kRoomForSequences, kMinStaleToCompact));
    due_.reserve(kRoomForSequences);
}

Scheduler::~Scheduler() {
    for (uint32_t s : SlotsInStartOrder(false)) slots_[s].h.destroy();
}

double Scheduler::clock() const {
    return time_.time();
}
uint64_t Scheduler::frame() const {
    return time_.frameCount();
}

uint32_t Scheduler::Allocate() {
    if (!freeSlots_.empty()) {
        const uint32_t s = freeSlots_.back();
        freeSlots_.pop_back();
        return s;
    }
    slots_.emplace_back();
    return static_cast<uint32_t>(slots_.size() - 1);
}

size_t Scheduler::OwnerPlace(const Component* owner) const {
    const size_t mask = owners_.size() - 1;
    size_t i = HomeOf(owner, owners_.size());
    while (owners_[i].owner != nullptr && owners_[i].owner != owner) i = (i + 1) & mask;
    return i;
}

// Backward-shift deletion: the owners after it that probed past it move up, so a lookup
// never stops at a hole before its owner.
void Scheduler::EraseOwnerAt(size_t place) {
    const size_t mask = owners_.size() - 1;
    for (size_t j = (place + 1) & mask; owners_[j].owner != nullptr; j = (j + 1) & mask) {
        const size_t home = HomeOf(owners_[j].owner, owners_.size());
        if (((j - home) & mask) >= ((j - place) & mask)) {
            owners_[place] = owners_[j];
            place = j;
        }
    }
    owners_[place] = {};
    --ownerCount_;
}

void Scheduler::GrowOwners() {
    std::vector<OwnerHead> old(owners_.size() * 2);
    old.swap(owners_);
    for (const OwnerHead& o : old)
        if (o.owner != nullptr) owners_[OwnerPlace(o.owner)] = o;
}

void Scheduler::LinkToOwner(uint32_t slot) {
    Entry& e = slots_[slot];
    size_t at = OwnerPlace(e.owner);
    if (owners_[at].owner == nullptr) {
        if ((ownerCount_ + 1) * 2 > owners_.size()) {
            GrowOwners();
            at = OwnerPlace(e.owner);
        }
        owners_[at] = {e.owner, slot};
        ++ownerCount_;
        return;
    }
    e.nextOfOwner = owners_[at].slot;
    slots_[owners_[at].slot].prevOfOwner = slot;
    owners_[at].slot = slot;
}

void Scheduler::UnlinkFromOwner(uint32_t slot) {
    Entry& e = slots_[slot];
    if (e.nextOfOwner != kNoSlot) slots_[e.nextOfOwner].prevOfOwner = e.prevOfOwner;
    if (e.prevOfOwner != kNoSlot) {
        slots_[e.prevOfOwner].nextOfOwner = e.nextOfOwner;
    } else if (const size_t at = OwnerPlace(e.owner); owners_[at].owner == e.owner) {
        if (e.nextOfOwner != kNoSlot)
            owners_[at].slot = e.nextOfOwner;
        else
            EraseOwnerAt(at);
    }
    e.prevOfOwner = e.nextOfOwner = kNoSlot;
}

SeqHandle Scheduler::Start(Component* owner, const char* name, Seq seq) {
    Seq::handle h = seq.release();
    if (!h) return {};
    h.promise().scheduler = this;
    const uint32_t slot = Allocate();
    Entry& e = slots_[slot];
    e.h = h;
    e.order = nextOrder_++;
    e.owner = owner;
    e.name = name;
    e.used = true;
    e.dead = e.running = e.timed = false;
    ++live_;
    if (owner) {
        ++owner->liveSequences_;
        LinkToOwner(slot);
    }
    const SeqHandle handle{HandleId(slot, e.gen)};
    Resume(slot);
    return handle;
}

void Scheduler::Resume(uint32_t slot) {
    Seq::handle h = slots_[slot].h;
    slots_[slot].running = true;
    h.resume();
    // The slots may have grown while the sequence ran: index again.
    Entry& e = slots_[slot];
    e.running = false;
    if (h.done()) {
        Kill(slot);
    } else if (!e.dead) {
        staged_.push_back(Ref{e.order, slot, e.gen});
    }
}

void Scheduler::Kill(uint32_t slot) {
    Entry& e = slots_[slot];
    if (e.dead) return;
    e.dead = true;
    --live_;
    if (e.owner) {
        --e.owner->liveSequences_;
        UnlinkFromOwner(slot);
    }
    dead_.push_back(slot);
    if (e.timed) {
        e.timed = false;
        ++staleTimed_;
        CompactTimedIfMostlyStale();
    }
}

bool Scheduler::Current(const Ref& r) const {
    const Entry& e = slots_[r.slot];
    return e.gen == r.gen && e.used && !e.dead;
}

void Scheduler::Stop(SeqHandle handle) {
    const uint64_t slot = (handle.id & 0xffffffffu) - 1;
    if (handle.id == 0 || slot >= slots_.size()) return;
    const Entry& e = slots_[slot];
    if (e.used && e.gen == (handle.id >> 32)) Kill(static_cast<uint32_t>(slot));
}

void Scheduler::StopAllOf(Component* owner) {
    if (owner == nullptr || owner->liveSequences_ == 0) return;
    const size_t at = OwnerPlace(owner);
    uint32_t s = owners_[at].owner == owner ? owners_[at].slot : kNoSlot;
    while (s != kNoSlot) {
        const uint32_t next = slots_[s].nextOfOwner;
        Kill(s);
        s = next;
    }
}

bool Scheduler::IsLive(SeqHandle handle) const {
    const uint64_t slot = (handle.id & 0xffffffffu) - 1;
    if (handle.id == 0 || slot >= slots_.size()) return false;
    const Entry& e = slots_[slot];
    return e.used && !e.dead && e.gen == (handle.id >> 32);
}

namespace {
// Heap order of the seconds-waits: the earliest deadline on top, then the earliest start.
struct LaterFirst {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        if (a.deadline != b.deadline) return a.deadline > b.deadline;
        return a.ref.order > b.ref.order;
    }
};
}  // namespace

void Scheduler::PushTimed(const Timed& t) {
    timed_.push_back(t);
    std::push_heap(timed_.begin(), timed_.end(), LaterFirst{});
    slots_[t.ref.slot].timed = true;
}

void Scheduler::CompactTimedIfMostlyStale() {
    if (staleTimed_ < kMinStaleToCompact || staleTimed_ * 2 <= timed_.size()) return;
    auto stale = [this](const Timed& t) { return !Current(t.ref); };
    timed_.erase(std::remove_if(timed_.begin(), timed_.end(), stale), timed_.end());
    std::make_heap(timed_.begin(), timed_.end(), LaterFirst{});
    staleTimed_ = 0;
}

// Files the waits that began before this frame; a wait that began in it lasts at least
// until the next one.
void Scheduler::FileStaged(uint64_t frame) {
    size_t kept = 0;
    for (size_t i = 0; i < staged_.size(); ++i) {
        const Ref r = staged_[i];
        if (!Current(r)) continue;
        const auto& p = slots_[r.slot].h.promise();
        if (p.waitFrame >= frame) {
            staged_[kept++] = r;
        } else if (p.wait == WaitKind::Frame) {
            due_.push_back(r);
        } else if (p.wait == WaitKind::Seconds) {
            // A NaN deadline is never reached; infinity keeps the heap's order sound.
            const double d =
                std::isnan(p.deadline) ? std::numeric_limits<double>::infinity() : p.deadline;
            PushTimed(Timed{d, r});
        }
    }
    staged_.resize(kept);
}

void Scheduler::CollectDue(double now, uint64_t frame) {
    due_.clear();
    dueNext_ = 0;
    FileStaged(frame);
    while (!timed_.empty() && now + kDeadlineTolerance >= timed_.front().deadline) {
        std::pop_heap(timed_.begin(), timed_.end(), LaterFirst{});
        const Ref r = timed_.back().ref;
        timed_.pop_back();
        if (!Current(r)) {
            --staleTimed_;
            continue;
        }
        slots_[r.slot].timed = false;
        due_.push_back(r);
    }
    std::sort(due_.begin(), due_.end(),
              [](const Ref& a, const Ref& b) { return a.order < b.order; });
}

void Scheduler::ResumeDue() {
    // A call from inside a resuming sequence carries on with the same frame's list.
    if (dueNext_ >= due_.size()) CollectDue(time_.time(), time_.frameCount());
    while (dueNext_ < due_.size()) {
        const Ref r = due_[dueNext_++];
        if (Current(r) && !slots_[r.slot].running) Resume(r.slot);
    }
    Sweep();
}

void Scheduler::Sweep() {
    if (dead_.empty()) return;
    // Frames go in start order; a frame's destructor may end or start more sequences.
    sweeping_.swap(dead_);
    std::sort(sweeping_.begin(), sweeping_.end(),
              [this](uint32_t a, uint32_t b) { return slots_[a].order < slots_[b].order; });
    for (uint32_t s : sweeping_) {
        if (slots_[s].running) {
            dead_.push_back(s);
            continue;
        }
        Seq::handle h = slots_[s].h;
        Entry& e = slots_[s];
        e.h = {};
        e.used = false;
        e.owner = nullptr;
        ++e.gen;
        h.destroy();
        freeSlots_.push_back(s);
    }
    sweeping_.clear();
}

std::vector<uint32_t> Scheduler::SlotsInStartOrder(bool liveOnly) const {
    std::vector<uint32_t> out;
    for (uint32_t s = 0; s < slots_.size(); ++s)
        if (slots_[s].used && !(liveOnly && slots_[s].dead)) out.push_back(s);
    std::sort(out.begin(), out.end(),
              [this](uint32_t a, uint32_t b) { return slots_[a].order < slots_[b].order; });
    return out;
}

std::string Scheduler::Dump() const {
    std::ostringstream os;
    const double now = time_.time();
    for (uint32_t s : SlotsInStartOrder(true)) {
        const Entry& e = slots_[s];
        const auto& p = e.h.promise();
        os << e.name << " on " << (e.owner ? e.owner->gameObject().name() : std::string("(none)"))
           << ": ";
        if (p.wait == WaitKind::Seconds)
            os << "waits " << std::max(0.0, p.deadline - now) << " s";
        else if (p.wait == WaitKind::Frame)
            os << "waits a frame";
        else
            os << "running";
        os << '\n';
    }
    return os.str();
}

}  // namespace rt
