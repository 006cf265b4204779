/*
 * Turns one frame of input into a line of text and back. Both methods must agree on the order of
 * the fields: the mouse, the keys, the counted touches, then the optional away mark and controller
 * state. Parse fills a local frame and hands it over only when the whole line is valid, so a
 * rejected line leaves the caller's frame unchanged.
 */
#include "platform/input.h"

#include <sstream>

namespace rt {

std::string InputFrame::Serialize() const {
    std::ostringstream os;
    os.precision(9);  // floats read back bit for bit, so a replay is exact
    os << (mouseDown ? 1 : 0) << ' ' << (mouseUp ? 1 : 0) << ' ' << (mouseHeld ? 1 : 0) << ' '
       << mousePosition.x << ' ' << mousePosition.y << ' ' << keysHeld << ' ' << keysDown << ' '
       << touches.size();
    for (const auto& t : touches)
        os << ' ' << t.fingerId << ' ' << t.position.x << ' ' << t.position.y << ' '
           << static_cast<int>(t.phase);
    if (away) os << " away";
    if (padHeld != 0 || padDown != 0 || padAttached || padRemoved)
        os << " pad " << padHeld << ' ' << padDown << ' ' << (padAttached ? 1 : 0) << ' '
           << (padRemoved ? 1 : 0);
    return os.str();
}

bool InputFrame::Parse(const std::string& line, InputFrame& out) {
    std::istringstream is(line);
    InputFrame f;
    int md = 0, mu = 0, mh = 0;
    size_t n = 0;
    if (!(is >> md >> mu >> mh >> f.mousePosition.x >> f.mousePosition.y >> f.keysHeld >>
          f.keysDown >> n))
        return false;
    // Bounds the loop below whatever number the line claims.
    if (n > 32) return false;
    f.mouseDown = md != 0;
    f.mouseUp = mu != 0;
    f.mouseHeld = mh != 0;
    for (size_t i = 0; i < n; ++i) {
        Touch t;
        int phase = 0;
        if (!(is >> t.fingerId >> t.position.x >> t.position.y >> phase)) return false;
        if (phase < 0 || phase > static_cast<int>(TouchPhase::Canceled)) return false;
        t.phase = static_cast<TouchPhase>(phase);
        f.touches.push_back(t);
    }
    // Only the away mark, then the controller's state, may follow the last touch.
    std::string word;
    if (is >> word && word == "away") {
        f.away = true;
        // At the end of the line the next extraction leaves the string as it was, and "away" would
        // then be rejected as an unknown word.
        word.clear();
        is >> word;
    }
    if (!word.empty()) {
        int attached = 0, removed = 0;
        if (word != "pad" || !(is >> f.padHeld >> f.padDown >> attached >> removed)) return false;
        // One bit per button: a Count of 4 would give the mask 15, and any bit above it rejects
        // the line.
        const uint32_t all = (1u << static_cast<int>(Pad::Count)) - 1u;
        if ((f.padHeld | f.padDown) & ~all) return false;
        f.padAttached = attached != 0;
        f.padRemoved = removed != 0;
    }
    // Trailing blanks, a carriage return among them, are accepted; anything else is not.
    if (!(is >> std::ws).eof()) return false;
    out = std::move(f);
    return true;
}

}  // namespace rt
