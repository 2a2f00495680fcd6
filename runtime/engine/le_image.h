/* The game's LE executable as the engine loads it: every object's pages at
 * the object's base, relocated exactly as the recompiler relocated it (the
 * translated code holds the same absolute addresses). */
#ifndef VXR_ENGINE_LE_IMAGE_H
#define VXR_ENGINE_LE_IMAGE_H

#include <stddef.h>
#include <stdint.h>

typedef struct LeObject {
    uint8_t *data; /* max(virtual size, pages * page size) bytes */
    uint32_t length;
    uint32_t base;
    uint32_t size;
    uint32_t flags;
} LeObject;

typedef struct LeImage {
    LeObject *objects;
    uint32_t count;
    uint32_t entry;       /* linear address of the first instruction */
    uint32_t initial_esp; /* linear initial stack pointer */
} LeImage;

/* Parses and relocates the file's bytes. Returns 0, or -1 with a message in
 * `error` (French, like the recompiler's). */
int le_parse(const uint8_t *bytes, size_t size, LeImage *image, char *error, size_t error_size);
/* Reads the file whole and parses it. */
int le_load_file(const char *path, LeImage *image, char *error, size_t error_size);
void le_free(LeImage *image);
/* One past the highest byte any object occupies. */
uint64_t le_extent(const LeImage *image);

#endif
