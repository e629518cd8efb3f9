// The presenter for where no GPU draws: the window's own pixels (SDL's window surface, which on
// X is shared memory the server copies from), the picture scaled into them by Stretch only where
// it changed, and only those rectangles sent to the display. A picture then costs the pixels
// that changed, whatever the size of the window. Where the display paints the window black
// itself (Session::show()), the black of the bars and of the picture is not sent at all after
// the window is mapped or exposed: at 4K that is most of 33 MB the server would otherwise copy.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/frontends/window/frame_rate.h"
#include "platform/frontends/window/picture.h"
#include "platform/frontends/window/presenter.h"
#include "platform/frontends/window/stretch.h"

namespace platform::window {

namespace {

constexpr uint32_t black = argb(Rgb{0, 0, 0});
// The height of the bands a whole change is narrowed in: few enough bands for every picture
// height to fit in a list of changes, small enough to leave out most of what stayed black.
constexpr int narrowed_band_rows = 16;
// The tallest picture is 480 rows.
static_assert((480 + narrowed_band_rows - 1) / narrowed_band_rows <= PictureChanges::max_rects);

bool empty(const Area& area) {
    return area.width <= 0 || area.height <= 0;
}

Area intersection(const Area& one, const Area& other) {
    const int left = std::max(one.x, other.x), top = std::max(one.y, other.y);
    const int right = std::min(one.x + one.width, other.x + other.width);
    const int bottom = std::min(one.y + one.height, other.y + other.height);
    return right > left && bottom > top ? Area{left, top, right - left, bottom - top}
                                        : Area{0, 0, 0, 0};
}

Area bounding(const Area& one, const Area& other) {
    if (empty(one)) {
        return other;
    }
    if (empty(other)) {
        return one;
    }
    const int left = std::min(one.x, other.x), top = std::min(one.y, other.y);
    const int right = std::max(one.x + one.width, other.x + other.width);
    const int bottom = std::max(one.y + one.height, other.y + other.height);
    return Area{left, top, right - left, bottom - top};
}

SDL_Rect rectangle(const Area& area) {
    return SDL_Rect{area.x, area.y, area.width, area.height};
}

// The parts of a picture, width x height 32-bit pixels, that differ from another, whose row y
// row_before(y) gives: in bands of rows, each as wide as what differs in it, so that what stayed
// the same, most of a picture on a black background, is left out of the list.
template <typename RowBefore>
PictureChanges differing_bands(RowBefore row_before, const uint32_t* picture, int width,
                               int height) {
    PictureChanges differing;
    for (int band = 0; band < height; band += narrowed_band_rows) {
        int left = width, right = 0, top = -1, bottom = 0;
        for (int y = band; y < std::min(height, band + narrowed_band_rows); ++y) {
            const uint32_t* before = row_before(y);
            const uint32_t* after = picture + static_cast<size_t>(y) * width;
            if (std::memcmp(before, after, static_cast<size_t>(width) * 4) == 0) {
                continue;
            }
            int first = 0, last = width - 1;
            while (before[first] == after[first]) {
                ++first;
            }
            while (before[last] == after[last]) {
                --last;
            }
            left = std::min(left, first);
            right = std::max(right, last + 1);
            top = top < 0 ? y : top;
            bottom = y + 1;
        }
        if (top >= 0) {
            differing.include(PixelRect{left, top, right - left, bottom - top});
        }
    }
    return differing;
}

class SurfacePresenter final : public Presenter {
  public:
    SurfacePresenter(ScaleMode scale, StretchRule rule, SDL_Window* window)
        : scale_(scale), rule_(rule), window_(window) {}

    void redraw_all() override {
        whole_ = true;
        over_black_ = false;
    }

    void redraw_over_black() override { over_black_ = true; }

    void draw(int frame_rate) override;

    void present() override {
        if (window_ == nullptr || sent_.empty()) {
            return;
        }
        SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
        sent_.clear();
    }

    void release() override { abandon(); }

    void abandon() override {
        window_ = nullptr;
        surface_ = nullptr;
        sent_.clear();
    }

  protected:
    bool take(const Picture& picture, const PictureChanges& changes) override;

  private:
    PictureChanges take_whole(const Picture& picture);
    bool watch_surface();
    void fill(const Area& region, uint8_t level);
    void draw_region(const Area& region);
    void draw_changes();
    void draw_frame_rate(int frame_rate);

    const ScaleMode scale_;
    const StretchRule rule_;
    SDL_Window* window_;
    // The picture as 32-bit pixels, screen_width a row, as it was last taken in; black before
    // any was.
    std::vector<uint32_t> picture_;
    // A whole picture as it comes in, before it is compared with the last one.
    std::vector<uint32_t> incoming_;
    int picture_height_ = 0;
    // What was taken in and not yet drawn.
    PictureChanges undrawn_;
    // The window's pixels as last drawn in, and the picture's place in them.
    SDL_Surface* surface_ = nullptr;
    int surface_width_ = 0, surface_height_ = 0;
    Stretch stretch_;
    // Everything is to be drawn: a new window surface, a new picture height, an exposure.
    bool whole_ = true;
    // Every pixel of the window on the screen is black or as last drawn (redraw_over_black()):
    // the bars are there already, and only what of the picture is not black, and what changed,
    // is to be drawn. Unless something was drawn before a new surface or picture height came,
    // which left it where it no longer belongs.
    bool over_black_ = false;
    // Something has been drawn in the window.
    bool drawn_ = false;
    // Where the frame-rate figure was drawn last; empty when it was not.
    Area figure_box_{0, 0, 0, 0};
    // What has been drawn since the last present, in window pixels.
    std::vector<SDL_Rect> sent_;
    // What draws into pixels SDL cannot give as 32-bit (A)RGB: converted from here.
    std::vector<uint32_t> scratch_;
};

bool SurfacePresenter::take(const Picture& picture, const PictureChanges& changes) {
    if (picture.height != picture_height_) {
        // What was still to be drawn of a picture of another height is drawn whole anyway,
        // or, in a window still black, found again against a black picture.
        picture_.assign(static_cast<size_t>(picture.width) * picture.height, black);
        picture_height_ = picture.height;
        undrawn_ = PictureChanges{};
        whole_ = true;
    }
    if (changes.whole) {
        undrawn_.add(take_whole(picture), picture.width, picture.height);
        return true;
    }
    for (int index = 0; index < changes.count; ++index) {
        const PixelRect& rect = changes.rects[index];
        convert_picture(picture, rect,
                        picture_.data() + static_cast<size_t>(rect.y) * picture.width + rect.x,
                        picture.width * 4);
    }
    undrawn_.add(changes, picture.width, picture.height);
    return true;
}

// A change of the whole picture (a palette change, a new mode) is narrowed to what came out
// different from the picture last taken in: a palette change recolours only the pixels of the
// entries that changed, on a black background the figure alone.
PictureChanges SurfacePresenter::take_whole(const Picture& picture) {
    const int width = picture.width, height = picture.height;
    incoming_.resize(picture_.size());
    convert_picture(picture, PixelRect{0, 0, width, height}, incoming_.data(), width * 4);
    const PictureChanges differing =
        differing_bands([&](int y) { return picture_.data() + static_cast<size_t>(y) * width; },
                        incoming_.data(), width, height);
    picture_.swap(incoming_);
    return differing;
}

// The window's surface, made again by SDL when the window's size changes: a new one holds
// nothing of the picture, and the picture's place in it is found again.
bool SurfacePresenter::watch_surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        return false;
    }
    if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_ ||
        !(stretch_.area() == fit_four_by_three(surface->w, surface->h))) {
        whole_ = true;
    }
    if (whole_) {
        surface_ = surface;
        surface_width_ = surface->w;
        surface_height_ = surface->h;
        stretch_ =
            Stretch(scale_, rule_, Size{surface->w, surface->h},
                    fit_four_by_three(surface->w, surface->h), screen_width, picture_height_);
    }
    return true;
}

void SurfacePresenter::fill(const Area& region, uint8_t level) {
    if (!empty(region)) {
        const SDL_Rect filled = rectangle(region);
        SDL_FillRect(surface_, &filled, SDL_MapRGB(surface_->format, level, level, level));
    }
}

// Draws a region of the window as it is to be: the picture where the area is, black bars
// elsewhere. Sent at the next present.
void SurfacePresenter::draw_region(const Area& region) {
    const Area& area = stretch_.area();
    const Area inside = intersection(region, area);
    // The bars: what lies above, below, left and right of the area.
    fill(intersection(region, Area{0, 0, surface_width_, area.y}), 0);
    fill(intersection(region, Area{0, area.y + area.height, surface_width_,
                                   surface_height_ - area.y - area.height}),
         0);
    fill(intersection(region, Area{0, area.y, area.x, area.height}), 0);
    fill(intersection(region, Area{area.x + area.width, area.y,
                                   surface_width_ - area.x - area.width, area.height}),
         0);
    if (!empty(inside)) {
        const uint32_t format = surface_->format->format;
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
            auto* origin = static_cast<uint8_t*>(surface_->pixels) +
                           static_cast<ptrdiff_t>(inside.y) * surface_->pitch + inside.x * 4;
            stretch_.draw(picture_.data(), inside, reinterpret_cast<uint32_t*>(origin),
                          surface_->pitch);
        } else {
            scratch_.resize(static_cast<size_t>(inside.width) * inside.height);
            stretch_.draw(picture_.data(), inside, scratch_.data(), inside.width * 4);
            auto* origin = static_cast<uint8_t*>(surface_->pixels) +
                           static_cast<ptrdiff_t>(inside.y) * surface_->pitch +
                           inside.x * surface_->format->BytesPerPixel;
            SDL_ConvertPixels(inside.width, inside.height, SDL_PIXELFORMAT_ARGB8888,
                              scratch_.data(), inside.width * 4, format, origin, surface_->pitch);
        }
    }
    sent_.push_back(rectangle(region));
}

void SurfacePresenter::draw_changes() {
    over_black_ = over_black_ && !(whole_ && drawn_);
    if (over_black_) {
        // Over black only what is not black needs drawing, and what changed to black.
        const std::vector<uint32_t> black_row(screen_width, black);
        undrawn_.add(differing_bands([&](int) { return black_row.data(); }, picture_.data(),
                                     screen_width, picture_height_),
                     screen_width, picture_height_);
    }
    if (whole_ && !over_black_) {
        sent_.clear();
        draw_region(Area{0, 0, surface_width_, surface_height_});
    } else if (undrawn_.whole) {
        draw_region(stretch_.area());
    } else {
        for (int index = 0; index < undrawn_.count; ++index) {
            const Area reached = stretch_.reach(undrawn_.rects[index]);
            if (!empty(reached)) {
                draw_region(reached);
            }
        }
    }
    whole_ = over_black_ = false;
    undrawn_ = PictureChanges{};
}

// The figure over whatever is under it: where the last one was, the picture (or bar) is drawn
// again first, so a figure that grew narrower leaves nothing behind.
void SurfacePresenter::draw_frame_rate(int frame_rate) {
    const FrameRateLayout layout = frame_rate >= 0 ? frame_rate_layout(frame_rate, surface_height_)
                                                   : FrameRateLayout{Area{0, 0, 0, 0}, {}};
    const Area window{0, 0, surface_width_, surface_height_};
    const Area covered = intersection(bounding(figure_box_, layout.box), window);
    figure_box_ = intersection(layout.box, window);
    if (empty(covered)) {
        return;
    }
    draw_region(covered);
    fill(figure_box_, 0);
    for (const Area& lit : layout.lit) {
        fill(intersection(lit, window), 255);
    }
}

void SurfacePresenter::draw(int frame_rate) {
    if (window_ == nullptr || picture_height_ == 0 || !watch_surface()) {
        return;
    }
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
        return;
    }
    draw_changes();
    draw_frame_rate(frame_rate);
    drawn_ = drawn_ || !sent_.empty();
    if (SDL_MUSTLOCK(surface_)) {
        SDL_UnlockSurface(surface_);
    }
}

}  // namespace

std::unique_ptr<Presenter> make_surface_presenter(ScaleMode scale, StretchRule rule,
                                                  SDL_Window* window) {
    return std::make_unique<SurfacePresenter>(scale, rule, window);
}

}  // namespace platform::window
