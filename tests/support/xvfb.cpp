#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace test_support {

Xvfb::Xvfb(int width, int height, bool every_user, bool stays_gone) {
    if (!stays_gone) {
        launch(width, height, every_user, -1);
        return;
    }
    // Numbers from 500 up, spread by process so that tests side by side rarely try the same;
    // one taken already makes that server end at once, and the next is tried.
    const int first = 500 + static_cast<int>(getpid() % 2000) * 8;
    for (int number = first; number < first + 64; ++number) {
        if (launch(width, height, every_user, number)) {
            return;
        }
    }
}

bool Xvfb::launch(int width, int height, bool every_user, int number) {
    // Only the end the server writes to is handed on to it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0 || fcntl(report[1], F_SETFD, 0) != 0) {
        return false;
    }
    Launch launch;
    launch.program = "Xvfb";
    if (number >= 0) {
        launch.arguments.push_back(":" + std::to_string(number));
    }
    for (const std::string& argument :
         {std::string("-displayfd"), std::to_string(report[1]), std::string("-screen"),
          std::string("0"), std::to_string(width) + "x" + std::to_string(height) + "x24",
          std::string("-nolisten"), std::string("tcp")}) {
        launch.arguments.push_back(argument);
    }
    if (every_user) {
        launch.arguments.push_back("-ac");
    }
    server_ = std::make_unique<Process>(launch);
    close(report[1]);
    // The server writes its display number once it is ready for clients; one that cannot have
    // its number ends, and the pipe closes unwritten.
    pollfd ready{report[0], POLLIN, 0};
    std::string written;
    while (server_->pid() > 0 && poll(&ready, 1, 10000) == 1) {
        char byte = 0;
        if (read(report[0], &byte, 1) != 1 || byte == '\n') {
            break;
        }
        written += byte;
    }
    close(report[0]);
    if (written.empty()) {
        server_.reset();
        return false;
    }
    display_ = ":" + written;
    return true;
}

void Xvfb::stop() {
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait_to_end();
    }
}

}  // namespace test_support
