/* The engine `pellam` as this project builds it: the runtime and the C
 * translated from the game's executables. It reads the command line the
 * launcher passes, loads the game's LE executable into guest memory,
 * relocated as the recompiler relocated it, and runs the translated entry
 * point. The game's text output goes to standard error; the exit status is
 * the game's. INTRO.EXE runs first unless the introduction is skipped. */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "le_image.h"
#include "rt_host.h"

extern const FnEntry pellam_fn_table[];
extern const unsigned pellam_fn_count;
#ifdef VXR_WITH_INTRO
extern const FnEntry intro_fn_table[];
extern const unsigned intro_fn_count;
#endif

/* The launcher looks for this option in the program file to know that a
 * save number may be passed. */
__attribute__((used)) static const char kLoadOption[] = "--charger";

typedef struct Options {
    const char *cd, *exe, *hd, *root, *saves, *config;
    int sound, skip_intro, verbose;
    long load_slot; /* -1: none */
} Options;

static void usage_error(const char *what, const char *arg) {
    fprintf(stderr, "pellam : %s%s%s\n", what, arg ? " : " : "", arg ? arg : "");
    exit(2);
}

static Options parse_options(int argc, char **argv) {
    Options o = {0};
    o.load_slot = -1;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        const char **value = NULL;
        if (!strcmp(a, "--cd")) value = &o.cd;
        else if (!strcmp(a, "--exe")) value = &o.exe;
        else if (!strcmp(a, "--hd")) value = &o.hd;
        else if (!strcmp(a, "--root")) value = &o.root;
        else if (!strcmp(a, "--saves")) value = &o.saves;
        else if (!strcmp(a, "--config")) value = &o.config;
        if (value) {
            if (i + 1 >= argc) usage_error("valeur manquante après", a);
            *value = argv[++i];
        } else if (!strcmp(a, "--son")) {
            o.sound = 1;
        } else if (!strcmp(a, "--sans-intro")) {
            o.skip_intro = 1;
        } else if (!strcmp(a, "-v")) {
            o.verbose = 1;
        } else if (!strcmp(a, kLoadOption)) {
            if (i + 1 >= argc) usage_error("valeur manquante après", a);
            const char *n = argv[++i];
            char *end = NULL;
            errno = 0;
            const long slot = strtol(n, &end, 10);
            if (!*n || *end || errno || slot < 0 || slot > 99) usage_error("numéro de sauvegarde invalide", n);
            o.load_slot = slot;
        } else if (o.verbose) {
            fprintf(stderr, "pellam : argument ignoré : %s\n", a);
        }
    }
    return o;
}

/* `name` in `folder`, ASCII case ignored; the exact name first. */
static char *find_nocase(const char *folder, const char *name) {
    const size_t len = strlen(folder) + strlen(name) + 2;
    char *path = malloc(len);
    if (!path) return NULL;
    snprintf(path, len, "%s/%s", folder, name);
    FILE *f = fopen(path, "rb");
    if (f) {
        fclose(f);
        return path;
    }
    free(path);
    DIR *d = opendir(folder);
    if (!d) return NULL;
    char *found = NULL;
    struct dirent *e;
    while (!found && (e = readdir(d))) {
        if (strlen(e->d_name) == strlen(name) && !strcasecmp(e->d_name, name)) {
            const size_t n = strlen(folder) + strlen(e->d_name) + 2;
            found = malloc(n);
            if (found) snprintf(found, n, "%s/%s", folder, e->d_name);
        }
    }
    closedir(d);
    return found;
}

/* Loads the executable, runs its translated entry point; the exit status. */
static int run_module(const char *exe, const FnEntry *table, unsigned count, int verbose) {
    LeImage img;
    char error[512];
    if (le_load_file(exe, &img, error, sizeof error)) {
        fprintf(stderr, "pellam : %s\n", error);
        return 1;
    }
    /* Guest memory covers every object, with room above the highest one. */
    const uint64_t extent = le_extent(&img);
    uint64_t mem = (extent + 0xFFFFu) & ~(uint64_t)0xFFFF;
    mem += 1u << 20;
    if (mem < 16u << 20) mem = 16u << 20;
    if (mem > 0xFFFF0000u || rt_init((uint32_t)mem)) {
        fprintf(stderr, "pellam : mémoire du jeu impossible à réserver (%llu octets)\n", (unsigned long long)mem);
        le_free(&img);
        return 1;
    }
    /* The recompiler reads an address from the first object covering it:
     * load in reverse so that the first object wins where two overlap. */
    for (uint32_t i = img.count; i-- > 0;) rt_load(img.objects[i].base, img.objects[i].data, img.objects[i].length);
    for (int s = 0; s < 6; ++s) rt_set_seg_selector(s, s == 1 ? 0x170 : 0x178);
    rt_set_stack(img.initial_esp);
    rt_clear_fn_tables();
    rt_add_fn_table(table, count);
    const uint32_t entry = img.entry;
    le_free(&img);

    RtFn fn = rt_lookup_fn(entry);
    if (!fn) {
        fprintf(stderr, "pellam : point d'entrée %#x non traduit\n", entry);
        rt_shutdown();
        return 1;
    }
    if (verbose) fprintf(stderr, "pellam : %s, entrée %#x\n", exe, entry);
    const RtOutcome out = rt_call(fn, 0);
    rt_shutdown();
    switch (out.stop) {
        case RT_EXITED:
            return out.exit_code & 0xFF;
        case RT_RETURNED:
            return 0;
        default:
            fprintf(stderr, "pellam : arrêt à %#x : %s\n", out.address, out.message[0] ? out.message : "?");
            return 1;
    }
}

/* Test harnesses see the exact argument list the engine was started with:
 * one argument a line in the file named by VXR_ENGINE_ARGS. */
static void record_arguments(int argc, char **argv) {
    const char *file = getenv("VXR_ENGINE_ARGS");
    if (!file || !*file) return;
    FILE *f = fopen(file, "w");
    if (!f) {
        fprintf(stderr, "pellam : %s : %s\n", file, strerror(errno));
        return;
    }
    for (int i = 1; i < argc; ++i) fprintf(f, "%s\n", argv[i]);
    fclose(f);
}

int main(int argc, char **argv) {
    record_arguments(argc, argv);
    const Options o = parse_options(argc, argv);
    if (!o.cd && !o.exe) usage_error("--cd DOSSIER ou --exe PELLAM.EXE attendu", NULL);
    if (o.verbose) {
        fprintf(stderr, "pellam : cd=%s hd=%s root=%s saves=%s config=%s son=%d sans-intro=%d charger=%ld\n",
                o.cd ? o.cd : "", o.hd ? o.hd : "", o.root ? o.root : "", o.saves ? o.saves : "",
                o.config ? o.config : "", o.sound, o.skip_intro, o.load_slot);
    }
    char *exe = o.exe ? strdup(o.exe) : find_nocase(o.cd, "PELLAM.EXE");
    if (!exe) {
        fprintf(stderr, "pellam : PELLAM.EXE introuvable dans %s\n", o.cd);
        return 1;
    }
#ifdef VXR_WITH_INTRO
    /* A save to load skips the introduction too. */
    if (!o.skip_intro && o.load_slot < 0 && o.cd) {
        char *intro = find_nocase(o.cd, "INTRO.EXE");
        if (intro) {
            const int rc = run_module(intro, intro_fn_table, intro_fn_count, o.verbose);
            free(intro);
            if (rc != 0) {
                free(exe);
                return rc;
            }
        }
    }
#endif
    const int rc = run_module(exe, pellam_fn_table, pellam_fn_count, o.verbose);
    free(exe);
    return rc;
}
