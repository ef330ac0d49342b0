// Watches the screen from the moment a program is started until its window shows a page:
// starts the command, waits for its first top-level window (or the first with a given
// WM_WINDOW_ROLE) to map, then reads the window's pixels from the screen every few
// milliseconds. Each time what the window shows changes, one line is printed:
//
//   frame <ms since exec> corners=<rrggbb,...> background=<n> grey=<n> mark=<n> other=<n>
//
// counting a grid of points in the window: the page's background colour, the toolkit's grey,
// the page's mark colour and anything else. It stops once the mark colour has shown for
// --settle ms, or at --timeout, and prints
//
//   mapped <ms>  painted <ms|none>  wrong_frames <n>  pid <pid of the command>
//
// A "wrong" frame is one after the map in which a corner shows neither the page's background
// nor (before it) nothing at all. The command keeps running: the caller ends it.
//
// Usage: first_frames [--role ROLE] [--background RRGGBB] [--mark RRGGBB] [--timeout S]
//                     [--settle MS] [--shots DIR] [--log FILE] [--any-corners] -- COMMAND [ARGS...]
// --any-corners: the page counts as painted once its mark shows, whatever the corners show
// (for a program with a toolbar of its own).
// Build: cc -O2 -o first_frames first_frames.c -lX11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

enum { GRID = 15, MAX_SHOTS = 12 };

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static unsigned parse_rgb(const char* text) { return (unsigned)strtoul(text, NULL, 16) & 0xffffff; }

static int near(unsigned a, unsigned b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        int d = (int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff);
        if (d < -tolerance || d > tolerance) return 0;
    }
    return 1;
}

static int ignore_errors(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

static int has_role(Display* display, Window window, Atom role_atom, const char* role) {
    if (role == NULL) return 1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    int found = 0;
    if (XGetWindowProperty(display, window, role_atom, 0, 256, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != NULL) {
        found = format == 8 && strlen(role) == count && memcmp(data, role, count) == 0;
        XFree(data);
    }
    return found;
}

static void save_shot(XImage* image, const char* folder, int number, double ms) {
    char path[4096];
    snprintf(path, sizeof path, "%s/frame-%02d-%06.1fms.ppm", folder, number, ms);
    FILE* file = fopen(path, "wb");
    if (file == NULL) return;
    fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            unsigned char rgb[3] = {(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff};
            fwrite(rgb, 1, 3, file);
        }
    }
    fclose(file);
}

int main(int argc, char** argv) {
    const char* role = NULL;
    const char* shots = NULL;
    const char* child_log = "/dev/null";
    unsigned background = 0x1b1c22, grey = 0xf6f5f4, mark = 0x4b55ec;
    double timeout = 20000, settle = 300;
    int first = 1;
    int check_corners = 1;
    for (; first < argc; ++first) {
        if (strcmp(argv[first], "--") == 0) { ++first; break; }
        if (strcmp(argv[first], "--any-corners") == 0) { check_corners = 0; continue; }
        if (first + 1 >= argc) { fprintf(stderr, "missing value for %s\n", argv[first]); return 2; }
        if (strcmp(argv[first], "--role") == 0) role = argv[++first];
        else if (strcmp(argv[first], "--background") == 0) background = parse_rgb(argv[++first]);
        else if (strcmp(argv[first], "--mark") == 0) mark = parse_rgb(argv[++first]);
        else if (strcmp(argv[first], "--timeout") == 0) timeout = atof(argv[++first]) * 1000;
        else if (strcmp(argv[first], "--settle") == 0) settle = atof(argv[++first]);
        else if (strcmp(argv[first], "--shots") == 0) shots = argv[++first];
        else if (strcmp(argv[first], "--log") == 0) child_log = argv[++first];
        else { fprintf(stderr, "unknown option %s\n", argv[first]); return 2; }
    }
    if (first >= argc) { fprintf(stderr, "no command given\n"); return 2; }

    Display* display = XOpenDisplay(NULL);
    if (display == NULL) { fprintf(stderr, "cannot open the display\n"); return 2; }
    XSetErrorHandler(ignore_errors);
    Window root = DefaultRootWindow(display);
    Atom role_atom = XInternAtom(display, "WM_WINDOW_ROLE", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = now_ms();
    pid_t child = fork();
    if (child < 0) { perror("fork"); return 2; }
    if (child == 0) {
        // The command's output must not hold the caller's pipe open after this program ends.
        int quiet = open(child_log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
            close(quiet);
        }
        execvp(argv[first], argv + first);
        perror("exec");
        _exit(127);
    }

    Window watched = 0;
    double mapped = -1, painted = -1;
    int wrong = 0, shot_count = 0;
    char last[256] = "";
    const int fd = ConnectionNumber(display);
    while (now_ms() - start < timeout) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (watched == 0 && event.type == MapNotify && !event.xmap.override_redirect &&
                has_role(display, event.xmap.window, role_atom, role)) {
                watched = event.xmap.window;
                mapped = now_ms() - start;
            }
        }
        if (watched == 0) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            struct timeval wait = {0, 2000};
            select(fd + 1, &readable, NULL, NULL, &wait);
            continue;
        }
        XWindowAttributes attributes;
        int x, y;
        Window ignored;
        if (!XGetWindowAttributes(display, watched, &attributes) ||
            !XTranslateCoordinates(display, watched, root, 0, 0, &x, &y, &ignored))
            break;
        const double at = now_ms() - start;
        XImage* image = XGetImage(display, root, x, y, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image == NULL) break;
        const int inset = 3;
        const int cx[4] = {inset, image->width - 1 - inset, inset, image->width - 1 - inset};
        const int cy[4] = {inset, inset, image->height - 1 - inset, image->height - 1 - inset};
        char corners[64] = "";
        int corners_background = 1;
        for (int i = 0; i < 4; ++i) {
            unsigned pixel = XGetPixel(image, cx[i], cy[i]) & 0xffffff;
            char part[16];
            snprintf(part, sizeof part, "%s%06x", i ? "," : "", pixel);
            strcat(corners, part);
            if (!near(pixel, background, 2)) corners_background = 0;
        }
        int counts[4] = {0, 0, 0, 0};  // background, grey, mark, other
        for (int gy = 0; gy < GRID; ++gy) {
            for (int gx = 0; gx < GRID; ++gx) {
                unsigned pixel = XGetPixel(image, (gx * 2 + 1) * image->width / (GRID * 2),
                                           (gy * 2 + 1) * image->height / (GRID * 2)) & 0xffffff;
                counts[near(pixel, background, 2) ? 0 : near(pixel, grey, 2) ? 1 : near(pixel, mark, 8) ? 2 : 3]++;
            }
        }
        char line[256];
        snprintf(line, sizeof line, "corners=%s background=%d grey=%d mark=%d other=%d", corners, counts[0], counts[1],
                 counts[2], counts[3]);
        if (strcmp(line, last) != 0) {
            printf("frame %.1f %s\n", at, line);
            fflush(stdout);
            strcpy(last, line);
            if (!corners_background) ++wrong;
            if (shots != NULL && shot_count < MAX_SHOTS) save_shot(image, shots, shot_count++, at);
        }
        XDestroyImage(image);
        if (painted < 0 && counts[2] > 0 && (corners_background || !check_corners)) painted = at;
        if (painted >= 0 && at - painted >= settle) break;
        usleep(2000);
    }
    printf("mapped %.1f painted ", mapped);
    if (painted >= 0) printf("%.1f", painted); else printf("none");
    printf(" wrong_frames %d pid %d exec_clock %.1f\n", wrong, (int)child, start);
    XCloseDisplay(display);
    return painted >= 0 ? 0 : 1;
}
