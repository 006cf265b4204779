/*
 * Holds one process-wide sink in a function-local static, built on first use, so even events
 * emitted during static initialisation find it constructed.
 */
#include "common/event_log.h"

#include <cstdarg>
#include <cstdio>

namespace events {
namespace {
Sink& CurrentSink() {
    static Sink sink;
    return sink;
}
}  // namespace

void SetSink(Sink sink) {
    CurrentSink() = std::move(sink);
}
bool Enabled() {
    return static_cast<bool>(CurrentSink());
}
void Emit(const std::string& event) {
    if (CurrentSink()) CurrentSink()(event);
}
void Emitf(const char* format, ...) {
    if (!CurrentSink()) return;
    char buf[256];
    va_list args;
    va_start(args, format);
    // Longer events are cut to 255 characters plus the terminator.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    CurrentSink()(buf);
}
}  // namespace events
