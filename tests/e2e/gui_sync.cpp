// gui_sync: waits until the program that owns a top-level window of class CLASS has
// finished what its UI thread is doing, by sending that window a message that does
// nothing (WM_NULL). The answer comes when the thread next takes messages: once a handler
// has returned to the message loop, or from inside a modal loop (a box it opened, which
// the test then sees). Exit 0 when answered, 1 when there is no such window, 2 for wrong
// arguments, 3 when there is no answer within a minute.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_sync CLASS\n");
        return 2;
    }
    HWND window = FindWindowA(argv[1], nullptr);
    if (!window) return 1;
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result) ? 0 : 3;
}
