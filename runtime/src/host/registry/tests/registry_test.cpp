#include "runtime/src/host/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::TestGuest;

constexpr uint32_t HKLM = 0x80000002u;
constexpr RegistryDefault kDefaults[] = {{"SOFTWARE\\Talmor\\VORN2\\PATH", "D:\\"}};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh game folder and a guest whose registry was loaded from it.
class Registry : public ::testing::Test {
 protected:
  Registry() {
    std::string pattern = (fs::temp_directory_path() / "registry-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    load();
    text = g.alloc(256);
    out = g.alloc(64);
  }
  ~Registry() override { fs::remove_all(folder); }

  void load() { g.runtime.registry = load_registry(folder.string(), kDefaults); }

  template <class... A>
  uint32_t call(const char* name, A... args) {
    const uint32_t t = g.thunk(std::string("advapi32.dll!") + name, resolve_advapi32(name));
    return g.call_std<uint32_t>(t, static_cast<uint32_t>(args)...);
  }
  uint32_t str(const std::string& s) {
    const uint32_t a = g.alloc(static_cast<uint32_t>(s.size() + 1));
    g.text(a, s);
    return a;
  }
  uint32_t open(const std::string& subkey) {
    w32(g.c, out, 0);
    const uint32_t r = call("RegOpenKeyExA", HKLM, str(subkey), 0, 0, out);
    return r == 0 ? r32(g.c, out) : 0;
  }

  fs::path folder;
  TestGuest g;
  uint32_t text = 0, out = 0;
};

TEST_F(Registry, TheDefaultMakesTheGameKeyExistInAnyCase) {
  for (const char* subkey : {"Software\\Talmor\\VORN2\\", "SOFTWARE\\TALMOR\\vorn2", "\\software\\talmor\\vorn2\\\\"})
    EXPECT_NE(open(subkey), 0u) << subkey;
  w32(g.c, out, 0x5555);
  EXPECT_EQ(call("RegOpenKeyExA", HKLM, str("Software\\Talmor\\VORN2\\Empty"), 0, 0, out), 2u);
  EXPECT_EQ(r32(g.c, out), 0x5555u);
  EXPECT_EQ(call("RegOpenKeyExA", HKLM, str("Software\\Talm"), 0, 0, out), 2u);  // a prefix of a name isn't a key
  // Every open hands out a new handle; a subkey opens below a handle.
  const uint32_t software = open("software");
  EXPECT_NE(software, 0u);
  EXPECT_EQ(call("RegOpenKeyA", software, str("talmor"), out), 0u);
  EXPECT_EQ(r32(g.c, out), software + 4);
}

TEST_F(Registry, QueryOfTheDefault) {
  const uint32_t key = open("Software\\Talmor\\VORN2");
  const uint32_t type = g.alloc(4), size = g.alloc(4), data = g.alloc(8);
  w32(g.c, size, 16);
  EXPECT_EQ(call("RegQueryValueExA", key, str("Path"), 0, type, data, size), 0u);
  EXPECT_EQ(r32(g.c, type), 1u);
  EXPECT_EQ(r32(g.c, size), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.c.memory + data), 4), std::string("D:\\\0", 4));

  w32(g.c, size, 3);
  w32(g.c, data, 0xAAAAAAAA);
  EXPECT_EQ(call("RegQueryValueExA", key, str("PATH"), 0, 0, data, size), 234u);
  EXPECT_EQ(r32(g.c, size), 4u);
  EXPECT_EQ(r32(g.c, data), 0xAAAAAAAAu);

  w32(g.c, size, 0);
  EXPECT_EQ(call("RegQueryValueExA", key, str("PATH"), 0, 0, 0, size), 0u);
  EXPECT_EQ(r32(g.c, size), 4u);

  EXPECT_EQ(call("RegQueryValueExA", key, str("Other"), 0, type, data, size), 2u);
  EXPECT_EQ(call("RegCloseKey", key), 0u);
  EXPECT_EQ(call("RegQueryValueExA", key, str("PATH"), 0, type, data, size), 2u);  // closed: no key path
  EXPECT_EQ(call("RegCloseKey", key), 0u);
}

TEST_F(Registry, CreatedKeysLiveOnlyThroughTheirValues) {
  const uint32_t disposition = g.alloc(4);
  EXPECT_EQ(call("RegCreateKeyExA", HKLM, str("Software\\New"), 0, 0, 0, 0, 0, out, disposition), 0u);
  EXPECT_EQ(r32(g.c, disposition), 1u);
  EXPECT_EQ(call("RegCreateKeyExA", HKLM, str("SOFTWARE\\NEW\\"), 0, 0, 0, 0, 0, out, disposition), 0u);
  EXPECT_EQ(r32(g.c, disposition), 2u);
  EXPECT_NE(open("software\\new"), 0u);
  EXPECT_EQ(call("RegCreateKeyA", HKLM, str("Software\\Other"), out), 0u);
  EXPECT_NE(open("software\\other"), 0u);
  load();
  EXPECT_EQ(open("software\\new"), 0u);
  EXPECT_FALSE(fs::exists(folder / "recomp-registry.txt"));  // creating a key writes nothing
}

TEST_F(Registry, StoredValuesReachTheFileSortedAndPrivate) {
  const uint32_t key = open("Software\\Talmor\\VORN2");
  const uint32_t dword = g.alloc(4);
  w32(g.c, dword, 42);
  EXPECT_EQ(call("RegSetValueExA", key, str("CdKey"), 0, 4, dword, 4), 0u);
  EXPECT_EQ(call("RegSetValueExA", key, str("a=b"), 0, 3, dword, 0), 0u);
  EXPECT_EQ(call("RegSetValueExA", HKLM, str("Top"), 0, 4, dword, 1), 0u);  // under no open key
  const fs::path file = folder / "recomp-registry.txt";
  EXPECT_EQ(read_file(file),
            "\\top=4:2a\n"
            "software\\talmor\\vorn2\\a=b=3:\n"
            "software\\talmor\\vorn2\\cdkey=4:2a000000\n"
            "software\\talmor\\vorn2\\path=1:443a5c00\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(folder / "recomp-registry.txt.tmp"));

  load();
  EXPECT_EQ(registry_file_text(g.runtime.registry), read_file(file));  // a name holding "=" reads back
}

TEST_F(Registry, DataPastTheTopOfMemoryIsRefused) {
  const uint32_t key = open("Software\\Talmor\\VORN2");
  EXPECT_EQ(call("RegSetValueExA", key, str("x"), 0, 3, 0xFFFFFFF0u, 0x20), 87u);
  EXPECT_EQ(g.runtime.registry.values.count("software\\talmor\\vorn2\\x"), 0u);
  EXPECT_FALSE(fs::exists(folder / "recomp-registry.txt"));
  EXPECT_EQ(call("RegSetValueExA", key, str("x"), 0, 3, 0xFFFFFFF0u, 0x10), 0u);  // up to the top is fine
}

TEST(RegistryLines, MalformedLinesAreSkipped) {
  struct Case {
    const char* line;
    bool stored;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"x=1abc", false, 0, {}},           // no colon
      {"x=1:0g", false, 0, {}},           // not hexadecimal
      {"x=-1:00", false, 0, {}},
      {"x=4294967296:00", false, 0, {}},  // above 32 bits
      {"x=:00", false, 0, {}},
      {"x=1 :00", false, 0, {}},
      {"x", false, 0, {}},
      {"x=1:abc", true, 1, {0xAB}},  // a last single character is ignored
      {"x=+5:", true, 5, {}},
      {"x=4294967295:FF", true, 0xFFFFFFFFu, {0xFF}},
      {"X=2:0a\r", true, 2, {0x0A}},  // CRLF ending, name lower-cased
  };
  for (const Case& k : cases) {
    RegistryStore store;
    read_registry_lines(std::string(k.line) + "\n", store);
    const auto it = store.values.find("x");
    ASSERT_EQ(it != store.values.end(), k.stored) << k.line;
    if (!k.stored) continue;
    EXPECT_EQ(it->second.type, k.type) << k.line;
    EXPECT_EQ(it->second.data, k.data) << k.line;
  }
}

TEST(RegistryLines, FileValuesReplaceDefaultsAndBadFilesLeaveThem) {
  std::string pattern = (fs::temp_directory_path() / "registry-XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  const fs::path file = folder / "recomp-registry.txt";
  write_file(file, "software\\talmor\\vorn2\\path=1:453a5c00\r\nb\xC3\xA9=1:\nlast=1:01");
  RegistryStore s = load_registry(folder.string(), kDefaults);
  EXPECT_EQ(s.values.at("software\\talmor\\vorn2\\path").data, (std::vector<uint8_t>{'E', ':', '\\', 0}));
  EXPECT_EQ(s.values.count("b\xC3\xA9"), 1u);   // Latin-1 names as UTF-8, kept as they are
  EXPECT_EQ(s.values.count("last"), 1u);         // no final line feed

  write_file(file, "x=1:00\n\xFF\n");  // not UTF-8: the whole file is ignored
  s = load_registry(folder.string(), kDefaults);
  EXPECT_EQ(s.values.size(), 1u);
  EXPECT_EQ(s.values.at("software\\talmor\\vorn2\\path").data, (std::vector<uint8_t>{'D', ':', '\\', 0}));
  fs::remove_all(folder);
}

int writes_allowed = 0;
ssize_t failing_write(int fd, const void* bytes, size_t count) {
  if (writes_allowed-- <= 0) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, bytes, std::min<size_t>(count, 5));
}

TEST(RegistryFile, AFailedWriteKeepsTheOldFileWhole) {
  std::string pattern = (fs::temp_directory_path() / "registry-XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  const fs::path file = folder / "recomp-registry.txt";
  const std::string old = "a=1:00\n";
  write_file(file, old);
  write_file(folder / "recomp-registry.txt.tmp", "left over from a crash");
  writes_allowed = 2;  // ten bytes, then the disk is full
  EXPECT_FALSE(replace_file(file.string(), std::string(100, 'z'), &failing_write));
  EXPECT_EQ(read_file(file), old);
  EXPECT_FALSE(fs::exists(folder / "recomp-registry.txt.tmp"));

  writes_allowed = 1000;
  EXPECT_TRUE(replace_file(file.string(), "b=1:01\n", &failing_write));
  EXPECT_EQ(read_file(file), "b=1:01\n");

  // A folder that can't be written: nothing changes and nothing is said.
  EXPECT_FALSE(replace_file((folder / "missing" / "recomp-registry.txt").string(), "c", &::write));
  fs::remove_all(folder);
}

TEST(GetUserName, IsPlayerWithinTheBufferSize) {
  struct Case {
    uint32_t room;
    uint32_t result;
    const char* buffer_after;
  };
  const Case cases[] = {{16, 1, "Player"}, {7, 1, "Player"}, {6, 0, "xxxxxxxxxxxxxxx"}, {0, 0, "xxxxxxxxxxxxxxx"}};
  for (const Case& k : cases) {
    TestGuest g;
    const uint32_t buffer = g.alloc(16), size = g.alloc(4);
    g.text(buffer, "xxxxxxxxxxxxxxx");
    w32(g.c, size, k.room);
    const uint32_t t = g.thunk("advapi32.dll!GetUserNameA", resolve_advapi32("GetUserNameA"));
    EXPECT_EQ(g.call_std<uint32_t>(t, buffer, size), k.result) << k.room;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.c.memory + buffer)), k.buffer_after) << k.room;
    EXPECT_EQ(r32(g.c, size), 7u) << k.room;
    EXPECT_EQ(g.runtime.last_error, k.result == 0 ? 122u : 0u) << k.room;
  }
  EXPECT_EQ(resolve_advapi32("RegQueryValueExW"), nullptr);
}

}  // namespace
}  // namespace recomp
