#pragma once
// User interface: canvases, rectangles laid out in their parent, images, text labels,
// buttons, sliders and toggles, and the scene system that routes the pointer to them and
// hands the renderer their quads.
//
// Layout: a canvas covers the screen; its size in canvas units comes from its scaler
// (reference resolution and width/height match). Each UI object under it may carry a UiRect
// (anchors in the parent rect, pivot, anchored position, size delta); one without a UiRect
// fills its parent. An object's local position (x, y) is added to its anchored position and
// its local scale scales it and its children about its pivot (pop-ins, pulses); rotation is
// ignored. Drawing goes depth first: a parent before its children, siblings in order, and on
// one object its graphics in component order.
//
// Clicks: the pointer is the first touch, or the mouse when there is no touch. A press and a
// release over the same interactable button is a click; its handlers run in the trigger-event
// phase of the frame, before the per-frame steps. The top-most element that takes the pointer
// (an image or a selectable; text only if asked) wins: overlay canvases over camera ones,
// higher sort orders over lower, later in the draw order over earlier. A panel image thus
// shields the buttons under it. The input snapshot itself is not consumed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/types.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/pool.h"
#include "platform/scene.h"
#include "platform/ui_draw.h"

namespace rt {

class Camera;

// Screen-aligned rectangle: bottom-left corner and size.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

enum class RenderMode : uint8_t { Overlay, Camera };
enum class ScaleMode : uint8_t { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
public:
    Canvas() : Component(false, ComponentKind::Canvas) {}

    // Camera mode: drawn after that camera's pass, if the canvas object's layer is in its
    // culling mask. Camera mode without a camera draws as an overlay.
    RenderMode renderMode = RenderMode::Overlay;
    Camera* camera = nullptr;
    int sortOrder = 0;
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.5f;  // 0: width decides, 1: height, between: log blend
    // Expand: the canvas grows in one direction so the whole reference rectangle always fits
    // (the smaller of the two ratios decides; `matchWidthOrHeight` is then unused).
    bool expand = false;
    // On a screen wider than tall the reference is turned on its side (1920x1080 for
    // 1080x1920), so a canvas unit is about as big on a landscape screen as on a portrait one.
    bool turnReference = false;
    float scaleFactor = 1.0f;  // constant pixel size mode

    // Pixels per canvas unit on a screen of this size.
    float ScaleFactor(float screenWidth, float screenHeight) const;
    // The canvas size in canvas units.
    Vector2 Size(float screenWidth, float screenHeight) const;
    // The reference resolution used on a screen of this size.
    Vector2 Reference(float screenWidth, float screenHeight) const;
    // Reference-resolution scaling: 2^lerp(log2(w/refW), log2(h/refH), match).
    static float ScaleWithScreen(Vector2 screen, Vector2 reference, float match);

    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class UiSystem;
    bool registered_ = false;
    uint64_t order_ = 0;
};

// Placement of a UI object in its parent's rect.
class UiRect : public Component {
public:
    UiRect() : Component(false, ComponentKind::UiRect) {}

    Vector2 anchorMin{0.5f};
    Vector2 anchorMax{0.5f};
    Vector2 pivot{0.5f};
    Vector2 anchoredPosition{0.0f};  // pivot from the anchor point(s)
    Vector2 sizeDelta{100.0f};       // size beyond the anchors' span

    // A placement of its own on screens wider than tall (the fields above on the others).
    struct Placement {
        Vector2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, anchoredPosition{0.0f},
            sizeDelta{100.0f};
    };
    bool hasLandscape = false;
    Placement landscape;
    // Scaled down, children and all, about its pivot until it fits inside its parent's rect
    // less this margin on every side (negative: no fitting).
    float fitMargin = -1.0f;

    // The rect inside `parent` (same units), before this object's scale.
    Rect Compute(const Rect& parent) const;
    // The same with the landscape placement when `landscapeScreen` and there is one.
    Rect Compute(const Rect& parent, bool landscapeScreen) const;
    Vector2 PivotFor(bool landscapeScreen) const {
        return landscapeScreen && hasLandscape ? landscape.pivot : pivot;
    }
    // Fixed size at a point of the parent (0..1 each way), pivot on that point.
    UiRect& Place(Vector2 anchor, Vector2 position, Vector2 size);
    // Fills the parent, inset by the margins.
    UiRect& Stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);
};

// Fades or locks a whole subtree (alpha multiplies, interactable and blocking are anded).
class UiGroup : public Component {
public:
    UiGroup() : Component(false, ComponentKind::UiGroup) {}
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// A soft or hard shadow drawn under an image, shaped like it (rounded images only keep
// their corners).
struct UiShadow {
    Vector2 offset{0.0f, -10.0f};  // canvas units
    float blur = 20.0f;            // width of the soft edge; 0: a hard copy
    float spread = 0.0f;           // grows the shape
    glm::vec4 color{0.0f, 0.0f, 0.0f, 0.35f};
};

class Graphic : public Component {
public:
    const glm::vec4& color() const { return color_; }
    void setColor(const glm::vec4& c) { color_ = c; }
    // Takes (and shields) the pointer.
    bool raycastTarget = true;

protected:
    Graphic(ComponentKind kind, glm::vec4 color) : Component(false, kind), color_(color) {}
    glm::vec4 color_;
};

class Image : public Graphic {
public:
    enum class Type : uint8_t { Simple, Sliced };
    explicit Image(ImagePtr sprite = nullptr, glm::vec4 color = glm::vec4(1.0f));

    ImagePtr sprite;  // null: plain colour
    Type type = Type::Simple;
    glm::vec4 border{0.0f};         // sliced: left, bottom, right, top, in sprite pixels
    float borderScale = 1.0f;       // sliced: canvas units per sprite pixel of the border
    bool preserveAspect = false;    // simple sprites: fit inside the rect
    std::vector<UiShadow> shadows;  // drawn under the image, in order

    // A rounded rectangle (procedural sprite) with this corner radius in canvas units;
    // 0: a plain rectangle. Circles: a square rect with radius half its side.
    Image& SetRounded(float radius);
    float cornerRadius() const { return radius_; }
    Image& AddShadow(Vector2 offset, float blur, glm::vec4 color, float spread = 0.0f);

private:
    float radius_ = 0.0f;
};

enum class TextAlign : uint8_t {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};

class Text : public Graphic {
public:
    explicit Text(std::string text = "", float fontSize = 48.0f, glm::vec4 color = glm::vec4(1.0f));

    const std::string& text() const { return text_; }
    void setText(std::string t);
    // Changes with every change of the text and is never given to another: two labels with
    // the same stamp show the same text.
    uint64_t textStamp() const { return stamp_; }

    float fontSize = 48.0f;  // em size in canvas units
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
    bool wrap = false;         // break lines at spaces to fit the rect's width
    bool shrinkToFit = false;  // scale down (to 40 % at most) to fit the rect
    float lineSpacing = 1.0f;
    bool outline = false;  // a dark rim about a tenth of an em wide
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool shadow = false;
    glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.45f};
    Vector2 shadowOffset{0.0f, -0.08f};  // em

    // Width of the widest line at this font size in canvas units (no wrapping); 0 when no
    // font file is available.
    float PreferredWidth() const;

private:
    std::string text_;
    uint64_t stamp_;
};

// Common part of the controls: the interactable flag and the pressed and disabled looks
// (applied to every graphic of the control's subtree).
class Selectable : public Component {
public:
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    // Held down with the pointer over it.
    bool pressed() const { return held_ && over_; }

    float pressedScale = 0.94f;
    glm::vec4 pressedTint{0.8f, 0.8f, 0.8f, 1.0f};
    // Escape and a pad's B press it: it closes its dialog or panel, or goes back.
    bool back = false;
    float disabledGrey = 0.85f;  // how far the colours go to grey
    glm::vec4 disabledTint{0.85f, 0.85f, 0.85f, 0.75f};

    void OnDeactivate() override;
    void OnDestroy() override;

protected:
    Selectable() : Component(false, ComponentKind::Selectable) {}
    friend class UiSystem;
    virtual void PointerDown(Vector2 pixel, const Rect& rect) { (void)pixel, (void)rect; }
    virtual void PointerDrag(Vector2 pixel, const Rect& rect) { (void)pixel, (void)rect; }
    virtual void Clicked() {}
    // Takes the pointer at all (a slider shown as a bar does not).
    virtual bool takesPointer() const { return true; }
    bool interactable_ = true;
    bool held_ = false;
    bool over_ = false;
};

class Button : public Selectable {
public:
    Button() = default;
    std::vector<std::function<void()>> onClick;
    void AddListener(std::function<void()> handler) { onClick.push_back(std::move(handler)); }
    // Runs the handlers as a click does, if the button is interactable and active.
    void Click();

protected:
    void Clicked() override { Click(); }
};

class Toggle : public Selectable {
public:
    bool isOn() const { return on_; }
    void setIsOn(bool on, bool notify = true);
    GameObject* checkmark = nullptr;  // shown while on
    std::vector<std::function<void(bool)>> onValueChanged;
    void OnActivate() override;

protected:
    void Clicked() override { setIsOn(!on_); }

private:
    bool on_ = false;
};

class Slider : public Selectable {
public:
    float value() const { return value_; }
    // Clamped to 0..1; moves the fill and handle.
    void setValue(float v, bool notify = true);
    UiRect* fillRect = nullptr;    // its anchorMax.x follows the value
    UiRect* handleRect = nullptr;  // its x anchors follow the value
    bool draggable = true;         // false: a bar that only shows a value
    std::vector<std::function<void(float)>> onValueChanged;

protected:
    void PointerDown(Vector2 pixel, const Rect& rect) override;
    void PointerDrag(Vector2 pixel, const Rect& rect) override;
    bool takesPointer() const override { return draggable; }

private:
    float value_ = 0.0f;
};

// ---- fonts ----

// DejaVu Sans (regular and bold), found in the usual font folders and baked with
// stb_truetype into atlases of a few pixel sizes on first use. Thread-safe.
class Font {
public:
    struct Glyph {
        float x0, y0, x1, y1;  // quad about the pen on the baseline, em units, y up
        float u0, v0, u1, v1;  // fill (v0 at the top)
        float ou, ov;          // outline copy: u, v offset from the fill
        bool empty;
    };
    struct Atlas {
        int pixelSize = 0;
        ImagePtr image;
        std::vector<uint32_t> codepoints;  // sorted
        std::vector<Glyph> glyphs;         // same order
        const Glyph* Find(uint32_t cp) const;
    };

    // The face, or null if its file is not found (said once). Bold falls back to regular.
    static Font* Get(bool bold);
    // Folders searched for the font files (in order).
    static std::vector<std::string> SearchDirs();
    // Replaces the folders (an empty list restores the usual ones) and forgets loaded faces.
    static void SetSearchDirs(std::vector<std::string> dirs);

    const std::string& path() const { return path_; }
    float ascent() const { return ascent_; }    // em, above the baseline
    float descent() const { return descent_; }  // em, below the baseline (positive)
    float lineGap() const { return lineGap_; }
    float lineHeight() const { return ascent_ + descent_ + lineGap_; }
    // Advance of a code point, with kerning toward the next one (0: none), in em.
    float Advance(uint32_t cp, uint32_t next) const;
    // Width of the widest line in em.
    float MeasureWidth(std::string_view utf8) const;
    // The code point itself if the atlases hold it, else '?'.
    uint32_t Printable(uint32_t cp) const;
    // The baked atlas best for drawing at this many pixels per em.
    const Atlas& AtlasFor(float pixelsPerEm);
    static constexpr float kOutlineEm = 0.1f;

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    float ascent_ = 0.8f, descent_ = 0.2f, lineGap_ = 0.0f;
    friend struct FontLibrary;
};

// Decodes one UTF-8 code point at `i` and moves past it (bad bytes give U+FFFD).
uint32_t NextCodepoint(std::string_view s, size_t& i);

// ---- the system ----

class UiSystem : public SceneSystem {
public:
    explicit UiSystem(Scene& scene);
    ~UiSystem() override;

    // Pointer routing: presses, drags and clicks.
    void DispatchEvents() override;
    // Appends one layer per active canvas with its quads, in draw order.
    void BuildDrawLists(std::vector<UiLayer>& out);
    // The same layers, their quads kept by this system until the next call (UiLayer::kept):
    // what the renderer draws, with no copy of the quads.
    void AppendKeptLayers(std::vector<UiLayer>& out);

    // Keys and a game controller move a focus between the controls in reading order (arrows
    // and Tab, Shift+Tab back; the d-pad), press the focused one (Enter, Space; A), nudge a
    // focused slider (left and right), and go back (Escape; B: the top-most control marked
    // `back`). Off while a run is live: there those keys steer.
    bool navigation = true;
    // The focused control, shown with a ring once a key or the pad moved it; null: none.
    Selectable* focused() const { return focused_; }
    bool focusShown() const { return focusShown_ && focused_ != nullptr; }
    // Moves the focus to a control (null: none) and shows it.
    void Focus(Selectable* s);
    // The controls the focus visits now, in reading order: shown, interactable and not under
    // anything drawn over their middle.
    const std::vector<Selectable*>& FocusOrder();

    // The pointer is over an element that takes it, this frame.
    bool PointerOverUi();
    // The press held now (or released this frame) began over such an element.
    bool PressBeganOverUi() const { return pressOverUi_; }
    // The top-most element taking the pointer at a pixel position; null: none.
    GameObject* HitTest(Vector2 pixel);
    // The object's rect on screen in pixels, with every scale applied; false when it is not
    // under an active canvas.
    bool ScreenRect(const GameObject& obj, Rect& out);
    // The screen size used for layout (the runtime's screen).
    Vector2 screenSize() const;
    // Bakes the font atlases every text of the scene needs at the current screen size,
    // hidden panels included, so that a panel's first showing does not. Safe on the thread
    // that builds the scene.
    void PrewarmText();

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    void Forget(Selectable* s);

    struct Tint {
        glm::vec4 mul{1.0f};
        float grey = 0.0f;
    };
    struct Node {
        GameObject* obj;
        Rect rect;      // pixels
        Vector2 scale;  // pixels per canvas unit
        Tint tint;
        Selectable* selectable;  // the nearest one at or above, inside the canvas
        bool blocks;             // takes the pointer
        bool groupInteractable;
    };

private:
    struct ShapedText;  // a label's glyph quads, kept until its text, size or box changes
    struct ShapingScratch;
    struct KeptLayer;  // a layer's quads node by node, with the inputs they were made from
    struct CanvasNodes {
        Canvas* canvas;
        std::vector<Node> nodes;
    };
    void Layout();
    void LayOutCanvas(CanvasNodes& cn, Canvas& canvas);
    void EmitNode(const Node& n, std::vector<UiQuad>& out);
    void EmitText(const Text& t, const Node& n, std::vector<UiQuad>& out);
    static std::unique_ptr<ShapedText> MakeShapedText();
    void FillLayers();
    void AddLayer();
    // What drawing a canvas takes, for the largest of a scene's.
    struct Room {
        size_t canvases = 0, nodes = 0, looksPerNode = 0, quads = 0, quadsPerNode = 0;
    };
    // Lays out and emits every canvas of the scene, hidden parts included.
    Room WalkEveryCanvas();
    // Reserves the storage for drawing every canvas of the scene, once.
    void MakeRoom();
    void Walk(CanvasNodes& cn, GameObject& obj, Vector2 o, Vector2 s, const Rect& parentRect,
              Tint tint, Selectable* sel, bool groupOk, bool groupBlocks, bool root);
    const Node* Hit(Vector2 pixel) const;
    Selectable* Clickable(const Node* n) const;
    const Node* NodeOf(const GameObject* obj) const;
    // Lays out for routing, once per event phase.
    void RoutingLayout();
    void Press(Vector2 p);
    void Release(Vector2 p);
    void Drag(Vector2 p);
    void CancelPress();
    void SortCanvases();
    // The keys' and the pad's part of the event phase.
    void Navigate(const InputFrame& f);
    void MoveFocus(int step);
    // The ring about the focused control, as the last layer (`kept`: its quads by reference).
    void AppendFocusRing(std::vector<UiLayer>& out, bool kept);

    Scene& scene_;
    bool landscape_ = false;  // the screen laid out for is wider than tall
    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> sorted_;  // the outermost active canvases in draw order
    uint64_t nextOrder_ = 1;
    std::vector<CanvasNodes> layout_;
    Selectable* pressed_ = nullptr;
    Selectable* focused_ = nullptr;
    bool focusShown_ = false;              // a key or the pad moved it since the pointer
    std::vector<Selectable*> focusOrder_;  // kept storage
    std::vector<std::pair<Rect, Selectable*>> focusScratch_;
    UiLayer ringLayer_;
    bool pressActive_ = false;
    bool drawPass_ = false;      // the layout is for drawing (pressed buttons shrink)
    bool walkInactive_ = false;  // the layout takes in hidden objects too
    bool pointerOverUi_ = false;
    bool pointerOverStale_ = false;  // no routing layout this frame: worked out when asked
    bool routingLaidOut_ = false;
    Vector2 pointer_{0.0f};
    bool pressOverUi_ = false;
    std::vector<UiLayer> layers_;  // kept quads per canvas, storage reused every frame
    size_t layerCount_ = 0;
    // Per kept layer, each node's inputs and its run of the quads: a node whose inputs are
    // unchanged keeps its quads.
    std::vector<std::unique_ptr<KeptLayer>> kept_;
    std::vector<UiQuad> nodeQuads_;  // a changed node's new quads
    // Never erased: the kept layers hold on to the labels' entries. Entries come from the
    // recycled blocks, and labels made in play (the advertisement's) take spare ones.
    using ShapedEntry = std::pair<const Text* const, std::unique_ptr<ShapedText>>;
    std::unordered_map<const Text*, std::unique_ptr<ShapedText>, std::hash<const Text*>,
                       std::equal_to<const Text*>, pool::Allocator<ShapedEntry>>
        shaped_;
    std::vector<std::unique_ptr<ShapedText>> spareShaped_;
    std::unique_ptr<ShapingScratch> scratch_;
    bool roomMade_ = false;  // the storage is sized for every canvas (at the first drawing)
};

// The renderer's UI source: the layers of the scene's canvases (none without a canvas).
//   renderer.SetUiSource(rt::BuildUiLayers);
void BuildUiLayers(Scene& scene, std::vector<UiLayer>& out);

// ---- helpers for scene builders ----

namespace ui {

// Bright casual colours.
namespace colors {
inline constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kInk{0.13f, 0.11f, 0.2f, 1.0f};  // outlines, dark text
inline constexpr glm::vec4 kYellow{1.0f, 0.8f, 0.12f, 1.0f};
inline constexpr glm::vec4 kOrange{1.0f, 0.55f, 0.12f, 1.0f};
inline constexpr glm::vec4 kGreen{0.36f, 0.8f, 0.25f, 1.0f};
inline constexpr glm::vec4 kBlue{0.2f, 0.6f, 1.0f, 1.0f};
inline constexpr glm::vec4 kRed{0.95f, 0.3f, 0.3f, 1.0f};
inline constexpr glm::vec4 kPurple{0.6f, 0.4f, 0.95f, 1.0f};
inline constexpr glm::vec4 kPanel{0.18f, 0.2f, 0.36f, 0.92f};
inline constexpr glm::vec4 kDim{0.0f, 0.0f, 0.0f, 0.55f};  // full-screen backdrops
}  // namespace colors

// 0xRRGGBB with an alpha.
glm::vec4 Hex(uint32_t rgb, float alpha = 1.0f);
// The colour with its brightness scaled (alpha kept).
glm::vec4 Shade(glm::vec4 c, float factor);

enum class Anchor : uint8_t {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};

// Where a UI object goes in its parent.
struct Place {
    bool stretch = false;
    Anchor anchor = Anchor::Center;
    Vector2 position{0.0f};  // from the anchor point
    Vector2 size{100.0f};
    glm::vec4 margins{0.0f};  // stretch: left, bottom, right, top
};
// Fixed size at an anchor point of the parent (the object's pivot sits on that point).
Place At(Anchor anchor, Vector2 position, Vector2 size);
// Fills the parent, inset by a margin on every side.
Place Fill(float margin = 0.0f);
void Apply(UiRect& rect, const Place& place);
// Gives the object a placement of its own on landscape screens.
void Landscape(GameObject& obj, const Place& place);
// Shrinks the object to fit inside its parent less `margin` (canvas units) when it would not.
void FitInParent(GameObject& obj, float margin = 0.0f);

// A canvas object on the UI layer that fits every shape: a 1080x1920 reference, turned on its
// side on landscape screens, that always fits whole (expand).
Canvas& MakeCanvas(Scene& scene, const std::string& name, int sortOrder = 0,
                   GameObject* parent = nullptr);
// An empty UI object placed in its parent.
GameObject& Group(GameObject& parent, const std::string& name, const Place& place);
// A rounded, shadowed panel (radius 0: square corners; shadow false: none).
Image& Panel(GameObject& parent, const std::string& name, const Place& place, glm::vec4 color,
             float radius = 48.0f, bool shadow = true);
// A label: bold white text with a dark outline unless told otherwise.
Text& Label(GameObject& parent, const std::string& name, const std::string& text,
            const Place& place, float fontSize, glm::vec4 color = colors::kWhite,
            TextAlign align = TextAlign::Center, bool bold = true, bool outline = true);
// A chunky rounded button with a darker lip, a soft shadow and a bold outlined label.
Button& TextButton(GameObject& parent, const std::string& name, const std::string& label,
                   const Place& place, glm::vec4 color, std::function<void()> onClick = {},
                   float fontSize = 0.0f);

enum class Icon : uint8_t { Pause, Play };
// A round-cornered square button with a white icon.
Button& IconButton(GameObject& parent, const std::string& name, Icon icon, const Place& place,
                   glm::vec4 color, std::function<void()> onClick = {});
// A bar that shows a 0..1 value (not draggable unless asked).
Slider& ProgressBar(GameObject& parent, const std::string& name, const Place& place,
                    glm::vec4 fillColor, glm::vec4 backColor = colors::kDim,
                    bool draggable = false);

// Procedural sprites (shared, white with alpha; made once, thread-safe).
ImagePtr TriangleSprite();  // points right
// Rounded-rect sprite for 9-slicing: corner radius 64 px with `blurFraction` of it soft.
ImagePtr RoundedSprite(int blurSteps);
constexpr int kRoundedSpriteRadius = 64;
constexpr int kRoundedBlurSteps = 32;

// One line of regular text straight into quads, its baseline's left end at `origin` (pixels),
// `pixelsPerEm` tall: for overlays drawn outside any canvas. Nothing without a font file.
void AppendTextQuads(std::string_view text, Vector2 origin, float pixelsPerEm, glm::vec4 color,
                     std::vector<UiQuad>& out);
// The width in pixels of such a line.
float TextWidth(std::string_view text, float pixelsPerEm);

// Label sizes (canvas units) whose atlases are baked ahead.
inline constexpr float kCommonLabelSizes[] = {40.0f, 60.0f, 90.0f};
// Bakes the common label sizes on the calling thread (a loader thread, say) so the first
// frame does not.
void PrewarmFonts(float canvasScale = 0.5f);

}  // namespace ui
}  // namespace rt
