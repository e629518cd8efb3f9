// wirescape: endless 3D wireframe scenes in perspective, until a key is pressed.
#include "driver/main_cycle.h"
#include "driver/random.h"
#include "platform/services.h"
#include "platform/start.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    // The emulated PC comes first: its options are taken out of the command line, and what is
    // left becomes the program's command tail.
    platform::start(argc, argv);

    prepare_angle_constants();
    seed_random(read_calendar_time());
    parse_switches();
    setup_display();
    for (;;) {
        run_scene_pass();
    }
}
