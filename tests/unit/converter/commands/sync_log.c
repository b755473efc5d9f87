/* Preloaded into the converter by other_runs_test: appends to the file VELMORA_CALL_LOG
 * one line for each file synced to disk ("sync PATH") and each rename ("rename FROM TO"),
 * in the order the program makes them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void logLine(const char* what, const char* a, const char* b) {
    const char* log = getenv("VELMORA_CALL_LOG");
    if (!log) return;
    FILE* f = fopen(log, "a");
    if (!f) return;
    fprintf(f, "%s %s%s%s\n", what, a, b ? " " : "", b ? b : "");
    fclose(f);
}

static void logSync(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = 0;
    logLine("sync", path, NULL);
}

int fsync(int fd) {
    static int (*next)(int) = NULL;
    if (!next) next = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    logSync(fd);
    return next(fd);
}

int fdatasync(int fd) {
    static int (*next)(int) = NULL;
    if (!next) next = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    logSync(fd);
    return next(fd);
}

int rename(const char* from, const char* to) {
    static int (*next)(const char*, const char*) = NULL;
    if (!next) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    logLine("rename", from, to);
    return next(from, to);
}
