// The demonstration's random numbers: 0 to 32767, the same sequence on every platform for a
// given seed. Every random choice in the program is random_number() % n, drawn in a fixed order.
#pragma once

#include <cstdint>
#include <functional>

// Called once by main, from the calendar time (or the --seed the emulated PC was given).
void seed_random(uint32_t seed);

// Called by the main cycle, the builders, the motion modes, the palette effects and the box fan
// animator. Returns the next number, 0 to 32767.
int random_number();

// Tests replace the generator to script exact draws; an empty function restores the generator.
void set_random_source(std::function<int()> source);
