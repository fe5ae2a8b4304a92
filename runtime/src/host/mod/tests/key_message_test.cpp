#include "runtime/src/host/mod/key_message.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/src/host/dinput/input_tracking.h"

namespace recomp {

// This test's own DirectInput seam: it notes what the queue held when the key reached it.
std::vector<size_t> queue_sizes_seen;
std::vector<uint32_t> keys_seen;
void track_input_message(RuntimeState& runtime, uint32_t message, uint32_t wparam) {
  queue_sizes_seen.push_back(runtime.messages.size());
  keys_seen.push_back(message << 16 | wparam);
}

namespace {

TEST(PostKeyMessage, DirectInputSeesTheKeyBeforeItIsQueued) {
  std::unique_ptr<RuntimeState> runtime = runtime_state_new("");
  post_key_message(*runtime, {256, 27, 0x00010001});
  post_key_message(*runtime, {257, 27, 0xC0010001});
  EXPECT_EQ(queue_sizes_seen, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(keys_seen, (std::vector<uint32_t>{256u << 16 | 27, 257u << 16 | 27}));
  ASSERT_EQ(runtime->messages.size(), 2u);
  EXPECT_EQ(runtime->messages.front().message, 256u);
  EXPECT_EQ(runtime->messages.back().lparam, 0xC0010001u);
}

}  // namespace
}  // namespace recomp
