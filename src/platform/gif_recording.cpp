// Animated GIF recordings of the pictures shown (--record), compressed by giflib.
//
// The recording follows the run as it goes. Each picture shown brings its copy of the
// framebuffer up to date where it changed; at the end of each slot of the recording's frame rate
// (recording_pace.h) the latest picture is taken as a frame. A frame holds only the box round the
// pixels that differ from what the frame taken before it left on the screen, and inside the box
// the pixels that did not change are a transparent index that no pixel of the frame uses. Its
// colours are the recording's own table, or a table of its own when the palette has moved on to
// colours that table lacks. Each frame is written once the next one is taken, when its delay is
// known, and the last when the run ends.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/display_stretch.h"
#include "platform/output_file.h"
#include "platform/outputs.h"
#include "platform/recording_pace.h"

namespace platform {

namespace {

using PackedColour = uint32_t;

constexpr PackedColour pack(const Rgb& colour) {
    return PackedColour{colour.red} << 16 | PackedColour{colour.green} << 8 | colour.blue;
}

// What the screen holds before the first frame: no colour packs to it, so every pixel differs.
constexpr PackedColour nothing_shown = 0xFF000000;
constexpr int display_pixels = display_width * display_height;
// The bits of a GIF colour table of this many entries (GIF tables hold 2, 4, ... 256).
int table_bits(size_t entries) {
    int bits = 1;
    while ((size_t{1} << bits) < entries) {
        ++bits;
    }
    return bits;
}

// Where the frame's pixels may differ from the screen: for each display row, the columns from
// low up to (not including) high; none where low >= high.
struct RowSpans {
    std::array<int16_t, display_height> low{};
    std::array<int16_t, display_height> high{};
};

// One frame taken, kept until the next is taken and its delay is known.
struct FrameImage {
    int left = 0, top = 0, width = 0, height = 0;
    int transparent_index = NO_TRANSPARENT_COLOR;
    // Empty when the frame uses the recording's own colour table.
    std::vector<PackedColour> local_colours;
    std::vector<GifPixelType> indices;  // width x height, row by row
    int64_t slot = -1;                  // -1 for no frame
};

// A GIF colour table of these colours, with room for as many more entries as asked for.
ColorMapObject* make_colour_map(const std::vector<PackedColour>& colours, size_t spare = 0) {
    std::vector<GifColorType> entries(size_t{1} << table_bits(colours.size() + spare),
                                      GifColorType{});
    for (size_t i = 0; i < colours.size(); ++i) {
        entries[i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16),
                                  static_cast<GifByteType>(colours[i] >> 8),
                                  static_cast<GifByteType>(colours[i])};
    }
    return GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
}

// A pixel that did not change, marked before the transparent index or its own colour is chosen
// for it: either_mark with its colour's index in the frame's table, or either_transparent where
// the table lacks its colour.
constexpr uint8_t either_mark = 0x80;
constexpr uint8_t either_transparent = 0xFF;

uint8_t either(const std::vector<PackedColour>& table, PackedColour colour) {
    const auto found = std::find(table.begin(), table.end(), colour);
    return found == table.end() ? either_transparent
                                : static_cast<uint8_t>(either_mark | (found - table.begin()));
}

// Chooses, for each pixel that may be either, the transparent index or its own colour, so that
// giflib's LZW compressor finds long strings.
//
// Own colours everywhere would spell out again what did not change; transparency everywhere
// would break up the runs of background that erased lines leave. A frame in which own colours
// break the rows less often (most of what is there changed colour, as when the palette moved on)
// is written as it looks. In any other, the compressor is followed step by step (the same
// strings, codes up to 12 bits, the table cleared when full), and each such pixel takes the way
// that lets the string so far go on; where both or neither do, the way that goes on longer, and
// transparency where they go on as far as is looked.
class TransparencyChooser {
  public:
    void choose(std::vector<GifPixelType>& pixels, int colour_bits, GifPixelType transparent) {
        transparent_ = transparent;
        marks_ = pixels;
        if (own_breaks_less()) {
            for (GifPixelType& pixel : pixels) {
                pixel = own_way(pixel);
            }
            return;
        }
        start(colour_bits);
        coast_until_ = 0;
        for (size_t i = 0; i < marks_.size(); ++i) {
            const GifPixelType mark = marks_[i];
            GifPixelType symbol = mark;
            if (mark == either_transparent) {
                symbol = transparent_;
            } else if (mark >= either_mark) {
                symbol = either_way(i, static_cast<GifPixelType>(mark & ~either_mark));
            }
            pixels[i] = symbol;
            push(symbol);
        }
    }

  private:
    static constexpr int max_codes = 4096;
    static constexpr int max_symbols = 32;
    // How far ahead two ways are compared: enough to tell a run from a stray pixel.
    static constexpr int lookahead_pixels = 16;

    // The pixel by its own colour where it may be either and the table has that colour.
    GifPixelType own_way(GifPixelType mark) const {
        return mark == either_transparent ? transparent_
               : mark >= either_mark      ? static_cast<GifPixelType>(mark & ~either_mark)
                                          : mark;
    }

    // Do the rows change from one index to another less often by own colours than by
    // transparency?
    bool own_breaks_less() const {
        int64_t transparent_breaks = 0, own_breaks = 0;
        GifPixelType last_transparent = 0, last_own = 0;
        for (const GifPixelType mark : marks_) {
            const GifPixelType by_transparent = mark >= either_mark ? transparent_ : mark;
            const GifPixelType by_own = own_way(mark);
            transparent_breaks += by_transparent != last_transparent;
            own_breaks += by_own != last_own;
            last_transparent = by_transparent;
            last_own = by_own;
        }
        return own_breaks < transparent_breaks;
    }

    GifPixelType either_way(size_t position, GifPixelType own) {
        const int by_transparent = current_ >= 0 ? find(current_, transparent_) : -1;
        const int by_own = current_ >= 0 ? find(current_, own) : -1;
        if ((by_transparent >= 0) != (by_own >= 0)) {
            return by_own >= 0 ? own : transparent_;
        }
        // Inside a stretch where both ways were found to go on as far as was looked, neither
        // is better: transparency goes on without looking again.
        if (position < coast_until_) {
            return transparent_;
        }
        // Both go on, or the string ends here and the pixel starts the next one: the two ways
        // are followed side by side until one stops.
        int transparent_code = by_transparent >= 0 ? by_transparent : transparent_;
        int own_code = by_own >= 0 ? by_own : own;
        for (int step = 1; step <= lookahead_pixels; ++step) {
            if (position + step >= marks_.size()) {
                return transparent_;
            }
            transparent_code = follow(transparent_code, position + step);
            own_code = follow(own_code, position + step);
            if (transparent_code < 0 || own_code < 0) {
                return own_code >= 0 && transparent_code < 0 ? own : transparent_;
            }
        }
        coast_until_ = position + lookahead_pixels;
        return transparent_;
    }

    // The code of the string from code on with the pixel at position (by either of its two
    // ways where it may be either), or -1 where the table has no such string.
    int follow(int code, size_t position) const {
        const GifPixelType mark = marks_[position];
        const int next = find(code, mark >= either_mark ? transparent_ : mark);
        return next >= 0 || mark < either_mark ? next : find(code, own_way(mark));
    }

    void start(int colour_bits) {
        clear();
        root_bits_ = std::max(colour_bits, 2);
        // Rows as long as the table has symbols: the smaller the table, the more of it stays
        // in the cache.
        stride_ = 1 << root_bits_;
        next_code_ = (1 << root_bits_) + 2;
        current_ = -1;
    }

    void clear() {
        for (const int16_t code : extended_) {
            std::fill_n(&next_[code * stride_], stride_, int16_t{-1});
        }
        extended_.clear();
        next_code_ = (1 << root_bits_) + 2;
    }

    int find(int code, int symbol) const { return next_[code * stride_ + symbol]; }

    // One pixel into the model of giflib's compressor: a string that cannot go on is written,
    // and it with the pixel after it becomes the next code, or the table starts afresh when full.
    void push(GifPixelType symbol) {
        if (current_ >= 0) {
            const int code = find(current_, symbol);
            if (code >= 0) {
                current_ = code;
                return;
            }
            if (next_code_ >= max_codes - 1) {
                clear();
            } else {
                extended_.push_back(static_cast<int16_t>(current_));
                next_[current_ * stride_ + symbol] = static_cast<int16_t>(next_code_++);
            }
        }
        current_ = symbol;
    }

    GifPixelType transparent_ = 0;
    // The frame's pixels as marked, before any choice.
    std::vector<GifPixelType> marks_;
    // The codes of the strings one pixel longer, by code and pixel; -1 for none yet.
    std::vector<int16_t> next_ = std::vector<int16_t>(max_codes * max_symbols, -1);
    // The codes that have longer strings, for clearing only those rows.
    std::vector<int16_t> extended_;
    int root_bits_ = 2;
    int stride_ = max_symbols;
    int next_code_ = 0;
    int current_ = -1;
    size_t coast_until_ = 0;
};

class GifRecording final : public PictureObserver {
  public:
    explicit GifRecording(RecordingSettings settings)
        : settings_(std::move(settings)),
          mirror_(size_t{screen_width} * max_screen_height, 0),
          screen_(display_pixels, nothing_shown) {}

    ~GifRecording() override { close_gif(); }

    void shown(const Picture& picture) override {
        if (stopped_) {
            return;
        }
        const int64_t slot = std::max(
            recording_slot(settings_.seconds_now(), settings_.frames_per_second), held_slot_);
        if (holding_ && slot > held_slot_) {
            take_frame();
        }
        hold(picture);
        held_slot_ = slot;
    }

    bool finish(std::string& error) override {
        if (holding_ && !stopped_) {
            take_frame();
        }
        if (frame_.slot >= 0 && !stopped_) {
            write_frame(recording_end_hundredths(frame_.slot, settings_.seconds_now(),
                                                 settings_.frames_per_second) -
                        slot_start_hundredths(frame_.slot, settings_.frames_per_second));
        }
        frame_.slot = -1;
        if (gif_ != nullptr && !failed_) {
            int gif_error = 0;
            const bool closed = EGifCloseFile(gif_, &gif_error) == GIF_OK;
            gif_ = nullptr;
            if (!closed) {
                fail(GifErrorString(gif_error));
            } else {
                write_out();
            }
        }
        close_gif();
        if (!failed_ && file_.stream() != nullptr) {
            std::string reason;
            if (!file_.commit(reason)) {
                fail(reason.c_str());
            }
        }
        if (failed_) {
            file_.abandon();
            error = "cannot write recording file '" + settings_.path + "': " + reason_;
        }
        return !failed_;
    }

  private:
    // The picture stays the latest of its slot until a later slot's picture comes: its pixels
    // are copied where they changed, since the program draws over them meanwhile.
    void hold(const Picture& picture) {
        const bool whole = !shown_any_ || picture.changes.whole || picture.height != height_;
        if (whole) {
            std::copy_n(picture.pixels, size_t{screen_width} * picture.height, mirror_.begin());
            changes_.whole = true;
        } else {
            for (int i = 0; i < picture.changes.count; ++i) {
                const PixelRect& rect = picture.changes.rects[i];
                for (int y = rect.y; y < rect.y + rect.height; ++y) {
                    const size_t start = size_t{screen_width} * y + rect.x;
                    std::copy_n(picture.pixels + start, rect.width, mirror_.begin() + start);
                }
            }
            changes_.add(picture.changes, picture.width, picture.height);
        }
        height_ = picture.height;
        colours_ = picture.colours;
        holding_ = true;
        shown_any_ = true;
    }

    // The display rows, and the columns in each, that the held changes may have touched.
    RowSpans changed_rows() const {
        RowSpans spans;
        spans.low.fill(display_width);
        spans.high.fill(0);
        int rect = 0;
        for (int y = 0; y < display_height; ++y) {
            const int row = source_row(y, height_);
            if (changes_.whole) {
                spans.low[y] = 0;
                spans.high[y] = display_width;
                continue;
            }
            while (rect < changes_.count &&
                   changes_.rects[rect].y + changes_.rects[rect].height <= row) {
                ++rect;
            }
            if (rect < changes_.count && changes_.rects[rect].y <= row) {
                spans.low[y] = static_cast<int16_t>(changes_.rects[rect].x);
                spans.high[y] =
                    static_cast<int16_t>(changes_.rects[rect].x + changes_.rects[rect].width);
            }
        }
        return spans;
    }

    // The held picture becomes the next frame, when it differs from the screen anywhere; the
    // frame taken before it is written now that its delay is known.
    void take_frame() {
        holding_ = false;
        std::array<PackedColour, palette_size> colour{};
        for (int i = 0; i < palette_size; ++i) {
            colour[i] = pack(colours_[i]);
        }
        const RowSpans spans = changed_rows();
        changes_ = PictureChanges{};

        // The box round the pixels that differ, how many differ, and which entries they show.
        int left = display_width, right = -1, top = display_height, bottom = -1;
        int64_t differing = 0;
        unsigned entries_used = 0;
        for (int y = 0; y < display_height; ++y) {
            const uint8_t* source = &mirror_[size_t{screen_width} * source_row(y, height_)];
            const PackedColour* screen = &screen_[size_t{display_width} * y];
            int first = -1, last = -1;
            for (int x = spans.low[y]; x < spans.high[y]; ++x) {
                const uint8_t entry = source[x] & (palette_size - 1);
                if (colour[entry] != screen[x]) {
                    first = first < 0 ? x : first;
                    last = x;
                    ++differing;
                    entries_used |= 1u << entry;
                }
            }
            if (first >= 0) {
                left = std::min(left, first);
                right = std::max(right, last);
                top = std::min(top, y);
                bottom = y;
            }
        }
        if (differing == 0) {
            return;  // the screen already shows it: the frame before it is shown on
        }

        FrameImage frame;
        frame.left = left;
        frame.top = top;
        frame.width = right - left + 1;
        frame.height = bottom - top + 1;
        frame.slot = held_slot_;
        const bool transparency = differing < int64_t{frame.width} * frame.height;
        std::array<GifPixelType, palette_size> index{};
        choose_colours(colour, entries_used, transparency, frame, index);

        // Each pixel that did not change is either: the transparent index, or its own colour
        // where the frame's table has it. Which is chosen once all of them are known.
        const std::vector<PackedColour>& table =
            frame.local_colours.empty() ? global_colours_ : frame.local_colours;
        std::array<uint8_t, palette_size> unchanged{};
        for (int entry = 0; entry < palette_size; ++entry) {
            unchanged[entry] = either(table, colour[entry]);
        }
        PackedColour last_colour = nothing_shown;
        uint8_t last_either = either_transparent;
        frame.indices.resize(static_cast<size_t>(frame.width) * frame.height);
        GifPixelType* out = frame.indices.data();
        for (int y = top; y <= bottom; ++y) {
            const uint8_t* source = &mirror_[size_t{screen_width} * source_row(y, height_)];
            PackedColour* screen = &screen_[size_t{display_width} * y];
            const int low = std::clamp<int>(spans.low[y], left, right + 1);
            const int high = std::clamp<int>(spans.high[y], low, right + 1);
            const auto outside = [&](int from, int to) {
                for (int x = from; x < to; ++x) {
                    if (screen[x] != last_colour) {
                        last_colour = screen[x];
                        last_either = either(table, last_colour);
                    }
                    *out++ = last_either;
                }
            };
            outside(left, low);
            for (int x = low; x < high; ++x) {
                const uint8_t entry = source[x] & (palette_size - 1);
                if (colour[entry] != screen[x]) {
                    screen[x] = colour[entry];
                    *out++ = index[entry];
                } else {
                    *out++ = unchanged[entry];
                }
            }
            outside(high, right + 1);
        }
        if (frame.transparent_index != NO_TRANSPARENT_COLOR) {
            const int bits = frame.local_colours.empty() ? table_bits(global_colours_.size() + 1)
                                                         : table_bits(frame.local_colours.size());
            chooser_.choose(frame.indices, bits,
                            static_cast<GifPixelType>(frame.transparent_index));
        }

        if (frame_.slot >= 0) {
            write_frame(slot_start_hundredths(frame.slot, settings_.frames_per_second) -
                        slot_start_hundredths(frame_.slot, settings_.frames_per_second));
        }
        frame_ = std::move(frame);
    }

    // The recording's own table when it has every colour the frame shows and, where the frame
    // needs one, an entry none of them uses for the transparent index; else a table of the
    // frame's own colours. index says, for each palette entry the frame shows, its GIF index.
    void choose_colours(const std::array<PackedColour, palette_size>& colour, unsigned entries_used,
                        bool transparency, FrameImage& frame,
                        std::array<GifPixelType, palette_size>& index) {
        if (global_colours_.empty()) {
            // The first frame's palette, each colour once, is the recording's own table, with an
            // entry to spare for the transparent index of the frames that show all of them.
            for (const PackedColour shown : colour) {
                if (std::find(global_colours_.begin(), global_colours_.end(), shown) ==
                    global_colours_.end()) {
                    global_colours_.push_back(shown);
                }
            }
        }
        const size_t global_entries = size_t{1} << table_bits(global_colours_.size() + 1);
        uint32_t taken = 0;  // global entries the frame's pixels use (at most 16 of them)
        bool global = true;
        for (int entry = 0; entry < palette_size && global; ++entry) {
            if ((entries_used & (1u << entry)) == 0) {
                continue;
            }
            const auto found =
                std::find(global_colours_.begin(), global_colours_.end(), colour[entry]);
            global = found != global_colours_.end();
            if (global) {
                index[entry] = static_cast<GifPixelType>(found - global_colours_.begin());
                taken |= 1u << index[entry];
            }
        }
        if (global && transparency) {
            for (size_t spare = 0; spare < global_entries && spare < 32; ++spare) {
                if ((taken & (1u << spare)) == 0) {
                    frame.transparent_index = static_cast<int>(spare);
                    break;
                }
            }
            global = frame.transparent_index != NO_TRANSPARENT_COLOR;
        }
        if (global) {
            return;
        }
        frame.transparent_index = NO_TRANSPARENT_COLOR;
        for (int entry = 0; entry < palette_size; ++entry) {
            if ((entries_used & (1u << entry)) == 0) {
                continue;
            }
            auto found =
                std::find(frame.local_colours.begin(), frame.local_colours.end(), colour[entry]);
            index[entry] = static_cast<GifPixelType>(found - frame.local_colours.begin());
            if (found == frame.local_colours.end()) {
                frame.local_colours.push_back(colour[entry]);
            }
        }
        if (transparency) {
            frame.transparent_index = static_cast<int>(frame.local_colours.size());
            frame.local_colours.push_back(0);
        }
    }

    // Writes the frame taken last, shown for delay hundredths of a second; a delay too long for
    // one frame goes on in frames of one transparent pixel.
    void write_frame(int64_t delay) {
        if (failed_ || stopped_ || (gif_ == nullptr && !start_gif())) {
            return;
        }
        const int64_t first = first_delay_part(delay);
        put_image(frame_, static_cast<int>(first));
        frame_.slot = -1;
        for (int64_t rest = delay - first; rest > 0 && !stopped_ && !failed_;) {
            const int64_t part = first_delay_part(rest);
            FrameImage carry;
            carry.width = carry.height = 1;
            carry.transparent_index = 0;
            carry.local_colours = {0, 0};
            carry.indices = {0};
            put_image(carry, static_cast<int>(part));
            rest -= part;
        }
    }

    // giflib masks the indices in place as it compresses them, hence not const.
    void put_image(FrameImage& frame, int delay) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = frame.transparent_index;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ColorMapObject* local =
            frame.local_colours.empty() ? nullptr : make_colour_map(frame.local_colours);
        // giflib keeps the last image's table and would not free it when the next has none.
        if (gif_->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif_->Image.ColorMap);
            gif_->Image.ColorMap = nullptr;
        }
        // giflib starts an image's codes one bit wider than its table's indices. A frame on the
        // recording's own table whose indices are all low is compressed as if that table were
        // only as long as they need, so that its codes start narrower: the table in the file is
        // written already and stays as it is, and decoders take the width codes start at from
        // the byte that comes with each image.
        ColorMapObject* const global = gif_->SColorMap;
        ColorMapObject* narrow = nullptr;
        if (local == nullptr && !frame.indices.empty()) {
            const int highest = *std::max_element(frame.indices.begin(), frame.indices.end());
            const int bits = std::max(table_bits(static_cast<size_t>(highest) + 1), 2);
            if (bits < global->BitsPerPixel) {
                narrow = make_colour_map(std::vector<PackedColour>(size_t{1} << bits, 0));
                gif_->SColorMap = narrow;
            }
        }
        const bool put =
            EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
            EGifPutImageDesc(gif_, frame.left, frame.top, frame.width, frame.height, false,
                             local) == GIF_OK &&
            EGifPutLine(gif_, frame.indices.data(), frame.width * frame.height) == GIF_OK;
        gif_->SColorMap = global;
        GifFreeMapObject(narrow);
        GifFreeMapObject(local);
        if (!put) {
            fail(GifErrorString(gif_->Error));
            return;
        }
        // One byte more for the trailer that ends the file.
        if (written_bytes_ + static_cast<int64_t>(buffer_.size()) + 1 > settings_.limit_bytes) {
            buffer_.clear();
            stopped_ = true;
            const int64_t megabyte = 1'000'000;
            settings_.say("recording '" + settings_.path + "' reached its size limit of " +
                          (settings_.limit_bytes % megabyte == 0
                               ? std::to_string(settings_.limit_bytes / megabyte) + " MB"
                               : std::to_string(settings_.limit_bytes) + " bytes") +
                          "; no more frames are added");
            return;
        }
        write_out();
    }

    // The file, the screen's description with the recording's table, and the endless loop.
    bool start_gif() {
        std::string reason;
        if (!file_.open(settings_.path, reason)) {
            fail(reason.c_str());
            return false;
        }
        int gif_error = 0;
        gif_ = EGifOpen(this, append_output, &gif_error);
        if (gif_ == nullptr) {
            fail(GifErrorString(gif_error));
            return false;
        }
        EGifSetGifVersion(gif_, true);
        ColorMapObject* colours = make_colour_map(global_colours_, 1);
        const bool described =
            EGifPutScreenDesc(gif_, display_width, display_height, 8, 0, colours) == GIF_OK;
        GifFreeMapObject(colours);
        // NETSCAPE2.0's loop count, 0: for ever.
        static constexpr GifByteType application[] = "NETSCAPE2.0";
        static constexpr GifByteType loop[] = {1, 0, 0};
        const bool looped =
            described && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
            EGifPutExtensionBlock(gif_, sizeof application - 1, application) == GIF_OK &&
            EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_OK &&
            EGifPutExtensionTrailer(gif_) == GIF_OK;
        if (!looped) {
            fail(GifErrorString(gif_->Error));
            return false;
        }
        write_out();
        return !failed_;
    }

    static int append_output(GifFileType* gif, const GifByteType* bytes, int count) {
        auto* recording = static_cast<GifRecording*>(gif->UserData);
        recording->buffer_.insert(recording->buffer_.end(), bytes, bytes + count);
        return count;
    }

    // What giflib has made since the last call goes into the file.
    void write_out() {
        if (!buffer_.empty() && !failed_ &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_.stream()) != buffer_.size()) {
            fail(std::strerror(errno));
        }
        written_bytes_ += static_cast<int64_t>(buffer_.size());
        buffer_.clear();
    }

    void fail(const char* reason) {
        if (!failed_) {
            failed_ = true;
            reason_ = reason != nullptr ? reason : "giflib could not make it";
        }
    }

    void close_gif() {
        if (gif_ != nullptr) {
            EGifCloseFile(gif_, nullptr);
            gif_ = nullptr;
        }
    }

    RecordingSettings settings_;
    // The framebuffer as the latest picture showed it, palette indices row by row.
    std::vector<uint8_t> mirror_;
    int height_ = 0;
    std::array<Rgb, palette_size> colours_{};
    // Where the pictures held since the last frame taken changed.
    PictureChanges changes_;
    bool holding_ = false;
    bool shown_any_ = false;
    int64_t held_slot_ = 0;
    // What the frames taken so far leave on the 640 x 480 screen.
    std::vector<PackedColour> screen_;
    std::vector<PackedColour> global_colours_;
    FrameImage frame_;
    TransparencyChooser chooser_;

    OutputFile file_;
    GifFileType* gif_ = nullptr;
    std::vector<GifByteType> buffer_;
    int64_t written_bytes_ = 0;
    // At the size limit: the file ends with the frames written so far.
    bool stopped_ = false;
    bool failed_ = false;
    std::string reason_;
};

}  // namespace

std::unique_ptr<PictureObserver> make_recording_observer(RecordingSettings settings) {
    return std::make_unique<GifRecording>(std::move(settings));
}

}  // namespace platform
