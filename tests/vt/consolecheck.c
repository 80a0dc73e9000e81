/* consolecheck: /init of the throw-away VM in which glyfdesk runs on a real Linux
 * virtual console (tty1). Adapted from the project's shared VM recipe (recipes/vt,
 * fontcheck.c): same mounts, KDFONTOP reads, TIOCSTI keys and tty1 reopening.
 *
 * The console first gets a font and Unicode map of the checker's own (8x14, 512
 * glyphs), so every change is seen. Then glyfdesk runs several times in /work:
 *   1. the built-in font on the console at start, the code page 437 map, the screen's
 *      glyph codes; a 16-row, an 18-row (the cells grow) and an 8-row font (in those
 *      cells) loaded from the list (glyph-0 mark included); F2; F10 gives back the
 *      checker's font and map;
 *   2. to 5. SIGTERM, SIGHUP, Ctrl+C, SIGSEGV (the crash path): font and map given back;
 *   6. GLYFDESK_CONSOLE=off: the console is left alone;
 *   7. as nobody without tty1 as its controlling terminal, so that the console
 *      refuses: one message on standard error, the console untouched, a normal end.
 * Last, glyfpsf's PSF fonts of code pages 866 and 852, loaded with kbd's setfont, show
 * each character of the code page with its code's glyph (expect_code_page).
 * Prints PASS/FAIL lines and "CONSOLECHECK RESULT: PASS|FAIL" on the serial line,
 * then powers the VM off. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAXBYTES (512 * 32 * 4)
#define WAIT_SECONDS 40 /* software emulation on a busy machine is slow */

struct font {
    unsigned width, height, count;
    unsigned char data[MAXBYTES]; /* 32 bytes a glyph, as KDFONTOP keeps them */
};

static int failures;
static int tty = -1;
static struct font own, builtin, loaded16, loaded18, loaded8, got;

static void result(int ok, const char *what, const char *detail)
{
    printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", what, detail[0] ? ": " : "", detail);
    if (!ok) failures++;
}

static void nap(void)
{
    struct timespec t = { 0, 100 * 1000 * 1000 };
    nanosleep(&t, NULL);
}

static int get_font(struct font *f)
{
    struct console_font_op op = { KD_FONT_OP_GET, 0, 32, 32, 512, f->data };
    memset(f->data, 0, sizeof f->data);
    if (ioctl(tty, KDFONTOP, &op) != 0) return -1;
    f->width = op.width; f->height = op.height; f->count = op.charcount;
    return 0;
}

/* Compares what the console shows (rows up to the height of each glyph). */
static int same_font(const struct font *a, const struct font *b, char *detail, size_t size)
{
    if (a->width != b->width || a->height != b->height || a->count != b->count) {
        snprintf(detail, size, "console %ux%u x%u, expected %ux%u x%u", a->width, a->height, a->count,
                 b->width, b->height, b->count);
        return 0;
    }
    for (unsigned c = 0; c < a->count; c++)
        if (memcmp(a->data + 32 * c, b->data + 32 * c, a->height)) {
            snprintf(detail, size, "glyph %u differs", c);
            return 0;
        }
    return 1;
}

/* Waits for the console font to become *want. */
static void expect_font(const struct font *want, const char *what)
{
    char detail[128] = "KD_FONT_OP_GET failed";
    for (int i = 0; i < WAIT_SECONDS * 10; i++, nap())
        if (get_font(&got) == 0 && same_font(&got, want, detail, sizeof detail)) {
            detail[0] = 0;
            break;
        }
    result(!detail[0], what, detail);
}

static int compare_pairs(const void *x, const void *y)
{
    const struct unipair *a = x, *b = y;
    return a->unicode != b->unicode ? a->unicode - b->unicode : a->fontpos - b->fontpos;
}

/* The console's Unicode map, sorted; -1 when it cannot be read. */
static int get_map(struct unipair *pairs, int room)
{
    struct unimapdesc map = { (unsigned short)room, pairs };
    if (ioctl(tty, GIO_UNIMAP, &map) != 0) return -1;
    qsort(pairs, map.entry_ct, sizeof *pairs, compare_pairs);
    return map.entry_ct;
}

static void set_own_font_and_map(void)
{
    static struct unipair pairs[512];
    struct console_font_op op = { KD_FONT_OP_SET, 0, 8, own.height, own.count, own.data };
    struct unimapinit init = { 0, 0, 0 };
    struct unimapdesc map = { 512, pairs };
    for (int c = 0; c < 512; c++) pairs[c] = (struct unipair){ (unsigned short)(0xE000 + c), (unsigned short)c };
    pairs[0x41] = (struct unipair){ 0x41, 300 }; /* 'A' somewhere else than code page 437 puts it */
    qsort(pairs, 512, sizeof *pairs, compare_pairs);
    if (ioctl(tty, KDFONTOP, &op) || ioctl(tty, PIO_UNIMAPCLR, &init) || ioctl(tty, PIO_UNIMAP, &map)) {
        printf("FAIL setting the checker's own font and map: %s\n", strerror(errno));
        failures++;
    }
}

static void expect_own_map(const char *what)
{
    static struct unipair pairs[4096], want[512];
    for (int c = 0; c < 512; c++) want[c] = (struct unipair){ (unsigned short)(0xE000 + c), (unsigned short)c };
    want[0x41] = (struct unipair){ 0x41, 300 };
    qsort(want, 512, sizeof *want, compare_pairs);
    int n = get_map(pairs, 4096);
    char detail[64] = "";
    if (n != 512) snprintf(detail, sizeof detail, "%d entries, expected 512", n);
    result(n == 512 && !memcmp(pairs, want, sizeof want), what, detail);
}

/* The code page 437 map: every code from 1 to 255 exactly once, spot checks. */
/* Waits for the console's map to send each code page 437 character to its code (the
   program loads the map just after the font). */
static void expect_cp437_map(void)
{
    static struct unipair pairs[4096];
    static const struct unipair spots[] = {
        { 0x0020, 32 }, { 0x0041, 65 }, { 0x263A, 1 }, { 0x25C4, 17 }, { 0x2302, 127 }, { 0x00C7, 128 },
        { 0x2591, 176 }, { 0x2554, 201 }, { 0x03B1, 224 }, { 0x00A0, 255 },
    };
    int ok = 0;
    char detail[96] = "";
    for (int tries = 0; !ok && tries < WAIT_SECONDS * 10; tries++, nap()) {
        int n = get_map(pairs, 4096), seen[256] = { 0 };
        ok = n == 255;
        detail[0] = 0;
        for (int i = 0; i < n; i++) {
            if (pairs[i].fontpos > 255 || pairs[i].unicode >= 0xE000) ok = 0;
            else seen[pairs[i].fontpos]++;
        }
        for (int c = 1; c < 256; c++) ok = ok && seen[c] == 1;
        for (unsigned i = 0; i < sizeof spots / sizeof *spots; i++) {
            struct unipair *hit = bsearch(&spots[i], pairs, n > 0 ? n : 0, sizeof *pairs, compare_pairs);
            if (!hit) { snprintf(detail, sizeof detail, "U+%04X does not lead to %u", spots[i].unicode, spots[i].fontpos); ok = 0; }
        }
        if (n != 255 && !detail[0]) snprintf(detail, sizeof detail, "%d entries, expected 255", n);
    }
    result(ok, "the Unicode map sends each code page 437 character to its code", ok ? "" : detail);
}

/* The glyph codes on tty1 (through /dev/vcsa1): the main screen's frame and keys. */
static void expect_screen_codes(void)
{
    static const struct { int row, col; const char *codes; } spots[] = {
        { 3, 39, "\xC9\xCD\xCD" },  /* top left of the keys' double frame */
        { 5, 39, "\xBA\x20\x20\x11\xC4\xD9" }, /* its left side, then the Enter key drawn as 3 glyphs */
        { 20, 51, "GLYFDESK" },
    };
    unsigned char screen[4 + 2 * 80 * 60];
    int ok = 0;
    for (int i = 0; i < WAIT_SECONDS * 10 && !ok; i++, nap()) {
        int fd = open("/dev/vcsa1", O_RDONLY);
        ssize_t n = fd >= 0 ? read(fd, screen, sizeof screen) : -1;
        if (fd >= 0) close(fd);
        if (n < 4 || n < 4 + 2 * screen[0] * screen[1] || screen[0] < 25 || screen[1] != 80) continue;
        ok = 1;
        for (unsigned s = 0; s < sizeof spots / sizeof *spots; s++)
            for (unsigned k = 0; spots[s].codes[k]; k++)
                ok = ok && screen[4 + 2 * (spots[s].row * 80 + spots[s].col + k)] == (unsigned char)spots[s].codes[k];
    }
    result(ok, "the screen's cells hold the code page 437 glyph codes", "");
}

static void keys(const char *bytes)
{
    for (const char *p = bytes; *p; p++)
        if (ioctl(tty, TIOCSTI, p) != 0) { printf("FAIL TIOCSTI: %s\n", strerror(errno)); failures++; return; }
}

/* Starts glyfdesk on tty1 in /work; its standard error goes to /stderr.txt.
 * as_nobody: without tty1 as controlling terminal, under uid 65534. */
static pid_t start(const char *console_setting, int as_nobody)
{
    pid_t p = fork();
    if (p != 0) return p;
    setsid();
    int t = open("/dev/tty1", O_RDWR | (as_nobody ? O_NOCTTY : 0));
    int e = open("/stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(t, 0); dup2(t, 1); dup2(e, 2);
    if (chdir("/work") != 0) _exit(126);
    if (as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    char *env[] = { "TERM=linux", "LANG=C.UTF-8", "HOME=/", "PATH=/", (char *)console_setting, NULL };
    execle("/glyfdesk", "glyfdesk", (char *)NULL, env);
    _exit(127);
}

/* Waits for the program to end; its exit status or 128 + signal, -1 on a timeout. */
static int finish(pid_t p, const char *what, int want)
{
    int status = 0, code = -1;
    char detail[160] = "", err[128] = "";
    for (int i = 0; i < WAIT_SECONDS * 10; i++, nap())
        if (waitpid(p, &status, WNOHANG) == p) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
    if (code < 0) { kill(p, SIGKILL); waitpid(p, &status, 0); }
    /* glyfdesk led its own session on tty1 (run 7 aside): its end hung up our file of tty1. */
    close(tty);
    tty = open("/dev/tty1", O_RDWR | O_NOCTTY);
    FILE *f = fopen("/stderr.txt", "r");
    if (f && fgets(err, sizeof err, f)) err[strcspn(err, "\n")] = 0;
    if (f) fclose(f);
    snprintf(detail, sizeof detail, "exit status %d, expected %d; standard error \"%s\"", code, want, err);
    result(code == want, what, detail);
    return code;
}

/* The console's text rows. */
static unsigned console_rows(void)
{
    struct winsize size = { 0, 0, 0, 0 };
    return ioctl(tty, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
}

/* glyfdesk's standard error holds one line: cells shown cut to fit 25 rows. */
static void expect_cut_note(const char *what)
{
    char text[512] = "";
    FILE *f = fopen("/stderr.txt", "r");
    size_t n = f ? fread(text, 1, sizeof text - 1, f) : 0;
    text[n] = 0;
    if (f) fclose(f);
    int ok = strstr(text, "glyfdesk: Linux console: cells of 18 scan lines shown cut to") == text &&
             strchr(text, '\n') == text + n - 1;
    text[strcspn(text, "\n")] = 0;
    result(ok, what, text);
}

/* glyfdesk's standard error holds one line: a console call refused. */
static void expect_one_refusal(const char *what)
{
    static const char head[] = "glyfdesk: Linux console: ", tail[] = ": Operation not permitted\n";
    char text[512] = "";
    FILE *f = fopen("/stderr.txt", "r");
    size_t n = f ? fread(text, 1, sizeof text - 1, f) : 0;
    text[n] = 0;
    if (f) fclose(f);
    int ok = n > strlen(head) + strlen(tail) && !strncmp(text, head, strlen(head)) &&
             !strcmp(text + n - strlen(tail), tail) && strchr(text, '\n') == text + n - 1;
    text[strcspn(text, "\n")] = 0;
    result(ok, what, ok ? "" : text);
}

/* Waits for the main screen ("GLYFDESK" on tty1, in whatever glyphs). */
static int screen_up(void)
{
    unsigned char screen[80 * 60];
    for (int i = 0; i < WAIT_SECONDS * 10; i++, nap()) {
        int fd = open("/dev/vcs1", O_RDONLY);
        ssize_t n = fd >= 0 ? read(fd, screen, sizeof screen) : -1;
        if (fd >= 0) close(fd);
        if (n > 0 && memmem(screen, (size_t)n, "GLYFDESK", 8) != NULL) return 1;
    }
    return 0;
}

static void pattern(struct font *f, unsigned h, unsigned count, unsigned seed)
{
    memset(f, 0, sizeof *f);
    f->width = 8; f->height = h; f->count = count;
    for (unsigned c = 0; c < count; c++)
        for (unsigned r = 0; r < h; r++)
            f->data[32 * c + r] = (unsigned char)(((c * 31 + r * 7 + seed) ^ (c >> 3)) | 1);
}

/* Writes rows 0..h-1 of f as a bare glyph table (a .FNT file). */
static void write_fnt(const char *path, const struct font *f, unsigned h)
{
    FILE *out = fopen(path, "wb");
    for (unsigned c = 0; c < 256 && out; c++) fwrite(f->data + 32 * c, 1, h, out);
    if (!out || fclose(out)) { printf("FAIL writing %s\n", path); failures++; }
}

/* Reads an 8x16 bare glyph table (a .FNT file) into f. */
static int read_fnt(const char *path, struct font *f)
{
    unsigned char raw[4096];
    FILE *in = fopen(path, "rb");
    size_t n = in ? fread(raw, 1, sizeof raw, in) : 0;
    if (in) fclose(in);
    if (n != sizeof raw) return -1;
    memset(f, 0, sizeof *f);
    f->width = 8; f->height = 16; f->count = 256;
    for (unsigned c = 0; c < 256; c++) memcpy(f->data + 32 * c, raw + 16 * c, 16);
    return 0;
}

/* A code page's font as glyfpsf made it (/NAME.psf, from the 8x16 /NAME.fnt in code
 * order), loaded with kbd's setfont: the console holds the .FNT's glyphs, and each
 * character of /NAME.map (lines "code hex-character", from iconv), written to tty1 in
 * UTF-8, lands on the glyph of its code. */
static void expect_code_page(const char *name)
{
    char path[64], what[160], detail[96] = "";
    static struct font want;
    unsigned codes[256], chars[256], count = 0;
    snprintf(path, sizeof path, "/%s.map", name);
    FILE *map = fopen(path, "r");
    while (map && count < 256 && fscanf(map, "%u %x", &codes[count], &chars[count]) == 2) count++;
    if (map) fclose(map);
    snprintf(path, sizeof path, "/%s.fnt", name);
    if (count == 0 || read_fnt(path, &want) != 0) {
        printf("FAIL no map or .FNT file for %s\n", name);
        failures++;
        return;
    }

    snprintf(path, sizeof path, "/%s.psf", name);
    pid_t p = fork();
    if (p == 0) {
        int e = open("/stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(e, 1); dup2(e, 2);
        char *env[] = { "PATH=/", NULL };
        execle("/setfont", "setfont", "-C", "/dev/tty1", path, (char *)NULL, env);
        _exit(127);
    }
    snprintf(what, sizeof what, "%s: setfont loads glyfpsf's PSF", name);
    finish(p, what, 0);
    snprintf(what, sizeof what, "%s: the console holds the .FNT's glyphs in code order", name);
    expect_font(&want, what);

    /* Clear the screen, then every character in a row, as UTF-8. */
    static char text[4 + 4 * 256];
    size_t size = 0;
    size += (size_t)sprintf(text, "\033c");
    for (unsigned i = 0; i < count; i++) {
        unsigned u = chars[i];
        if (u < 0x80) text[size++] = (char)u;
        else if (u < 0x800) { text[size++] = (char)(0xC0 | u >> 6); text[size++] = (char)(0x80 | (u & 0x3F)); }
        else {
            text[size++] = (char)(0xE0 | u >> 12);
            text[size++] = (char)(0x80 | (u >> 6 & 0x3F));
            text[size++] = (char)(0x80 | (u & 0x3F));
        }
    }
    unsigned char screen[80 * 60];
    int ok = write(tty, text, size) == (ssize_t)size;
    if (!ok) snprintf(detail, sizeof detail, "write: %s", strerror(errno));
    /* The glyph codes of tty1's cells (through /dev/vcs1), from the top left. */
    for (int i = 0; ok && i < WAIT_SECONDS * 10; i++, nap()) {
        int fd = open("/dev/vcs1", O_RDONLY);
        ssize_t n = fd >= 0 ? read(fd, screen, sizeof screen) : -1;
        if (fd >= 0) close(fd);
        unsigned c = 0;
        while (n >= (ssize_t)count && c < count && screen[c] == codes[c]) c++;
        if (c == count) { detail[0] = 0; break; }
        if (n < (ssize_t)count) snprintf(detail, sizeof detail, "/dev/vcs1 gave %d cells", (int)n);
        else snprintf(detail, sizeof detail, "U+%04X shows glyph %u, not %u", chars[c], screen[c], codes[c]);
    }
    ok = ok && !detail[0];
    snprintf(what, sizeof what, "%s: each of its %u characters written in UTF-8 shows its code's glyph", name, count);
    result(ok, what, detail);
}

int main(void)
{
    mkdir("/dev", 0755); mkdir("/proc", 0755); mkdir("/sys", 0755); mkdir("/work", 0755);
    mount("devtmpfs", "/dev", "devtmpfs", 0, NULL);
    mount("proc", "/proc", "proc", 0, NULL);
    mount("sysfs", "/sys", "sysfs", 0, NULL);
    int c = open("/dev/console", O_RDWR);
    if (c >= 0) { dup2(c, 0); dup2(c, 1); dup2(c, 2); if (c > 2) close(c); }
    setvbuf(stdout, NULL, _IONBF, 0);
    printf("CONSOLECHECK start\n");

    tty = open("/dev/tty1", O_RDWR | O_NOCTTY);
    if (tty < 0 || get_font(&got) != 0 || read_fnt("/builtin-8x16.bin", &builtin) != 0) {
        printf("FAIL no console font on tty1, or no built-in font file: %s\n", strerror(errno));
        failures++;
        goto out;
    }
    printf("  boot font: %ux%u, %u glyphs\n", got.width, got.height, got.count);
    const unsigned boot_lines = console_rows() * got.height;

    pattern(&own, 14, 512, 3);
    set_own_font_and_map();
    expect_font(&own, "the checker's own font is on the console");

    /* The fonts in the list ("..", F16, F18, F8): glyfdesk marks glyph 0 of the 16-
       and the 8-row font as it loads them. The 18-row font makes the cells 18 lines
       high; the 8-row font then shows in their top, blank below (the blank pre-load). */
    pattern(&loaded16, 16, 256, 16);
    write_fnt("/work/F16.FNT", &loaded16, 16);
    loaded16.data[7] ^= 0x01;
    pattern(&loaded18, 18, 256, 18);
    write_fnt("/work/F18.FNT", &loaded18, 18);
    pattern(&loaded8, 8, 256, 8);
    write_fnt("/work/F8.FNT", &loaded8, 8);
    loaded8.data[6] ^= 0x80;
    /* The console's scan lines (its rows at boot times the boot font's height) hold
       25 rows of at most lines / 25 each: taller cells show cut to that, so that the
       program keeps its 80x25 screen. */
    const unsigned fits = boot_lines / 25, cells18 = fits < 18 ? fits : 18;
    loaded18.height = cells18;
    loaded8.height = cells18;

    pid_t p = start("GLYFDESK_CONSOLE=auto", 0);
    expect_font(&builtin, "run 1: the built-in font on the console at start");
    expect_cp437_map();
    expect_screen_codes();
    keys("\033[B\r"); /* Down to F16.FNT, Enter */
    expect_font(&loaded16, "run 1: the 16-row font loaded from the list, glyph 0 marked");
    keys("\033[B\r"); /* Down to F18.FNT, Enter */
    expect_font(&loaded18, "run 1: the 18-row font loaded from the list, in 18-row cells or as many as fit");
    keys("\033[B\r"); /* Down to F8.FNT, Enter */
    expect_font(&loaded8, "run 1: the 8-row font loaded from the list, in those cells, glyph 0 marked");
    keys("\033[[B"); /* F2: the built-in font again */
    expect_font(&builtin, "run 1: F2 brings the built-in font back");
    keys("\033[21~"); /* F10 */
    finish(p, "run 1: F10 ends glyfdesk", 0);
    if (cells18 < 18) expect_cut_note("run 1: standard error says that the 18-line cells were cut");
    expect_font(&own, "run 1: after F10 the console has its own font");
    expect_own_map("run 1: after F10 the console has its own Unicode map");

    /* The other ways out: signals, the break key, a crash. */
    static const struct { int sig; const char *keys, *name; int status; } ends[] = {
        { SIGTERM, NULL, "SIGTERM", 128 + SIGTERM }, { SIGHUP, NULL, "SIGHUP", 128 + SIGHUP },
        { 0, "\003", "Ctrl+C", 255 }, { SIGSEGV, NULL, "SIGSEGV", 128 + SIGSEGV },
    };
    for (unsigned i = 0; i < sizeof ends / sizeof *ends; i++) {
        char what[96];
        unsigned run = i + 2;
        p = start("GLYFDESK_CONSOLE=", 0); /* empty: the default */
        snprintf(what, sizeof what, "run %u: the built-in font on the console", run);
        expect_font(&builtin, what);
        if (ends[i].keys) keys(ends[i].keys); else kill(p, ends[i].sig);
        snprintf(what, sizeof what, "run %u: %s ends glyfdesk", run, ends[i].name);
        finish(p, what, ends[i].status);
        snprintf(what, sizeof what, "run %u: after %s the console has its own font", run, ends[i].name);
        expect_font(&own, what);
        snprintf(what, sizeof what, "run %u: after %s the console has its own Unicode map", run, ends[i].name);
        expect_own_map(what);
    }

    p = start("GLYFDESK_CONSOLE=off", 0);
    result(screen_up(), "run 6: GLYFDESK_CONSOLE=off: the main screen is up", "");
    expect_font(&own, "run 6: GLYFDESK_CONSOLE=off leaves the console's font alone");
    expect_own_map("run 6: GLYFDESK_CONSOLE=off leaves the console's Unicode map alone");
    keys("\033[21~");
    finish(p, "run 6: F10 ends glyfdesk", 0);

    /* Changing the console's font and map needs tty1 as controlling terminal. */
    p = start("GLYFDESK_CONSOLE=auto", 1);
    result(screen_up(), "run 7: without the right to change the console: the main screen is up", "");
    keys("\033[21~");
    finish(p, "run 7: a refused console call does not stop glyfdesk", 0);
    expect_one_refusal("run 7: the refusal is reported once on standard error");
    expect_font(&own, "run 7: the console keeps its own font");
    expect_own_map("run 7: the console keeps its own Unicode map");

    expect_code_page("cp866");
    expect_code_page("cp852");

out:
    printf("CONSOLECHECK RESULT: %s\n", failures ? "FAIL" : "PASS");
    sync();
    reboot(RB_POWER_OFF);
    for (;;) pause();
}
