// The focus: keys and a game controller move it between the controls in reading order,
// press the focused one and go back; a ring shows where it is.
#include <algorithm>
#include <climits>

#include "platform/runtime.h"
#include "platform/ui.h"

namespace rt {

namespace {

bool Pressed(const InputFrame& f, Key k) {
    return (f.keysDown & KeyBit(k)) != 0;
}
bool Pressed(const InputFrame& f, Pad b) {
    return (f.padDown & PadBit(b)) != 0;
}

// Two controls are on one line when their heights overlap by half the smaller one.
bool SameLine(const Rect& a, const Rect& b) {
    const float overlap = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
    return overlap >= 0.5f * std::min(a.height, b.height);
}

}  // namespace

void UiSystem::Focus(Selectable* s) {
    focused_ = s;
    focusShown_ = s != nullptr;
}

const std::vector<Selectable*>& UiSystem::FocusOrder() {
    RoutingLayout();
    focusScratch_.clear();
    const Vector2 screen = screenSize();
    for (const CanvasNodes& cn : layout_) {
        for (const Node& n : cn.nodes) {
            Selectable* s = n.selectable;
            if (s == nullptr || &s->gameObject() != n.obj || n.rect.width <= 0.0f ||
                n.rect.height <= 0.0f)
                continue;
            const Vector2 c = n.rect.center();
            if (c.x < 0.0f || c.y < 0.0f || c.x > screen.x || c.y > screen.y) continue;
            // Shown, pressable and on top at its middle: what a tap there would press.
            if (Clickable(Hit(c)) != s) continue;
            focusScratch_.emplace_back(n.rect, s);
        }
    }
    // Top line first; a line from left to right.
    std::stable_sort(focusScratch_.begin(), focusScratch_.end(),
                     [](const auto& a, const auto& b) { return a.first.yMax() > b.first.yMax(); });
    focusOrder_.clear();
    for (size_t i = 0; i < focusScratch_.size();) {
        size_t end = i + 1;
        while (end < focusScratch_.size() &&
               SameLine(focusScratch_[i].first, focusScratch_[end].first))
            ++end;
        std::stable_sort(focusScratch_.begin() + long(i), focusScratch_.begin() + long(end),
                         [](const auto& a, const auto& b) { return a.first.x < b.first.x; });
        for (size_t k = i; k < end; ++k) focusOrder_.push_back(focusScratch_[k].second);
        i = end;
    }
    return focusOrder_;
}

void UiSystem::MoveFocus(int step) {
    const std::vector<Selectable*>& order = FocusOrder();
    if (order.empty()) {
        focused_ = nullptr;
        return;
    }
    const auto at = std::find(order.begin(), order.end(), focused_);
    // The first move shows the focus where it is, or on the first control.
    if (at == order.end() || !focusShown_) {
        focused_ = at == order.end() ? order.front() : *at;
        focusShown_ = true;
        return;
    }
    const long n = long(order.size());
    focused_ = order[size_t(((at - order.begin()) + step + n) % n)];
}

void UiSystem::Navigate(const InputFrame& f) {
    if (!navigation) {
        focusShown_ = false;
        return;
    }
    // The pointer takes over: the ring goes until a key or the pad is used again.
    if (f.mouseDown || !f.touches.empty()) focusShown_ = false;
    const bool shift = (f.keysHeld & KeyBit(Key::Shift)) != 0;
    const bool next = Pressed(f, Key::Down) || Pressed(f, Key::Right) || Pressed(f, Pad::Down) ||
                      Pressed(f, Pad::Right) || (Pressed(f, Key::Tab) && !shift);
    const bool prev = Pressed(f, Key::Up) || Pressed(f, Key::Left) || Pressed(f, Pad::Up) ||
                      Pressed(f, Pad::Left) || (Pressed(f, Key::Tab) && shift);
    const bool press = Pressed(f, Key::Enter) || Pressed(f, Key::Space) || Pressed(f, Pad::A);
    const bool back = Pressed(f, Key::Escape) || Pressed(f, Pad::B);
    if (back) {
        // The top-most back control: the last one drawn.
        const std::vector<Selectable*>& order = FocusOrder();
        Selectable* target = nullptr;
        for (const CanvasNodes& cn : layout_)
            for (const Node& n : cn.nodes)
                if (n.selectable && n.selectable->back && &n.selectable->gameObject() == n.obj &&
                    std::find(order.begin(), order.end(), n.selectable) != order.end())
                    target = n.selectable;
        if (target) target->Clicked();
        return;
    }
    if (!next && !prev && !press) {
        // A shown focus whose control went away (its panel closed, a dialog over it) moves
        // to the first control there is now.
        if (focusShown_) {
            const std::vector<Selectable*>& order = FocusOrder();
            if (std::find(order.begin(), order.end(), focused_) == order.end())
                focused_ = order.empty() ? nullptr : order.front();
        }
        return;
    }
    auto* slider = dynamic_cast<Slider*>(focused_);
    const bool sideways = Pressed(f, Key::Left) || Pressed(f, Key::Right) ||
                          Pressed(f, Pad::Left) || Pressed(f, Pad::Right);
    if (slider && focusShown_ && sideways && (next || prev)) {
        const std::vector<Selectable*>& order = FocusOrder();
        if (std::find(order.begin(), order.end(), focused_) != order.end()) {
            slider->setValue(slider->value() + (next ? 0.1f : -0.1f));
            return;
        }
    }
    if (next || prev) {
        MoveFocus(next ? 1 : -1);
        return;
    }
    const std::vector<Selectable*>& order = FocusOrder();
    if (focusShown_ && std::find(order.begin(), order.end(), focused_) != order.end())
        focused_->Clicked();
    else
        MoveFocus(0);
}

void UiSystem::AppendFocusRing(std::vector<UiLayer>& out, bool kept) {
    if (!focusShown() || !navigation) return;
    const Node* n = NodeOf(&focused_->gameObject());
    if (n == nullptr || !focused_->isActiveAndEnabled()) return;
    const Vector2 screen = screenSize();
    const float t = std::max(4.0f, std::round(0.01f * std::min(screen.x, screen.y)));
    const float gap = t;
    ringLayer_.sortOrder = INT_MAX;
    ringLayer_.camera = nullptr;
    ringLayer_.quads.clear();
    ringLayer_.quads.reserve(8);
    // A dark rim outside a bright one: it shows on light and dark grounds alike.
    auto frame = [&](float out0, float width, glm::vec4 color) {
        const Rect r{n->rect.x - out0, n->rect.y - out0, n->rect.width + 2 * out0,
                     n->rect.height + 2 * out0};
        const UiQuad bars[4] = {
            {r.x, r.y, r.xMax(), r.y + width, 0, 0, 1, 1, color, nullptr},
            {r.x, r.yMax() - width, r.xMax(), r.yMax(), 0, 0, 1, 1, color, nullptr},
            {r.x, r.y + width, r.x + width, r.yMax() - width, 0, 0, 1, 1, color, nullptr},
            {r.xMax() - width, r.y + width, r.xMax(), r.yMax() - width, 0, 0, 1, 1, color,
             nullptr}};
        ringLayer_.quads.insert(ringLayer_.quads.end(), bars, bars + 4);
    };
    frame(gap + 1.5f * t, 0.5f * t, glm::vec4(0.08f, 0.08f, 0.16f, 0.9f));
    frame(gap + t, t, glm::vec4(1.0f, 1.0f, 0.6f, 1.0f));
    if (!kept) {
        out.push_back(ringLayer_);
        return;
    }
    UiLayer view;
    view.sortOrder = ringLayer_.sortOrder;
    view.kept = &ringLayer_.quads;
    out.push_back(std::move(view));
}

}  // namespace rt
