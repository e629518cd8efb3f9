#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace test_support {

Xvfb::Xvfb(int width, int height, bool every_user) {
    // Only the end the server writes to is handed on to it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0 || fcntl(report[1], F_SETFD, 0) != 0) {
        return;
    }
    Launch launch;
    launch.program = "Xvfb";
    launch.arguments = {"-displayfd",
                        std::to_string(report[1]),
                        "-screen",
                        "0",
                        std::to_string(width) + "x" + std::to_string(height) + "x24",
                        "-nolisten",
                        "tcp"};
    if (every_user) {
        launch.arguments.push_back("-ac");
    }
    server_ = std::make_unique<Process>(launch);
    close(report[1]);
    // The server writes its display number once it is ready for clients.
    pollfd ready{report[0], POLLIN, 0};
    std::string number;
    while (server_->pid() > 0 && poll(&ready, 1, 10000) == 1) {
        char byte = 0;
        if (read(report[0], &byte, 1) != 1 || byte == '\n') {
            break;
        }
        number += byte;
    }
    close(report[0]);
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

void Xvfb::stop() {
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait_to_end();
    }
}

}  // namespace test_support
