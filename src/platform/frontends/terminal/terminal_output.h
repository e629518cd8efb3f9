// Writing to the terminal without ever waiting on it while the program runs. (The sequences that
// give it back go through the host's write_fully, which waits for a slow terminal.)
#pragma once

#include <cstddef>
#include <string>

namespace platform::terminal {

// The pictures' way to the terminal, on a non-blocking descriptor: what the terminal does not
// take at once waits here and goes out as it makes room, and the next picture is not encoded
// until it has. So output never piles up; a slow terminal just sees fewer pictures.
class TerminalOutput {
  public:
    void attach(int descriptor) { descriptor_ = descriptor; }
    int descriptor() const { return descriptor_; }

    // Writes bytes, as many as the terminal takes now; the rest waits. Behind what already
    // waits when something does, so that nothing is ever cut into.
    void send(const char* bytes, size_t size);
    void send(const std::string& bytes) { send(bytes.data(), bytes.size()); }
    // Writes more of what waits. True when nothing waits any more.
    bool flush();
    bool busy() const { return sent_ < pending_.size(); }
    // Forgets what waits: the screen it was meant for is about to go.
    void drop();

  private:
    int descriptor_ = -1;
    std::string pending_;
    size_t sent_ = 0;
};

}  // namespace platform::terminal
