#pragma once
// The executable's command line.
#include <cstdint>
#include <string>

namespace app {

struct Args {
    bool headless = false;
    uint64_t frames = 0;
    double seconds = 0.0;
    double fixedDt = 0.0;
    uint64_t seed = 0x5eed;
    bool seedGiven = false;
    std::string store;
    std::string scene;
    std::string record;
    std::string replay;
    bool bot = false;
    bool events = false;
    bool stats = false;
    std::string screenshot;
    std::string ads;            // advertising service settings
    int width = 0, height = 0;  // --size; 0: the default
    int runs = 0;
    double botQuitsAfter = 0.0;
    std::string botInput = "pointer";  // --bot-input: pointer, keys or pad
    bool timings = false;
    std::string soundCache;  // --sound-cache: a folder, "off", or "" for the default
    std::string date;        // --date: the day a daily run is played on, YYYY-MM-DD; "": today
    bool daily = false;      // --daily: the first run of the session lays the day's road
    std::string ghost;       // --ghost: a shared daily try to race
    std::string writeGhost;  // --write-ghost: where to write today's best daily try
};

// Prints the options to stdout.
void Usage();

// Fills `a` from argv; prints one line to stderr and returns false on a bad option.
bool Parse(int argc, char** argv, Args& a);

}  // namespace app
