/* xxHash's 64-bit XXH3 of a block, built for processors with AVX2 (its
   eight-lane form); called only where the processor has it. Plain C with
   nothing but the hash inline, so no code of this file is shared with the
   rest of the module. */
#include <stddef.h>
#include <stdint.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

uint64_t MesoraXxh3Avx2(const void* bytes, size_t size) { return XXH3_64bits(bytes, size); }
