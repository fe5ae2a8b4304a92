// The program that the child-process tests start: one mode per argument, each a small piece of
// the real start-up road (or all of it, on the fixture game).
#include <pthread.h>
#include <sys/mman.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/loader/start_up.h"
#include "runtime/src/sys/host_library.h"
#include "runtime/src/sys/process_exit.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/stop.h"

#include "fixture_digests.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/import_table.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/pe/pe_image.h"
#include "runtime/testing/fixture_game.h"

namespace {

using namespace recomp;

void open_harness_log() {
  const char* preference = std::getenv("HARNESS_PREFERENCE_FOLDER");
  open_log("Harness", "9.9", LogFolders{program_name(), folder_beside_program(), [preference] {
                                          return preference ? std::optional<std::filesystem::path>(preference)
                                                            : std::nullopt;
                                        }});
}

// The box stand-in: says it was called, on standard output.
void record_box(std::string_view title, std::string_view text) {
  std::printf("box %s: %s\n", std::string(title).c_str(), std::string(text).c_str());
}

void run_on_thread(void* (*body)(void*), size_t stack) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, body, nullptr) != 0) std::abort();
  pthread_join(thread, nullptr);
}

void* stopping_thread(void*) {
  use_fault_stack_on_this_thread();
  stop("the test stopped the game");
}

volatile int recursion_limit = 1 << 30;  // never reached: the stack runs out first

int depth(volatile char* previous, int n) {
  if (n >= recursion_limit) return n;
  volatile char frame[512];
  frame[0] = static_cast<char>(n);
  frame[511] = previous ? previous[0] : 0;
  return n + depth(frame, n + 1) + frame[511];
}

void* recursing_thread(void*) {
  use_fault_stack_on_this_thread();
  std::printf("%d\n", depth(nullptr, 0));
  return nullptr;
}

// A game's message loop: the served PeekMessageA, polled until something ends the run.
void poll_messages(CpuContext& c) {
  c.thunks.push_back({"user32.dll!PeekMessageA", resolve_import("user32.dll", "PeekMessageA")});
  const uint32_t peek = kThunkBase + static_cast<uint32_t>(c.thunks.size() - 1);
  const uint32_t record = guest_heap_alloc(c, 28);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    call_std<uint32_t>(c, peek, record, 0u, 0u, 0u, 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("nothing ended the run\n");
}

uint32_t import_thunk(CpuContext& c, const std::string& dll, const std::string& name) {
  c.thunks.push_back({dll + "!" + name, resolve_import(dll, name)});
  return kThunkBase + static_cast<uint32_t>(c.thunks.size() - 1);
}

uint32_t gl_function(CpuContext& c, const char* name) {
  const uint32_t address = resolve_opengl32(c, name);
  if (address == 0) stop(std::string("no ") + name);
  return address;
}

// A game's first frame: its window, a GL context, a clear to (51, 102, 153) and a swap, all
// through the served functions.
void draw_a_frame(CpuContext& c) {
  const uint32_t class_name = guest_heap_alloc(c, 16);
  write_guest_string(c, class_name, "Fixture");
  const uint32_t window = call_std<uint32_t>(c, import_thunk(c, "user32.dll", "CreateWindowExA"), 0u, class_name,
                                             class_name, 0u, 0u, 0u, 640u, 480u, 0u, 0u, 0u, 0u);
  const uint32_t dc = call_std<uint32_t>(c, import_thunk(c, "user32.dll", "GetDC"), window);
  const uint32_t descriptor = guest_heap_alloc(c, 40);
  const uint32_t format = call_std<uint32_t>(c, import_thunk(c, "gdi32.dll", "ChoosePixelFormat"), dc, descriptor);
  call_std<uint32_t>(c, import_thunk(c, "gdi32.dll", "SetPixelFormat"), dc, format, descriptor);
  const uint32_t context = call_std<uint32_t>(c, gl_function(c, "wglCreateContext"), dc);
  if (context == 0) stop("no GL context");
  call_std<uint32_t>(c, gl_function(c, "wglMakeCurrent"), dc, context);
  call_std(c, gl_function(c, "glClearColor"), std::bit_cast<uint32_t>(51 / 255.0f),
           std::bit_cast<uint32_t>(102 / 255.0f), std::bit_cast<uint32_t>(153 / 255.0f), std::bit_cast<uint32_t>(1.0f));
  call_std(c, gl_function(c, "glClear"), 0x4000u);  // GL_COLOR_BUFFER_BIT
  call_std<uint32_t>(c, import_thunk(c, "gdi32.dll", "SwapBuffers"), dc);
}

void fixture_entry(CpuContext& c) {
  const char* what = std::getenv("HARNESS_ENTRY");
  const std::string entry = what ? what : "return";
  std::printf("the fixture's entry ran\n");  // buffered: end_process must flush it
  if (entry == "stop") stop("the fixture's entry stopped");
  if (entry == "exit3") end_process(3);
  if (entry == "draw") draw_a_frame(c);
  if (entry == "poll" || entry == "draw") poll_messages(c);
  ret(c);
}

int road(int argc, char** argv) {
  ParsedImage exe = *parse_pe(testing::read_fixture_file("fixture.exe"));
  rebase_image(exe, 0x400000);
  static const ModuleSpec modules[] = {{"fixture.exe", kFixtureExeSha256, "", 0x400000},
                                       {"sub/alpha.dll", kFixtureAlphaSha256, "", 0x11000000},
                                       {"sub/beta.dll", kFixtureBetaSha256, "", 0x12000000}};
  static std::vector<DispatchEntry> dispatch;
  dispatch = {DispatchEntry{exe.entry, &fixture_entry}};
  GameDescription description{};
  description.title = "Fixture";
  description.version = "9.9";
  description.requirement = "the fixture game";
  description.command_line = "fixture.exe +set r_customwidth {desktop-width}";
  description.modules = modules;
  description.dispatch = dispatch;
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  start_up(description, arguments, production_start_up_services());
  end_process(0);
}

}  // namespace

int main(int argc, char** argv) {
  install_default_stop_handler("harness");
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "log") {
    open_harness_log();
    log_line("an entry");
    const std::optional<std::filesystem::path> path = log_path();
    std::printf("%s\n", path ? path->c_str() : "no log");
    end_process(0);
  }
  if (mode == "stop" || mode == "fault-pointer" || mode == "fault-recursion") {
    open_harness_log();
    install_crash_hook("Harness", &record_box);
    if (mode == "stop") run_on_thread(&stopping_thread, 1 << 20);
    if (mode == "fault-recursion") run_on_thread(&recursing_thread, 256 << 10);
    if (mode == "fault-pointer") {
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    }
    end_process(0);
  }
  if (mode == "sdl3") {
    void* library = sys_dlopen_sdl3();
    std::printf("%s\n", !library ? "none" : sys_dlsym(library, "recomp_fake_sdl3_marker") ? "fake" : "system");
    end_process(0);
  }
  if (mode == "road") return road(argc, argv);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
