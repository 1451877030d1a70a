/* What the sanitizer build's leak check at exit makes of a dlopen'ed library's thread-local block.
       dtls_probe <module> page-edge   the block sits 16 bytes past a page boundary: must exit 0
       dtls_probe <module> held        heap blocks reached only through such blocks, in the main
                                       thread and in a thread alive at exit: no leak reported
       dtls_probe <module> leak        a block nobody points to: the leak must still be reported
   The first is the layout that made the exit's leak check die after passing GL tests, when the
   runtime's hook took the allocator's chunk header in front of the block for a range to scan. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static uintptr_t (*dtls_block)(void);
static void (*dtls_hold)(size_t);
static void *spacers[8192];
static size_t nspacers;

/* Allocates blocks of the thread-local block's size until the next one in line will start 16
   bytes past a page boundary (blocks of one size come in address order from a fresh run), then
   has this thread's thread-local block allocated. Returns whether it landed there. */
static int place_at_page_edge(void) {
  uintptr_t prev = 0, stride = 0;
  while (nspacers < sizeof spacers / sizeof spacers[0]) {
    void *p = malloc(sizeof(void *));
    spacers[nspacers++] = p;
    uintptr_t at = (uintptr_t)p;
    if (prev && at > prev && at - prev == stride && (at + stride) % 4096 == 16) break;
    if (prev && at > prev) stride = at - prev;
    prev = at;
  }
  return dtls_block() % 4096 == 16;
}

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static int outcome; /* 0 still running, 1 placed, -1 missed */

/* Tries once in a fresh thread; a thread that placed its block stays alive through the exit. */
static void *try_in_thread(void *arg) {
  (void)arg;
  int placed = place_at_page_edge();
  pthread_mutex_lock(&lock);
  outcome = placed ? 1 : -1;
  pthread_cond_signal(&changed);
  pthread_mutex_unlock(&lock);
  while (placed) pause();
  return NULL;
}

static int page_edge(void) {
  if (place_at_page_edge()) return 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    pthread_t t;
    outcome = 0;
    if (pthread_create(&t, NULL, try_in_thread, NULL) != 0) break;
    pthread_mutex_lock(&lock);
    while (outcome == 0) pthread_cond_wait(&changed, &lock);
    pthread_mutex_unlock(&lock);
    if (outcome > 0) return 0;
    pthread_join(t, NULL);
  }
  fprintf(stderr, "dtls_probe: could not place a thread-local block 16 bytes past a page boundary; "
                  "the allocator lays out blocks differently, so this probe tests nothing here\n");
  return 3;
}

static volatile int worker_ready;
static void *hold_and_wait(void *arg) {
  (void)arg;
  dtls_hold(100);
  worker_ready = 1;
  for (;;) pause();
  return NULL;
}

static int held(void) {
  dtls_hold(100);
  pthread_t t;
  if (pthread_create(&t, NULL, hold_and_wait, NULL) != 0) return 4;
  while (!worker_ready) usleep(1000);
  return 0;
}

static int leak(void) {
  void *volatile lost = malloc(77);
  lost = NULL;
  (void)lost;
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: dtls_probe <module> page-edge|held|leak\n");
    return 2;
  }
  const char *options = getenv("LSAN_OPTIONS");
  if (!options || !strstr(options, "intercept_tls_get_addr=0"))
    fprintf(stderr, "dtls_probe: LSAN_OPTIONS lacks intercept_tls_get_addr=0 (the Makefile's test "
                    "environment sets it); without it the leak check at exit misreads the block\n");
  void *module = dlopen(argv[1], RTLD_NOW);
  if (!module) {
    fprintf(stderr, "dtls_probe: cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  /* POSIX guarantees dlsym's object pointer converts to a function pointer; ISO C does not, so
     the bits are copied */
  void *block = dlsym(module, "dtls_block"), *hold = dlsym(module, "dtls_hold");
  if (!block || !hold) {
    fprintf(stderr, "dtls_probe: %s lacks dtls_block or dtls_hold\n", argv[1]);
    return 2;
  }
  memcpy(&dtls_block, &block, sizeof block);
  memcpy(&dtls_hold, &hold, sizeof hold);
  if (strcmp(argv[2], "page-edge") == 0) return page_edge();
  if (strcmp(argv[2], "held") == 0) return held();
  if (strcmp(argv[2], "leak") == 0) return leak();
  fprintf(stderr, "dtls_probe: unknown case '%s' (page-edge, held or leak)\n", argv[2]);
  return 2;
}
