/* Preloaded into the converter by its tests, to make something happen at the moment the
 * program opens the file named by VELMORA_HOOK_PATH:
 *  - VELMORA_SWAP_FROM: the second time, that file is first renamed over it, as another
 *    run finishing its image at that moment would. A converter that looks at OUTPUT
 *    through one handle and empties it through another then empties that image.
 *  - VELMORA_HOOK_SIGNAL (a number): the first time, the program gets that signal first,
 *    as from a user who pressed Ctrl-C the moment it started. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static int opens = 0;

static void maybeSwap(const char* path) {
    const char* target = getenv("VELMORA_HOOK_PATH");
    if (!target || strcmp(path, target) != 0) return;
    ++opens;
    const char* from = getenv("VELMORA_SWAP_FROM");
    const char* signal = getenv("VELMORA_HOOK_SIGNAL");
    if (from && opens == 2) rename(from, target);
    if (signal && opens == 1) raise(atoi(signal));
}

#define FORWARD(name, ...)                                               \
    static int (*next)(__VA_ARGS__) = NULL;                              \
    if (!next) next = (int (*)(__VA_ARGS__))dlsym(RTLD_NEXT, name);

int open(const char* path, int flags, ...) {
    va_list a;
    va_start(a, flags);
    const mode_t mode = (mode_t)va_arg(a, int);
    va_end(a);
    maybeSwap(path);
    FORWARD("open", const char*, int, ...)
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list a;
    va_start(a, flags);
    const mode_t mode = (mode_t)va_arg(a, int);
    va_end(a);
    maybeSwap(path);
    FORWARD("open64", const char*, int, ...)
    return next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list a;
    va_start(a, flags);
    const mode_t mode = (mode_t)va_arg(a, int);
    va_end(a);
    maybeSwap(path);
    FORWARD("openat", int, const char*, int, ...)
    return next(dir, path, flags, mode);
}
