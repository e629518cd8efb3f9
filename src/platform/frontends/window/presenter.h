// The window front-end's presenter: the adapter's picture in an SDL texture, converted a band of
// changed rows at a time, and drawn into the 4:3 area of the window with black bars, scaled as
// --scale says.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/adapter.h"
#include "platform/frontends/window/picture.h"
#include "platform/options.h"

namespace platform::window {

class Presenter {
  public:
    explicit Presenter(ScaleMode scale) : scale_(scale) {}
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Called when a graphics mode is entered and when a shown picture's height changes: a
    // texture for pictures of this height on this renderer, which the next convert() fills
    // whole. Nothing is made for a renderer of nullptr or a height of 0.
    void prepare(SDL_Renderer* renderer, SDL_Window* window, int height);

    // Called with every shown picture: converts the rows that changed since the last picture
    // converted. False when there is no texture to hold it or it cannot be written.
    bool convert(const Picture& picture);

    // Called after convert() and whenever the window must be drawn again: draws the last
    // converted picture into the 4:3 area, bars black, ready to be presented, and over it, in
    // the top left corner of the window, the frame rate when it is 0 or more. Nothing is drawn
    // before a picture has been converted.
    void render(int frame_rate = -1);

    // Called before the renderer is destroyed: destroys the textures made on it.
    void release();

    // Called when the connection to the display is gone: forgets the textures without a call
    // to SDL.
    void abandon();

  private:
    SDL_Texture* sharpened(const Area& area);
    void draw_frame_rate(int frame_rate, int output_height);
    uint32_t texture_format() const;

    const ScaleMode scale_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Texture* picture_texture_ = nullptr;
    SDL_Texture* sharp_texture_ = nullptr;
    Size sharp_size_{0, 0};
    int texture_height_ = 0;
    // The texture holds a picture, the one with this serial.
    bool converted_ = false;
    uint64_t converted_serial_ = 0;
    ChangedRows changed_rows_;
};

}  // namespace platform::window
