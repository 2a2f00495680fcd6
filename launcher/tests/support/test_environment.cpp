// Tests change the process environment (CORVANE_DATA, VXR_ROOT, …) while
// worker threads that an earlier step started may still be reading it to
// start a child. The C library's setenv may move the variable array under
// such a reader. Linked into every launcher test program, these versions
// never free or move anything a reader may hold: each change publishes a
// new array (the old ones and the strings are kept for the life of the
// test program).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::mutex& env_mutex() {
  static auto* m = new std::mutex;  // never destroyed: threads may outlive main
  return *m;
}

// Everything ever published stays reachable from here (and so is no leak).
std::vector<void*>& kept_blocks() {
  static auto* v = new std::vector<void*>;
  return *v;
}

void* keep(void* p) {
  kept_blocks().push_back(p);
  return p;
}

std::size_t count_entries(char** env) {
  std::size_t n = 0;
  while (env && env[n]) ++n;
  return n;
}

bool names_match(const char* entry, const char* name, std::size_t len) {
  return std::strncmp(entry, name, len) == 0 && entry[len] == '=';
}

// A copy of the current array without `name`, with room for one more entry
// and the terminator.
char** copy_without(const char* name, std::size_t len, std::size_t& used) {
  const std::size_t n = count_entries(environ);
  char** out = static_cast<char**>(keep(std::calloc(n + 2, sizeof(char*))));
  used = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!names_match(environ[i], name, len)) out[used++] = environ[i];
  return out;
}

bool bad_name(const char* name) { return !name || !*name || std::strchr(name, '='); }

}  // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) {
  if (bad_name(name)) {
    errno = EINVAL;
    return -1;
  }
  std::lock_guard lock(env_mutex());
  const std::size_t len = std::strlen(name);
  if (!overwrite)
    for (char** e = environ; e && *e; ++e)
      if (names_match(*e, name, len)) return 0;
  const std::string entry = std::string(name) + "=" + value;
  char* kept = static_cast<char*>(keep(std::malloc(entry.size() + 1)));
  std::memcpy(kept, entry.c_str(), entry.size() + 1);
  std::size_t used = 0;
  char** next = copy_without(name, len, used);
  next[used++] = kept;
  next[used] = nullptr;
  environ = next;
  return 0;
}

extern "C" int unsetenv(const char* name) {
  if (bad_name(name)) {
    errno = EINVAL;
    return -1;
  }
  std::lock_guard lock(env_mutex());
  std::size_t used = 0;
  char** next = copy_without(name, std::strlen(name), used);
  next[used] = nullptr;
  environ = next;
  return 0;
}
