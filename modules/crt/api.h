#pragma once
// The typed API of the guest C runtime. Natives call crt::api<GameCrt>::rand(c) and the like;
// the entries bound at each module's addresses run the same bodies, so a draw inlined by a
// native and a draw through the module's rand advance one seed.
#include <cstdint>
#include <string_view>

#include "modules/crt/profile.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::crt {

// The host unwind that stands for a guest longjmp into an open SetJmpScope.
struct LongjmpUnwind {
  uint32_t buffer;
  int32_t value;
};

struct CrtRuntime;

// Bodies shared by the three modules, and those that take the module.
namespace body {

// heap
uint32_t malloc(CpuContext& c, uint32_t size);
uint32_t nh_malloc(CpuContext& c, uint32_t size);  // the flag changes nothing without a new handler
uint32_t calloc(CpuContext& c, uint32_t count, uint32_t size);
void free(CpuContext& c, uint32_t p);
void array_construct(CpuContext& c, uint32_t array, uint32_t size, int32_t count, uint32_t ctor, uint32_t dtor);
void array_destruct(CpuContext& c, uint32_t array, uint32_t size, int32_t count, uint32_t dtor);

// x87 and numbers
void ftol(CpuContext& c);    // raw: ST0 popped, EDX:EAX
void chkstk(CpuContext& c);  // raw: EAX = frame size
void asin_st0(CpuContext& c, Module m);
void acos_st0(CpuContext& c, Module m);
double asin(CpuContext& c, Module m, double x);
double acos(CpuContext& c, Module m, double x);
double floor(CpuContext& c, double x);
double ceil(CpuContext& c, double x);
double pow(CpuContext& c, double x, double y);
uint32_t controlfp(CpuContext& c, uint32_t value, uint32_t mask);
int32_t atol(CpuContext& c, uint32_t text);
double atof(CpuContext& c, uint32_t text);

// strings and ctype
uint32_t strlen(CpuContext& c, uint32_t s);
uint32_t strchr(CpuContext& c, uint32_t s, int32_t ch);
uint32_t strrchr(CpuContext& c, uint32_t s, int32_t ch);
uint32_t strstr(CpuContext& c, uint32_t haystack, uint32_t needle);
int32_t strcmp(CpuContext& c, uint32_t a, uint32_t b);
int32_t strncmp(CpuContext& c, uint32_t a, uint32_t b, uint32_t n);
int32_t stricmp(CpuContext& c, uint32_t a, uint32_t b);
int32_t strnicmp(CpuContext& c, uint32_t a, uint32_t b, uint32_t n);
uint32_t strcpy(CpuContext& c, uint32_t dst, uint32_t src);
uint32_t strncpy(CpuContext& c, uint32_t dst, uint32_t src, uint32_t n);
uint32_t strcat(CpuContext& c, uint32_t dst, uint32_t src);
uint32_t strncat(CpuContext& c, uint32_t dst, uint32_t src, uint32_t n);
uint32_t memmove(CpuContext& c, uint32_t dst, uint32_t src, uint32_t n);
uint32_t strlwr(CpuContext& c, uint32_t s);
int32_t tolower(CpuContext& c, int32_t v);
int32_t toupper(CpuContext& c, int32_t v);
int32_t isdigit(CpuContext& c, int32_t v);
int32_t isupper(CpuContext& c, int32_t v);
uint32_t strtok(CpuContext& c, Module m, uint32_t s, uint32_t delimiters);
void qsort(CpuContext& c, uint32_t base, uint32_t count, uint32_t width, uint32_t compare);

// printf and scanf
int32_t vsprintf(CpuContext& c, uint32_t dst, uint32_t fmt, VaArgs args);
int32_t format_cut(CpuContext& c, uint32_t dst, uint32_t size, uint32_t fmt, VaArgs args);
int32_t printf(CpuContext& c, uint32_t fmt, VaArgs args);
int32_t sscanf(CpuContext& c, uint32_t input, uint32_t fmt, VaArgs args);

// streams, directory searches, folders
uint32_t fopen(CpuContext& c, Module m, uint32_t name, uint32_t mode);
int32_t fclose(CpuContext& c, Module m, uint32_t f);
int32_t fflush(CpuContext& c, Module m, uint32_t f);  // 0: every stream of the module
int32_t fprintf(CpuContext& c, Module m, uint32_t f, uint32_t fmt, VaArgs args);
int32_t setvbuf(CpuContext& c, Module m, uint32_t f, uint32_t buffer, int32_t mode, uint32_t size);
int32_t fseek(CpuContext& c, Module m, uint32_t f, int32_t offset, int32_t origin);
int32_t ftell(CpuContext& c, Module m, uint32_t f);
uint32_t fread(CpuContext& c, Module m, uint32_t buffer, uint32_t size, uint32_t count, uint32_t f);
uint32_t fwrite(CpuContext& c, Module m, uint32_t buffer, uint32_t size, uint32_t count, uint32_t f);
bool stream_write(CpuContext& c, Module m, uint32_t f, std::string_view bytes);
void close_streams(CpuContext& c, Module m);  // flushes, closes, ends searches
void flush_runtime(CrtRuntime& runtime);  // the crash path: no guest code, no closing
int32_t findfirst(CpuContext& c, Module m, uint32_t pattern, uint32_t record);
int32_t findnext(CpuContext& c, Module m, int32_t handle, uint32_t record);
int32_t findclose(CpuContext& c, Module m, int32_t handle);
int32_t mkdir(CpuContext& c, Module m, uint32_t name);
int32_t remove(CpuContext& c, Module m, uint32_t name);
int32_t stat(CpuContext& c, Module m, uint32_t name, uint32_t record);

// rand and the per-thread block
int32_t rand(CpuContext& c, Module m);
void srand(CpuContext& c, Module m, uint32_t seed);
uint32_t getptd(CpuContext& c, Module m);

// start-up, exit lists, throw, set-jump
int32_t atexit(CpuContext& c, Module m, uint32_t fn);
void initterm(CpuContext& c, uint32_t begin, uint32_t end);
[[noreturn]] void exit(CpuContext& c, Module m, int32_t code);
void run_exit_list(CpuContext& c, Module m);
[[noreturn]] void throw_object(CpuContext& c, Module m, uint32_t object, uint32_t info);
int32_t setjmp3(CpuContext& c, uint32_t buffer);
[[noreturn]] void longjmp(CpuContext& c, uint32_t buffer, int32_t value);

// time, environment, errors, folders
int32_t time(CpuContext& c, uint32_t out);
uint32_t localtime(CpuContext& c, Module m, uint32_t time_ptr);
uint32_t asctime(CpuContext& c, Module m, uint32_t tm);
uint32_t ctime(CpuContext& c, Module m, uint32_t time_ptr);
uint32_t getenv(CpuContext& c, Module m, uint32_t name);
int32_t putenv(CpuContext& c, Module m, uint32_t text);
uint32_t strerror(CpuContext& c, Module m, int32_t number);
int32_t& error_number(CpuContext& c, Module m);
uint32_t getcwd(CpuContext& c, uint32_t buffer, int32_t max);
int32_t chdir(CpuContext& c, Module m, uint32_t name);
// A guest path as the runtime's file routines take it: relative to the current folder, with "."
// and ".." settled below C:\GAME (a ".." above it stays, for the path resolver to refuse).
std::string guest_path_text(CpuContext& c, std::string_view path);
int32_t getdrive(CpuContext& c);
int32_t chdrive(CpuContext& c, int32_t drive);

}  // namespace body

// The typed API of one module's runtime (M: EngineCrt, GameCrt, CgameCrt).
template <class M>
struct api {
  static constexpr Module kModule = M::kProfile.module;

  static uint32_t malloc(CpuContext& c, uint32_t n) { return body::malloc(c, n); }
  static uint32_t nh_malloc(CpuContext& c, uint32_t n) { return body::nh_malloc(c, n); }
  static uint32_t operator_new(CpuContext& c, uint32_t n) { return body::nh_malloc(c, n); }
  static void operator_delete(CpuContext& c, uint32_t p) { body::free(c, p); }
  static uint32_t calloc(CpuContext& c, uint32_t n, uint32_t size) { return body::calloc(c, n, size); }
  static void free(CpuContext& c, uint32_t p) { body::free(c, p); }
  static void array_construct(CpuContext& c, uint32_t a, uint32_t size, int32_t count, uint32_t ctor,
                              uint32_t dtor) {
    body::array_construct(c, a, size, count, ctor, dtor);
  }
  static void array_destruct(CpuContext& c, uint32_t a, uint32_t size, int32_t count, uint32_t dtor) {
    body::array_destruct(c, a, size, count, dtor);
  }

  static double floor(CpuContext& c, double x) { return body::floor(c, x); }
  static double ceil(CpuContext& c, double x) { return body::ceil(c, x); }
  static double pow(CpuContext& c, double x, double y) { return body::pow(c, x, y); }
  static double asin(CpuContext& c, double x) { return body::asin(c, kModule, x); }
  static double acos(CpuContext& c, double x) { return body::acos(c, kModule, x); }
  static void asin_st0(CpuContext& c) { body::asin_st0(c, kModule); }
  static void acos_st0(CpuContext& c) { body::acos_st0(c, kModule); }
  static uint32_t controlfp(CpuContext& c, uint32_t v, uint32_t mask) { return body::controlfp(c, v, mask); }
  static int32_t atol(CpuContext& c, uint32_t s) { return body::atol(c, s); }
  static int32_t atoi(CpuContext& c, uint32_t s) { return body::atol(c, s); }
  static double atof(CpuContext& c, uint32_t s) { return body::atof(c, s); }

  static uint32_t strlen(CpuContext& c, uint32_t s) { return body::strlen(c, s); }
  static uint32_t strchr(CpuContext& c, uint32_t s, int32_t ch) { return body::strchr(c, s, ch); }
  static uint32_t strrchr(CpuContext& c, uint32_t s, int32_t ch) { return body::strrchr(c, s, ch); }
  static uint32_t strstr(CpuContext& c, uint32_t h, uint32_t n) { return body::strstr(c, h, n); }
  static int32_t strcmp(CpuContext& c, uint32_t a, uint32_t b) { return body::strcmp(c, a, b); }
  static int32_t strncmp(CpuContext& c, uint32_t a, uint32_t b, uint32_t n) { return body::strncmp(c, a, b, n); }
  static int32_t stricmp(CpuContext& c, uint32_t a, uint32_t b) { return body::stricmp(c, a, b); }
  static int32_t strnicmp(CpuContext& c, uint32_t a, uint32_t b, uint32_t n) {
    return body::strnicmp(c, a, b, n);
  }
  static uint32_t strcpy(CpuContext& c, uint32_t d, uint32_t s) { return body::strcpy(c, d, s); }
  static uint32_t strncpy(CpuContext& c, uint32_t d, uint32_t s, uint32_t n) { return body::strncpy(c, d, s, n); }
  static uint32_t strcat(CpuContext& c, uint32_t d, uint32_t s) { return body::strcat(c, d, s); }
  static uint32_t strncat(CpuContext& c, uint32_t d, uint32_t s, uint32_t n) { return body::strncat(c, d, s, n); }
  static uint32_t memmove(CpuContext& c, uint32_t d, uint32_t s, uint32_t n) { return body::memmove(c, d, s, n); }
  static uint32_t memcpy(CpuContext& c, uint32_t d, uint32_t s, uint32_t n) { return body::memmove(c, d, s, n); }
  static uint32_t strlwr(CpuContext& c, uint32_t s) { return body::strlwr(c, s); }
  static int32_t tolower(CpuContext& c, int32_t v) { return body::tolower(c, v); }
  static int32_t toupper(CpuContext& c, int32_t v) { return body::toupper(c, v); }
  static int32_t isdigit(CpuContext& c, int32_t v) { return body::isdigit(c, v); }
  static int32_t isupper(CpuContext& c, int32_t v) { return body::isupper(c, v); }
  static uint32_t strtok(CpuContext& c, uint32_t s, uint32_t d) { return body::strtok(c, kModule, s, d); }
  static void qsort(CpuContext& c, uint32_t base, uint32_t n, uint32_t width, uint32_t cmp) {
    body::qsort(c, base, n, width, cmp);
  }

  static int32_t sprintf(CpuContext& c, uint32_t dst, uint32_t fmt, VaArgs a) {
    return body::vsprintf(c, dst, fmt, a);
  }
  static int32_t vsprintf(CpuContext& c, uint32_t dst, uint32_t fmt, VaArgs a) {
    return body::vsprintf(c, dst, fmt, a);
  }
  // vsprintf as the guest calls it: the va_list is a pointer argument.
  static int32_t vsprintf_list(CpuContext& c, uint32_t dst, uint32_t fmt, uint32_t list) {
    return body::vsprintf(c, dst, fmt, VaArgs{list});
  }
  static int32_t format_cut(CpuContext& c, uint32_t dst, uint32_t size, uint32_t fmt, VaArgs a) {
    return body::format_cut(c, dst, size, fmt, a);
  }
  static int32_t printf(CpuContext& c, uint32_t fmt, VaArgs a) { return body::printf(c, fmt, a); }
  static int32_t sscanf(CpuContext& c, uint32_t input, uint32_t fmt, VaArgs a) {
    return body::sscanf(c, input, fmt, a);
  }

  static uint32_t fopen(CpuContext& c, uint32_t name, uint32_t mode) { return body::fopen(c, kModule, name, mode); }
  static int32_t fclose(CpuContext& c, uint32_t f) { return body::fclose(c, kModule, f); }
  static int32_t fflush(CpuContext& c, uint32_t f) { return body::fflush(c, kModule, f); }
  static int32_t fprintf(CpuContext& c, uint32_t f, uint32_t fmt, VaArgs a) {
    return body::fprintf(c, kModule, f, fmt, a);
  }
  static int32_t setvbuf(CpuContext& c, uint32_t f, uint32_t buffer, int32_t mode, uint32_t size) {
    return body::setvbuf(c, kModule, f, buffer, mode, size);
  }
  static int32_t fseek(CpuContext& c, uint32_t f, int32_t offset, int32_t origin) {
    return body::fseek(c, kModule, f, offset, origin);
  }
  static int32_t ftell(CpuContext& c, uint32_t f) { return body::ftell(c, kModule, f); }
  static uint32_t fread(CpuContext& c, uint32_t buffer, uint32_t size, uint32_t count, uint32_t f) {
    return body::fread(c, kModule, buffer, size, count, f);
  }
  static uint32_t fwrite(CpuContext& c, uint32_t buffer, uint32_t size, uint32_t count, uint32_t f) {
    return body::fwrite(c, kModule, buffer, size, count, f);
  }
  static int32_t findfirst(CpuContext& c, uint32_t pattern, uint32_t record) {
    return body::findfirst(c, kModule, pattern, record);
  }
  static int32_t findnext(CpuContext& c, int32_t handle, uint32_t record) {
    return body::findnext(c, kModule, handle, record);
  }
  static int32_t findclose(CpuContext& c, int32_t handle) { return body::findclose(c, kModule, handle); }
  static int32_t mkdir(CpuContext& c, uint32_t name) { return body::mkdir(c, kModule, name); }
  static int32_t remove(CpuContext& c, uint32_t name) { return body::remove(c, kModule, name); }
  static int32_t stat(CpuContext& c, uint32_t name, uint32_t record) { return body::stat(c, kModule, name, record); }

  static int32_t rand(CpuContext& c) { return body::rand(c, kModule); }
  static void srand(CpuContext& c, uint32_t seed) { body::srand(c, kModule, seed); }
  static uint32_t getptd(CpuContext& c) { return body::getptd(c, kModule); }

  static int32_t atexit(CpuContext& c, uint32_t fn) { return body::atexit(c, kModule, fn); }
  static void initterm(CpuContext& c, uint32_t begin, uint32_t end) { body::initterm(c, begin, end); }
  [[noreturn]] static void exit(CpuContext& c, int32_t code) { body::exit(c, kModule, code); }
  [[noreturn]] static void throw_object(CpuContext& c, uint32_t object, uint32_t info) {
    body::throw_object(c, kModule, object, info);
  }
  static int32_t setjmp3(CpuContext& c, uint32_t buffer, VaArgs) { return body::setjmp3(c, buffer); }
  [[noreturn]] static void longjmp(CpuContext& c, uint32_t buffer, int32_t value) {
    body::longjmp(c, buffer, value);
  }

  static int32_t time(CpuContext& c, uint32_t out) { return body::time(c, out); }
  static uint32_t localtime(CpuContext& c, uint32_t t) { return body::localtime(c, kModule, t); }
  static uint32_t asctime(CpuContext& c, uint32_t tm) { return body::asctime(c, kModule, tm); }
  static uint32_t ctime(CpuContext& c, uint32_t t) { return body::ctime(c, kModule, t); }
  static uint32_t getenv(CpuContext& c, uint32_t name) { return body::getenv(c, kModule, name); }
  static int32_t putenv(CpuContext& c, uint32_t text) { return body::putenv(c, kModule, text); }
  static uint32_t strerror(CpuContext& c, int32_t n) { return body::strerror(c, kModule, n); }
  static uint32_t getcwd(CpuContext& c, uint32_t buffer, int32_t max) { return body::getcwd(c, buffer, max); }
  static int32_t chdir(CpuContext& c, uint32_t name) { return body::chdir(c, kModule, name); }
  static int32_t getdrive(CpuContext& c) { return body::getdrive(c); }
  static int32_t chdrive(CpuContext& c, int32_t d) { return body::chdrive(c, d); }
};

// Whether a SetJmpScope on buffer is open now: a longjmp there would unwind to it rather than
// stop the run.
bool scope_open(CpuContext& c, uint32_t buffer);

// A set-jump point for a native: longjmp(buffer, v) anywhere below run() comes back out of
// run() as v (0 becomes 1) with ESP, EBX, EBP, ESI, EDI, the x87 top and the FS:[0] word as
// they were when the scope opened. The frames in between run no more guest code.
class SetJmpScope {
 public:
  SetJmpScope(CpuContext& c, uint32_t buffer);
  ~SetJmpScope();
  SetJmpScope(const SetJmpScope&) = delete;
  SetJmpScope& operator=(const SetJmpScope&) = delete;

  // 0 when body returns; the longjmp value when one unwinds to this scope.
  template <class F>
  int32_t run(F&& body) {
    try {
      body();
      return 0;
    } catch (const LongjmpUnwind& unwind) {
      if (unwind.buffer != buffer_) throw;
      restore();
      return unwind.value;
    }
  }

 private:
  void restore();
  CpuContext& c_;
  uint32_t buffer_;
  uint32_t esp_, ebx_, ebp_, esi_, edi_, top_, chain_;
};

}  // namespace recomp::crt
