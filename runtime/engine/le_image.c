/* LE reader of the engine. It must place and relocate every byte exactly as
 * the recompiler's reader does, since the translated code refers to the
 * relocated addresses: internal references only, 16-bit selector fixups
 * (0x170 for code, 0x178 for data) and 32-bit offset fixups. */
#include "le_image.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Cap on the summed buffer sizes of all objects, 256 MiB. The sum is checked against it, so every
   object length fits the uint32_t length field. */
static const uint64_t kMaxImageBytes = 256ull << 20;

/* Bounds-checked view of the input: bytes and size delimit the file, and error with error_size
   receive the message of the first failure. */
typedef struct Reader {
    const uint8_t *bytes;
    size_t size;
    char *error;
    size_t error_size;
} Reader;

/* Formats the message into the caller's buffer and returns -1, so a failing check can be written
   as return fail(...). */
static int fail(Reader *r, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(r->error, r->error_size, fmt, ap);
    va_end(ap);
    return -1;
}

/* Each reader writes *out even when it fails, so no caller ever holds an
   unset value. */
static int u8_at(Reader *r, uint64_t at, uint32_t *out) {
    *out = 0;
    /* Any offset at or past the end fails and reports the position, so no read goes beyond the
       input. */
    if (at >= r->size) return fail(r, "fichier tronqué (%#llx)", (unsigned long long)at);
    *out = r->bytes[at];
    return 0;
}

static int u16_at(Reader *r, uint64_t at, uint32_t *out) {
    uint32_t a = 0, b = 0;
    *out = 0;
    /* Little-endian: bytes 0x34 then 0x12 give 0x1234. Either byte missing fails the whole read. */
    if (u8_at(r, at, &a) || u8_at(r, at + 1, &b)) return -1;
    *out = a | b << 8;
    return 0;
}

static int u32_at(Reader *r, uint64_t at, uint32_t *out) {
    uint32_t lo, hi;
    *out = 0;
    /* Two little-endian halves, low one first: bytes 78 56 34 12 give 0x12345678. */
    if (u16_at(r, at, &lo) || u16_at(r, at + 2, &hi)) return -1;
    *out = lo | hi << 16;
    return 0;
}

/* The field of `bytes` (1, 2 or 4) bytes at *pos, which then moves past it:
   fixup records are runs of fields whose widths their flags choose. */
static int field_at(Reader *r, uint64_t *pos, unsigned bytes, uint32_t *out) {
    /* Any width other than 1 or 2 reads four bytes. On failure *pos stays where it was. */
    const int failed = bytes == 1 ? u8_at(r, *pos, out) : bytes == 2 ? u16_at(r, *pos, out) : u32_at(r, *pos, out);
    if (failed) return -1;
    *pos += bytes;
    return 0;
}

/* Each field is a 32-bit value read at a fixed offset from the LE signature. The table offsets are
   relative to that signature, except data_pages, which load_pages uses as a file offset. */
typedef struct Header {
    uint32_t pages, eip_object, eip, esp_object, esp, page_size, last_page_bytes;
    uint32_t object_table, object_count, page_table, fixup_pages, fixup_records, data_pages;
} Header;

/* The first five 32-bit words of a 24-byte object table entry; its last four bytes are not read.
   first_page is a 1-based page number. */
typedef struct ObjectEntry {
    uint32_t size, base, flags, first_page, page_count;
} ObjectEntry;

/* Writes a little-endian 16-bit value. A position whose two bytes do not both lie in the object's
   buffer is skipped without error. */
static void put16(LeObject *o, int64_t pos, uint32_t v) {
    if (pos < 0 || pos + 2 > (int64_t)o->length) return;
    o->data[pos] = (uint8_t)v;
    o->data[pos + 1] = (uint8_t)(v >> 8);
}

/* Same rule for 32 bits. Returns 1 when written and 0 when skipped, a result apply_fixups ignores. */
static int put32(LeObject *o, int64_t pos, uint32_t v) {
    if (pos < 0 || pos + 4 > (int64_t)o->length) return 0;
    for (int k = 0; k < 4; ++k) o->data[pos + k] = (uint8_t)(v >> (8 * k));
    return 1;
}

/* Each entry pairs an offset from the LE signature with the field it fills. A header cut short
   fails at its first missing field. */
static int read_header(Reader *r, uint32_t le, Header *h) {
    const struct {
        uint32_t off;
        uint32_t *field;
    } fields[] = {{0x14, &h->pages},        {0x18, &h->eip_object},   {0x1C, &h->eip},
                  {0x20, &h->esp_object},   {0x24, &h->esp},          {0x28, &h->page_size},
                  {0x2C, &h->last_page_bytes}, {0x40, &h->object_table}, {0x44, &h->object_count},
                  {0x48, &h->page_table},   {0x68, &h->fixup_pages},  {0x6C, &h->fixup_records},
                  {0x80, &h->data_pages}};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i)
        if (u32_at(r, (uint64_t)le + fields[i].off, fields[i].field)) return -1;
    return 0;
}

/* Copies each of the object's pages from the file into its buffer at j * page_size. Pages that
   fall outside the file or the buffer are skipped and stay zero from calloc. */
static int load_pages(Reader *r, uint32_t le, const Header *h, const ObjectEntry *e, LeObject *o) {
    for (uint32_t j = 0; j < e->page_count; ++j) {
        const uint64_t p = (uint64_t)e->first_page + j;
        uint32_t b0, b1, b2, b3;
        /* Page table entries are 4 bytes and indexed from page 1, so page 1 sits at page_table +
           0. */
        const uint64_t at = (uint64_t)le + h->page_table + (p - 1) * 4;
        if (u8_at(r, at, &b0) || u8_at(r, at + 1, &b1) || u8_at(r, at + 2, &b2) || u8_at(r, at + 3, &b3))
            return -1;
        /* The first three bytes, high first, form the page number in the file. Bytes 00 00 03 give
           page 3, read from data_pages + 2 * page_size. */
        const int64_t number = (int64_t)(b0 << 16 | b1 << 8 | b2);
        if (number == 0) return fail(r, "numéro de page invalide (0)");
        const int64_t file_off = (int64_t)h->data_pages + (number - 1) * (int64_t)h->page_size;
        /* Only the file's last page uses last_page_bytes; every other page is a full page_size. */
        uint64_t length = p == h->pages ? h->last_page_bytes : h->page_size;
        const uint64_t dest = (uint64_t)j * h->page_size;
        if (file_off < 0 || (uint64_t)file_off >= r->size || dest >= o->length) continue;
        if (length > r->size - (uint64_t)file_off) length = r->size - (uint64_t)file_off;
        /* A last page longer than the object's buffer is cut. */
        if (length > o->length - dest) length = o->length - dest;
        memcpy(o->data + dest, r->bytes + file_off, length);
    }
    return 0;
}

/* Patches the buffer of object index with the fixup records of each of its pages. It runs after
   all objects are loaded, since a record reads the base and flags of its target object. */
static int apply_fixups(Reader *r, uint32_t le, const Header *h, const ObjectEntry *e, LeImage *img,
                        uint32_t index) {
    LeObject *src = &img->objects[index];
    for (uint32_t j = 0; j < e->page_count; ++j) {
        const uint64_t p = (uint64_t)e->first_page + j;
        uint32_t first, second;
        /* Entries p-1 and p bound page p's records, so the table has one more entry than pages.
           Values 0x10 and 0x1C give 12 bytes of records starting at fixup_records + 0x10. */
        if (u32_at(r, (uint64_t)le + h->fixup_pages + (p - 1) * 4, &first) ||
            u32_at(r, (uint64_t)le + h->fixup_pages + p * 4, &second))
            return -1;
        uint64_t pos = (uint64_t)le + h->fixup_records + first;
        const uint64_t end = (uint64_t)le + h->fixup_records + second;
        while (pos < end) {
            uint32_t type, flags, offset = 0, count = 0, object, target = 0;
            /* Record layout: a type byte and a flags byte. Then comes either a source count (type
               bit 0x20) or one 16-bit source offset. Last come the target object and, except for
               kind 2, the target offset. */
            if (field_at(r, &pos, 1, &type) || field_at(r, &pos, 1, &flags)) return -1;
            const int list = (type & 0x20) != 0;
            if (list ? field_at(r, &pos, 1, &count) : field_at(r, &pos, 2, &offset)) return -1;
            /* Any nonzero value in the two low flag bits is refused, so only internal targets are
               accepted. */
            if (flags & 3) return fail(r, "relocation externe non gérée (%u)", flags & 3);
            /* The target object number is 1-based: 16 bits wide with flag 0x40, else 8. */
            if (field_at(r, &pos, (flags & 0x40) ? 2 : 1, &object)) return -1;
            const uint32_t kind = type & 0x0F;
            /* Kind 2 carries no target offset. Other kinds take 32 bits with flag 0x10, else 16. */
            if (kind != 2 && field_at(r, &pos, (flags & 0x10) ? 4 : 2, &target)) return -1;
            int16_t sources[256];
            uint32_t n = 0;
            if (list) {
                for (uint32_t k = 0; k < count; ++k) {
                    uint32_t s;
                    if (field_at(r, &pos, 2, &s)) return -1;
                    /* Source offsets are signed and relative to the page, so a field starting on
                       the previous page comes out negative. */
                    sources[n++] = (int16_t)s;
                }
            } else {
                sources[n++] = (int16_t)offset;
            }
            /* The target is checked only once the whole record is consumed. Its number is 1-based,
               one past the array index. */
            if (object == 0 || object > img->count) return fail(r, "objet cible de relocation invalide");
            /* An empty list patches nothing and never reaches the kind check. */
            if (n == 0) continue;
            const LeObject *dst = &img->objects[object - 1];
            for (uint32_t k = 0; k < n; ++k) {
                /* For example, page j = 2 of 0x1000 bytes with source 0xFFE gives buffer position
                   0x2FFE. A negative position on page 0 is dropped by put16 or put32. */
                const int64_t at = (int64_t)j * h->page_size + sources[k];
                if (kind == 2) {
                    /* The code selector is written when the target's flags have the 4 bit set;
                       otherwise the data selector is written. */
                    put16(src, at, (dst->flags & 4) ? 0x170u : 0x178u);
                } else if (kind == 7) {
                    /* Stores the target offset plus the target object's base: 0x1234 in an object
                       at 0x10000 gives 0x11234. */
                    put32(src, at, target + dst->base);
                } else {
                    return fail(r, "relocation de type %u non gérée", kind);
                }
            }
        }
    }
    return 0;
}

/* The steps run in order: header, object table, size cap, buffers and pages, fixups, then the
   entry point. Any failure frees everything and leaves img zeroed. */
int le_parse(const uint8_t *bytes, size_t size, LeImage *img, char *error, size_t error_size) {
    Reader r = {bytes, size, error, error_size};
    /* Zeroed first so the le_free on every failure path sees a valid empty image. */
    memset(img, 0, sizeof *img);
    uint32_t le;
    /* Offset 0x3C of the MZ header holds the file position of the LE header. */
    if (u32_at(&r, 0x3C, &le)) return -1;
    if ((uint64_t)le + 2 > size || bytes[le] != 'L' || bytes[le + 1] != 'E')
        return fail(&r, "pas un exécutable LE");
    Header h;
    if (read_header(&r, le, &h)) return -1;

    /* The table is read entry by entry, growing as it goes: a count larger
     * than the file can hold fails at the first missing byte instead of
     * asking for memory first. */
    ObjectEntry *entries = NULL;
    uint32_t have = 0;
    for (uint32_t i = 0; i < h.object_count; ++i) {
        if (i == have) {
            /* Capacity doubles from 16, so a count of 40 grows the table three times: 16, 32, 64. */
            have = have ? have * 2 : 16;
            ObjectEntry *grown = realloc(entries, (size_t)have * sizeof *entries);
            if (!grown) {
                fail(&r, "mémoire insuffisante");
                goto failed;
            }
            entries = grown;
        }
        const uint64_t at = (uint64_t)le + h.object_table + 24ull * i;
        ObjectEntry *e = &entries[i];
        if (u32_at(&r, at, &e->size) || u32_at(&r, at + 4, &e->base) || u32_at(&r, at + 8, &e->flags) ||
            u32_at(&r, at + 12, &e->first_page) || u32_at(&r, at + 16, &e->page_count))
            goto failed;
    }
    /* At least one element is requested, since calloc of zero may return NULL, which would read as
       out of memory. */
    img->objects = calloc(h.object_count ? h.object_count : 1, sizeof *img->objects);
    if (!img->objects) {
        fail(&r, "mémoire insuffisante");
        goto failed;
    }
    /* The recompiler refuses the same: a hostile header could ask for any
     * amount of memory. */
    uint64_t total = 0;
    uint64_t too_big = 0;
    /* Object by object, so that sizes whose sum would wrap are refused too;
     * the figure is the total up to the first object past the cap. */
    for (uint32_t i = 0; i < h.object_count && !too_big; ++i) {
        /* An object's buffer holds the larger of its virtual size and its pages: size 0x1800 with
           two 0x1000 pages gives 0x2000. */
        const uint64_t pages = (uint64_t)entries[i].page_count * h.page_size;
        const uint64_t size = entries[i].size > pages ? entries[i].size : pages;
        /* Comparing against the remaining room cannot wrap. With 200 MiB counted, a 100 MiB object
           sets too_big to 300 MiB and ends the loop. */
        if (size > kMaxImageBytes - total)
            too_big = total + size;
        else
            total += size;
    }
    if (too_big) {
        fail(&r, "objets trop grands (%llu octets, 256 Mio au plus)", (unsigned long long)too_big);
        goto failed;
    }
    for (uint32_t i = 0; i < h.object_count; ++i) {
        const ObjectEntry *e = &entries[i];
        LeObject *o = &img->objects[i];
        const uint64_t pages = (uint64_t)e->page_count * h.page_size;
        const uint64_t length = e->size > pages ? e->size : pages;
        /* A zero first page would index page table entry -1, so it is refused for any object that
           has pages. */
        if (e->page_count > 0 && e->first_page == 0) {
            fail(&r, "index de première page invalide (0)");
            goto failed;
        }
        o->data = calloc(length ? length : 1, 1);
        if (!o->data) {
            fail(&r, "mémoire insuffisante");
            goto failed;
        }
        /* Fits in 32 bits, since the cap held the total to 256 MiB. */
        o->length = (uint32_t)length;
        o->base = e->base;
        o->size = e->size;
        o->flags = e->flags;
        /* Counts only objects whose buffer exists, so le_free frees exactly those. */
        img->count = i + 1;
        if (load_pages(&r, le, &h, e, o)) goto failed;
    }
    for (uint32_t i = 0; i < h.object_count; ++i)
        if (apply_fixups(&r, le, &h, &entries[i], img, i)) goto failed;
    if (h.eip_object == 0 || h.eip_object > img->count || h.esp_object == 0 || h.esp_object > img->count) {
        fail(&r, "objet d'entrée invalide");
        goto failed;
    }
    /* Entry and stack are offsets into their objects; adding the object's base makes them linear
       addresses. */
    img->entry = h.eip + img->objects[h.eip_object - 1].base;
    img->initial_esp = h.esp + img->objects[h.esp_object - 1].base;
    free(entries);
    return 0;
failed:
    free(entries);
    le_free(img);
    return -1;
}

/* The file buffer is freed after parsing, since the image keeps its own object buffers. */
int le_load_file(const char *path, LeImage *img, char *error, size_t error_size) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        snprintf(error, error_size, "%s : %s", path, strerror(errno));
        return -1;
    }
    uint8_t *bytes = NULL;
    size_t size = 0, cap = 0;
    for (;;) {
        if (size == cap) {
            cap = cap ? cap * 2 : 1 << 16;
            uint8_t *grown = realloc(bytes, cap);
            if (!grown) {
                free(bytes);
                fclose(f);
                snprintf(error, error_size, "%s : mémoire insuffisante", path);
                return -1;
            }
            bytes = grown;
        }
        const size_t n = fread(bytes + size, 1, cap - size, f);
        size += n;
        /* fread returns 0 only at end of file or on an error; ferror below tells which. */
        if (n == 0) break;
    }
    const int bad = ferror(f);
    fclose(f);
    if (bad) {
        free(bytes);
        snprintf(error, error_size, "%s : erreur de lecture", path);
        return -1;
    }
    const int rc = le_parse(bytes, size, img, error, error_size);
    free(bytes);
    return rc;
}

/* Frees the first count object buffers. The final memset makes a second call harmless. */
void le_free(LeImage *img) {
    if (img->objects) {
        for (uint32_t i = 0; i < img->count; ++i) free(img->objects[i].data);
        free(img->objects);
    }
    memset(img, 0, sizeof *img);
}

/* Returns the highest base + length, or 0 with no objects. An object at 0x10000 of length 0x3000
   ends at 0x13000. */
uint64_t le_extent(const LeImage *img) {
    uint64_t end = 0;
    for (uint32_t i = 0; i < img->count; ++i) {
        const uint64_t e = (uint64_t)img->objects[i].base + img->objects[i].length;
        if (e > end) end = e;
    }
    return end;
}
