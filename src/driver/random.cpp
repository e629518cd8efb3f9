#include "driver/random.h"

#include <utility>

namespace {

// The linear congruential generator that C's own reference implementation of rand() used: it
// yields 15-bit numbers and is defined the same way everywhere, unlike the host's rand().
uint32_t generator_state = 1;

std::function<int()> scripted_source;

}  // namespace

void seed_random(uint32_t seed) {
    generator_state = seed;
}

int random_number() {
    if (scripted_source) {
        return scripted_source();
    }
    generator_state = generator_state * 1103515245u + 12345u;
    return static_cast<int>((generator_state / 65536u) % 32768u);
}

void set_random_source(std::function<int()> source) {
    scripted_source = std::move(source);
}
