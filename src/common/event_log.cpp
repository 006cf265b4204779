#include "common/event_log.h"

namespace events {
namespace {
Sink& CurrentSink() {
    static Sink sink;
    return sink;
}
}  // namespace

void SetSink(Sink sink) { CurrentSink() = std::move(sink); }
bool Enabled() { return static_cast<bool>(CurrentSink()); }
void Emit(const std::string& event) {
    if (CurrentSink()) CurrentSink()(event);
}
}  // namespace events
