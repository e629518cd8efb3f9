// The X library, the one SDL loads (libX11.so.6), reached by name, so that nothing of X is
// linked in and a build runs where there is no X at all.
#pragma once

#include <dlfcn.h>

namespace platform::window {

// Loaded on the first call and kept for the process's life: SDL loads the same one, and the X
// library is not made to be unloaded and loaded again. nullptr where there is none.
inline void* x_library() {
    static void* const library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    return library;
}

// One of its functions, as its declaration in the X headers types it; nullptr where it or the
// library is missing.
template <typename Function>
Function x_function(const char* name) {
    void* library = x_library();
    return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

}  // namespace platform::window
