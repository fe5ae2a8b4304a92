#include "modules/crt/entries.h"

#include "modules/crt/api.h"

namespace recomp::crt {
namespace {

// Irregular routines written against the stack and x87 themselves, traced like the others.
template <uint32_t Addr, GuestFn Fn>
void traced(CpuContext& c) {
  if (c.profile) trace_entry(c, Addr);
  Fn(c);
}

#define CRT_C(field, fn) \
  if constexpr (P.field != 0) out.push_back(c_entry<P.field, fn>);
#define CRT_STD(field, fn, pops) \
  if constexpr (P.field != 0) out.push_back(std_entry<P.field, fn, pops>);
#define CRT_RAW(field, fn) \
  if constexpr (P.field != 0) out.push_back(raw_entry(P.field, &traced<P.field, fn>));

template <class M>
std::vector<DispatchEntry> entries_of() {
  constexpr const CrtProfile& P = M::kProfile;
  using A = api<M>;
  std::vector<DispatchEntry> out;
  // heap and iterators
  CRT_C(malloc, &A::malloc)
  CRT_C(nh_malloc, &A::nh_malloc)
  CRT_C(op_new, &A::operator_new)
  CRT_C(op_delete, &A::operator_delete)
  CRT_C(free, &A::free)
  CRT_STD(array_construct, &A::array_construct, 20)
  CRT_STD(array_destruct, &A::array_destruct, 16)
  // x87 and numbers
  CRT_RAW(ftol, &body::ftol)
  CRT_RAW(chkstk, &body::chkstk)
  CRT_RAW(asin, &A::asin_st0)
  CRT_RAW(acos, &A::acos_st0)
  CRT_C(floor, &A::floor)
  CRT_C(ceil, &A::ceil)
  CRT_C(controlfp, &A::controlfp)
  CRT_C(getptd, &A::getptd)
  CRT_C(rand, &A::rand)
  CRT_C(atol, &A::atol)
  CRT_C(atoi, &A::atoi)
  CRT_C(atof, &A::atof)
  // strings and ctype
  CRT_C(strchr, &A::strchr)
  CRT_C(strstr, &A::strstr)
  CRT_C(strncpy, &A::strncpy)
  CRT_C(strncmp, &A::strncmp)
  CRT_C(strncat, &A::strncat)
  CRT_C(memmove, &A::memmove)
  CRT_C(strlwr, &A::strlwr)
  CRT_C(stricmp, &A::stricmp)
  CRT_C(strnicmp, &A::strnicmp)
  CRT_C(tolower, &A::tolower)
  CRT_C(toupper, &A::toupper)
  CRT_C(isdigit, &A::isdigit)
  CRT_C(isupper, &A::isupper)
  CRT_C(strtok, &A::strtok)
  CRT_C(qsort, &A::qsort)
  // printf and scanf
  CRT_C(sprintf, &A::sprintf)
  CRT_C(vsprintf, &A::vsprintf_list)
  CRT_C(printf, &A::printf)
  CRT_C(sscanf, &A::sscanf)
  // start-up, exit, throw, set-jump
  CRT_C(atexit, &A::atexit)
  CRT_C(initterm, &A::initterm)
  CRT_C(exit, &A::exit)
  CRT_C(cxx_throw, &A::throw_object)
  CRT_C(setjmp3, &A::setjmp3)
  CRT_C(longjmp, &A::longjmp)
  // time, environment, folders
  CRT_C(time, &A::time)
  CRT_C(localtime, &A::localtime)
  CRT_C(asctime, &A::asctime)
  CRT_C(ctime, &A::ctime)
  CRT_C(getenv, &A::getenv)
  CRT_C(putenv, &A::putenv)
  CRT_C(getcwd, &A::getcwd)
  // streams, searches, folders
  CRT_C(fopen, &A::fopen)
  CRT_C(fclose, &A::fclose)
  CRT_C(fflush, &A::fflush)
  CRT_C(fprintf, &A::fprintf)
  CRT_C(setvbuf, &A::setvbuf)
  CRT_C(fseek, &A::fseek)
  CRT_C(ftell, &A::ftell)
  CRT_C(fread, &A::fread)
  CRT_C(fwrite, &A::fwrite)
  CRT_C(findfirst, &A::findfirst)
  CRT_C(findnext, &A::findnext)
  CRT_C(findclose, &A::findclose)
  CRT_C(mkdir, &A::mkdir)
  return out;
}

#undef CRT_C
#undef CRT_STD
#undef CRT_RAW

}  // namespace

std::vector<DispatchEntry> engine_crt_entries() { return entries_of<EngineCrt>(); }
std::vector<DispatchEntry> game_crt_entries() { return entries_of<GameCrt>(); }
std::vector<DispatchEntry> cgame_crt_entries() { return entries_of<CgameCrt>(); }

}  // namespace recomp::crt
