/* A library with a thread-local slot, loaded with dlopen as the GL driver loads LLVM: it gets no
   static TLS, so a thread's first use goes through __tls_get_addr, and glibc mallocs the block. */
#include <stdint.h>
#include <stdlib.h>

static __thread void *held;

/* The address of this thread's block (allocated by this first use). */
uintptr_t dtls_block(void) { return (uintptr_t)&held; }

/* Keeps this thread's only pointer to a fresh heap block in its thread-local slot. */
void dtls_hold(size_t bytes) { held = malloc(bytes); }
