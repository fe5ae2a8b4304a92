#include "runtime/src/host/user32/minor_dlls.h"

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/com_object.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

constexpr uint32_t kFailure = 0x80004005u;             // E_FAIL
constexpr uint32_t kNotLobbied = 0x8877042Eu;          // DPERR_NOTLOBBIED
constexpr uint32_t kNetworkNotReady = 10091;           // WSASYSNOTREADY

uint32_t lobby_add_ref(CpuContext&, uint32_t) { return 1; }
uint32_t lobby_release(CpuContext&, uint32_t) { return 0; }
uint32_t lobby_connection_settings(CpuContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return kNotLobbied; }

uint32_t create_lobby(CpuContext& c, uint32_t, uint32_t result, uint32_t, uint32_t, uint32_t) {
  static constexpr ComSlotEntry kSlots[] = {
      {4, 1, std_handler<&lobby_add_ref, 4>},
      {8, 1, std_handler<&lobby_release, 4>},
      {32, 4, std_handler<&lobby_connection_settings, 16>},
  };
  const uint32_t table = make_com_object(c, "IDirectPlayLobby", 16, kSlots);
  const uint32_t object = guest_heap_alloc(c, 8);
  w32(c, object, table);
  w32(c, result, object);
  return 0;
}

uint32_t new_handle(CpuContext& c) { return HandleCounter(*c.runtime); }
uint32_t new_handle_5(CpuContext& c, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return HandleCounter(*c.runtime);
}

uint32_t draw_dib_draw(CpuContext& c, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t header,
                       uint32_t bits, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  const auto convert = c.runtime->host.convert_dib;
  return convert && convert(c, header, bits) ? 1 : 0;
}

using Named = NamedHandler;

constexpr Named kDplayx[] = {
    {"#1", &constant_handler<kFailure, 12>},
    {"#2", &constant_handler<kFailure, 8>},
    {"#4", std_handler<&create_lobby, 20>},
};

constexpr Named kWsock32[] = {
    {"#115", &constant_handler<kNetworkNotReady, 8>},
    {"#111", &constant_handler<kNetworkNotReady, 0>},
    {"#116", &constant_handler<0, 0>},
};

constexpr Named kMsvfw32[] = {
    {"DrawDibOpen", std_handler<&new_handle, 0>},
    {"DrawDibBegin", &constant_handler<1, 32>},
    {"DrawDibDraw", std_handler<&draw_dib_draw, 52>},
    {"DrawDibClose", &constant_handler<1, 4>},
};

constexpr Named kComctl32[] = {
    {"#17", &constant_handler<0, 0>},
    {"ImageList_Create", std_handler<&new_handle_5, 20>},
    {"ImageList_ReplaceIcon", &constant_handler<0, 12>},
};

}  // namespace

GuestApiHandler resolve_dplayx(std::string_view name) { return find_handler(kDplayx, name); }
GuestApiHandler resolve_wsock32(std::string_view name) { return find_handler(kWsock32, name); }
GuestApiHandler resolve_msvfw32(std::string_view name) { return find_handler(kMsvfw32, name); }
GuestApiHandler resolve_comctl32(std::string_view name) { return find_handler(kComctl32, name); }

}  // namespace recomp
