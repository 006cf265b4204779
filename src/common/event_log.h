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

}  // namespace events
