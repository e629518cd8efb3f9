// The time of day for the two clocks, from the BIOS tick count the pacing already reads: no
// separate clock service is asked. The hours, minutes and seconds keep their fractions, so the
// analog hands turn smoothly and the digital colons can blink by the half second.

#include <cmath>

#include "driver/scene_model.h"
#include "scenes/scenes.h"

namespace {

// The timer counts 1193180 Hz / 65536 ticks a second; all three rates are exact doubles.
constexpr double ticks_per_second = 1193180.0 / 65536.0;
constexpr double ticks_per_minute = ticks_per_second * 60.0;
constexpr double ticks_per_hour = ticks_per_second * 3600.0;

static_assert(ticks_per_hour == 65543.3349609375);
static_assert(ticks_per_minute == 1092.388916015625);
static_assert(ticks_per_second == 18.20648193359375);

}  // namespace

void read_time_of_day() {
    double ticks = last_ticks;
    clock_hours = ticks / ticks_per_hour;
    ticks -= std::floor(clock_hours) * ticks_per_hour;
    clock_minutes = ticks / ticks_per_minute;
    ticks -= std::floor(clock_minutes) * ticks_per_minute;
    clock_seconds = ticks / ticks_per_second;
}
