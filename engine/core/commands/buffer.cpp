// The command text buffer: one queue of console text, appended to, inserted at the front or run at
// once, and drained a line at a time by the executor, with the wait counter deferring the rest.
#include <cstring>

#include "engine/core/commands/commands.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/message/message.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using M = MessageBuffer;

int32_t queued_size(const CpuContext& c) { return static_cast<int32_t>(r32(c, kCommandBuffer + M::kCurSize)); }
int32_t queue_limit(const CpuContext& c) { return static_cast<int32_t>(r32(c, kCommandBuffer + M::kMaxSize)); }

// Where a line of the queue ends: ';' outside double quotes, a line feed or a carriage return
// (those two also inside quotes), or the end of the queued text.
int32_t line_end(const uint8_t* queued, int32_t size) {
  int32_t quotes = 0;
  int32_t i = 0;
  for (; i < size; ++i) {
    const uint8_t b = queued[i];
    if (b == '"') ++quotes;
    if ((b == ';' && quotes % 2 == 0) || b == '\n' || b == '\r') break;
  }
  return i;
}

}  // namespace

void InitCommandBuffer(CpuContext& c) {
  call_c<void, kInitMessageBuffer>(c, kCommandBuffer, kCommandBufferText, kCommandBufferSize);
}

void AppendCommandText(CpuContext& c, uint32_t text) {
  const auto length = static_cast<int32_t>(Crt::strlen(c, text));
  if (queued_size(c) + length >= queue_limit(c)) {
    print_message(c, kCommandBufferFullText);
    return;
  }
  call_c<void, kWriteMessageData>(c, kCommandBuffer, text, length);
}

void InsertCommandText(CpuContext& c, uint32_t text) {
  const auto length = static_cast<int32_t>(Crt::strlen(c, text));
  const int32_t size = queued_size(c);
  if (size + length + 1 > queue_limit(c)) {
    print_message(c, kCommandInsertFullText);
    return;
  }
  const uint32_t data = r32(c, kCommandBuffer + M::kData);
  const auto n = static_cast<uint32_t>(length);
  const auto moved = static_cast<uint32_t>(size);
  Crt::memmove(c, data + n + 1, data, moved);
  Crt::memmove(c, data, text, n);
  w8(c, data + n, '\n');
  w32(c, kCommandBuffer + M::kCurSize, static_cast<uint32_t>(size + length + 1));
}

void ExecuteCommandText(CpuContext& c, int32_t mode, uint32_t text) {
  switch (mode) {
    case 0:
      call_c<void, kExecuteCommandLine>(c, text);
      return;
    case 1:
      call_c<void, kInsertCommandText>(c, text);
      return;
    case 2:
      call_c<void, kAppendCommandText>(c, text);
      return;
    default:
      report_error(c, "ExecuteCommandText", 0, kBadExecutionModeText);
  }
}

void ExecuteCommandBuffer(CpuContext& c, int32_t elapsed) {
  w32(c, kAliasExpansionCount, 0);
  if (queued_size(c) == 0) return;
  // Every line the queue holds is below the buffer's size: appends stop short of it, and each
  // insert puts a line feed into its own text.
  Local line(c, static_cast<uint32_t>(kCommandBufferSize));
  do {
    const auto wait = static_cast<int32_t>(r32(c, kCommandWaitCount));
    if (wait == 1) {
      w32(c, kCommandWaitCount, 0);
      return;
    }
    if (wait != 0) {
      const int32_t left = wait - elapsed;
      w32(c, kCommandWaitCount, static_cast<uint32_t>(left));
      if (left > 0) return;
      w32(c, kCommandWaitCount, 0);
    }

    const int32_t size = queued_size(c);
    const uint32_t data = r32(c, kCommandBuffer + M::kData);
    const int32_t end = line_end(guest_span(c, data, static_cast<uint32_t>(size)), size);
    const auto n = static_cast<uint32_t>(end);
    Crt::memmove(c, line.address(), data, n);
    w8(c, line.address() + n, 0);
    if (end == size) {
      w32(c, kCommandBuffer + M::kCurSize, 0);
    } else {
      const int32_t rest = size - (end + 1);
      w32(c, kCommandBuffer + M::kCurSize, static_cast<uint32_t>(rest));
      Crt::memmove(c, data, data + n + 1, static_cast<uint32_t>(rest));
    }

    call_c<void, kExecuteCommandLine>(c, line.address());
  } while (queued_size(c) != 0);
}

void RunWaitCommand(CpuContext& c) {
  int32_t wait = 1;
  if (call_c<int32_t, kGetCommandArgCount>(c) == 2) wait = Crt::atoi(c, call_c<uint32_t, kGetCommandArg>(c, 1));
  w32(c, kCommandWaitCount, static_cast<uint32_t>(wait));
}

}  // namespace recomp::engine
