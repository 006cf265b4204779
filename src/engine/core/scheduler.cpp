#include "platform/scheduler.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/object.h"
#include "platform/time.h"

namespace rt {

namespace {
// Frame steps summed in double still land a hair short of a deadline made of the same
// decimal steps (ten 0.1 s steps are not exactly 1.0); this keeps such a wait on time.
constexpr double kDeadlineTolerance = 1e-9;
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

Scheduler::~Scheduler() {
    for (auto& e : entries_)
        if (e.h) e.h.destroy();
}

double Scheduler::clock() const {
    return time_.time();
}
uint64_t Scheduler::frame() const {
    return time_.frameCount();
}

SeqHandle Scheduler::Start(Component* owner, const char* name, Seq seq) {
    Seq::handle h = seq.release();
    if (!h) return {};
    h.promise().scheduler = this;
    uint64_t id = nextId_++;
    entries_.push_back(Entry{h, id, owner, name, false, 0});
    if (owner) ++owner->liveSequences_;
    Resume(entries_.size() - 1);
    return SeqHandle{id};
}

void Scheduler::Resume(size_t index) {
    Seq::handle h = entries_[index].h;
    ++entries_[index].running;
    h.resume();
    // The vector may have grown while the sequence ran: index again.
    Entry& e = entries_[index];
    --e.running;
    if (h.done()) Kill(e);
}

void Scheduler::Kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    ++deadCount_;
    if (e.owner) --e.owner->liveSequences_;
}

void Scheduler::Stop(SeqHandle handle) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), handle.id,
                               [](const Entry& e, uint64_t id) { return e.id < id; });
    if (it != entries_.end() && it->id == handle.id) Kill(*it);
}

void Scheduler::StopAllOf(Component* owner) {
    if (owner == nullptr || owner->liveSequences_ == 0) return;
    for (auto& e : entries_)
        if (e.owner == owner && !e.dead) Kill(e);
}

bool Scheduler::IsLive(SeqHandle handle) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), handle.id,
                               [](const Entry& e, uint64_t id) { return e.id < id; });
    return it != entries_.end() && it->id == handle.id && !it->dead;
}

size_t Scheduler::liveCount() const {
    return entries_.size() - deadCount_;
}

void Scheduler::ResumeDue() {
    const double now = time_.time();
    const uint64_t frame = time_.frameCount();
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.running) continue;
        const auto& p = e.h.promise();
        if (p.waitFrame >= frame) continue;
        bool due = p.wait == WaitKind::Frame ||
                   (p.wait == WaitKind::Seconds && now + kDeadlineTolerance >= p.deadline);
        if (due) Resume(i);
    }
    Sweep();
}

void Scheduler::Sweep() {
    if (deadCount_ == 0) return;
    size_t out = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead && e.running == 0) {
            e.h.destroy();
            --deadCount_;
            continue;
        }
        if (out != i) entries_[out] = entries_[i];
        ++out;
    }
    entries_.resize(out);
}

std::string Scheduler::Dump() const {
    std::ostringstream os;
    const double now = time_.time();
    for (const auto& e : entries_) {
        if (e.dead) continue;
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
