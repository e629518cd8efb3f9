#include "platform/frontends/window/presenter.h"

#include <vector>

#include "platform/frontends/window/frame_rate.h"
#include "platform/frontends/window/picture.h"

namespace platform::window {

bool Presenter::update(const Picture& picture) {
    if (picture.height <= 0 || picture.pixels == nullptr) {
        return false;
    }
    PictureChanges changes = picture.changes;
    if (!known_ || picture.height != height_) {
        changes = PictureChanges{};
        changes.whole = true;
    } else if (picture.serial == serial_) {
        return false;
    }
    serial_ = picture.serial;
    if (changes.none()) {
        // The serial moved without a pixel changing, as when a palette entry changes that no
        // pixel shows.
        return false;
    }
    known_ = take(picture, changes);
    height_ = picture.height;
    return known_;
}

namespace {

// The picture in a texture of a renderer on a GPU, which stretches it over the window at every
// draw; only the changed rectangles of the texture are written.
class RendererPresenter final : public Presenter {
  public:
    RendererPresenter(ScaleMode scale, SDL_Renderer* renderer, SDL_Window* window)
        : scale_(scale), renderer_(renderer), window_(window) {}

    void redraw_all() override {}

    void draw(int frame_rate) override;

    void present() override {
        if (renderer_ != nullptr) {
            SDL_RenderPresent(renderer_);
        }
    }

    void release() override {
        if (sharp_texture_ != nullptr) {
            SDL_DestroyTexture(sharp_texture_);
        }
        if (picture_texture_ != nullptr) {
            SDL_DestroyTexture(picture_texture_);
        }
        abandon();
    }

    void abandon() override {
        sharp_texture_ = picture_texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        texture_height_ = 0;
        sharp_size_ = Size{0, 0};
    }

  protected:
    bool take(const Picture& picture, const PictureChanges& changes) override;

  private:
    bool make_texture(int height);
    SDL_Texture* sharpened(const Area& area);
    void draw_frame_rate(int frame_rate, int output_height);
    uint32_t texture_format() const;

    const ScaleMode scale_;
    SDL_Renderer* renderer_;
    SDL_Window* window_;
    SDL_Texture* picture_texture_ = nullptr;
    SDL_Texture* sharp_texture_ = nullptr;
    Size sharp_size_{0, 0};
    // The height of the pictures the texture holds; 0 before it holds one.
    int texture_height_ = 0;
};

bool RendererPresenter::make_texture(int height) {
    if (picture_texture_ != nullptr) {
        SDL_DestroyTexture(picture_texture_);
    }
    picture_texture_ = SDL_CreateTexture(renderer_, texture_format(), SDL_TEXTUREACCESS_STREAMING,
                                         screen_width, height);
    texture_height_ = picture_texture_ != nullptr ? height : 0;
    if (picture_texture_ != nullptr) {
        SDL_SetTextureBlendMode(picture_texture_, SDL_BLENDMODE_NONE);
    }
    sharp_size_ = Size{0, 0};
    return picture_texture_ != nullptr;
}

bool RendererPresenter::take(const Picture& picture, const PictureChanges& changes) {
    if (renderer_ == nullptr ||
        (picture.height != texture_height_ && !make_texture(picture.height))) {
        return false;
    }
    // Only the rectangles that changed are converted and handed to the renderer; the rest of
    // the texture still holds them from the last picture.
    const PixelRect whole{0, 0, picture.width, picture.height};
    const int count = changes.whole ? 1 : changes.count;
    for (int index = 0; index < count; ++index) {
        const PixelRect& rect = changes.whole ? whole : changes.rects[index];
        const SDL_Rect area{rect.x, rect.y, rect.width, rect.height};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(picture_texture_, &area, &pixels, &pitch) != 0) {
            return false;
        }
        convert_picture(picture, rect, static_cast<uint32_t*>(pixels), pitch);
        SDL_UnlockTexture(picture_texture_);
    }
    return true;
}

void RendererPresenter::draw(int frame_rate) {
    if (renderer_ == nullptr || picture_texture_ == nullptr) {
        return;
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Area area = fit_four_by_three(width, height);
    if (area.width != width || area.height != height) {
        // The bars; where there are none the picture covers every pixel anyway.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    if (area.width <= 0) {
        return;
    }
    const SDL_Rect target{area.x, area.y, area.width, area.height};
    SDL_Texture* source = picture_texture_;
    if (scale_ == ScaleMode::sharp) {
        source = sharpened(area);
    } else {
        // Nearest scaling only ever enlarges: shrinking by it would drop whole rows or columns,
        // and with them the lines a wireframe is made of (a screen saver's preview is often
        // smaller than the picture). Below full size the picture is smoothed.
        const bool enlarging = area.width >= screen_width && area.height >= texture_height_;
        SDL_SetTextureScaleMode(picture_texture_, scale_ == ScaleMode::nearest && enlarging
                                                      ? SDL_ScaleModeNearest
                                                      : SDL_ScaleModeLinear);
    }
    SDL_RenderCopy(renderer_, source, nullptr, &target);
    if (frame_rate >= 0) {
        draw_frame_rate(frame_rate, height);
    }
    // The drawing is done now, so that the present at the retrace only shows it.
    SDL_RenderFlush(renderer_);
}

// Sharp scaling's first step: the picture enlarged by whole factors without smoothing, in a
// texture that is then smoothed the rest of the way. The picture's own texture where the whole
// factors leave nothing to smooth, where there are none (then it is only smoothed), or where the
// renderer cannot draw into textures.
SDL_Texture* RendererPresenter::sharpened(const Area& area) {
    const Size size = sharp_intermediate(area, screen_width, texture_height_);
    const bool whole = size.width == area.width && size.height == area.height;
    const bool unenlarged = size.width == screen_width && size.height == texture_height_;
    if (whole || unenlarged || SDL_RenderTargetSupported(renderer_) == SDL_FALSE) {
        SDL_SetTextureScaleMode(picture_texture_,
                                whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        return picture_texture_;
    }
    if (sharp_texture_ == nullptr || !(size == sharp_size_)) {
        if (sharp_texture_ != nullptr) {
            SDL_DestroyTexture(sharp_texture_);
        }
        sharp_texture_ = SDL_CreateTexture(renderer_, texture_format(), SDL_TEXTUREACCESS_TARGET,
                                           size.width, size.height);
        if (sharp_texture_ == nullptr) {
            return picture_texture_;
        }
        SDL_SetTextureBlendMode(sharp_texture_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(sharp_texture_, SDL_ScaleModeLinear);
        sharp_size_ = size;
    }
    SDL_SetTextureScaleMode(picture_texture_, SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer_, sharp_texture_);
    SDL_RenderCopy(renderer_, picture_texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return sharp_texture_;
}

void RendererPresenter::draw_frame_rate(int frame_rate, int output_height) {
    const FrameRateLayout layout = frame_rate_layout(frame_rate, output_height);
    const auto rectangle = [](const Area& area) {
        return SDL_Rect{area.x, area.y, area.width, area.height};
    };
    const SDL_Rect box = rectangle(layout.box);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_, &box);
    std::vector<SDL_Rect> lit;
    for (const Area& area : layout.lit) {
        lit.push_back(rectangle(area));
    }
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    SDL_RenderFillRects(renderer_, lit.data(), static_cast<int>(lit.size()));
}

// 32-bit ARGB; where the window's own pixels have the same layout but no alpha, that layout, so
// a renderer that copies need not convert every pixel of the picture.
uint32_t RendererPresenter::texture_format() const {
    return SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                       : SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

std::unique_ptr<Presenter> make_renderer_presenter(ScaleMode scale, SDL_Renderer* renderer,
                                                   SDL_Window* window) {
    return std::make_unique<RendererPresenter>(scale, renderer, window);
}

}  // namespace platform::window
