// A library preloaded into a program under test (LD_PRELOAD) that counts the
// program's file-changing calls and kills the process right before one of
// them, so a test can stop an action at each of its steps in turn:
//   VXL_KILL_AT=K          SIGKILL right before the K-th counted call (from 1);
//                          unset or 0: never
//   VXL_KILL_COUNT_FILE=F  at a normal exit, F receives the number of calls
//                          counted (the kill points of a whole run)
//   VXL_KILL_TRACE=F       each counted call appends "N name what" to F: what
//                          is the path (a call on an open file: the file's
//                          path, from /proc; a name relative to a folder's
//                          descriptor: joined to that folder's path), or
//                          "from -> to" for a rename
// Counted: open/creat/fopen that may create or write, write and its kin on a
// regular file, rename, link, unlink, remove, mkdir, rmdir, truncate,
// fsync/fdatasync on a file or a folder, file copies in the kernel
// (sendfile, copy_file_range), fallocate, chmod and file times. Reads, and
// writes to pipes, terminals and the standard streams, are not counted. A
// child made by fork alone neither counts nor kills (its parent's count would
// be shared); a program it starts loads the library afresh.
// Built without sanitizers, so it also loads into a program built without
// them; an AddressSanitizer program needs ASAN_OPTIONS=verify_asan_link_order=0.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long kill_at = -1;  // -1: not read yet
static long counted = 0;
static pid_t owner = 0;
static const char* count_file = NULL;
static const char* trace_file = NULL;

static void setup(void) {
  if (__atomic_load_n(&kill_at, __ATOMIC_ACQUIRE) >= 0) return;
  const char* at = getenv("VXL_KILL_AT");
  count_file = getenv("VXL_KILL_COUNT_FILE");
  trace_file = getenv("VXL_KILL_TRACE");
  owner = (pid_t)syscall(SYS_getpid);
  __atomic_store_n(&kill_at, at ? strtol(at, NULL, 10) : 0, __ATOMIC_RELEASE);
}

__attribute__((constructor)) static void shim_start(void) { setup(); }

// Writes `text` whole to the file `path` without passing through the counted
// calls.
static void put_text(const char* path, const char* text, int flags) {
  const int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return;
  size_t left = strlen(text);
  while (left > 0) {
    const long n = syscall(SYS_write, fd, text, left);
    if (n <= 0) break;
    text += n;
    left -= (size_t)n;
  }
  syscall(SYS_close, fd);
}

__attribute__((destructor)) static void shim_end(void) {
  setup();
  if (!count_file || (pid_t)syscall(SYS_getpid) != owner) return;
  char line[32];
  snprintf(line, sizeof line, "%ld\n", __atomic_load_n(&counted, __ATOMIC_SEQ_CST));
  put_text(count_file, line, O_TRUNC);
}

// One file-changing call about to be made: counted, and the process killed
// if it is the chosen one.
static void step(const char* name, const char* what) {
  const int saved = errno;
  setup();
  if ((pid_t)syscall(SYS_getpid) != owner) return;
  const long n = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
  if (trace_file) {
    char line[8300];
    snprintf(line, sizeof line, "%ld %s %s\n", n, name, what ? what : "");
    put_text(trace_file, line, O_APPEND);
  }
  if (kill_at > 0 && n == kill_at) {
    syscall(SYS_kill, owner, SIGKILL);
    for (;;) pause();
  }
  errno = saved;
}

static void step2(const char* name, const char* from, const char* to) {
  char what[8200] = "";
  if (trace_file) snprintf(what, sizeof what, "%s -> %s", from, to);
  step(name, what);
}

// The path a call relative to a folder's descriptor names, for the trace: the
// folder's path from /proc joined with the name (an absolute name, or one
// relative to the current folder, as it is).
static void at_path(int dir, const char* path, char* out, size_t size) {
  out[0] = '\0';
  if (!trace_file || !path) return;
  if (path[0] == '/' || dir == AT_FDCWD) {
    snprintf(out, size, "%s", path);
    return;
  }
  char link[48], folder[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
  const long n = syscall(SYS_readlinkat, AT_FDCWD, link, folder, sizeof folder - 1);
  folder[n > 0 ? n : 0] = '\0';
  snprintf(out, size, "%s/%s", folder, path);
}

static void step_at(const char* name, int dir, const char* path) {
  char full[8200];
  at_path(dir, path, full, sizeof full);
  step(name, full);
}

static void step2_at(const char* name, int fd1, const char* from, int fd2, const char* to) {
  char a[4100], b[4100];
  at_path(fd1, from, a, sizeof a);
  at_path(fd2, to, b, sizeof b);
  step2(name, a, b);
}

static void step_fd(const char* name, int fd, int dirs_too) {
  struct stat st;
  // The standard streams are the program's messages, whatever they lead to.
  if (fd <= 2 || fstat(fd, &st) != 0) return;
  if (!S_ISREG(st.st_mode) && !(dirs_too && S_ISDIR(st.st_mode))) return;
  char what[4096] = "";
  if (trace_file) {
    char link[48];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const long n = syscall(SYS_readlinkat, AT_FDCWD, link, what, sizeof what - 1);
    what[n > 0 ? n : 0] = '\0';
  }
  step(name, what);
}

static int writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static void* next(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) {
    static const char msg[] = "kill_shim: missing symbol\n";
    syscall(SYS_write, 2, msg, sizeof msg - 1);
    abort();
  }
  return f;
}

// The function this library stands in front of, looked up once.
#define NEXT(name)                             \
  static __typeof__(&name) real_##name = NULL; \
  if (!real_##name) real_##name = (__typeof__(&name))next(#name)

#define OPEN_MODE(flags)                   \
  mode_t mode = 0;                         \
  if ((flags) & (O_CREAT | __O_TMPFILE)) { \
    va_list ap;                            \
    va_start(ap, flags);                   \
    mode = (mode_t)va_arg(ap, int);        \
    va_end(ap);                            \
  }

int open(const char* path, int flags, ...) {
  OPEN_MODE(flags);
  NEXT(open);
  if (writes(flags)) step("open", path);
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  OPEN_MODE(flags);
  NEXT(open64);
  if (writes(flags)) step("open", path);
  return real_open64(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  OPEN_MODE(flags);
  NEXT(openat);
  if (writes(flags)) step_at("openat", dir, path);
  return real_openat(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  OPEN_MODE(flags);
  NEXT(openat64);
  if (writes(flags)) step_at("openat", dir, path);
  return real_openat64(dir, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  NEXT(creat);
  step("creat", path);
  return real_creat(path, mode);
}

int creat64(const char* path, mode_t mode) {
  NEXT(creat64);
  step("creat", path);
  return real_creat64(path, mode);
}

static int writes_mode(const char* mode) { return mode && strpbrk(mode, "wa+") != NULL; }

FILE* fopen(const char* path, const char* mode) {
  NEXT(fopen);
  if (writes_mode(mode)) step("fopen", path);
  return real_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  NEXT(fopen64);
  if (writes_mode(mode)) step("fopen", path);
  return real_fopen64(path, mode);
}

ssize_t write(int fd, const void* buf, size_t n) {
  NEXT(write);
  step_fd("write", fd, 0);
  return real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  NEXT(pwrite);
  step_fd("pwrite", fd, 0);
  return real_pwrite(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
  NEXT(pwrite64);
  step_fd("pwrite", fd, 0);
  return real_pwrite64(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  NEXT(writev);
  step_fd("writev", fd, 0);
  return real_writev(fd, iov, count);
}

ssize_t sendfile(int out, int in, off_t* at, size_t n) {
  NEXT(sendfile);
  step_fd("sendfile", out, 0);
  return real_sendfile(out, in, at, n);
}

ssize_t sendfile64(int out, int in, off64_t* at, size_t n) {
  NEXT(sendfile64);
  step_fd("sendfile", out, 0);
  return real_sendfile64(out, in, at, n);
}

ssize_t copy_file_range(int in, off64_t* in_at, int out, off64_t* out_at, size_t n, unsigned flags) {
  NEXT(copy_file_range);
  step_fd("copy_file_range", out, 0);
  return real_copy_file_range(in, in_at, out, out_at, n, flags);
}

int ftruncate(int fd, off_t size) {
  NEXT(ftruncate);
  step_fd("ftruncate", fd, 0);
  return real_ftruncate(fd, size);
}

int ftruncate64(int fd, off64_t size) {
  NEXT(ftruncate64);
  step_fd("ftruncate", fd, 0);
  return real_ftruncate64(fd, size);
}

int truncate(const char* path, off_t size) {
  NEXT(truncate);
  step("truncate", path);
  return real_truncate(path, size);
}

int fallocate(int fd, int mode, off_t at, off_t n) {
  NEXT(fallocate);
  step_fd("fallocate", fd, 0);
  return real_fallocate(fd, mode, at, n);
}

int fsync(int fd) {
  NEXT(fsync);
  step_fd("fsync", fd, 1);
  return real_fsync(fd);
}

int fdatasync(int fd) {
  NEXT(fdatasync);
  step_fd("fdatasync", fd, 1);
  return real_fdatasync(fd);
}

int rename(const char* from, const char* to) {
  NEXT(rename);
  step2("rename", from, to);
  return real_rename(from, to);
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
  NEXT(renameat);
  step2_at("renameat", fd1, from, fd2, to);
  return real_renameat(fd1, from, fd2, to);
}

int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  NEXT(renameat2);
  step2_at("renameat2", fd1, from, fd2, to);
  return real_renameat2(fd1, from, fd2, to, flags);
}

int link(const char* from, const char* to) {
  NEXT(link);
  step2("link", from, to);
  return real_link(from, to);
}

int linkat(int fd1, const char* from, int fd2, const char* to, int flags) {
  NEXT(linkat);
  step2_at("linkat", fd1, from, fd2, to);
  return real_linkat(fd1, from, fd2, to, flags);
}

int symlink(const char* from, const char* to) {
  NEXT(symlink);
  step("symlink", to);
  return real_symlink(from, to);
}

int symlinkat(const char* from, int fd, const char* to) {
  NEXT(symlinkat);
  step("symlinkat", to);
  return real_symlinkat(from, fd, to);
}

int unlink(const char* path) {
  NEXT(unlink);
  step("unlink", path);
  return real_unlink(path);
}

int unlinkat(int fd, const char* path, int flags) {
  NEXT(unlinkat);
  step_at("unlinkat", fd, path);
  return real_unlinkat(fd, path, flags);
}

int remove(const char* path) {
  NEXT(remove);
  step("remove", path);
  return real_remove(path);
}

int mkdir(const char* path, mode_t mode) {
  NEXT(mkdir);
  step("mkdir", path);
  return real_mkdir(path, mode);
}

int mkdirat(int fd, const char* path, mode_t mode) {
  NEXT(mkdirat);
  step_at("mkdirat", fd, path);
  return real_mkdirat(fd, path, mode);
}

int rmdir(const char* path) {
  NEXT(rmdir);
  step("rmdir", path);
  return real_rmdir(path);
}

int chmod(const char* path, mode_t mode) {
  NEXT(chmod);
  step("chmod", path);
  return real_chmod(path, mode);
}

int fchmod(int fd, mode_t mode) {
  NEXT(fchmod);
  step_fd("fchmod", fd, 1);
  return real_fchmod(fd, mode);
}

int fchmodat(int dir, const char* path, mode_t mode, int flags) {
  NEXT(fchmodat);
  step("fchmodat", path);
  return real_fchmodat(dir, path, mode, flags);
}

int utimensat(int dir, const char* path, const struct timespec times[2], int flags) {
  NEXT(utimensat);
  step("utimensat", path);
  return real_utimensat(dir, path, times, flags);
}

int futimens(int fd, const struct timespec times[2]) {
  NEXT(futimens);
  step_fd("futimens", fd, 1);
  return real_futimens(fd, times);
}
