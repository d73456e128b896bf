/* The picture decoder's stb_image, built here with the fuzzer's instrumentation: the Debian library
   the game links is the same source without it, and coverage and memory checks need it inside. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
