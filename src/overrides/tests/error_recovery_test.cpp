#include "src/overrides/error_recovery.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "src/overrides/tests/stand_ins.h"

namespace recomp::overrides {
namespace {

using testing::TestGuest;

constexpr uint32_t kReturnAddress = 0x42F000;

struct Registers {
  uint32_t esp, ebx, ebp, esi, edi, top;
  uint16_t control;
  uint32_t chain;
  bool operator==(const Registers&) const = default;
};

Registers registers(const CpuContext& c) {
  return {c.esp, c.ebx, c.ebp, c.esi, c.edi, c.top & 7, c.fpu_control, r32(c, c.fs_base)};
}

// A frame function stand-in that clobbers what the recovery must restore, pushes a few words
// and then does what its step says; the error reporter holds host state while it longjmps.
class ErrorRecovery : public ::testing::Test {
 protected:
  enum class Step { Normal, Fail, FailOtherBuffer, NestedFrameFails, Stop };

  void SetUp() override {
    reporter_ = g_.stub([this](CpuContext& c) {
      struct Hold {
        int& n;
        explicit Hold(int& n) : n(n) { ++n; }
        ~Hold() { --n; }
      } hold{held_};
      if (stop_in_reporter_) stop("the game's heap is full");
      call_c(c, kGuestLongjmp, buffer_, -1);
      ++after_longjmp_;
      ret(c);
    });
    testing::install_overrides(
        g_, {{kRunFrame,
              [this](CpuContext& c) {
                entries_.push_back(registers(c));
                depths_.push_back(error_recovery_depth);
                const Step step = steps_.at(entries_.size() - 1);
                c.ebx = 0xB0B0;
                c.ebp = c.esp - 0x40;
                c.esi = 0x5151;
                c.edi = 0xD1D1;
                fpush(c, 1.5);
                c.fpu_control = 0x7F;
                w32(c, c.fs_base, 0x6FFFE000);
                push(c, 1);
                push(c, 2);
                c.eax = 7;
                buffer_ = step == Step::FailOtherBuffer ? 0x12340 : kFrameJumpBuffer;
                stop_in_reporter_ = step == Step::Stop;
                if (step == Step::NestedFrameFails) {
                  steps_.push_back(Step::Fail);
                  EXPECT_EQ(call_c<uint32_t>(c, kRunFrame), 0u);
                  outer_went_on_ = true;
                } else if (step != Step::Normal) {
                  call_c(c, reporter_);
                }
                c.esp += 8;
                ret(c);
              }},
             {kGuestLongjmp, [this](CpuContext& c) {
                module_longjmps_.emplace_back(arg(c, 1), arg(c, 2));
                ret(c);
              }}});
    g_.c.ebx = 0x11;
    g_.c.ebp = 0x22;
    g_.c.esi = 0x33;
    g_.c.edi = 0x44;
    g_.c.top = 5;
    g_.c.eax = 0x99;
  }

  // The main loop's call: the return address pushed, then the frame.
  void run_frame() {
    push(g_.c, kReturnAddress);
    dispatch_indirect(g_.c, kRunFrame);
  }

  TestGuest g_;
  uint32_t reporter_ = 0;
  std::vector<Step> steps_;
  std::vector<Registers> entries_;
  std::vector<uint32_t> depths_;
  std::vector<std::pair<uint32_t, uint32_t>> module_longjmps_;
  uint32_t buffer_ = 0;
  bool stop_in_reporter_ = false;
  int held_ = 0;
  int after_longjmp_ = 0;
  bool outer_went_on_ = false;
};

TEST_F(ErrorRecovery, AnErrorInAFrameReturnsToTheMainLoopWithTheFrameEntryRegisters) {
  steps_ = {Step::Fail, Step::Fail};
  const Registers before = registers(g_.c);
  const std::string out = recomp::testing::capture_stdout([&] {
    run_frame();
    EXPECT_EQ(g_.c.eax, 0u);
    EXPECT_EQ(registers(g_.c), before);  // ESP: the return address popped
    run_frame();
  });
  EXPECT_EQ(out, "Com_Error: back to the main loop\nCom_Error: back to the main loop\n");
  ASSERT_EQ(entries_.size(), 2u);
  EXPECT_EQ(entries_[0].esp, before.esp - 4);
  EXPECT_EQ(entries_[1], entries_[0]);
  EXPECT_EQ(depths_, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(error_recovery_depth, 0u);
  EXPECT_EQ(held_, 0);
  EXPECT_EQ(after_longjmp_, 0);
  EXPECT_TRUE(module_longjmps_.empty());
}

TEST_F(ErrorRecovery, OtherLongjmpsRunTheModulesOwn) {
  steps_ = {Step::FailOtherBuffer};
  EXPECT_EQ(recomp::testing::capture_stdout([&] { run_frame(); }), "");
  EXPECT_EQ(g_.c.eax, 7u);
  EXPECT_EQ(after_longjmp_, 1);

  // Before the first frame: the engine's start-up errors take its own longjmp.
  g_.call_c(kGuestLongjmp, kFrameJumpBuffer, -1);
  EXPECT_EQ(module_longjmps_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x12340, 0xFFFFFFFF},
                                                                          {kFrameJumpBuffer, 0xFFFFFFFF}}));
}

TEST_F(ErrorRecovery, TheInnermostFrameRecoversAndTheOuterGoesOn) {
  steps_ = {Step::NestedFrameFails};
  const std::string out = recomp::testing::capture_stdout([&] { run_frame(); });
  EXPECT_EQ(out, "Com_Error: back to the main loop\n");
  EXPECT_TRUE(outer_went_on_);
  EXPECT_EQ(depths_, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(error_recovery_depth, 0u);
}

TEST_F(ErrorRecovery, StopsAndNormalFramesPassThroughUntouched) {
  steps_ = {Step::Stop, Step::Normal};
  const Registers before = registers(g_.c);
  std::string out = recomp::testing::capture_stdout([&] { EXPECT_STOP(run_frame(), "the game's heap is full"); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(error_recovery_depth, 0u);
  EXPECT_EQ(held_, 0);

  g_.c.esp = before.esp;
  g_.c.top = before.top;
  out = recomp::testing::capture_stdout([&] { run_frame(); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(g_.c.eax, 7u);
  EXPECT_EQ(registers(g_.c),
            (Registers{before.esp, 0xB0B0, before.esp - 4 - 0x40, 0x5151, 0xD1D1, 4, 0x7F, 0x6FFFE000}));
  EXPECT_EQ(error_recovery_depth, 0u);
}

}  // namespace
}  // namespace recomp::overrides
