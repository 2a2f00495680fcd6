// The layer wall's compiler launcher (launcher/cmake/layer_wall.cmake): runs
// the compile command given after "--", then reads the dependency file the
// compiler wrote and fails the compile when the file reached a header of a
// layer above its own, whatever the spelling ("../app/app.h") or the include
// folder (public or private) that led there. One process beside the
// compiler: a shell wrapper cost a process per step.
//
//   vxl_wall_check [--preprocess] [--layer NAME --src DIR --above a,b,...]
//                  [--reach DIR]... -- COMPILE COMMAND...
//
// --preprocess  runs only the preprocessor (what reaches what is all the wall
//               asks of a header compiled alone) and leaves an empty file in
//               place of the object, as the build's stamp;
// --reach DIR   is searched after every other include folder (-idirafter):
//               the folders of the layers above, so that an include of one
//               of their headers, plain or asked by __has_include, is found
//               and named instead of being skipped or "not found".
//
// Built before every layer, at every build: the C library alone keeps its
// own compile short (the standard C++ headers would take seconds).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// A growing list of owned C strings.
struct List {
  char** items = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};

void push(List& list, char* owned) {
  if (list.size == list.capacity) {
    list.capacity = list.capacity ? list.capacity * 2 : 16;
    list.items = static_cast<char**>(std::realloc(list.items, list.capacity * sizeof(char*)));
    if (!list.items) std::abort();
  }
  list.items[list.size++] = owned;
}

bool contains(const List& list, const char* text) {
  for (size_t i = 0; i < list.size; ++i) {
    if (std::strcmp(list.items[i], text) == 0) return true;
  }
  return false;
}

char* copy(const char* text, size_t length) {
  char* owned = static_cast<char*>(std::malloc(length + 1));
  if (!owned) std::abort();
  std::memcpy(owned, text, length);
  owned[length] = '\0';
  return owned;
}

char* copy(const char* text) { return copy(text, std::strlen(text)); }

// The path with its links and "." and ".." resolved; when it does not exist,
// the path as it is.
char* real_path(const char* path) {
  char* real = realpath(path, nullptr);
  return real ? real : copy(path);
}

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// In SRC: the path after "SRC/", else null.
const char* inside(const char* path, const char* src) {
  const size_t n = std::strlen(src);
  return std::strncmp(path, src, n) == 0 && path[n] == '/' ? path + n + 1 : nullptr;
}

const char* relative(const char* path, const char* src) {
  const char* rest = inside(path, src);
  return rest ? rest : path;
}

// The whole file, ended by a NUL; null when it cannot be read.
char* read_file(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  size_t size = 0, capacity = 65536;
  char* text = static_cast<char*>(std::malloc(capacity + 1));
  size_t n;
  while (text && (n = std::fread(text + size, 1, capacity - size, file)) > 0) {
    size += n;
    if (size == capacity) {
      capacity *= 2;
      text = static_cast<char*>(std::realloc(text, capacity + 1));
    }
  }
  std::fclose(file);
  if (!text) std::abort();
  text[size] = '\0';
  return text;
}

// The files a make rule names after its target's colon: blanks separate
// them, "\ " is a blank of a name, "$$" a dollar, a backslash at the end of
// a line continues it.
List dependencies(const char* rule) {
  List files;
  const char* p = rule;
  while (*p && !(*p == ':' && (p[1] == ' ' || p[1] == '\t' || p[1] == '\n' || p[1] == '\\' || !p[1]))) {
    p += *p == '\\' && p[1] ? 2 : 1;
  }
  if (*p) ++p;
  char* name = static_cast<char*>(std::malloc(std::strlen(p) + 1));
  if (!name) std::abort();
  size_t length = 0;
  for (;; ++p) {
    const char c = *p;
    if (c == '\\' && (p[1] == ' ' || p[1] == '#')) {
      name[length++] = *++p;
    } else if (c == '$' && p[1] == '$') {
      name[length++] = '$';
      ++p;
    } else if (c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || (c == '\\' && p[1] == '\n')) {
      if (length) push(files, copy(name, length));
      length = 0;
      if (c == '\0') break;
      if (c == '\\') ++p;
    } else {
      name[length++] = c;
    }
  }
  std::free(name);
  return files;
}

// Adds to LINES each line of TEXT that includes a file named NAME (by any
// path ending in it) as "  FILE:LINE:TEXT", once; lines continued with a
// backslash are joined first and named by their first line.
void add_include_lines(List& lines, const char* text, const char* file, const char* name) {
  const size_t name_length = std::strlen(name);
  char* joined = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  if (!joined) std::abort();
  const char* p = text;
  for (size_t line = 1; *p;) {
    const size_t first = line;
    size_t length = 0;
    for (;;) {
      const char* end = std::strchr(p, '\n');
      if (!end) end = p + std::strlen(p);
      size_t part = static_cast<size_t>(end - p);
      if (part && p[part - 1] == '\r') --part;
      const bool continued = part && p[part - 1] == '\\' && *end;
      std::memcpy(joined + length, p, continued ? part - 1 : part);
      length += continued ? part - 1 : part;
      p = *end ? end + 1 : end;
      ++line;
      if (!continued) break;
    }
    joined[length] = '\0';
    // "#", blanks, "include", blanks, then a quoted or bracketed name.
    const char* q = joined + std::strspn(joined, " \t");
    if (*q != '#') continue;
    q += 1 + std::strspn(q + 1, " \t");
    if (std::strncmp(q, "include", 7) != 0) continue;
    q += 7 + std::strspn(q + 7, " \t");
    if (*q != '"' && *q != '<') continue;
    const char* close = std::strchr(q + 1, *q == '"' ? '"' : '>');
    if (!close) continue;
    const size_t included = static_cast<size_t>(close - (q + 1));
    if (included < name_length) continue;
    const char* tail = close - name_length;
    if (std::strncmp(tail, name, name_length) != 0 || (included > name_length && tail[-1] != '/')) continue;
    char number[32];
    std::snprintf(number, sizeof number, ":%zu:", first);
    const size_t size = 2 + std::strlen(file) + std::strlen(number) + length + 2;
    char* entry = static_cast<char*>(std::malloc(size));
    if (!entry) std::abort();
    std::snprintf(entry, size, "  %s%s%s\n", file, number, joined);
    if (contains(lines, entry)) {
      std::free(entry);
    } else {
      push(lines, entry);
    }
  }
  std::free(joined);
}

// The source as a person knows it: a header the wall compiles alone is
// named by the header, not by the generated source that includes it (its
// second line, `#include "HEADER"`).
const char* named_source(const char* source, const char* src) {
  char* real = real_path(source);
  if (inside(real, src)) return relative(real, src);
  char* text = read_file(source);
  const char* second = text ? std::strchr(text, '\n') : nullptr;
  static const char prefix[] = "#include \"";
  if (second && std::strncmp(second + 1, prefix, sizeof prefix - 1) == 0) {
    const char* start = second + sizeof prefix;
    const char* end = std::strchr(start, '"');
    if (end) return relative(real_path(copy(start, static_cast<size_t>(end - start))), src);
  }
  return relative(real, src);
}

struct Options {
  bool preprocess = false;
  const char* layer = nullptr;
  char* src = nullptr;  // the launcher's source folder, real path
  List above;           // "window/", "app/", …
  List reach;
  List command;
};

// Says which headers of a higher layer the compile reached, each with the
// lines of the source and of the lower layers' headers that include a file
// of its name (a higher header reached only through another higher one is
// not repeated); false when it reached none.
bool report_reached(const Options& o, const char* from, const List& deps) {
  List own, reached;
  for (size_t i = 0; i < deps.size; ++i) {
    char* path = real_path(deps.items[i]);
    const char* rest = inside(path, o.src);
    bool is_above = false;
    for (size_t k = 0; rest && k < o.above.size; ++k) is_above = is_above || starts_with(rest, o.above.items[k]);
    List& list = is_above ? reached : own;
    if (rest && !contains(list, path)) {
      push(list, path);
    } else {
      std::free(path);
    }
  }
  if (!reached.size) return false;

  bool named = false;
  for (size_t i = 0; i < reached.size; ++i) {
    const char* header = relative(reached.items[i], o.src);
    const char* name = std::strrchr(header, '/') + 1;
    List lines;
    for (size_t k = 0; k < own.size; ++k) {
      char* text = read_file(own.items[k]);
      if (text) add_include_lines(lines, text, relative(own.items[k], o.src), name);
      std::free(text);
    }
    if (!lines.size) continue;
    std::fprintf(stderr, "layer wall: %s (%s) reaches %s, a header of the %.*s layer above it, through:\n", from,
                 o.layer, header, static_cast<int>(std::strchr(header, '/') - header), header);
    for (size_t k = 0; k < lines.size; ++k) std::fputs(lines.items[k], stderr);
    named = true;
  }
  if (!named) {
    std::fprintf(stderr, "layer wall: %s (%s) reaches headers of a layer above it:", from, o.layer);
    for (size_t i = 0; i < reached.size; ++i) std::fprintf(stderr, " %s", relative(reached.items[i], o.src));
    std::fputs("\n", stderr);
  }
  std::fputs("  Each layer includes only its own headers and those of the layers below it "
             "(launcher/cmake/layer_wall.cmake).\n",
             stderr);
  return true;
}

int run(const List& command) {
  pid_t pid;
  const int error = posix_spawnp(&pid, command.items[0], nullptr, nullptr, command.items, environ);
  if (error != 0) {
    std::fprintf(stderr, "layer wall: cannot run %s: %s\n", command.items[0], std::strerror(error));
    return 127;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int usage(const char* why) {
  std::fprintf(stderr,
               "layer wall: %s\nusage: vxl_wall_check [--preprocess] [--layer NAME --src DIR --above a,b]"
               " [--reach DIR]... -- COMMAND...\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--preprocess") == 0) {
      o.preprocess = true;
    } else if (i + 1 >= argc) {
      return usage("an option without its value");
    } else if (std::strcmp(option, "--layer") == 0) {
      o.layer = argv[++i];
    } else if (std::strcmp(option, "--src") == 0) {
      o.src = real_path(argv[++i]);
    } else if (std::strcmp(option, "--above") == 0) {
      for (char* dir = std::strtok(argv[++i], ","); dir; dir = std::strtok(nullptr, ",")) {
        char* prefix = static_cast<char*>(std::malloc(std::strlen(dir) + 2));
        if (!prefix) std::abort();
        std::sprintf(prefix, "%s/", dir);
        push(o.above, prefix);
      }
    } else if (std::strcmp(option, "--reach") == 0) {
      push(o.reach, argv[++i]);
    } else {
      return usage("an unknown option");
    }
  }
  if (i + 1 >= argc) return usage("no command after --");
  const bool check = o.layer && o.src;

  // The command as given, but for the dependency file, which lists every
  // header (those found in the folders searched last too), and, when only
  // preprocessing, the object and "-c".
  const char* depfile = nullptr;
  const char* object = nullptr;
  const char* source = nullptr;
  for (++i; i < argc; ++i) {
    char* word = argv[i];
    char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (value && std::strcmp(word, "-MF") == 0) depfile = value;
    if (value && std::strcmp(word, "-o") == 0) object = value;
    if (value && std::strcmp(word, "-c") == 0) source = value;
    if (o.preprocess && std::strcmp(word, "-c") == 0) continue;  // the source stays, as an operand
    if (o.preprocess && value && std::strcmp(word, "-o") == 0) {
      push(o.command, word);
      push(o.command, const_cast<char*>("/dev/null"));
      ++i;
    } else if (std::strcmp(word, "-MD") == 0 || std::strcmp(word, "-MMD") == 0) {
      push(o.command, const_cast<char*>(o.preprocess ? "-M" : "-MD"));
    } else {
      push(o.command, word);
    }
  }
  if (!depfile && check) {
    char* made = static_cast<char*>(std::malloc(std::strlen(object ? object : "compile") + 8));
    if (!made) std::abort();
    std::sprintf(made, "%s.wall.d", object ? object : "compile");
    depfile = made;
    push(o.command, const_cast<char*>(o.preprocess ? "-M" : "-MD"));
    push(o.command, const_cast<char*>("-MF"));
    push(o.command, made);
  }
  for (size_t k = 0; k < o.reach.size; ++k) {
    push(o.command, const_cast<char*>("-idirafter"));
    push(o.command, o.reach.items[k]);
  }
  push(o.command, nullptr);

  const int status = run(o.command);
  if (status != 0) return status;

  if (check) {
    char* rule = read_file(depfile);
    if (!rule) {
      std::fprintf(stderr, "layer wall: no dependency file %s from the compile of %s\n", depfile,
                   source ? source : "?");
      return 1;
    }
    if (report_reached(o, named_source(source ? source : "", o.src), dependencies(rule))) {
      // No object is left behind, so the next build compiles the source again.
      if (object) std::remove(object);
      return 1;
    }
  }
  if (o.preprocess && object) {
    // The build's stamp in place of the object.
    FILE* stamp = std::fopen(object, "wb");
    if (!stamp || std::fclose(stamp) != 0) {
      std::fprintf(stderr, "layer wall: cannot write %s\n", object);
      return 1;
    }
  }
  return 0;
}
