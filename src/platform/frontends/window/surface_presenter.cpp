// The presenter for where no GPU draws: the window's own pixels (SDL's window surface, which on
// X is shared memory the server copies from), the picture scaled into them by Stretch only where
// it changed, found to a few pixels by comparing it with the last, and only those rectangles
// sent to the display. A picture then costs the pixels that changed, whatever the size of the
// window. Where the display paints the window black
// itself (Session::show()), the black of the bars and of the picture is not sent at all after
// the window is mapped or exposed: at 4K that is most of 33 MB the server would otherwise copy.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <vector>

#include "platform/frontends/window/frame_rate.h"
#include "platform/frontends/window/picture.h"
#include "platform/frontends/window/presenter.h"
#include "platform/frontends/window/stretch.h"

namespace platform::window {

namespace {

constexpr uint32_t black = argb(Rgb{0, 0, 0});
// The height of the bands what differs is kept in.
constexpr int narrowed_band_rows = 16;
// Stretches of differing cells closer than this in the window are drawn and sent as one.
constexpr int joined_gap_window_pixels = 64;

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

// What of the picture differs from what the window shows, kept finer than a picture's changes:
// in bands of rows, cells of a few pixels across. A wireframe turning changes a thin line here
// and there across the whole figure, and scaled up (at 4K, twenty window pixels a picture
// pixel) every pixel drawn and sent between its lines costs.
class DifferingCells {
  public:
    static constexpr int cell_width = 8;
    static constexpr int cells_across = screen_width / cell_width;

    void clear() {
        for (Band& band : bands_) {
            band = Band{};
        }
    }

    // Marks where pixels first to end of row y differ: before and after hold them as they were
    // and as they are, from pixel first on.
    void mark(int y, int first, int end, const uint32_t* before, const uint32_t* after) {
        if (std::memcmp(before, after, static_cast<size_t>(end - first) * 4) == 0) {
            return;
        }
        Band& band = bands_[static_cast<size_t>(y / narrowed_band_rows)];
        // Each cell's eight pixels compared as four words, without a call.
        for (int cell = first / cell_width; cell * cell_width < end; ++cell) {
            const int left = std::max(first, cell * cell_width);
            const int right = std::min(end, (cell + 1) * cell_width);
            const uint32_t* was = before + (left - first);
            const uint32_t* is = after + (left - first);
            bool differs = false;
            if (right - left == cell_width) {
                uint64_t was_words[cell_width / 2], is_words[cell_width / 2];
                std::memcpy(was_words, was, sizeof was_words);
                std::memcpy(is_words, is, sizeof is_words);
                uint64_t difference = 0;
                for (int word = 0; word < cell_width / 2; ++word) {
                    difference |= was_words[word] ^ is_words[word];
                }
                differs = difference != 0;
            } else {
                for (int x = 0; x < right - left; ++x) {
                    differs = differs || was[x] != is[x];
                }
            }
            if (differs) {
                band.cells[static_cast<size_t>(cell)] = true;
            }
        }
        band.top = band.top < 0 ? y : std::min(band.top, y);
        band.bottom = std::max(band.bottom, y + 1);
    }

    // Calls draw(PixelRect) for each stretch of differing cells in each band, as high as the
    // rows that differ in the band; stretches fewer than gap cells apart go as one, since each
    // rectangle drawn and sent has a cost of its own.
    template <typename Draw>
    void for_each(int gap, Draw draw) const {
        for (const Band& band : bands_) {
            if (band.top < 0) {
                continue;
            }
            int cell = 0;
            while (cell < cells_across) {
                if (!band.cells[static_cast<size_t>(cell)]) {
                    ++cell;
                    continue;
                }
                int last = cell, next = cell + 1;
                for (; next < cells_across && next - last <= gap; ++next) {
                    if (band.cells[static_cast<size_t>(next)]) {
                        last = next;
                    }
                }
                draw(PixelRect{cell * cell_width, band.top, (last + 1 - cell) * cell_width,
                               band.bottom - band.top});
                cell = last + 1;
            }
        }
    }

  private:
    struct Band {
        int top = -1, bottom = 0;
        std::bitset<cells_across> cells;
    };
    std::array<Band, (480 + narrowed_band_rows - 1) / narrowed_band_rows> bands_{};
};
static_assert(screen_width % DifferingCells::cell_width == 0);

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
    void take_whole(const Picture& picture);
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
    // A picture's changed pixels as they come in, before they are compared with the last.
    std::vector<uint32_t> incoming_;
    int picture_height_ = 0;
    // What was taken in and not yet drawn.
    DifferingCells undrawn_;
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
        undrawn_.clear();
        whole_ = true;
    }
    if (changes.whole) {
        take_whole(picture);
        return true;
    }
    for (int index = 0; index < changes.count; ++index) {
        const PixelRect& rect = changes.rects[index];
        incoming_.resize(static_cast<size_t>(rect.width) * rect.height);
        convert_picture(picture, rect, incoming_.data(), rect.width * 4);
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            uint32_t* row = picture_.data() + static_cast<size_t>(y) * picture.width + rect.x;
            const uint32_t* converted =
                incoming_.data() + static_cast<size_t>(y - rect.y) * rect.width;
            undrawn_.mark(y, rect.x, rect.x + rect.width, row, converted);
            std::memcpy(row, converted, static_cast<size_t>(rect.width) * 4);
        }
    }
    return true;
}

// A change of the whole picture (a palette change, a new mode) is narrowed to what came out
// different from the picture last taken in: a palette change recolours only the pixels of the
// entries that changed, on a black background the figure alone.
void SurfacePresenter::take_whole(const Picture& picture) {
    const int width = picture.width, height = picture.height;
    incoming_.resize(picture_.size());
    convert_picture(picture, PixelRect{0, 0, width, height}, incoming_.data(), width * 4);
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        undrawn_.mark(y, 0, width, picture_.data() + row, incoming_.data() + row);
    }
    picture_.swap(incoming_);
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
        for (int y = 0; y < picture_height_; ++y) {
            undrawn_.mark(y, 0, screen_width, black_row.data(),
                          picture_.data() + static_cast<size_t>(y) * screen_width);
        }
    }
    if (whole_ && !over_black_) {
        sent_.clear();
        draw_region(Area{0, 0, surface_width_, surface_height_});
    } else {
        const int scale = std::max(stretch_.area().width / screen_width, 1);
        const int gap = joined_gap_window_pixels / (scale * DifferingCells::cell_width);
        undrawn_.for_each(gap, [&](const PixelRect& rect) {
            const Area reached = stretch_.reach(rect);
            if (!empty(reached)) {
                draw_region(reached);
            }
        });
    }
    whole_ = over_black_ = false;
    undrawn_.clear();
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
