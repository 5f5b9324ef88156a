/* Linked into a program built with -finstrument-functions: remembers every
   distinct (callee, call site) pair and writes them, in hex, to the file that
   VARNEL_CALLS names when the program exits. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define SLOTS (1u << 20)
static uint64_t seen[SLOTS];

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void *fn, void *site) {
  uint64_t key = ((uint64_t)(uintptr_t)fn << 32) | (uint32_t)(uintptr_t)site;
  uint32_t h = (uint32_t)((key * 0x9E3779B97F4A7C15ull) >> 40) & (SLOTS - 1);
  while (seen[h] != 0 && seen[h] != key)
    h = (h + 1) & (SLOTS - 1);
  seen[h] = key;
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void *fn, void *site) {
  (void)fn;
  (void)site;
}

__attribute__((destructor, no_instrument_function)) static void write_calls(void) {
  const char *path = getenv("VARNEL_CALLS");
  FILE *out;
  if (path == NULL || (out = fopen(path, "w")) == NULL)
    return;
  for (uint32_t i = 0; i < SLOTS; i++)
    if (seen[i] != 0)
      fprintf(out, "0x%x 0x%x\n", (unsigned)(seen[i] >> 32), (unsigned)(seen[i] & 0xffffffffu));
  fclose(out);
}
