// The house advertisements on screen: the banner strip, the interstitial and the rewarded
// video, on an overlay canvas above every canvas of the scene.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ads/internal.h"
#include "platform/ui.h"

namespace rt {

using ui::Anchor;
using ui::At;
using ui::Fill;
namespace colors = ui::colors;

namespace {

constexpr int kOverlaySortOrder = 1000;
const glm::vec4 kCream = ui::Hex(0xFFF6DC);
const glm::vec4 kNight = ui::Hex(0x2B1F4F);
const glm::vec4 kBrown = ui::Hex(0x9A5B2E);

struct BannerCopy {
    const char* title;
    const char* line;
};
constexpr BannerCopy kBannerCopy[] = {
    {"NEW OUTFITS IN THE SHOP", "Dress your chicken: 10 looks to pick from"},
    {"A FREE CHEST EVERY 4 HOURS", "Open it in the menu for 200 coins"},
};

// Tells the overlay that its objects went with their scene.
class AdOverlayLink : public Component {
public:
    AdOverlayLink() : Component(false) {}
    AdOverlay* overlay = nullptr;
    // `overlay` is null when the overlay itself is being destroyed: its destructor clears the
    // pointer first, so Forget is not called on it.
    void OnDestroy() override {
        if (overlay) overlay->Forget();
    }
};

// A square panel whose corner radius is half its side comes out round.
Image& Circle(GameObject& parent, const char* name, Vector2 pos, float d, glm::vec4 color) {
    return ui::Panel(parent, name, At(Anchor::Center, pos, {d, d}), color, d * 0.5f, false);
}

Image& Box(GameObject& parent, const char* name, Vector2 pos, Vector2 size, glm::vec4 color,
           float radius = 12.0f) {
    return ui::Panel(parent, name, At(Anchor::Center, pos, size), color, radius, false);
}

// The chicken in a new hat: what the shop sells.
void DrawChicken(GameObject& parent) {
    GameObject& art = ui::Group(parent, "Chicken", At(Anchor::Center, {0, 60}, {520, 460}));
    Box(art, "LegL", {-50, -190}, {24, 90}, colors::kOrange);
    Box(art, "LegR", {40, -190}, {24, 90}, colors::kOrange);
    Circle(art, "Body", {-30, -40}, 300, colors::kWhite);
    Circle(art, "Wing", {-70, -50}, 150, ui::Hex(0xECE6D8));
    Circle(art, "Head", {90, 110}, 170, colors::kWhite);
    Circle(art, "Comb1", {70, 205}, 60, colors::kRed);
    Circle(art, "Comb2", {110, 210}, 60, colors::kRed);
    Box(art, "HatBrim", {95, 205}, {200, 26}, colors::kPurple);
    Box(art, "HatTop", {95, 255}, {120, 90}, colors::kPurple, 18.0f);
    Box(art, "HatBand", {95, 225}, {120, 22}, colors::kYellow, 4.0f);
    Circle(art, "Eye", {120, 125}, 30, colors::kInk);
    Image& beak = ui::Panel(art, "Beak", At(Anchor::Center, {195, 95}, {70, 50}), colors::kOrange,
                            0.0f, false);
    beak.sprite = ui::TriangleSprite();
}

// The reward chest with coins about it: what the rewarded video promotes.
void DrawChest(GameObject& parent) {
    GameObject& art = ui::Group(parent, "Chest", At(Anchor::Center, {0, 80}, {560, 420}));
    Box(art, "Box", {0, -60}, {420, 230}, kBrown, 24.0f);
    Box(art, "Lid", {0, 90}, {450, 120}, ui::Shade(kBrown, 0.8f), 40.0f);
    Box(art, "Band", {0, 0}, {60, 380}, colors::kYellow, 8.0f);
    Box(art, "Lock", {0, 20}, {90, 100}, ui::Hex(0xFFE27A), 16.0f);
    for (int i = 0; i < 5; ++i) {
        // Five coins from x = -240 to 240 in steps of 120; the odd ones sit 25 higher, so the
        // second is at (-120, -205).
        const float x = -240.0f + 120.0f * static_cast<float>(i);
        Circle(art, "Coin", {x, -230.0f + 25.0f * static_cast<float>(i % 2)}, 80, colors::kYellow);
    }
}

// A full-screen page: the night backdrop that shields the game, a card and the "Ad" tag.
GameObject& FullScreenPage(GameObject& root, const char* name, const char* title, const char* line1,
                           const char* line2) {
    GameObject& page = ui::Group(root, name, Fill());
    ui::Panel(page, "Backdrop", Fill(), kNight, 0.0f, false);
    // The card must stay the page's second child, after the backdrop: Build fetches it with
    // child(1) to add the drawing and the controls.
    Image& card = ui::Panel(page, "Card", At(Anchor::Center, {0, -20}, {900, 1340}), kCream, 60.0f);
    GameObject& c = card.gameObject();
    // Clear of the close and skip buttons at the top corners on a short screen.
    ui::Landscape(c, At(Anchor::Center, {0, -60}, {900, 1340}));
    ui::FitInParent(c, 90.0f);
    Image& tag = ui::Panel(c, "AdTag", At(Anchor::TopLeft, {40, -40}, {110, 64}), colors::kYellow,
                           16.0f, false);
    ui::Label(tag.gameObject(), "Text", "Ad", Fill(), 40.0f, colors::kInk, TextAlign::Center, true,
              false);
    // Both pages share this box, and their titles run from 14 to 26 characters, so the longer one
    // may need a smaller font.
    ui::Label(c, "Title", title, At(Anchor::Top, {0, -150}, {820, 130}), 84.0f, colors::kOrange)
        .shrinkToFit = true;
    ui::Label(c, "Line1", line1, At(Anchor::Bottom, {0, 330}, {820, 80}), 52.0f, colors::kInk,
              TextAlign::Center, true, false);
    // The two lines stop 250 units above the card's bottom edge. Build uses the space below for
    // the shop button on one page, and the progress bar and the "REWARD EARNED!" label on the
    // other.
    ui::Label(c, "Line2", line2, At(Anchor::Bottom, {0, 250}, {820, 70}), 42.0f, ui::Hex(0x6A5F80),
              TextAlign::Center, false, false);
    return page;
}

// Countdowns change once a second: the label is only touched then.
void SetText(Text& label, const std::string& text) {
    if (label.text() != text) label.setText(text);
}

std::string Seconds(const char* prefix, double remaining) {
    // Clamped before the cast: a countdown beyond an int's range is never shown.
    const double r = std::clamp(remaining, 0.0, 1e6);
    // Rounds up, so 4.2 seconds left reads 5. The small subtraction keeps a rounding error from
    // turning 3.0000000001 into 4, and the lower bound keeps the label at 1 until the caller
    // replaces it.
    const int s = std::max(1, static_cast<int>(std::ceil(r - 1e-9)));
    return std::string(prefix) + std::to_string(s);
}

}  // namespace

AdOverlay::~AdOverlay() {
    // Null when no advertisement was ever drawn, or when the scene has already taken the objects
    // away through Forget.
    if (root_ == nullptr) return;
    // Cut the link before destroying the root: its OnDestroy would otherwise call Forget on an
    // overlay that is going away.
    if (auto* link = root_->GetComponent<AdOverlayLink>()) link->overlay = nullptr;
    root_->scene().Destroy(*root_);
}

void AdOverlay::Forget() {
    // The scene owns these objects, so each pointer dies with it and a new member of this kind
    // must be reset here too. A null `root_` is what makes the next Sync build the canvas again.
    root_ = banner_ = interstitial_ = interstitialClose_ = nullptr;
    rewarded_ = rewardedSkip_ = rewardedClose_ = rewardedEarned_ = nullptr;
    bannerTitle_ = bannerLine_ = interstitialCountdown_ = rewardedCountdown_ = nullptr;
    rewardedProgress_ = nullptr;
    bannerOpen_ = nullptr;
    bannerOpenText_ = nullptr;
    // Values no view produces, so the first banner after a rebuild is laid out and given its text.
    // Without the reset the new labels would stay empty while the creative is unchanged.
    shownBannerCreative_ = -1;
    bannerUnits_ = -1.0f;
}

// Makes the strip and both full-screen pages in one go; Sync then only switches them on and off
// and updates them. Runs when `root_` is null, so there is one canvas at a time.
void AdOverlay::Build(Runtime& runtime) {
    Canvas& canvas = ui::MakeCanvas(runtime.scene(), "AdOverlay", kOverlaySortOrder);
    root_ = &canvas.gameObject();
    root_->AddComponent<AdOverlayLink>().overlay = this;

    // The banner strip: full width at the top; its height follows the screen.
    banner_ = &ui::Group(*root_, "AdBanner", Fill());
    UiRect& strip = *banner_->GetComponent<UiRect>();
    // Both anchors lie on the top edge and span its width, with the pivot on that edge too. A
    // sizeDelta of {0, h}, as Sync sets it, therefore means full width and h units downwards.
    strip.anchorMin = {0.0f, 1.0f};
    strip.anchorMax = {1.0f, 1.0f};
    strip.pivot = {0.5f, 1.0f};
    ui::Panel(*banner_, "Back", Fill(), kCream, 0.0f, false);
    Image& tag = ui::Panel(*banner_, "AdTag", At(Anchor::TopLeft, {6, -6}, {56, 34}),
                           colors::kYellow, 8.0f, false);
    ui::Label(tag.gameObject(), "Text", "Ad", Fill(), 24.0f, colors::kInk, TextAlign::Center, true,
              false);
    // The rectangles and font sizes given to the strip's texts and its "OPEN" pill are
    // provisional: Sync replaces them from the strip's height before a banner is first seen.
    bannerTitle_ =
        &ui::Label(*banner_, "Title", "", Fill(), 40.0f, colors::kOrange, TextAlign::Left);
    bannerLine_ = &ui::Label(*banner_, "Line", "", Fill(), 30.0f, colors::kInk, TextAlign::Left,
                             false, false);
    Image& cta = ui::Panel(*banner_, "Open", At(Anchor::Right, {-24, 0}, {200, 80}), colors::kGreen,
                           30.0f, false);
    bannerOpen_ = &cta.gameObject();
    bannerOpenText_ = &ui::Label(cta.gameObject(), "Text", "OPEN", Fill(), 40.0f);

    interstitial_ = &FullScreenPage(*root_, "AdInterstitial", "WARDROBE SALE!",
                                    "Ten outfits for your chicken", "In the shop of the main menu");
    // child(1) is the card that FullScreenPage made.
    DrawChicken(*interstitial_->child(1));
    Image& shop = ui::Panel(*interstitial_->child(1), "Open",
                            At(Anchor::Bottom, {0, 90}, {560, 120}), colors::kGreen, 60.0f);
    ui::Label(shop.gameObject(), "Text", "SEE THE SHOP", Fill(), 56.0f);
    // The countdown and the close button share the top right corner. Sync shows the button just
    // when the view is closable, and empties the label at that moment.
    interstitialCountdown_ = &ui::Label(*interstitial_, "Countdown", "",
                                        At(Anchor::TopRight, {-40, -40}, {300, 130}), 50.0f);
    interstitialClose_ = &ui::TextButton(*interstitial_, "AdClose", "CLOSE",
                                         At(Anchor::TopRight, {-40, -40}, {260, 130}), colors::kRed,
                                         [this] { service_.CloseShown(false); })
                              .gameObject();
    interstitialClose_->GetComponent<Button>()->back = true;

    rewarded_ = &FullScreenPage(*root_, "AdRewarded", "A FREE CHEST EVERY 4 HOURS",
                                "200 coins wait in the menu", "Come back every 4 hours for more");
    GameObject& card = *rewarded_->child(1);
    DrawChest(card);
    rewardedProgress_ = &ui::ProgressBar(card, "Progress", At(Anchor::Bottom, {0, 130}, {760, 44}),
                                         colors::kGreen, ui::Hex(0xD9CFB8));
    rewardedEarned_ = &ui::Label(card, "Earned", "REWARD EARNED!",
                                 At(Anchor::Bottom, {0, 60}, {820, 80}), 56.0f, colors::kGreen)
                           .gameObject();
    // On the left here, since the right corner holds the skip button until the reward is earned
    // and the close button after it.
    rewardedCountdown_ =
        &ui::Label(*rewarded_, "Countdown", "", At(Anchor::TopLeft, {40, -40}, {420, 100}), 50.0f,
                   colors::kWhite, TextAlign::Left);
    // Passes true, an early close: the service turns down a plain close of a rewarded
    // advertisement until its reward is earned.
    rewardedSkip_ =
        &ui::TextButton(*rewarded_, "AdSkip", "SKIP", At(Anchor::TopRight, {-40, -40}, {230, 130}),
                        ui::Hex(0x6A5F80), [this] { service_.CloseShown(true); })
             .gameObject();
    rewardedSkip_->GetComponent<Button>()->back = true;
    // Passes false, which the service accepts because Sync shows this button only once the reward
    // is earned.
    rewardedClose_ = &ui::TextButton(*rewarded_, "AdClose", "CLOSE",
                                     At(Anchor::TopRight, {-40, -40}, {260, 130}), colors::kRed,
                                     [this] { service_.CloseShown(false); })
                          .gameObject();
    // Escape and a pad's B skip the video or close the page, as those controls do.
    rewardedClose_->GetComponent<Button>()->back = true;
}

// Takes the complete picture on each call: whatever the view does not name is switched off, so
// callers need not say what ended. The service calls it once its loads and closings for the frame
// are settled.
void AdOverlay::Sync(Runtime& runtime, const AdView& v) {
    const bool any = v.banner || v.fullScreen != AdKind::Banner;
    if (root_ == nullptr) {
        // No canvas is made for a scene until there is an advertisement to draw in it.
        if (!any) return;
        Build(runtime);
    }
    root_->SetActive(any);
    if (!any) return;

    banner_->SetActive(v.banner);
    if (v.banner) {
        const Canvas& canvas = *root_->GetComponent<Canvas>();
        // Pixels to canvas units, so that the strip has the wanted height on screen after the
        // canvas is scaled: 150 pixels at a factor of 2 make 75 units.
        const float h = static_cast<float>(v.bannerHeight) /
                        canvas.ScaleFactor(static_cast<float>(runtime.screen.width),
                                           static_cast<float>(runtime.screen.height));
        if (h != bannerUnits_) {  // lay the strip out again only when its height changes
            // The sizes below follow the height: at h = 100 the pill is 110 by 45 and the title's
            // font 36. The left margin of 80 is fixed because the "Ad" tag is, ending at 6 + 56 =
            // 62. The right margin of 150 is the pill's width plus 40, for its distance of 20 from
            // the edge and a gap.
            bannerUnits_ = h;
            banner_->GetComponent<UiRect>()->sizeDelta = {0.0f, h};
            const float textLeft = 80.0f, pill = h * 1.1f, textRight = pill + 40.0f;
            bannerOpen_->GetComponent<UiRect>()->Place({1.0f, 0.5f}, {-20.0f, 0.0f},
                                                       {pill, h * 0.45f});
            bannerOpenText_->fontSize = h * 0.24f;
            bannerTitle_->GetComponent<UiRect>()->Stretch(textLeft, h * 0.46f, textRight,
                                                          h * 0.06f);
            bannerTitle_->fontSize = h * 0.36f;
            // The height sets the largest font; on a narrow screen the text may have to shrink
            // further to fit beside the pill.
            bannerTitle_->shrinkToFit = true;
            bannerLine_->GetComponent<UiRect>()->Stretch(textLeft, h * 0.08f, textRight, h * 0.56f);
            bannerLine_->fontSize = h * 0.27f;
            bannerLine_->shrinkToFit = true;
        }
        if (v.bannerCreative != shownBannerCreative_) {
            shownBannerCreative_ = v.bannerCreative;
            // The service numbers the loads of all kinds in one sequence, so the number outgrows
            // the table and is folded into it: 5 picks the second entry. The divisor must match
            // the number of entries in kBannerCopy.
            const BannerCopy& copy = kBannerCopy[v.bannerCreative % 2];
            bannerTitle_->setText(copy.title);
            bannerLine_->setText(copy.line);
        }
    }

    // A `fullScreen` of Banner matches neither page, so both are hidden.
    interstitial_->SetActive(v.fullScreen == AdKind::Interstitial);
    if (v.fullScreen == AdKind::Interstitial) {
        interstitialClose_->SetActive(v.closable);
        SetText(*interstitialCountdown_,
                v.closable ? "" : Seconds("Close in ", v.duration - v.elapsed));
    }

    rewarded_->SetActive(v.fullScreen == AdKind::Rewarded);
    if (v.fullScreen == AdKind::Rewarded) {
        // A duration of zero shows a full bar instead of dividing by zero. Half of a 30 second
        // video gives 0.5.
        rewardedProgress_->setValue(
            v.duration > 0.0 ? static_cast<float>(v.elapsed / v.duration) : 1.0f, false);
        SetText(*rewardedCountdown_, v.earned ? "" : Seconds("Reward in ", v.duration - v.elapsed));
        // Skip and close occupy the same corner and depend on the same flag, so exactly one of
        // them is there to press, and to answer Escape.
        rewardedSkip_->SetActive(!v.earned);
        rewardedClose_->SetActive(v.earned);
        rewardedEarned_->SetActive(v.earned);
    }
}

}  // namespace rt
