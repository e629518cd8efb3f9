// wirescape: endless 3D wireframe scenes in perspective, until a key is pressed.
#include "driver/main_cycle.h"
#include "platform/start.h"

int main(int argc, char** argv) {
    // The emulated PC comes first: its options are taken out of the command line, and what is
    // left becomes the program's command tail.
    platform::start(argc, argv);
    run_demonstration();
}
