/* Stands in for libSDL3.so.0 in the loading tests: only its marker tells it apart. */
int recomp_fake_sdl3_marker(void) { return 42; }
