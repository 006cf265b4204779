#pragma once
// A sink for notable game events (lane changes, coins, blocks, crashes). Headless runs and
// tests attach one to log a run; with none attached, events cost a pointer test.
#include <functional>
#include <string>

namespace events {

using Sink = std::function<void(const std::string& event)>;
// Attaches a sink (or detaches with an empty one).
void SetSink(Sink sink);
bool Enabled();
void Emit(const std::string& event);
// Formats and emits an event, printf style; nothing is formatted while no sink is attached.
void Emitf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace events
