/*
 * Works out where UI objects land on screen and sends pointer input to the controls found there.
 * Canvases register with UiSystem while active; Layout sorts them, and Walk flattens each object
 * tree into a list of nodes with pixel rects. DispatchEvents turns the input frame into Press,
 * Drag, Release or CancelPress, which share one lazily made layout per dispatch and search its
 * nodes from the top down. Nodes hold plain pointers to objects, so canvases and controls take
 * themselves out of UiSystem when they are deactivated.
 */
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/runtime.h"
#include "platform/ui.h"

namespace rt {

// ---- Canvas ----

float Canvas::ScaleWithScreen(Vector2 screen, Vector2 reference, float match) {
    if (!(reference.x > 0.0f) || !(reference.y > 0.0f) || !(screen.x > 0.0f) || !(screen.y > 0.0f))
        return 1.0f;
    match = std::clamp(match, 0.0f, 1.0f);
    // Mixing logarithms lets opposite ratios cancel: a screen twice the reference width and half
    // its height gives 1 and -1, and match 0.5 then gives scale 1, where a plain average would
    // give 1.25.
    const float lw = std::log2(screen.x / reference.x);
    const float lh = std::log2(screen.y / reference.y);
    return std::exp2(lw + (lh - lw) * match);
}

Vector2 Canvas::Reference(float w, float h) const {
    const Vector2 r = referenceResolution;
    // A 1080 x 1920 reference on a 1920 x 1080 screen is turned to 1920 x 1080 and gets scale 1;
    // with expand and no turn it would be 0.5625.
    const bool turn = turnReference && w > h && r.x < r.y;
    return turn ? Vector2(r.y, r.x) : r;
}

float Canvas::ScaleFactor(float w, float h) const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    const Vector2 ref = Reference(w, h);
    if (expand && ref.x > 0.0f && ref.y > 0.0f && w > 0.0f && h > 0.0f)
        return std::min(w / ref.x, h / ref.y);
    return ScaleWithScreen({w, h}, ref, matchWidthOrHeight);
}

Vector2 Canvas::Size(float w, float h) const {
    const float f = ScaleFactor(w, h);
    return {w / f, h / f};
}

void Canvas::OnActivate() {
    if (!registered_) {
        scene().system<UiSystem>().AddCanvas(this);
        registered_ = true;
    }
}

void Canvas::OnDeactivate() {
    if (registered_) {
        if (auto* sys = scene().findSystem<UiSystem>()) sys->RemoveCanvas(this);
        registered_ = false;
    }
}

// ---- UiRect ----

Rect UiRect::Compute(const Rect& parent) const {
    // The anchors mark out a span of the parent, sizeDelta adds to its size, and the pivot sits at
    // its own fraction of the span plus anchoredPosition. In a 1000 x 500 parent at the origin,
    // anchors and pivot (0.5, 1), position (0, -20) and size (200, 100) put the pivot at (500,
    // 480) and the rect's corner at (400, 380).
    const float ax0 = parent.x + anchorMin.x * parent.width;
    const float ax1 = parent.x + anchorMax.x * parent.width;
    const float ay0 = parent.y + anchorMin.y * parent.height;
    const float ay1 = parent.y + anchorMax.y * parent.height;
    const float w = (ax1 - ax0) + sizeDelta.x;
    const float h = (ay1 - ay0) + sizeDelta.y;
    const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    return Rect{px - w * pivot.x, py - h * pivot.y, w, h};
}

Rect UiRect::Compute(const Rect& parent, bool landscapeScreen) const {
    if (!landscapeScreen || !hasLandscape) return Compute(parent);
    UiRect alt;
    alt.anchorMin = landscape.anchorMin;
    alt.anchorMax = landscape.anchorMax;
    alt.pivot = landscape.pivot;
    alt.anchoredPosition = landscape.anchoredPosition;
    alt.sizeDelta = landscape.sizeDelta;
    return alt.Compute(parent);
}

// Anchors that meet in a point make sizeDelta the plain size. With the pivot there too, a top
// right anchor and position (-20, -20) leave a gap of 20 to both edges.
UiRect& UiRect::Place(Vector2 anchor, Vector2 position, Vector2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
    return *this;
}

UiRect& UiRect::Stretch(float left, float bottom, float right, float top) {
    anchorMin = Vector2(0.0f);
    anchorMax = Vector2(1.0f);
    pivot = Vector2(0.5f);
    // Margins of 10 left and 30 right in a width of 100 give sizeDelta -40 and position -10: 60
    // wide, centred on 40, so from 10 to 70.
    sizeDelta = Vector2(-(left + right), -(bottom + top));
    anchoredPosition = Vector2((left - right) * 0.5f, (bottom - top) * 0.5f);
    return *this;
}

// ---- graphics ----

Image::Image(ImagePtr s, glm::vec4 color)
    : Graphic(ComponentKind::Image, color), sprite(std::move(s)) {}

Image& Image::SetRounded(float radius) {
    radius_ = std::max(0.0f, radius);
    if (radius_ <= 0.0f) {
        sprite = nullptr;
        type = Type::Simple;
        return *this;
    }
    // The crisp sprite serves any radius: borderScale resizes its corners, and is 0.5 for half the
    // sprite's own radius.
    sprite = ui::RoundedSprite(0);
    type = Type::Sliced;
    const float b = static_cast<float>(ui::kRoundedSpriteRadius);
    border = glm::vec4(b);
    borderScale = radius_ / b;
    return *this;
}

Image& Image::AddShadow(Vector2 offset, float blur, glm::vec4 color, float spread) {
    shadows.push_back(UiShadow{offset, blur, spread, color});
    return *this;
}

namespace {
// Scenes are built on a loader thread while the frame thread plays.
std::atomic<uint64_t> lastTextStamp{0};
}  // namespace

// Stamps start at 1 and are unique across threads. Relaxed order is enough for that, as no other
// data is handed over through the counter.
Text::Text(std::string text, float size, glm::vec4 color)
    : Graphic(ComponentKind::Text, color),
      fontSize(size),
      text_(std::move(text)),
      stamp_(lastTextStamp.fetch_add(1, std::memory_order_relaxed) + 1) {
    raycastTarget = false;
}

// The same text again keeps its stamp: a label set every frame is not shaped again.
void Text::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    stamp_ = lastTextStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

float Text::PreferredWidth() const {
    Font* f = Font::Get(bold);
    return f ? f->MeasureWidth(text_) * fontSize : 0.0f;
}

// ---- controls ----

void Selectable::OnDeactivate() {
    // Cleared so that the control does not come back looking pressed.
    held_ = over_ = false;
    if (auto* sys = scene().findSystem<UiSystem>()) sys->Forget(this);
}

void Selectable::OnDestroy() {
    if (auto* sys = scene().findSystem<UiSystem>()) sys->Forget(this);
}

void Button::Click() {
    if (!interactable_ || !isActiveAndEnabled()) return;
    // A handler may change the list: the click runs a copy, in storage kept from the last
    // click on this thread (a click from inside a handler makes a copy of its own).
    thread_local std::vector<std::function<void()>> spare;
    // The move leaves spare empty, so a nested click builds its own list and cannot overwrite the
    // one being run here.
    std::vector<std::function<void()>> handlers = std::move(spare);
    handlers.assign(onClick.begin(), onClick.end());
    for (auto& h : handlers)
        if (h) h();
    handlers.clear();
    if (handlers.capacity() >= spare.capacity()) spare = std::move(handlers);
}

void Toggle::setIsOn(bool on, bool notify) {
    // Runs before the equality test, so a checkmark that is out of step is put right even when the
    // value stays the same.
    if (checkmark) checkmark->SetActive(on);
    if (on == on_) return;
    on_ = on;
    if (!notify) return;
    // A copy is run because a handler may change the list. Handlers get on_ as it is at that
    // moment: if one flips the toggle, the later ones see the new value.
    auto handlers = onValueChanged;
    for (auto& h : handlers)
        if (h) h(on_);
}

void Toggle::OnActivate() {
    if (checkmark) checkmark->SetActive(on_);
}

void Slider::setValue(float v, bool notify) {
    // Clamping alone would let NaN through; anything not finite, infinity included, becomes 0.
    v = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
    if (fillRect) fillRect->anchorMax.x = v;
    if (handleRect) handleRect->anchorMin.x = handleRect->anchorMax.x = v;
    if (v == value_) return;
    value_ = v;
    if (!notify) return;
    auto handlers = onValueChanged;
    for (auto& h : handlers)
        if (h) h(value_);
}

void Slider::PointerDown(Vector2 p, const Rect& r) {
    PointerDrag(p, r);
}

void Slider::PointerDrag(Vector2 p, const Rect& r) {
    if (!draggable || !(r.width > 0.0f)) return;
    setValue((p.x - r.x) / r.width);
}

// ---- UiSystem ----

Vector2 UiSystem::screenSize() const {
    const ScreenInfo& s = scene_.runtime().screen;
    return {static_cast<float>(std::max(1, s.width)), static_cast<float>(std::max(1, s.height))};
}

void UiSystem::AddCanvas(Canvas* c) {
    // Breaks ties between equal sortOrder values. A canvas switched off and on again gets a new
    // number and so moves above its equals.
    c->order_ = nextOrder_++;
    canvases_.push_back(c);
}

void UiSystem::RemoveCanvas(Canvas* c) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
    for (CanvasNodes& cn : layout_)
        if (cn.canvas == c) {
            cn.canvas = nullptr;
            cn.nodes.clear();
        }
}

void UiSystem::Forget(Selectable* s) {
    if (focused_ == s) focused_ = nullptr;
    if (pressed_ == s) pressed_ = nullptr;
    // The stored layout may name the object; it is rebuilt before every use.
    for (CanvasNodes& cn : layout_)
        for (Node& n : cn.nodes)
            if (n.selectable == s) n.selectable = nullptr;
}

namespace {

// The first component of a kind on an object (the UI's own GetComponent, without a cast).
template <class T>
T* Find(const GameObject& obj, ComponentKind kind) {
    for (auto& c : obj.components())
        if (c->kind() == kind) return static_cast<T*>(c.get());
    return nullptr;
}

// A canvas inside another draws as part of it.
bool InsideCanvas(const Canvas& c, bool activeOnly) {
    // With activeOnly, an outer canvas that is switched off does not count, so the inner one is
    // laid out on its own.
    for (GameObject* a = c.gameObject().parent(); a != nullptr; a = a->parent())
        if (auto* outer = Find<Canvas>(*a, ComponentKind::Canvas);
            outer && (!activeOnly || outer->isActiveAndEnabled()))
            return true;
    return false;
}

}  // namespace

void UiSystem::SortCanvases() {
    std::vector<Canvas*>& list = sorted_;
    list.clear();
    for (Canvas* c : canvases_)
        if (c->isActiveAndEnabled() && !InsideCanvas(*c, true)) list.push_back(c);
    auto overlay = [](const Canvas* c) {
        return c->renderMode == RenderMode::Overlay || c->camera == nullptr;
    };
    std::sort(list.begin(), list.end(), [&](const Canvas* a, const Canvas* b) {
        if (overlay(a) != overlay(b)) return !overlay(a);  // camera canvases lie below
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->order_ < b->order_;
    });
}

namespace {
Rect ToPixels(const Rect& r, Vector2 o, Vector2 s) {
    float x0 = o.x + s.x * r.x, x1 = o.x + s.x * r.xMax();
    float y0 = o.y + s.y * r.y, y1 = o.y + s.y * r.yMax();
    // A negative scale mirrors the rect: x 10 to 30 with scale -1 and offset 100 runs from 90 to
    // 70, and the swap restores a positive width.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// Visits obj and then its children, depth first; a point x in the current space lies at pixel o +
// s * x. Tint, control and group state travel by value, so changes reach the subtree but not
// siblings. Nodes are added parent first, which makes the list run from back to front.
void UiSystem::Walk(CanvasNodes& cn, GameObject& obj, Vector2 o, Vector2 s, const Rect& parentRect,
                    Tint tint, Selectable* sel, bool groupOk, bool groupBlocks, bool root) {
    if (root && !obj.activeInHierarchy() && !walkInactive_) return;
    Rect r = parentRect;
    // One look at the components finds everything the layout needs.
    Selectable* own = nullptr;
    UiRect* ur = nullptr;
    UiGroup* g = nullptr;
    bool graphicBlocks = false;
    for (auto& c : obj.components()) {
        switch (c->kind()) {
            case ComponentKind::Selectable:
                if (c->enabled()) own = static_cast<Selectable*>(c.get());
                break;
            case ComponentKind::UiRect:
                if (ur == nullptr) ur = static_cast<UiRect*>(c.get());
                break;
            case ComponentKind::UiGroup:
                if (g == nullptr) g = static_cast<UiGroup*>(c.get());
                break;
            case ComponentKind::Image:
            case ComponentKind::Text:
                if (c->enabled() && static_cast<const Graphic*>(c.get())->raycastTarget)
                    graphicBlocks = true;
                break;
            default:
                break;
        }
    }
    // The canvas object itself fills the screen: its own rect, position and scale are ignored.
    if (!root) {
        Vector2 pivot(0.5f);
        float fit = 1.0f;
        if (ur && ur->enabled()) {
            r = ur->Compute(parentRect, landscape_);
            pivot = ur->PivotFor(landscape_);
            if (ur->fitMargin >= 0.0f && r.width > 0.0f && r.height > 0.0f) {
                const float room = 2.0f * ur->fitMargin;
                // Shrinks about the pivot, without enlarging and not below 0.05, even where the
                // margins leave no room. A 600 x 800 rect in a 1000 x 500 parent with margin 50
                // gets min(900 / 600, 400 / 800) = 0.5.
                fit = std::clamp(std::min((parentRect.width - room) / r.width,
                                          (parentRect.height - room) / r.height),
                                 0.05f, 1.0f);
            }
        }
        const Vector2 P(r.x + pivot.x * r.width, r.y + pivot.y * r.height);
        const Vector2 L(obj.localPosition());
        Vector2 S(obj.localScale());
        S *= fit;
        // Hit tests use the unshrunk control; otherwise a press near its edge would shrink it away
        // from under the pointer and lose the click.
        if (drawPass_ && own && own->pressed() && own->interactable() && groupOk)
            S *= own->pressedScale;
        // Scaling is about the pivot: a point x maps to P + L + S * (x - P). With o = 0, s = 1, P
        // = 100, L = 0 and S = 0.5 the new offset is 50, and 50 + 0.5 * 100 = 100 keeps the pivot
        // in place.
        o = o + s * (P + L - S * P);
        s = s * S;
    }
    if (g && g->enabled()) {
        tint.mul.a *= std::clamp(g->alpha, 0.0f, 1.0f);
        // Combined with and, so an inner group cannot switch back on what an outer one switched
        // off.
        groupOk = groupOk && g->interactable;
        groupBlocks = groupBlocks && g->blocksRaycasts;
    }
    if (own) {
        // A control that is not interactable still owns its subtree; Clickable turns it down
        // later, so the press does not pass to a control around it.
        sel = own;
        if (!(own->interactable() && groupOk)) {
            tint.grey = std::max(tint.grey, own->disabledGrey);
            tint.mul *= own->disabledTint;
        } else if (own->pressed()) {
            tint.mul *= own->pressedTint;
        }
    }
    const bool blocks = (own != nullptr && own->takesPointer()) || graphicBlocks;
    cn.nodes.push_back(Node{&obj, ToPixels(r, o, s), s, tint, sel, blocks && groupBlocks, groupOk});
    // Hidden children are passed over here, before a call.
    for (size_t i = 0; i < obj.children().size(); ++i) {
        GameObject& child = *obj.children()[i];
        if (child.activeInHierarchy() || walkInactive_)
            Walk(cn, child, o, s, r, tint, sel, groupOk, groupBlocks, false);
    }
}

void UiSystem::Layout() {
    SortCanvases();
    // Shrinking keeps the node lists of the canvases left for when they come back.
    if (layout_.size() < sorted_.size()) layout_.resize(sorted_.size());
    for (size_t i = 0; i < sorted_.size(); ++i) LayOutCanvas(layout_[i], *sorted_[i]);
    for (size_t i = sorted_.size(); i < layout_.size(); ++i) {
        layout_[i].canvas = nullptr;
        layout_[i].nodes.clear();
    }
}

void UiSystem::LayOutCanvas(CanvasNodes& cn, Canvas& canvas) {
    const Vector2 screen = screenSize();
    cn.canvas = &canvas;
    cn.nodes.clear();
    // Set before Walk, which picks landscape placements by it; a square screen counts as portrait.
    landscape_ = screen.x > screen.y;
    const float f = canvas.ScaleFactor(screen.x, screen.y);
    const Rect full{0.0f, 0.0f, screen.x / f, screen.y / f};
    Walk(cn, canvas.gameObject(), Vector2(0.0f), Vector2(f), full, Tint{}, nullptr, true, true,
         true);
}

void UiSystem::PrewarmText() {
    WalkEveryCanvas();
}

UiSystem::Room UiSystem::WalkEveryCanvas() {
    // Canvases register when they go live; a scene being built has none yet, so look at
    // every canvas component, outermost ones only.
    Room room;
    // Hidden objects are included so that the maxima cover what is shown later. The flag must be
    // cleared at the end, or later layouts would take in inactive objects.
    walkInactive_ = true;
    CanvasNodes cn{};
    std::vector<UiQuad> scratch;
    for (Component* c : scene_.allComponents()) {
        if (c == nullptr || c->kind() != ComponentKind::Canvas) continue;
        auto* canvas = static_cast<Canvas*>(c);
        if (InsideCanvas(*canvas, false)) continue;
        LayOutCanvas(cn, *canvas);
        size_t quads = 0;
        for (const Node& n : cn.nodes) {
            scratch.clear();
            EmitNode(n, scratch);
            quads += scratch.size();
            room.quadsPerNode = std::max(room.quadsPerNode, scratch.size());
            size_t looks = 0;
            for (auto& own : n.obj->components())
                looks += own->kind() == ComponentKind::Image || own->kind() == ComponentKind::Text;
            room.looksPerNode = std::max(room.looksPerNode, looks);
        }
        ++room.canvases;
        room.nodes = std::max(room.nodes, cn.nodes.size());
        room.quads = std::max(room.quads, quads);
    }
    walkInactive_ = false;
    return room;
}

const UiSystem::Node* UiSystem::Hit(Vector2 p) const {
    // Both loops run backwards because later canvases and later nodes lie on top. The result
    // points into layout_ and holds until the next Layout.
    for (size_t i = layout_.size(); i-- > 0;) {
        const CanvasNodes& cn = layout_[i];
        for (size_t k = cn.nodes.size(); k-- > 0;) {
            const Node& n = cn.nodes[k];
            if (n.blocks && n.rect.Contains(p)) return &n;
        }
    }
    return nullptr;
}

const UiSystem::Node* UiSystem::NodeOf(const GameObject* obj) const {
    for (const CanvasNodes& cn : layout_)
        for (const Node& n : cn.nodes)
            if (n.obj == obj) return &n;
    return nullptr;
}

Selectable* UiSystem::Clickable(const Node* n) const {
    if (n == nullptr || n->selectable == nullptr) return nullptr;
    Selectable* s = n->selectable;
    if (!s->isActiveAndEnabled() || !s->interactable() || !s->takesPointer()) return nullptr;
    // The group state comes from the control's own node, not from the node that was hit: a label
    // inside a button still clicks it, even if the label sits in a group that is not interactable.
    const Node* own = NodeOf(&s->gameObject());
    if (own == nullptr || !own->groupInteractable) return nullptr;
    return s;
}

GameObject* UiSystem::HitTest(Vector2 pixel) {
    drawPass_ = false;
    Layout();
    const Node* n = Hit(pixel);
    return n ? n->obj : nullptr;
}

bool UiSystem::ScreenRect(const GameObject& obj, Rect& out) {
    drawPass_ = false;
    Layout();
    const Node* n = NodeOf(&obj);
    if (n == nullptr) return false;
    out = n->rect;
    return true;
}

void UiSystem::RoutingLayout() {
    if (routingLaidOut_) return;
    routingLaidOut_ = true;
    drawPass_ = false;
    Layout();
    pointerOverUi_ = Hit(pointer_) != nullptr;
    pointerOverStale_ = false;
}

void UiSystem::Press(Vector2 p) {
    RoutingLayout();
    const Node* n = Hit(p);
    // Set on a miss as well: the press is followed to its release, which then clicks nothing.
    pressActive_ = true;
    pressOverUi_ = n != nullptr;
    pressed_ = Clickable(n);
    if (pressed_ == nullptr) return;
    pressed_->held_ = true;
    pressed_->over_ = true;
    const Node* own = NodeOf(&pressed_->gameObject());
    if (own) pressed_->PointerDown(p, own->rect);
}

void UiSystem::Drag(Vector2 p) {
    if (pressed_ == nullptr) return;
    RoutingLayout();
    pressed_->over_ = Clickable(Hit(p)) == pressed_;
    const Node* own = NodeOf(&pressed_->gameObject());
    // The rect is the control's own even when the pointer has left it, so a slider keeps
    // following.
    if (own && pressed_) pressed_->PointerDrag(p, own->rect);
}

void UiSystem::Release(Vector2 p) {
    pressActive_ = false;
    Selectable* s = pressed_;
    // pressed_ and the flags are cleared before Clicked, since a handler may destroy the control.
    // The click needs the release to land on the control that took the press.
    pressed_ = nullptr;
    if (s == nullptr) return;
    RoutingLayout();
    s->held_ = s->over_ = false;
    if (Clickable(Hit(p)) == s) s->Clicked();
}

void UiSystem::CancelPress() {
    pressActive_ = false;
    if (pressed_) pressed_->held_ = pressed_->over_ = false;
    pressed_ = nullptr;
}

bool UiSystem::PointerOverUi() {
    // Lays out here if routing has not done so since the last dispatch, then keeps the answer for
    // further calls.
    if (pointerOverStale_) {
        drawPass_ = false;
        Layout();
        pointerOverUi_ = Hit(pointer_) != nullptr;
        pointerOverStale_ = false;
    }
    return pointerOverUi_;
}

void UiSystem::DispatchEvents() {
    const InputFrame& f = scene_.runtime().input.frame();
    bool down, up, held, cancel = false;
    Vector2 pos;
    if (!f.touches.empty()) {
        const Touch& t = f.touches[0];
        pos = t.position;
        down = t.phase == TouchPhase::Began;
        up = t.phase == TouchPhase::Ended;
        cancel = t.phase == TouchPhase::Canceled;
        held = !up && !cancel;
    } else {
        pos = f.mousePosition;
        down = f.mouseDown;
        up = f.mouseUp;
        held = f.mouseHeld;
    }
    // pressActive_ is still set at this point in the frame of the release, so pressOverUi_ lasts
    // through that frame and is cleared in a later one.
    if (!pressActive_ && !down) pressOverUi_ = false;
    pointer_ = pos;
    // The layout is made by the first routing step that looks at it (a press, or a release
    // or drag of a held control); otherwise it waits for drawing, or for a question about
    // the pointer.
    routingLaidOut_ = false;
    pointerOverStale_ = true;

    // With a press under way, the release ends it and a new press begins; without one, this is a
    // quick tap within one frame.
    if (down && up) {
        if (pressActive_) {
            Release(pos);
            Press(pos);
        } else {
            Press(pos);
            Release(pos);
        }
    } else if (down) {
        // A press still under way here lost its release, so it ends without a click.
        if (pressActive_) CancelPress();
        Press(pos);
    } else if (up) {
        if (pressActive_) Release(pos);
    } else if (cancel) {
        CancelPress();
    } else if (pressActive_) {
        if (held)
            Drag(pos);
        else
            CancelPress();  // the release was never reported
    }
    Navigate(f);
}

}  // namespace rt
