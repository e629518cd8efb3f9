/*
 * Turns the scene by changing the shared angles between frames until frame_step returns 0. Each
 * mode draws its random numbers before its loop, then reads angle_step afresh after every frame,
 * so the first frame shows the starting angles untouched.
 */
#include "motion/motion.h"

#include <cmath>
#include <cstdint>

#include "driver/random.h"
#include "driver/scene_model.h"
#include "render/frame_step.h"

namespace {

// The steepest a pulse gets: 25 / 5 = five degrees per frame.
constexpr double pulse_cap = 25.0;

// Never 0, so callers divide by it unchecked; a draw of 32767 leaves remainder 1 and gives 2.
int16_t random_divisor() {
    return static_cast<int16_t>(random_number() % 3 + 1);
}

}  // namespace

void motion_steady() {
    int16_t divisor_x = random_divisor();
    int16_t divisor_y = random_divisor();
    int16_t divisor_z = random_divisor();
    // The signs are drawn after all three divisors; another order would give a different scene for
    // the same seed.
    if (random_number() % 2 == 1)
        divisor_x = static_cast<int16_t>(-divisor_x);
    if (random_number() % 2 == 1)
        divisor_y = static_cast<int16_t>(-divisor_y);
    if (random_number() % 2 == 1)
        divisor_z = static_cast<int16_t>(-divisor_z);
    double dx = divisor_x, dy = divisor_y, dz = divisor_z;
    while (frame_step(1) != 0) {
        angle_x += angle_step / dx;
        angle_y += angle_step / dy;
        angle_z += angle_step / dz;
    }
}

// The phases follow the clock, but the turn is added per frame: a faster display turns faster.
void motion_sway() {
    // Starting a third of a turn apart keeps the three axes from stopping together.
    double phase_x = 0.0, phase_y = two_thirds_pi, phase_z = four_thirds_pi;
    while (frame_step(1) != 0) {
        phase_x += angle_step;
        phase_y += angle_step;
        phase_z += angle_step;
        angle_x += std::sin(phase_x) * degree;
        angle_y += std::sin(phase_y) * degree;
        angle_z += std::sin(phase_z) * degree;
    }
}

namespace {

// The tangent repeats every half turn and grows without bound near a quarter turn, hence the cap,
// reached at about 87.7 degrees. At 45 degrees the result is a fifth of a degree.
double pulse_turn(double phase) {
    double rate = std::fabs(std::tan(phase));
    if (rate >= pulse_cap) {
        rate = pulse_cap;
    }
    return rate * degree / 5.0;
}

}  // namespace

void motion_pulse() {
    int16_t divisor_x = random_divisor();
    int16_t divisor_y = random_divisor();
    int16_t divisor_z = random_divisor();
    double dx = divisor_x, dy = divisor_y, dz = divisor_z;
    double phase_x = 0.0, phase_y = two_thirds_pi, phase_z = four_thirds_pi;
    while (frame_step(1) != 0) {
        // The divisor stretches the time between pulses, not their height: at one degree per
        // frame, 3 gives a pulse every 540 frames.
        phase_x += angle_step / dx;
        phase_y += angle_step / dy;
        phase_z += angle_step / dz;
        angle_x += pulse_turn(phase_x);
        angle_y += pulse_turn(phase_y);
        angle_z += pulse_turn(phase_z);
    }
}
